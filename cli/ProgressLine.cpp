/*
 * Keeps the phase and counters that the search's callbacks set, and turns them into one line on
 * the error stream, redrawn in place as a carriage return, the text and an erase to the line's
 * end. Draw writes only when enabled and records when it drew, which lets Tick hold redraws to
 * REDRAW_INTERVAL, and Clear wipes only a line that was drawn. OnCountingStarted and OnCounted
 * draw at once; OnListing, OnReading and the counters only change state and wait for the next
 * Tick.
 */
#include "cli/ProgressLine.h"

namespace {
constexpr auto REDRAW_INTERVAL = std::chrono::milliseconds(100);
// Back to the start of the line, and erase to its end.
constexpr const char* CARRIAGE_RETURN = "\r";
constexpr const char* ERASE_TO_END = "\x1b[K";
} // namespace

CProgressLine::CProgressLine(std::ostream& err, bool bEnabled)
    : m_err(err), m_bEnabled(bEnabled), m_tStart(std::chrono::steady_clock::now()) {}

void CProgressLine::OnCountingStarted() {
    m_phase = EPhase::Counting;
    // Zeroed here so that a second search does not start from the first one's counts.
    m_nTotal = m_nScanned = m_nDuplicates = 0;
    // The seconds shown while counting run from here, not from construction.
    m_tStart = std::chrono::steady_clock::now();
    Draw();
}

void CProgressLine::OnCounted(std::int64_t nFiles) {
    m_phase = EPhase::Scanning;
    m_nTotal = nFiles;
    m_nScanned = m_nDuplicates = 0;
    Draw();
}

void CProgressLine::OnListing(std::int64_t nListed) {
    m_phase = EPhase::Listing;
    m_nScanned = nListed;
}

void CProgressLine::OnReading(std::int64_t nRead, std::int64_t nToRead) {
    m_phase = EPhase::Reading;
    m_nScanned = nRead;
    m_nTotal = nToRead;
}

void CProgressLine::Tick() {
    // m_tLastDraw starts at the clock's epoch, so the first Tick always draws.
    if (std::chrono::steady_clock::now() - m_tLastDraw >= REDRAW_INTERVAL)
        Draw();
}

void CProgressLine::Clear() {
    // A disabled or never-drawn line writes nothing, not even the escape sequence.
    if (!m_bDrawn)
        return;
    m_err << CARRIAGE_RETURN << ERASE_TO_END << std::flush;
    m_bDrawn = false;
}

std::string CProgressLine::Text() const {
    switch (m_phase) {
    case EPhase::Counting: {
        const auto nSeconds = std::chrono::duration_cast<std::chrono::seconds>(
                                  std::chrono::steady_clock::now() - m_tStart)
                                  .count();
        return "Counting files... " + std::to_string(nSeconds) + " s";
    }
    case EPhase::Listing:
        return "Listing files... " + std::to_string(m_nScanned);
    case EPhase::Reading:
        // In this phase m_nTotal holds the candidates to read, in place of the counted total.
        return "Reading " + std::to_string(m_nScanned) + " of " + std::to_string(m_nTotal) +
               " candidate files";
    case EPhase::Scanning:
        break;
    }
    return "Scanned " + std::to_string(m_nScanned) + " of " + std::to_string(m_nTotal) +
           " files, " + std::to_string(m_nDuplicates) + " duplicates";
}

void CProgressLine::Draw() {
    if (!m_bEnabled)
        return;
    // The erase comes after the text, so a new line shorter than the last leaves none of the old
    // one behind.
    m_err << CARRIAGE_RETURN << Text() << ERASE_TO_END << std::flush;
    m_bDrawn = true;
    m_tLastDraw = std::chrono::steady_clock::now();
}
