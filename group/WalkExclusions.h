// Folders that no walk enters: the program's own output. A file that an earlier run sent to
// the trash or moved into its target is a copy the user already dealt with; found again, it
// could be kept as the "original" while the real original goes. So the desktop's trash
// folders and the target of a move are left out of both engines' walks: the home trash and
// the target by their identity (device and inode), and every user's trash by the names the
// trash standard gives it (HOME/.local/share/Trash, $topdir/.Trash-UID, $topdir/.Trash/UID),
// so that a run with another HOME or XDG_DATA_HOME, or root walking the homes of others, does
// not take them for originals either; a move's target also by the note a move leaves in it
// (MOVE_TARGET_NOTE), so that a later run that moves nothing still knows it. The digest
// cache's folder is left out too: its files change while a run writes them.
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
    // exists), every trash folder by name, each existing folder of extraFolders (a move's
    // target), and the folder of the user's digest cache (CDigestCache::DefaultPath), where it
    // exists.
    static CWalkExclusions OwnOutput(const CString& strHomeTrash,
                                     const std::vector<CString>& extraFolders = {});

    // Leaves out the folder with this identity (device and inode).
    void AddFolder(const CFileIdentity& identity);

    // Whether the walk leaves out the folder at strPath with this identity.
    bool Excludes(std::string_view strPath, const CFileIdentity& identity) const;
    // Whether the folder at strPath with these entries (as read) is left out: a move's target,
    // by its note, or a folder named Trash laid out as a trash (files/ and info/) wherever it
    // lies (a trash of another XDG_DATA_HOME, or one reached through a link).
    bool ExcludesListed(std::string_view strPath, const std::vector<CFolderEntry>& entries) const;
    // Whether a folder named to be searched is left out: it, or a folder above it, is a trash
    // folder or a move's target.
    bool ExcludesRoot(const CString& strRoot) const;

private:
    std::vector<std::pair<std::uint64_t, std::uint64_t>> m_folders;
    // Whether trash folders are known by name, and a move's target by its note.
    bool m_bOwnOutput = false;
};
