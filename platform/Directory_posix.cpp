#include "platform/Directory.h"
#include "platform/LongPath.h"
#include "platform/PathSeparator.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <memory>
#include <string_view>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// Folder flags of every walk: read only, never a link, never inherited by a child process.
constexpr int FOLDER_FLAGS = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
// A folder passed through on the way to another: only looked up in, never read.
constexpr int PASS_FLAGS = O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// Magic numbers (statfs f_type) of the file systems that hold no stored files.
constexpr std::array<unsigned long, 25> PSEUDO_FS_TYPES = {
    0x9fa0,     // proc
    0x62656572, // sysfs
    0x64626720, // debugfs
    0x74726163, // tracefs
    0x73636673, // securityfs
    0x27e0eb,   // cgroup
    0x63677270, // cgroup2
    0x6165676c, // pstore
    0xcafe4a11, // bpf
    0x62656570, // configfs
    0xde5e81e4, // efivarfs
    0x65735543, // fusectl
    0x42494e4d, // binfmt_misc
    0x19800202, // mqueue
    0x1cd1,     // devpts
    0xf97cff8c, // selinuxfs
    0x43415d53, // smackfs
    0x0187,     // autofs (not yet mounted)
    0x6e736673, // nsfs
    0x67596969, // rpc_pipefs
    0x6e667364, // nfsd
    0x9fa1,     // openprom
    0x9fa2,     // usbdevfs
    0xabba1974, // xenfs
    0x50495045, // pipefs
};

// Opens strRelative below nFromFd with no link in any component, in one call; ENOSYS where
// the system has no such call (or a filter refuses it).
CFileDescriptor OpenResolvingNoLinks(int nFromFd, const std::string& strRelative, int nFlags) {
    open_how how{};
    how.flags = static_cast<std::uint64_t>(nFlags);
    how.resolve = RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
    const long nFd = syscall(SYS_openat2, nFromFd, strRelative.c_str(), &how, sizeof how);
    if (nFd < 0 && errno == EPERM) // a seccomp filter that refuses calls it does not know
        errno = ENOSYS;
    return CFileDescriptor(nFd < 0 ? -1 : static_cast<int>(nFd));
}

// The same, one component at a time.
CFileDescriptor OpenComponentWise(int nFromFd, std::string_view strRelative, int nFlags) {
    CFileDescriptor current;
    int nAt = nFromFd;
    while (!strRelative.empty()) {
        const std::size_t nSlash = strRelative.find('/');
        const std::string strName(strRelative.substr(0, nSlash));
        strRelative =
            nSlash == std::string_view::npos ? std::string_view() : strRelative.substr(nSlash + 1);
        if (strName.empty())
            continue;
        const bool bLast = strRelative.find_first_not_of('/') == std::string_view::npos;
        CFileDescriptor next(openat(nAt, strName.c_str(), bLast ? nFlags : PASS_FLAGS));
        if (!next)
            return {};
        current = std::move(next);
        nAt = current.Get();
    }
    return current;
}

// Entry types that are neither file nor folder whatever a question would say.
bool IsNeitherType(unsigned char nType) {
    return nType != DT_REG && nType != DT_DIR && nType != DT_UNKNOWN;
}

} // namespace

