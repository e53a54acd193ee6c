#include "group/TreeWalk.h"

#include "group/FileContent.h"
#include "group/ParallelFor.h"
#include "platform/Directory.h"
#include "platform/FileIdentity.h"
#include "platform/PathSeparator.h"
#include "platform/ResourceLimits.h"

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <utility>

// The walk reads folders as the search worker's CFileFind does (platform/Directory.h: whole,
// sorted by name bytes, "." and ".." skipped, regular files and real directories only, asked
// without following links) and yields the files in the search worker's order: each
// subfolder's files where the subfolder was met. The folders are read by several threads at
// once, each folder into a node of its own; the nodes are then laid out depth first.
// Subfolders are opened, and files asked about, relative to their open folder while the
// descriptor budget allows; past it, relative to the walk's root with no link followed in any
// component, and checked to be the folder their parent listed.
namespace {

// How many folders may stay open: the descriptor limit (raised to its hard maximum) less a
// reserve for the files read at the same time and for everything else.
std::size_t FolderBudget() {
    constexpr std::size_t RESERVED_DESCRIPTORS = 1024;
    const std::size_t nLimit = RaiseOpenFileLimit();
    return nLimit > RESERVED_DESCRIPTORS ? nLimit - RESERVED_DESCRIPTORS : 0;
}

// One folder as read: its entries in name order, its subfolders as nodes of their own.
struct CWalkNode {
    CString strPath;
    // The path below the walk's root ("" for the root), the folder's name and identity as its
    // parent listed them, and the parent's kept descriptor (-1 when not kept).
    CString strRelative;
    CString strName;
    CFileIdentity identity;
    int fdParent = -1;
    // This folder's descriptor, kept open for its files and subfolders; closed when not kept.
    CFileDescriptor fdKept;

    struct Entry {
        std::uint32_t nNameOffset = 0;
        std::uint32_t nNameLength = 0;
        CFileIdentity identity;
        std::int64_t nChangedNs = 0;
        // Set for a subfolder.
        std::unique_ptr<CWalkNode> pChild;
    };
    std::string names;
    std::vector<Entry> entries;
};

class CParallelWalk {
public:
    CParallelWalk(const CFileDescriptor& root, bool bRecursive, const std::atomic<bool>& bStop,
                  std::atomic<std::int64_t>& nListed, const CWalkExclusions* pExclusions)
        : m_root(root), m_bRecursive(bRecursive), m_bStop(bStop), m_nListed(nListed),
          m_pExclusions(pExclusions), m_nFolderBudget(FolderBudget()) {}

    // Whether a folder could not be read whole for want of memory.
    bool Incomplete() const { return m_bIncomplete.load(); }
    // The folders left out and those that could not be listed, once the walk has ended.
    std::vector<CString>& LeftOut() { return m_leftOut; }
    std::vector<CString>& Unlisted() { return m_unlisted; }

    // Reads the tree under pRoot on this thread and, as folders wait to be read, on up to
    // ReadThreadCount in all: reading a folder waits on the storage when it is not cached.
    void Run(CWalkNode* pRoot) {
        m_queue.push_back(pRoot);
        m_nPending = 1;
        m_nIdle = 1;
        Work();
        // Every folder is read, so no thread is started any more; each ends as it sees so,
        // which it needs the lock for.
        std::vector<std::thread> threads;
        {
            std::lock_guard lock(m_mutex);
            threads = std::move(m_threads);
        }
        for (std::thread& thread : threads)
            thread.join();
        // Folders that found no descriptor free while other threads held theirs are read
        // again on this thread alone, their subfolders with them; one that still finds none
        // cannot be listed.
        if (!m_deferred.empty()) {
            m_bAlone = true;
            m_nMaxThreads = 1;
            m_queue = std::move(m_deferred);
            m_deferred.clear();
            m_nPending = m_queue.size();
            m_nIdle = 1;
            Work();
        }
    }

private:
    // Starts reading threads while more folders wait than threads are free to take them, up
    // to the limit: a folder with no subfolders is read by the calling thread alone, a large
    // tree by many. Called with m_mutex held, while folders wait (so the walk is not over).
    void StartThreadsForWaitingFolders() {
        while (m_queue.size() > m_nIdle && m_threads.size() + 1 < m_nMaxThreads) {
            try {
                m_threads.emplace_back([this] { Work(); });
                ++m_nIdle; // free until it takes a folder
            } catch (const std::system_error&) {
                m_nMaxThreads = m_threads.size() + 1; // fewer threads read the tree
            } catch (const std::bad_alloc&) {
                m_nMaxThreads = m_threads.size() + 1;
            }
        }
    }

