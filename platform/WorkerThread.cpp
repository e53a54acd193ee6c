/*
 * Runs the body on its own thread, with a shared atomic flag marking its return, so that
 * StopAndJoin calls the stop function only while the body may still run.
 */
#include "platform/WorkerThread.h"

// Members are initialized in declaration order, so m_pbReturned exists before m_thread starts the
// lambda that copies it.
CWorkerThread::CWorkerThread(std::function<void()> fnBody, std::function<void()> fnStop)
    : m_fnStop(std::move(fnStop)), m_pbReturned(std::make_shared<std::atomic<bool>>(false)),
      m_thread([fnBody = std::move(fnBody), pbReturned = m_pbReturned] {
          fnBody();
          pbReturned->store(true);
      }) {}

void CWorkerThread::StopAndJoin() {
    if (!m_thread.joinable())
        return;
    if (!HasReturned() && m_fnStop)
        m_fnStop();
    m_thread.join();
}

void CWorkerThread::Join() {
    if (m_thread.joinable())
        m_thread.join();
}
