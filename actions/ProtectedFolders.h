// Folders and files the user protects (the command line's --reference, the window's "keep
// files in a folder"): their files are never selected and never acted on.
//
// What is protected is known by identity, never by the spelling of a path: each folder or file
// is resolved once, when it is named (links in the part the user typed are followed), to its
// device and inode; a file is protected when it is one of the protected files or when one of
// the folders on its path is a protected folder or one of its subfolders. "/a/./b", "/a//b",
// "/a/b/.", "/a/x/../b", a link to /a/b and a bind mount of it are all the same folder, and
// a bind mount of /a/b/c elsewhere is still inside it: every subfolder of a protected folder
// is known by its identity too, from a walk made when the folder is added.
#pragma once

#include "actions/VerifiedAction.h"
#include "platform/ByteString.h"
#include "platform/FileIdentity.h"

#include <cstdint>
#include <set>
#include <unordered_map>
#include <utility>

class CProtectedFolders {
public:
    // Protects the folder or file strPath names, and every folder below a folder. Returns 0,
    // or the errno of the failure to find it (nothing is protected then).
    int Add(const CString& strPath);
    bool IsEmpty() const { return m_folders.empty() && m_files.empty(); }

    // Whether the file (its path as the search reported it, and the identity it had) is
    // protected. Folders on the path are asked about once each and remembered.
    bool Holds(const CActionFile& file) const;
    // Whether the folder strFolder (identity: what it is) is protected or lies in one.
    bool HoldsFolder(const CString& strFolder, const CFileIdentity& identity) const;
    // Whether a path that may not exist yet (a target to make) would lie in a protected folder:
    // its nearest existing folder is.
    bool HoldsPath(const CString& strPath) const { return FolderOrAboveProtected(strPath); }
    // Forgets what it learnt of the folders on the paths asked about, so that the next
    // questions look at the disk again: a front end that keeps this object while the user
    // works calls it before each command, since a folder may have been moved in between.
    void ForgetFolders() const { m_known.clear(); }

private:
    using Key = std::pair<std::uint64_t, std::uint64_t>;
    static Key KeyOf(const CFileIdentity& identity) { return {identity.nDevice, identity.nInode}; }
    // Whether the folder at strFolder, or one above it, is protected.
    bool FolderOrAboveProtected(const CString& strFolder) const;

    std::set<Key> m_folders;
    std::set<Key> m_files;
    mutable std::unordered_map<CString, bool> m_known;
};