    void Work() {
        for (;;) {
            CWalkNode* pNode = nullptr;
            {
                std::unique_lock lock(m_mutex);
                m_cvChanged.wait(lock, [this] { return !m_queue.empty() || m_nPending == 0; });
                if (m_queue.empty())
                    return;
                // The newest folder first: the walk stays deep and local, like a serial one.
                pNode = m_queue.back();
                m_queue.pop_back();
                --m_nIdle;
            }
            std::vector<CWalkNode*> children;
            try {
                ReadFolder(*pNode, children);
            } catch (const std::bad_alloc&) {
                // Out of memory: the folder stays as far as it was read, and the walk is
                // incomplete.
                children.clear();
                m_bIncomplete.store(true);
            }
            {
                std::lock_guard lock(m_mutex);
                m_queue.insert(m_queue.end(), children.begin(), children.end());
                m_nPending += children.size();
                --m_nPending;
                ++m_nIdle;
                StartThreadsForWaitingFolders();
            }
            m_cvChanged.notify_all();
        }
    }

    void ReadFolder(CWalkNode& node, std::vector<CWalkNode*>& children) {
        if (m_bStop.load(std::memory_order_relaxed))
            return;
        const bool bRoot = node.strRelative.empty();
        CFileDescriptor fd = bRoot || node.fdParent < 0
                                 ? OpenFolderBeneath(m_root.Get(), node.strRelative)
                                 : OpenSubfolder(node.fdParent, node.strName);
        if (!fd) {
            // A folder that is gone or was swapped for something else has nothing to list;
            // one that is there but cannot be opened (permissions, a failing disk) is a
            // folder whose duplicates the search cannot know.
            const int nError = errno;
            if (OutOfDescriptors() && !m_bAlone) {
                std::lock_guard lock(m_mutex);
                m_deferred.push_back(&node);
                return;
            }
            if (nError != ENOENT && nError != ENOTDIR && nError != ELOOP) {
                std::lock_guard lock(m_mutex);
                m_unlisted.push_back(node.strPath);
            }
            return;
        }
        CFileIdentity opened;
        if (!bRoot &&
            (!FileIdentityOfDescriptor(fd.Get(), opened) || !opened.SameFileAs(node.identity)))
            return; // no longer the folder its parent listed
        std::vector<CFolderEntry> folderEntries;
        ReadFolderEntries(fd.Get(), folderEntries);
        if (!bRoot && m_pExclusions && m_pExclusions->ExcludesListed(node.strPath, folderEntries)) {
            std::lock_guard lock(m_mutex);
            m_leftOut.push_back(node.strPath);
            return;
        }
        if (m_nFoldersKept.fetch_add(1) < m_nFolderBudget)
            node.fdKept = std::move(fd);
        for (const CFolderEntry& folderEntry : folderEntries) {
            const EEntryKind kind = folderEntry.kind;
            const CString& strName = folderEntry.strName;
            if (kind == EEntryKind::Other || (kind == EEntryKind::Directory && !m_bRecursive) ||
                strName == "." || strName == "..")
                continue;
            CWalkNode::Entry entry;
            entry.nNameOffset = static_cast<std::uint32_t>(node.names.size());
            entry.nNameLength = static_cast<std::uint32_t>(strName.size());
            entry.identity = folderEntry.identity;
            entry.nChangedNs = folderEntry.nChangedNs;
            node.names.append(strName);
            CString strChildPath;
            if (kind == EEntryKind::Directory) {
                strChildPath = JoinPath(node.strPath, strName);
                if (m_pExclusions && m_pExclusions->Excludes(strChildPath, folderEntry.identity)) {
                    std::lock_guard lock(m_mutex);
                    m_leftOut.push_back(std::move(strChildPath));
                    continue;
                }
            }
            if (kind == EEntryKind::Directory) {
                entry.pChild = std::make_unique<CWalkNode>();
                CWalkNode& child = *entry.pChild;
                child.strPath = std::move(strChildPath);
                child.strRelative =
                    bRoot ? strName : node.strRelative + g_chPathSeparator + strName;
                child.strName = strName;
                child.identity = folderEntry.identity;
                child.fdParent = node.fdKept.Get();
                children.push_back(entry.pChild.get());
            } else {
                m_nListed.fetch_add(1, std::memory_order_relaxed);
            }
            node.entries.push_back(std::move(entry));
        }
    }

