// One thread owned by one object. Telling it to stop and waiting for it live in one idempotent
// place, which the destructor also calls, so no thread outlives its owner or is left waiting.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

class CWorkerThread {
public:
    // Starts fnBody on a thread of its own; throws std::system_error when none can be created.
    // fnStop raises the body's stop request and wakes the body wherever it waits; it is called
    // on the owner's thread, and only while the body may still be running.
    CWorkerThread(std::function<void()> fnBody, std::function<void()> fnStop);
    CWorkerThread(const CWorkerThread&) = delete;
    CWorkerThread& operator=(const CWorkerThread&) = delete;
    ~CWorkerThread() { StopAndJoin(); }

    // Stops the body unless it has returned, then waits for the thread. Idempotent.
    void StopAndJoin();
    // Waits for the thread without asking it to stop. Idempotent.
    void Join();
    // Whether the body has returned (the thread may still be ending).
    bool HasReturned() const { return m_pbReturned->load(); }

private:
    std::function<void()> m_fnStop;
    std::shared_ptr<std::atomic<bool>> m_pbReturned;
    std::thread m_thread;
};
