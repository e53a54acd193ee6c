/*
 * Keeps per-thread stop state: which request the comparisons ask, and whether one has answered
 * yes.
 */
#include "engine/ReadStop.h"

#include "platform/ManualResetEvent.h"

#include <utility>

namespace {

const CReadStop g_stopNever;
thread_local const CReadStop* t_pCompareStop = nullptr;
thread_local bool t_bReadStopped = false;

} // namespace

// The lambdas hold references, so the flag or event must outlive this CReadStop and every copy of
// it.
CReadStop::CReadStop(const std::atomic<bool>& bStop)
    : m_fnRequested([&bStop] { return bStop.load(std::memory_order_relaxed); }) {}

CReadStop::CReadStop(const CEvent& evtStop)
    : m_fnRequested([&evtStop] { return evtStop.IsSet(); }) {}

bool CReadStop::IsRequested() const {
    if (!m_fnRequested || !m_fnRequested())
        return false;
    t_bReadStopped = true;
    return true;
}

bool TakeReadStopped() {
    return std::exchange(t_bReadStopped, false);
}

const CReadStop& CompareStop() {
    return t_pCompareStop ? *t_pCompareStop : g_stopNever;
}

// Scopes nest: each one saves the current pointer and its destructor restores it, so they must end
// in reverse order of creation.
CCompareStopScope::CCompareStopScope(const CReadStop& stop) : m_pPrevious(t_pCompareStop) {
    t_pCompareStop = &stop;
}

CCompareStopScope::~CCompareStopScope() {
    t_pCompareStop = m_pPrevious;
}