    const CFileDescriptor& m_root;
    const bool m_bRecursive;
    const std::atomic<bool>& m_bStop;
    std::atomic<std::int64_t>& m_nListed;
    const CWalkExclusions* const m_pExclusions;
    const std::size_t m_nFolderBudget;
    std::atomic<std::size_t> m_nFoldersKept{0};
    std::atomic<bool> m_bIncomplete{false};

    std::mutex m_mutex;
    std::condition_variable m_cvChanged;
    std::vector<CWalkNode*> m_queue;
    std::vector<CString> m_leftOut;
    std::vector<CString> m_unlisted;
    // Folders that found no descriptor free, to be read again once the other threads are done;
    // set once only this thread reads.
    std::vector<CWalkNode*> m_deferred;
    bool m_bAlone = false;
    // Folders queued or being read.
    std::size_t m_nPending = 0;
    // Threads reading folders besides the calling one, those not reading a folder now (the
    // calling one included), and the most that may read at once.
    std::vector<std::thread> m_threads;
    std::size_t m_nIdle = 0;
    std::size_t m_nMaxThreads = ReadThreadCount();
};

// Lays the nodes out depth first into files, freeing each node once it is laid out. Kept
// descriptors pass to files. A stop request ends the filtering at once.
void Flatten(std::unique_ptr<CWalkNode> pRoot, CWalkedFiles& files, const WalkFilter& fnFilter,
             const std::atomic<bool>& bStop) {
    struct Frame {
        std::unique_ptr<CWalkNode> pNode;
        std::size_t nNext = 0;
        std::uint32_t nFolder = 0;
    };
    std::vector<Frame> stack;
    auto fnPush = [&](std::unique_ptr<CWalkNode> pNode) {
        Frame frame;
        frame.nFolder = files.AddFolder(pNode->strPath, std::move(pNode->fdKept));
        frame.pNode = std::move(pNode);
        stack.push_back(std::move(frame));
    };
    fnPush(std::move(pRoot));
    while (!stack.empty()) {
        Frame& frame = stack.back();
        CWalkNode& node = *frame.pNode;
        if (frame.nNext == node.entries.size()) {
            stack.pop_back();
            continue;
        }
        CWalkNode::Entry& entry = node.entries[frame.nNext++];
        if (entry.pChild) {
            fnPush(std::move(entry.pChild)); // invalidates frame
            continue;
        }
        const std::string_view strName =
            std::string_view(node.names).substr(entry.nNameOffset, entry.nNameLength);
        if (fnFilter) {
            if (bStop.load(std::memory_order_relaxed))
                break;
            CString strRelative = node.strRelative;
            if (!strRelative.empty())
                strRelative += g_chPathSeparator;
            strRelative += strName;
            if (!fnFilter(strRelative, entry.identity))
                continue;
        }
        CWalkedFile& file = files.Add(frame.nFolder, strName);
        file.nSize = entry.identity.nSize;
        file.nInode = entry.identity.nInode;
        file.nDevice = entry.identity.nDevice;
        file.nModifiedNs = entry.identity.nModifiedNs;
        file.nChangedNs = entry.nChangedNs;
    }
}

} // namespace

CString CWalkedFiles::Path(std::size_t i) const {
    const CWalkedFile& file = m_files[i];
    return JoinPath(m_folders[file.nFolder].strPath, CString(file.Name()));
}

