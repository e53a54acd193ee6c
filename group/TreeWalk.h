// The one walk of the grouped engine: the same rules and the same order as the search
// worker's passes (regular files only, no links followed, subfolders depth first where they
// are met, each folder's entries in byte order of their names, file systems without stored
// files passed over), and the same full paths.
#pragma once

#include "group/FileContent.h"
#include "group/WalkExclusions.h"
#include "platform/ByteString.h"
#include "platform/FileDescriptor.h"
#include "platform/FileIdentity.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

struct CWalkedFile {
    // The name, NUL-terminated; it lives as long as the CWalkedFiles that holds it.
    const char* pszName = nullptr;
    std::uint32_t nNameLength = 0;
    // The folder the file was found in, an index into its CWalkedFiles' folders.
    std::uint32_t nFolder = 0;
    // What the walk saw of the file: its size, identity and modification time. nSize is -1
    // when the file could not be asked about.
    std::int64_t nSize = -1;
    std::uint64_t nInode = 0;
    std::uint64_t nDevice = 0;
    std::int64_t nModifiedNs = 0;
    // Its change time (ctime) in nanoseconds: what tells a digest cache that the file is the
    // one it saw, even when its modification time was set back.
    std::int64_t nChangedNs = 0;

    std::string_view Name() const { return {pszName, nNameLength}; }
    CFileIdentity Identity() const { return {nDevice, nInode, nSize, nModifiedNs}; }
};

// The files of a walk, in walk order. Each folder's path is held once and each file's name
// is packed into large blocks, which tens of thousands of full paths would not be. The
// folders are kept open while the descriptor limit allows, so that a file is opened by its
// name in its folder and the system need not look up its whole path again.
class CWalkedFiles {
public:
    CWalkedFiles() = default;
    CWalkedFiles(const CWalkedFiles&) = delete;
    CWalkedFiles& operator=(const CWalkedFiles&) = delete;
    ~CWalkedFiles() = default;

    std::size_t size() const { return m_files.size(); }
    const CWalkedFile& operator[](std::size_t i) const { return m_files[i]; }
    // The full path: the folder, a separator unless the folder ends with one, and the name.
    CString Path(std::size_t i) const;
    // How to open the file: by name in its open folder, or by its full path.
    CFileRef Ref(std::size_t i) const;

    // Adds a folder with its full path and, when it is kept open, its descriptor (closed
    // otherwise); returns its index for Add.
    std::uint32_t AddFolder(CString strPath, CFileDescriptor fdFolder);
    // Appends a file of a folder.
    CWalkedFile& Add(std::uint32_t nFolder, std::string_view strName);

    // Notes that the walk could not read every folder whole (out of memory).
    void MarkIncomplete() { m_bIncomplete = true; }
    bool IsIncomplete() const { return m_bIncomplete; }
    // Notes the folders a walk left out (the program's own output) and those it could not
    // list (each in the order met, sorted by path within one walk).
    void NoteFolders(std::vector<CString> leftOut, std::vector<CString> unlisted);
    const std::vector<CString>& LeftOutFolders() const { return m_leftOut; }
    const std::vector<CString>& UnlistedFolders() const { return m_unlisted; }

private:
    struct CFolder {
        CString strPath;
        CFileDescriptor fd;
    };
    char* Allocate(std::size_t nBytes);

    std::deque<CWalkedFile> m_files;
    std::vector<CFolder> m_folders;
    std::vector<std::unique_ptr<char[]>> m_blocks;
    std::size_t m_nBlockUsed = 0;
    std::size_t m_nBlockSize = 0;
    bool m_bIncomplete = false;
    std::vector<CString> m_leftOut;
    std::vector<CString> m_unlisted;
};

// Decides whether a walked file takes part: its path relative to the walked folder (names
// joined by the separator) and what the walk saw of it.
using WalkFilter = std::function<bool(std::string_view strRelative, const CFileIdentity& identity)>;

// Lists the files under strFolder in walk order, reading folders on up to ReadThreadCount
// threads as they wait to be read, with each file's size and identity asked without following
// links. Ends early, with what it has, when bStop is set; nListed counts the files as they are
// found.
// Subfolders that pExclusions names are left out, and noted in files.
void WalkTree(const CString& strFolder, bool bRecursive, const std::atomic<bool>& bStop,
              std::atomic<std::int64_t>& nListed, CWalkedFiles& files,
              const WalkFilter& fnFilter = {}, const CWalkExclusions* pExclusions = nullptr);
// Appends one file named directly, as the walk would have found it (a regular file, its link
// not followed); the filter sees its name. False when the path names no regular file or the
// filter leaves it out.
bool AddNamedFile(const CString& strPath, CWalkedFiles& files, const WalkFilter& fnFilter = {});
