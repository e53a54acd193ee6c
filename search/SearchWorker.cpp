#include "search/SearchWorker.h"

#include "engine/ReadStop.h"
#include "group/WalkExclusions.h"
#include "platform/FileFind.h"
#include "platform/RealPath.h"
#include "platform/Trash.h"
#include "search/SearchEvents.h"

#include <new>

unsigned SearchThreadProc(std::unique_ptr<SearchParams> pParams) {
    CMessageTarget& target = *pParams->hWndDlg;
    // Made before the search starts, so that the last message goes out whatever happens.
    auto pFinished = std::make_unique<CSearchMessage>(UWM_SEARCH_FINISHED);
    try {
        CSearchWorker worker(target, pParams->bHardLinks, pParams->pRemovals.get());
        // The folder as the user typed it may pass through links or "..": the search and
        // every path it reports start from the real folder.
        worker.Run(RealPathOrAsGiven(pParams->strFolder), pParams->bRecursive);
    } catch (const std::bad_alloc&) {
        // Out of memory part-way: the search ends with what it has reported so far, and says
        // that it is incomplete.
        pFinished->nLParam = SEARCH_INCOMPLETE;
    }
    target.Post(std::move(pFinished));
    return 0;
}

CSearchWorker::CSearchWorker(CMessageTarget& target, bool bHardLinks, CRemovalNotices* pRemovals)
    : m_target(target), m_bHardLinks(bHardLinks), m_pRemovals(pRemovals),
      m_exclusions(CWalkExclusions::OwnOutput(HomeTrashPath())) {}

void CSearchWorker::Run(const CString& strFolder, bool bRecursive) {
    // Comparisons on this thread ask the stop request while they read, so that Stop takes
    // hold within a comparison of large files.
    const CReadStop stop(g_evtStop);
    const CCompareStopScope stopScope(stop);
    m_target.Send(CSearchMessage(UWM_RESET_RESULTS, {}, {}, 0));
    const int nCount = CountFiles(strFolder, bRecursive);
    m_target.Send(CSearchMessage(UWM_RESET_RESULTS, {}, {}, nCount));
    if (nCount == 0)
        return;
    // Without room for the index there is no listing pass, and the search is incomplete.
    if (!m_index.Reserve(static_cast<std::size_t>(nCount)))
        throw std::bad_alloc();
    ListFiles(strFolder, bRecursive);
    m_index.Release();
}

template <typename FnFile>
void CSearchWorker::WalkTree(const CString& path, bool bRecursive, FnFile& fnFile) {
    m_seen.Clear();
    CFileFind finder;
    if (finder.FindFile(path))
        WalkFolder(finder, bRecursive, fnFile);
    m_seen.Clear();
}

template <typename FnFile>
void CSearchWorker::WalkFolder(CFileFind& finder, bool bRecursive, FnFile& fnFile) {
    bool bMore = true;
    while (bMore) {
        if (g_evtStop.IsSet())
            break;
        g_evtRun.Wait();
        bMore = finder.FindNextFile();
        if (finder.IsDots())
            continue;
        if (finder.IsDirectory()) {
            if (LeavesOut(finder))
                continue;
            // The subfolder is read whole and its walk holds no descriptor of this one.
            CFileFind subfolder;
            if (bRecursive && subfolder.FindSubfolder(finder) &&
                !m_exclusions.ExcludesListed(subfolder.Entries()))
                WalkFolder(subfolder, bRecursive, fnFile);
        } else if (finder.IsFile()) {
            if (m_seen.Insert(finder.GetIdentity()) || m_bHardLinks)
                fnFile(finder.GetFilePath(), finder.GetIdentity());
        }
    }
}

bool CSearchWorker::LeavesOut(const CFileFind& finder) const {
    return m_exclusions.Excludes(finder.GetFilePath(), finder.GetIdentity());
}

int CSearchWorker::CountFiles(const CString& path, bool bRecursive) {
    int nCount = 0;
    auto fnCount = [&nCount](const CString&, const CFileIdentity&) { ++nCount; };
    WalkTree(path, bRecursive, fnCount);
    return nCount;
}

void CSearchWorker::ListFiles(const CString& path, bool bRecursive) {
    auto fnProcess = [this](const CString& strFile, const CFileIdentity& identity) {
        ProcessFile(strFile, identity);
    };
    WalkTree(path, bRecursive, fnProcess);
}

void CSearchWorker::ProcessFile(const CString& path, const CFileIdentity& identity) {
    CSearchMessage scanned(UWM_FILE_SCANNED, path);
    scanned.idLParam = identity;
    m_target.Post(std::move(scanned));
    int nSlot = -1;
    for (;;) {
        const std::uint64_t nGeneration = TakeRemovals();
        TakeReadStopped();
        nSlot = m_index.IndexFind(path);
        // A comparison that the stop request cut short says nothing about the file: nothing is
        // reported or inserted on it, and the walk ends at its next test.
        if (TakeReadStopped())
            return;
        if (nSlot < 0)
            m_index.IndexInsert(path, identity);
        if (!RemovalSince(nGeneration))
            break;
        // A file removed during the lookup may have answered a comparison as a vanished file:
        // undo what the lookup did and look again once the index is mended.
        if (nSlot < 0) {
            if (const int nInserted = m_index.FindPath(path); nInserted >= 0)
                m_index.EraseAt(static_cast<std::size_t>(nInserted));
        }
    }
    if (nSlot < 0)
        return;
    const auto nRank = static_cast<std::size_t>(nSlot);
    CSearchMessage found(UWM_DUPLICATE_FOUND, m_index.GetAt(nRank), path);
    found.idWParam = m_index.GetIdentityAt(nRank);
    found.idLParam = identity;
    m_target.Post(std::move(found));
}

std::uint64_t CSearchWorker::TakeRemovals() {
    if (!m_pRemovals)
        return 0;
    std::uint64_t nGeneration = 0;
    for (const CRemovalNotice& notice : m_pRemovals->TakeSettled(nGeneration)) {
        const int nSlot = m_index.FindPath(notice.strPath);
        if (nSlot < 0)
            continue; // not a representative: the index does not hold it
        if (notice.strReplacement.empty()) {
            m_index.EraseAt(static_cast<std::size_t>(nSlot));
        } else {
            // The file taking the place is recorded as it is now, as a new representative is.
            CFileIdentity identity;
            FileIdentityOf(notice.strReplacement, identity);
            m_index.ReplaceAt(static_cast<std::size_t>(nSlot), notice.strReplacement, identity);
        }
    }
    return nGeneration;
}

bool CSearchWorker::RemovalSince(std::uint64_t nGeneration) const {
    return m_pRemovals && m_pRemovals->Generation() != nGeneration;
}
