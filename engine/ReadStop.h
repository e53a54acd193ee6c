// The stop request that long content reads ask between blocks, so that Stop takes hold in the
// middle of a comparison of large files instead of after it.
//
// A read that sees the request ends at once and reports no result: a failed read for the
// reading functions, a non-zero result for the comparisons. The caller that raised the
// request knows why, and reports nothing based on it.
#pragma once

#include <atomic>
#include <cstddef>
#include <functional>

class CEvent;

// Every content read loop asks the stop request at least once per this many bytes.
inline constexpr std::size_t READ_STOP_INTERVAL = 4u << 20;

class CReadStop {
public:
    // Never requested.
    CReadStop() = default;
    // Requested while the flag is set.
    explicit CReadStop(const std::atomic<bool>& bStop);
    // Requested while the event is set.
    explicit CReadStop(const CEvent& evtStop);
    // Requested when the function says so (a test seam, for instance).
    explicit CReadStop(std::function<bool()> fnRequested) : m_fnRequested(std::move(fnRequested)) {}

    // Asks the request; a yes is also noted for TakeReadStopped on this thread.
    bool IsRequested() const;

private:
    std::function<bool()> m_fnRequested;
};

// Whether a stop request answered yes on this thread since the last call, that is whether a
// read was cut short; clears the note. A lookup that saw it has no result to report.
bool TakeReadStopped();

// The stop request that the comparison methods ask on the calling thread; none unless a
// CCompareStopScope is alive on it.
const CReadStop& CompareStop();

// Makes a stop request the one that comparisons on this thread ask, for the scope's life.
class CCompareStopScope {
public:
    explicit CCompareStopScope(const CReadStop& stop);
    CCompareStopScope(const CCompareStopScope&) = delete;
    CCompareStopScope& operator=(const CCompareStopScope&) = delete;
    ~CCompareStopScope();

private:
    const CReadStop* m_pPrevious;
};

// Counts bytes read and asks the stop request each time another READ_STOP_INTERVAL bytes
// have passed; the first question is asked at once.
class CReadStopCounter {
public:
    explicit CReadStopCounter(const CReadStop& stop) : m_stop(stop) {}
    // Adds nBytes to the count; true when the read should end now.
    bool Stopped(std::size_t nBytes) {
        m_nSinceCheck += nBytes;
        if (m_bAsked && m_nSinceCheck < READ_STOP_INTERVAL)
            return false;
        m_bAsked = true;
        m_nSinceCheck = 0;
        return m_stop.IsRequested();
    }

private:
    const CReadStop& m_stop;
    std::size_t m_nSinceCheck = 0;
    bool m_bAsked = false;
};
