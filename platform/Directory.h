// Folders as the walks see them: opened relative to a parent without following links, read
// whole, their entries classified and handed out in byte order of their names.
//
// A regular file is a file, a real directory is a folder, and everything else (symbolic
// links, FIFOs, sockets, devices) is neither, so a walk never blocks on a FIFO and never
// loops through a link. File systems that hold no stored files (procfs, sysfs and their kin)
// read as empty folders: their "files" are views of the kernel, some endless, some blocking.
#pragma once

#include "platform/ByteString.h"
#include "platform/FileDescriptor.h"
#include "platform/FileIdentity.h"

#include <vector>

enum class EEntryKind { Other, File, Directory };

struct CFolderEntry {
    CString strName;
    EEntryKind kind = EEntryKind::Other;
    // What the entry named when the folder was read, asked without following a link (not
    // asked for "." and ".." or for entries that are neither file nor folder).
    CFileIdentity identity;
    // Its change time (ctime) then, in nanoseconds since the epoch.
    std::int64_t nChangedNs = 0;
};

// Opens the folder a walk starts from, by its path as given (links in it are followed: the
// user named it), for a path of any length. Closed on failure.
CFileDescriptor OpenWalkRoot(const CString& strPath);
// Opens the folder strName of the open folder nParentFd, refusing a link.
CFileDescriptor OpenSubfolder(int nParentFd, const CString& strName);
// Opens the folder at strRelative below the open folder nRootFd ("" is that folder again),
// refusing a link in any component, for a path of any length. bComponentWise opens one
// component at a time, which is what happens where the system has no resolution without links.
CFileDescriptor OpenFolderBeneath(int nRootFd, const CString& strRelative,
                                  bool bComponentWise = false);

// Whether the open folder lies on a file system that holds stored files: false for procfs,
// sysfs, debugfs, tracefs, securityfs, cgroup and cgroup2, pstore, bpf, configfs, efivarfs,
// fusectl, binfmt_misc, mqueue, devpts, selinuxfs, smackfs, autofs, nsfs, rpc_pipefs, nfsd
// and the like. tmpfs, ramfs and hugetlbfs hold files that users made, so they count; devtmpfs
// cannot be told from tmpfs, and its devices are passed over as entries anyway.
bool HoldsStoredFiles(int nFolderFd);

// Reads every entry of the open folder (from the descriptor's position: a folder is read once
// per open), "." and ".." included, sorted by the bytes of their
// names. Files and folders are asked about without following links (that also gives their
// identity). A folder on a file system that holds no stored files reads as empty. A read error
// ends the folder: entries hold what was read before it, and the result is false.
bool ReadFolderEntries(int nFolderFd, std::vector<CFolderEntry>& entries);

// The path made absolute against the current directory; an absolute path is returned as is.
CString MakeAbsolutePath(const CString& strPath);
