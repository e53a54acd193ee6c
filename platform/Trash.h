// The desktop's trash, laid out as the freedesktop.org trash standard says, so that file
// managers list a trashed file and can put it back.
//
// A trash folder holds files/ (the trashed files) and info/ (one NAME.trashinfo per trashed
// file, giving its original path and the time it was trashed). A file is trashed within its own
// file system: into the home trash ($XDG_DATA_HOME/Trash, ~/.local/share/Trash by default) when
// it lives on the same mount, else into the trash at the top of its mount: $topdir/.Trash/$uid
// when $topdir/.Trash is a real folder with the sticky bit, else $topdir/.Trash-$uid. The info
// file is made first, exclusively, so two trashings never claim one name; a name already in
// the trash gets a number (report.txt, report.2.txt, ...). Nothing in the trash is overwritten.
#pragma once

#include "platform/ByteString.h"

class CResolvedPath;

// The user's home trash folder: $XDG_DATA_HOME/Trash when that variable holds an absolute
// path, else HOME/.local/share/Trash, HOME being $HOME or, without it, the password
// database's home. Empty when no home can be found.
CString HomeTrashPath();

// Where a trashed file went.
struct CTrashedFile {
    // The trash folder used (the one that holds files/ and info/).
    CString strTrashFolder;
    // The file's name in files/ (its info file is info/NAME.trashinfo).
    CString strTrashedName;
};

// Moves the entry into the trash. strPath is the path it was resolved from (made absolute
// against the working folder when relative), recorded in the info file; strHomeTrash is the
// home trash (HomeTrashPath() outside tests). Returns 0 or the errno of the failure; on
// failure the file stays where it was and no info file is left behind.
int TrashEntry(const CResolvedPath& entry, const CString& strPath, const CString& strHomeTrash,
               CTrashedFile* pTrashed = nullptr);
// The same for the entry strEntryName of the open folder nFolder, which may be a private name
// the file was set aside under: its name in the trash comes from strPath, its original path.
int TrashEntryAt(int nFolder, const CString& strEntryName, const CString& strPath,
                 const CString& strHomeTrash, CTrashedFile* pTrashed = nullptr);

// Percent-escapes a path's bytes for the info file's Path key: everything but letters, digits,
// "-_.!~*'()" and the separator.
CString EscapeTrashPath(const CString& strPath);
