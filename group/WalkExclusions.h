// Folders that no walk enters: the program's own output. A file that an earlier run sent to
// the trash or moved into its target is a copy the user already dealt with; found again, it
// could be kept as the "original" while the real original goes. So the desktop's trash
// folders (the home trash, and $topdir/.Trash-$uid and $topdir/.Trash/$uid of every file
// system walked) and the target of a move are left out of both engines' walks, known by their
// identity (device and inode) or, for the trash folders at the top of a file system, by the
// names the trash standard gives them; a move's target also by the note a move leaves in it
// (MOVE_TARGET_NOTE), so that a later run that moves nothing still knows it.
#pragma once

#include "platform/ByteString.h"
#include "platform/FileIdentity.h"

#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

struct CFolderEntry;

// The note twinsift-cli --move-to leaves in its target folder.
inline constexpr const char* MOVE_TARGET_NOTE = ".twinsift-move-target";
inline constexpr const char* MOVE_TARGET_NOTE_TEXT =
    "twinsift-cli --move-to moved duplicates into this folder. Searches leave it out, so that\n"
    "no later run keeps these copies over the originals they were moved away from.\n";

class CWalkExclusions {
public:
    // The program's own output as it stands now: the home trash (strHomeTrash, when it
    // exists), the trash folders of the current user by name, and each existing folder of
    // extraFolders (a move's target).
    static CWalkExclusions OwnOutput(const CString& strHomeTrash,
                                     const std::vector<CString>& extraFolders = {});

    // Leaves out the folder with this identity (device and inode).
    void AddFolder(const CFileIdentity& identity);

    // Whether the walk leaves out the folder strName, met in the folder strParentName, with
    // this identity.
    bool Excludes(std::string_view strParentName, std::string_view strName,
                  const CFileIdentity& identity) const;
    // Whether a folder with these entries (as read) is left out: a move's target, by its note.
    bool ExcludesListed(const std::vector<CFolderEntry>& entries) const;

private:
    std::vector<std::pair<std::uint64_t, std::uint64_t>> m_folders;
    // The trash folders of this user at the top of a file system, by name; empty: none.
    CString m_strTrashName;
    CString m_strUid;
    bool m_bOwnOutput = false;
};
