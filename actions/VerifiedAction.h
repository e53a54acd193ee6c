// File actions that check before they act, so that acting on a search's results can never
// destroy the last copy of anything nor touch a file that was never compared.
//
// Right before it acts, each action resolves the entry's path with no symbolic link followed
// anywhere on it, and checks that the path still names the file the search saw: the same
// device, inode, size and modification time as recorded. Delete, Trash and Move under a
// content method also need another entry of the group that still exists, is a different file,
// and is still equal to it byte for byte. When a check fails nothing is touched, and the result
// says which check it was. The action itself is made relative to the verified parent folder,
// so a folder swapped between the check and the act cannot redirect it, and on the very entry
// that was checked: a removal first sets the entry aside under a private name and checks that
// it is the file verified, then checks that the copy that stays still stands, and only then
// removes it (else puts it back); a link trades places with the duplicate in one step and
// checks that what came out is the duplicate verified. A file put at the name between the
// check and the act is never the one acted on.
//
// Both front ends act through these: the window on its selected entry (the other entries of
// its group as the copies to keep), the command line on each file of a group (its kept file).
#pragma once

#include "engine/CompareMethod.h"
#include "platform/ByteString.h"
#include "platform/FileIdentity.h"

#include <functional>
#include <utility>
#include <vector>

struct CTrashedFile;

// A file as the search reported it: its path and the identity it had then.
struct CActionFile {
    CString strPath;
    CFileIdentity identity;
};

// What an action acts on, and what must remain.
struct CActionRequest {
    // The entry to act on.
    CActionFile file;
    // The other files of its group (a kept file first, where there is one). A removing action
    // under a content method needs one of them to hold the same bytes still.
    std::vector<CActionFile> others;
    // The comparison method of the search. Under the file-name method contents were never
    // compared, so no equal copy is asked for; any other method (the default) asks for one.
    int nMethod = METHOD_BYTES;
};

// Which check failed, or that every check held.
enum class EActionCheck {
    Passed,
    // A folder on the path is now a symbolic link, or no folder.
    PathChanged,
    // Nothing is at the path any more (the file or a folder above it is gone).
    FileGone,
    // The path names another file now, or the file was changed since the search.
    FileChanged,
    // No other file of the group still exists as a different file with the same bytes.
    NoOtherCopy,
    // The file could not be examined (nError says why).
    NotChecked,
    // Nothing was done, but the file, set aside for a moment, could not be put back under its
    // name (something took the name in between: nError); it stands beside it as strLeftAs.
    LeftAside,
};

struct CActionResult {
    CActionResult() = default;
    CActionResult(EActionCheck checkFailed, int nErrorFound, CString strLeftAsName = {})
        : check(checkFailed), nError(nErrorFound), strLeftAs(std::move(strLeftAsName)) {}

    EActionCheck check = EActionCheck::Passed;
    // The errno of a failed examination, or of the action that failed after the checks held.
    int nError = 0;
    // With LeftAside: the name the file now has in its folder.
    CString strLeftAs;
    bool Succeeded() const { return check == EActionCheck::Passed && nError == 0; }
};

CActionResult VerifiedDelete(const CActionRequest& request);
// strHomeTrash: the home trash folder (HomeTrashPath() outside tests).
CActionResult VerifiedTrash(const CActionRequest& request, const CString& strHomeTrash,
                            CTrashedFile* pTrashed = nullptr);
// Moves the file to strTarget (a full path that must not exist yet); with bMakeFolders, the
// target's missing folders are made, but only once the move is sure to be tried.
CActionResult VerifiedMove(const CActionRequest& request, const CString& strTarget,
                           bool bMakeFolders = false);
// Copies the file, exactly as the search saw it, to strTarget (a full path that must not exist
// yet); with bMakeFolders, the target's missing folders are made once the file has been
// checked. A copy removes nothing, so no other copy is asked for.
CActionResult VerifiedCopy(const CActionFile& file, const CString& strTarget,
                           bool bMakeFolders = false);

// Replaces the file by a hard link to the kept file (request.others.front()): the kept file is
// checked unchanged and equal to the file byte for byte, linked under a temporary name in the
// file's folder, and that name is renamed over the file, so the path always names one of the
// two. EXDEV (nError) when the two are on different file systems.
CActionResult VerifiedLink(const CActionRequest& request);
// Makes the file share the storage of the kept file (request.others.front()) where the file
// system can; the kernel compares both files itself and shares nothing unless every byte is
// equal (NoOtherCopy when they differ). EOPNOTSUPP (nError) where the file system cannot.
CActionResult VerifiedReflink(const CActionRequest& request);

// Whether the file still stands at its path, unchanged since it was found (identity, size and
// time), with no link anywhere on the path; paths of any length.
bool StandsUnchanged(const CActionFile& file);

// Tests only: called with the file's path between the last check of an action and its act, so
// that a test can swap the entry there (empty: nothing is called).
void SetBeforeActHook(std::function<void(const CString& strPath)> fnHook);

// Words for the user: which check failed, or (pszDone, such as "deleted") why the action
// failed after the checks. Empty for a success.
CString ActionResultText(const CActionResult& result, const char* pszDone);