CFileDescriptor OpenWalkRoot(const CString& strPath) {
    if (strPath.empty()) {
        errno = ENOENT;
        return {};
    }
    return OpenAtAnyLength(AT_FDCWD, strPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

CFileDescriptor OpenSubfolder(int nParentFd, const CString& strName) {
    return CFileDescriptor(openat(nParentFd, strName.c_str(), FOLDER_FLAGS));
}

CFileDescriptor OpenFolderBeneath(int nRootFd, const CString& strRelative, bool bComponentWise) {
    if (strRelative.empty() || strRelative == ".")
        return CFileDescriptor(openat(nRootFd, ".", FOLDER_FLAGS));
    if (!bComponentWise) {
        // Pieces shorter than PATH_MAX, each ended at a separator, resolved in one call each.
        std::string_view strRest(strRelative);
        CFileDescriptor current;
        int nAt = nRootFd;
        bool bSupported = true;
        while (bSupported && !strRest.empty()) {
            std::size_t nCut = strRest.size();
            if (nCut >= PATH_MAX) {
                nCut = strRest.substr(0, PATH_MAX - 1).rfind('/');
                if (nCut == std::string_view::npos || nCut == 0) {
                    errno = ENAMETOOLONG;
                    return {};
                }
            }
            const bool bLast = nCut == strRest.size();
            CFileDescriptor next = OpenResolvingNoLinks(nAt, std::string(strRest.substr(0, nCut)),
                                                        bLast ? FOLDER_FLAGS : PASS_FLAGS);
            if (!next) {
                if (errno != ENOSYS)
                    return {};
                bSupported = false;
                break;
            }
            current = std::move(next);
            nAt = current.Get();
            strRest.remove_prefix(bLast ? nCut : nCut + 1);
        }
        if (bSupported)
            return current;
    }
    return OpenComponentWise(nRootFd, strRelative, FOLDER_FLAGS);
}

bool HoldsStoredFiles(int nFolderFd) {
    struct statfs fs {};
    if (fstatfs(nFolderFd, &fs) != 0)
        return true;
    const auto nType = static_cast<unsigned long>(fs.f_type) & 0xffffffffu;
    return std::find(PSEUDO_FS_TYPES.begin(), PSEUDO_FS_TYPES.end(), nType) ==
           PSEUDO_FS_TYPES.end();
}

bool ReadFolderEntries(int nFolderFd, std::vector<CFolderEntry>& entries) {
    entries.clear();
    if (!HoldsStoredFiles(nFolderFd))
        return true;
    constexpr std::size_t BUFFER_BYTES = 32u << 10;
    auto pBuffer = std::make_unique<char[]>(BUFFER_BYTES);
    bool bOk = true;
    for (;;) {
        const ssize_t nRead = getdents64(nFolderFd, pBuffer.get(), BUFFER_BYTES);
        if (nRead == 0)
            break;
        if (nRead < 0) {
            if (errno == EINTR)
                continue;
            bOk = false;
            break;
        }
        for (ssize_t nAt = 0; nAt < nRead;) {
            const auto* pEntry = reinterpret_cast<const dirent64*>(pBuffer.get() + nAt);
            nAt += pEntry->d_reclen;
            CFolderEntry& entry = entries.emplace_back();
            entry.strName = pEntry->d_name;
            if (entry.strName == "." || entry.strName == "..") {
                entry.kind = EEntryKind::Directory;
                continue;
            }
            if (IsNeitherType(pEntry->d_type))
                continue;
            // Asked even where the entry tells its type: the question gives the identity, and
            // an entry that changed since the folder listed it is taken as it is now.
            unsigned nMode = 0;
            if (!FileIdentityAt(nFolderFd, pEntry->d_name, entry.identity, nMode,
                                &entry.nChangedNs))
                continue;
            if (S_ISREG(nMode))
                entry.kind = EEntryKind::File;
            else if (S_ISDIR(nMode))
                entry.kind = EEntryKind::Directory;
            else
                entry.identity = {};
        }
    }
    std::sort(entries.begin(), entries.end(),
              [](const CFolderEntry& a, const CFolderEntry& b) { return a.strName < b.strName; });
    return bOk;
}

CString MakeAbsolutePath(const CString& strPath) {
    if (!strPath.empty() && strPath.front() == g_chPathSeparator)
        return strPath;
    std::unique_ptr<char, decltype(&free)> pCwd(getcwd(nullptr, 0), &free);
    if (!pCwd)
        return strPath;
    if (strPath.empty() || strPath == ".")
        return pCwd.get();
    CString strRelative = strPath;
    while (strRelative.starts_with("./"))
        strRelative.erase(0, 2);
    return JoinPath(pCwd.get(), strRelative);
}
