/*
 * Records every search message a worker delivers and turns the record into the shapes tests
 * compare. Deliver copies the message's fields into a RecordedMessage under the mutex, then calls
 * the optional hook; Messages hands out a copy under the same lock. RunSearch sets the
 * process-wide comparison method, gives SearchThreadProc a SearchParams that names the target, and
 * joins the thread before reading the record. DuplicatePairs keeps only the UWM_DUPLICATE_FOUND
 * reports, and ReportedGroups and ReportedOrderedGroups fold those pairs by representative.
 */
#include "tests/support/RecordingTarget.h"

#include "engine/CompareMethod.h"
#include "search/SearchEvents.h"
#include "search/SearchWorker.h"

#include <map>
#include <thread>

// A copy taken under the lock, so a reader never sees the vector while the worker is appending to
// it.
std::vector<RecordedMessage> CRecordingTarget::Messages() const {
    std::lock_guard lock(m_mutex);
    return m_messages;
}

void CRecordingTarget::Deliver(std::unique_ptr<CSearchMessage> pMsg) {
    // bSent is true when the message came with a receipt.
    RecordedMessage record{pMsg->nMessage, pMsg->strWParam,           pMsg->strLParam,
                           pMsg->nLParam,  pMsg->pReceipt != nullptr, pMsg->idWParam,
                           pMsg->idLParam};
    {
        std::lock_guard lock(m_mutex);
        m_messages.push_back(record);
    }
    // The hook runs after the lock is released, so it may call Messages() without deadlocking on
    // the non-recursive mutex.
    if (m_fnOnMessage)
        m_fnOnMessage(record);
    // pMsg is destroyed here: a sent message is handled.
}

// Stop cleared and run set, so a worker started next does not see a stop left by an earlier test.
void ResetSearchEvents() {
    g_evtStop.ResetEvent();
    g_evtRun.SetEvent();
}

std::vector<RecordedMessage> RunSearch(const std::string& strFolder, bool bRecursive, int nMethod,
                                       std::shared_ptr<CRecordingTarget> pTarget) {
    if (!pTarget)
        pTarget = std::make_shared<CRecordingTarget>();
    // CompareMethod is process-wide and is read by the worker, so it must be set before the thread
    // starts; it stays set after the search returns.
    CompareMethod = nMethod;
    auto pParams = std::make_unique<SearchParams>();
    pParams->strFolder = strFolder;
    pParams->bRecursive = bRecursive;
    // The target travels as hWndDlg, and the shared pointer keeps it alive while the worker
    // delivers to it.
    pParams->hWndDlg = pTarget;
    std::thread worker(SearchThreadProc, std::move(pParams));
    // Joined before reading, so the returned list holds every message the search delivered.
    worker.join();
    return pTarget->Messages();
}

std::vector<std::pair<std::string, std::string>>
DuplicatePairs(const std::vector<RecordedMessage>& messages) {
    std::vector<std::pair<std::string, std::string>> pairs;
    // Pairs keep the order in which they were reported.
    for (const RecordedMessage& msg : messages)
        if (msg.nMessage == UWM_DUPLICATE_FOUND)
            pairs.emplace_back(msg.strWParam, msg.strLParam);
    return pairs;
}

ReportGroups ReportedGroups(const std::vector<RecordedMessage>& messages,
                            const std::string& strPrefix) {
    auto strip = [&strPrefix](const std::string& strPath) {
        // Only a leading prefix is cut; a path that does not start with it is kept whole.
        return strPath.starts_with(strPrefix) ? strPath.substr(strPrefix.size()) : strPath;
    };
    // Keyed by the full, unstripped representative path, so reports against one representative
    // form one group.
    std::map<std::string, std::set<std::string>> byRepresentative;
    for (const auto& [strRep, strDup] : DuplicatePairs(messages)) {
        // The representative is inserted on every pair and the set drops the repeats: (r, d1), (r,
        // d2) give {r, d1, d2}.
        byRepresentative[strRep].insert(strip(strRep));
        byRepresentative[strRep].insert(strip(strDup));
    }
    ReportGroups groups;
    // A set of sets, so group order is ignored and two groups with the same members count once.
    for (const auto& [strRep, members] : byRepresentative)
        groups.insert(members);
    return groups;
}

OrderedGroups ReportedOrderedGroups(const std::vector<RecordedMessage>& messages) {
    std::map<std::string, std::vector<std::string>> byRepresentative;
    for (const auto& [strRep, strDup] : DuplicatePairs(messages)) {
        std::vector<std::string>& entries = byRepresentative[strRep];
        // The first report against a representative puts it first, and each duplicate follows in
        // report order: (r, d1), (r, d2) give [r, d1, d2]; paths are not stripped.
        if (entries.empty())
            entries.push_back(strRep);
        entries.push_back(strDup);
    }
    OrderedGroups groups;
    for (auto& [strRep, entries] : byRepresentative)
        groups.insert(std::move(entries));
    return groups;
}
