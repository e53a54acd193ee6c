// Files that the front end removes (deletes or moves away) while a search runs. The worker's
// index holds representatives by path; one that vanished would fail every later comparison
// the same way and send its lookups down wrong branches, so the worker is told of each removal
// and mends its index before the next lookup: a removed representative is replaced by an
// equal file that remains, or dropped when none remains. A lookup that overlapped a removal is
// not trusted: the worker mends the index and looks the file up again.
#pragma once

#include "platform/ByteString.h"

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

struct CRemovalNotice {
    // The path that no longer names the file the search saw.
    CString strPath;
    // A remaining file equal to it under the search's method (empty when there is none).
    CString strReplacement;
};

class CRemovalNotices {
public:
    // Front end: a removal is about to happen. Every lookup that overlaps it is repeated.
    void BeginRemoval();
    // Front end: the removal that BeginRemoval announced has ended. With bRemoved, strPath is
    // gone and strReplacement (when not empty) is an equal file that remains.
    void EndRemoval(bool bRemoved, const CString& strPath, const CString& strReplacement);

    // Worker: waits until no removal is under way, then hands out the notices that came since
    // the last call, with the generation they bring the index to. Throws std::bad_alloc when a
    // notice was lost for want of memory.
    std::vector<CRemovalNotice> TakeSettled(std::uint64_t& nGeneration);
    // Worker: the generation now; it changes with every removal begun.
    std::uint64_t Generation() const;

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_cvSettled;
    std::vector<CRemovalNotice> m_notices;
    std::uint64_t m_nGeneration = 0;
    int m_nUnderWay = 0;
    bool m_bLost = false;
};

// Announces a removal for as long as it lives; the removal ends as not done unless Done says
// otherwise, so every path out of an action ends what it began. Does nothing without notices.
class CRemovalScope {
public:
    CRemovalScope(CRemovalNotices* pNotices, CString strPath);
    CRemovalScope(const CRemovalScope&) = delete;
    CRemovalScope& operator=(const CRemovalScope&) = delete;
    ~CRemovalScope();
    // The file is gone from its path; strReplacement is an equal file that remains, or empty.
    void Done(CString strReplacement);

private:
    CRemovalNotices* m_pNotices;
    CString m_strPath;
    CString m_strReplacement;
    bool m_bRemoved = false;
};
