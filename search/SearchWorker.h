// The search itself: one worker per search walks the folder twice. The counting pass counts
// the files so that the index can be sized for them; the listing pass visits every file
// again and either makes it the representative of a file not seen before or reports it as a
// duplicate of the representative it equals.
#pragma once

#include "group/WalkExclusions.h"
#include "platform/ByteString.h"
#include "platform/FileIdentity.h"
#include "search/MessageTarget.h"
#include "search/RepresentativeIndex.h"
#include "search/SearchParams.h"

#include <cstdint>
#include <memory>

// The worker's procedure. Sends UWM_RESET_RESULTS twice (before and after counting), posts
// UWM_FILE_SCANNED and UWM_DUPLICATE_FOUND during the listing pass and, last and exactly once,
// UWM_SEARCH_FINISHED, whether the search ran to its end, was stopped or failed (then with
// SEARCH_INCOMPLETE). Returns 0.
unsigned SearchThreadProc(std::unique_ptr<SearchParams> pParams);

class CFileFind;

// A file reached by a path whose identity (device, inode) was already met in the same pass is
// the same file: both passes pass it over like a link, neither counted nor listed, unless
// bHardLinks asks to report it as a duplicate of its first path.
class CSearchWorker {
public:
    // The walk leaves out the program's own output (the desktop trash folders).
    explicit CSearchWorker(CMessageTarget& target, bool bHardLinks = false,
                           CRemovalNotices* pRemovals = nullptr);

    // Runs both passes and reports as SearchThreadProc says, except the final message. Throws
    // std::bad_alloc when memory runs out.
    void Run(const CString& strFolder, bool bRecursive);

    // Counting pass: the number of files under path (in subfolders too when bRecursive).
    int CountFiles(const CString& path, bool bRecursive);
    // Listing pass: ProcessFile for every file, in walk order.
    void ListFiles(const CString& path, bool bRecursive);
    // Looks one file up in the index and reports it; identity is what the walk saw of it.
    void ProcessFile(const CString& path, const CFileIdentity& identity = {});

private:
    // Walks the tree under path depth first, in byte order of the names in each folder,
    // calling fnFile with the full path and identity of every regular file not met before
    // in this pass. Before every entry it fetches it tests the stop request and waits on the
    // run gate.
    template <typename FnFile>
    void WalkTree(const CString& path, bool bRecursive, FnFile& fnFile);
    template <typename FnFile>
    void WalkFolder(CFileFind& finder, bool bRecursive, FnFile& fnFile);
    // Whether the folder the finder's current entry names is one the walk leaves out.
    bool LeavesOut(const CFileFind& finder) const;

    // Mends the index for the files removed since the last call; returns the generation of
    // removals it has taken in.
    std::uint64_t TakeRemovals();
    // Whether a removal began since the generation taken in.
    bool RemovalSince(std::uint64_t nGeneration) const;

    CMessageTarget& m_target;
    const bool m_bHardLinks;
    CRemovalNotices* m_pRemovals;
    CRepresentativeIndex m_index;
    CFileIdentitySet m_seen;
    const CWalkExclusions m_exclusions;
};