CFileRef CWalkedFiles::Ref(std::size_t i) const {
    const CWalkedFile& file = m_files[i];
    const CFolder& folder = m_folders[file.nFolder];
    if (!folder.fd)
        return CFileRef{CURRENT_FOLDER_FD, Path(i)};
    return CFileRef{folder.fd.Get(), CString(file.Name())};
}

void CWalkedFiles::NoteFolders(std::vector<CString> leftOut, std::vector<CString> unlisted) {
    // Reading threads met them in any order; the walk's own order is by path.
    std::sort(leftOut.begin(), leftOut.end());
    std::sort(unlisted.begin(), unlisted.end());
    m_leftOut.insert(m_leftOut.end(), leftOut.begin(), leftOut.end());
    m_unlisted.insert(m_unlisted.end(), unlisted.begin(), unlisted.end());
}

std::uint32_t CWalkedFiles::AddFolder(CString strPath, CFileDescriptor fdFolder) {
    // On a failed push the descriptor closes with its owner.
    m_folders.push_back(CFolder{std::move(strPath), std::move(fdFolder)});
    return static_cast<std::uint32_t>(m_folders.size() - 1);
}

CWalkedFile& CWalkedFiles::Add(std::uint32_t nFolder, std::string_view strName) {
    char* pName = Allocate(strName.size() + 1);
    std::copy(strName.begin(), strName.end(), pName);
    pName[strName.size()] = 0;
    CWalkedFile& file = m_files.emplace_back();
    file.pszName = pName;
    file.nNameLength = static_cast<std::uint32_t>(strName.size());
    file.nFolder = nFolder;
    return file;
}

char* CWalkedFiles::Allocate(std::size_t nBytes) {
    constexpr std::size_t READ_BLOCK_BYTES = 256u << 10;
    if (m_blocks.empty() || m_nBlockSize - m_nBlockUsed < nBytes) {
        m_nBlockSize = std::max(READ_BLOCK_BYTES, nBytes);
        m_blocks.push_back(std::make_unique<char[]>(m_nBlockSize));
        m_nBlockUsed = 0;
    }
    char* p = m_blocks.back().get() + m_nBlockUsed;
    m_nBlockUsed += nBytes;
    return p;
}

void WalkTree(const CString& strFolder, bool bRecursive, const std::atomic<bool>& bStop,
              std::atomic<std::int64_t>& nListed, CWalkedFiles& files, const WalkFilter& fnFilter,
              const CWalkExclusions* pExclusions) {
    // The root stays open for the whole walk: folders past the descriptor budget are opened
    // below it.
    const CFileDescriptor root = OpenWalkRoot(strFolder);
    if (!root)
        return;
    auto pRoot = std::make_unique<CWalkNode>();
    // Full paths begin with the folder made absolute, exactly as the search worker's do.
    pRoot->strPath = MakeAbsolutePath(strFolder);
    CParallelWalk walk(root, bRecursive, bStop, nListed, pExclusions);
    walk.Run(pRoot.get());
    if (walk.Incomplete())
        files.MarkIncomplete();
    files.NoteFolders(std::move(walk.LeftOut()), std::move(walk.Unlisted()));
    Flatten(std::move(pRoot), files, fnFilter, bStop);
}

bool AddNamedFile(const CString& strPath, CWalkedFiles& files, const WalkFilter& fnFilter) {
    CFileIdentity identity;
    unsigned nMode = 0;
    std::int64_t nChangedNs = 0;
    if (!FileIdentityAt(CURRENT_FOLDER_FD, strPath.c_str(), identity, nMode, &nChangedNs) ||
        !IsRegularFileMode(nMode))
        return false;
    CString strFolder;
    CString strName;
    SplitPath(MakeAbsolutePath(strPath), strFolder, strName);
    if (strName.empty() || (fnFilter && !fnFilter(strName, identity)))
        return false;
    CWalkedFile& file = files.Add(files.AddFolder(strFolder, CFileDescriptor()), strName);
    file.nSize = identity.nSize;
    file.nInode = identity.nInode;
    file.nDevice = identity.nDevice;
    file.nModifiedNs = identity.nModifiedNs;
    file.nChangedNs = nChangedNs;
    return true;
}
