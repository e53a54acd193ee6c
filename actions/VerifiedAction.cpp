#include "actions/VerifiedAction.h"

#include "actions/PrivateName.h"
#include "engine/CompareMethod.h"
#include "platform/Dedupe.h"
#include "platform/EntryLink.h"
#include "platform/ErrorCodes.h"
#include "platform/FileDescriptor.h"
#include "platform/FileHandle.h"
#include "platform/FileTransfer.h"
#include "platform/PathSeparator.h"
#include "platform/ResolvedPath.h"
#include "platform/Trash.h"

#include <cerrno>
#include <cstring>
#include <functional>
#include <memory>
#include <new>

namespace {

constexpr std::size_t COMPARE_CHUNK_BYTES = 256 * 1024;

CActionResult Fail(EActionCheck check, int nError = 0) {
    return {check, nError};
}

// The failure that an errno of a resolution or examination stands for.
CActionResult FailFromErrno(int nError) {
    switch (nError) {
    case ENOENT:
        return Fail(EActionCheck::FileGone);
    case ELOOP:
    case ENOTDIR:
        return Fail(EActionCheck::PathChanged);
    default:
        return Fail(EActionCheck::NotChecked, nError);
    }
}

// Resolves the file's path and checks that it still names the recorded file, unchanged.
CActionResult CheckIdentity(const CActionFile& file, CResolvedPath& resolved) {
    if (const int nError = resolved.Resolve(file.strPath))
        return FailFromErrno(nError);
    CFileIdentity now;
    if (const int nError = resolved.IdentityNow(now))
        return FailFromErrno(nError);
    if (!file.identity.IsKnown() || !(now == file.identity))
        return Fail(EActionCheck::FileChanged);
    return {};
}

// Reads until the buffer is full or the file ends.
DWORD ReadFull(CFileHandle& file, char* pBuffer, std::size_t nWant, std::size_t& nGot) {
    nGot = 0;
    while (nGot < nWant) {
        std::size_t nRead = 0;
        if (const DWORD dwError = file.Read(pBuffer + nGot, nWant - nGot, nRead))
            return dwError;
        if (nRead == 0)
            break;
        nGot += nRead;
    }
    return ERROR_SUCCESS;
}

// Whether two open files hold the same bytes; false also when either cannot be read. nSize,
// what the files held when they were checked, sizes the buffers: a small file needs no large
// ones (one byte more than it holds shows that it ends where it should).
bool SameBytes(CFileHandle& first, CFileHandle& second, std::int64_t nSize) {
    const std::size_t nChunk = nSize >= 0 && static_cast<std::uint64_t>(nSize) < COMPARE_CHUNK_BYTES
                                   ? static_cast<std::size_t>(nSize) + 1
                                   : COMPARE_CHUNK_BYTES;
    std::unique_ptr<char[]> pFirst;
    std::unique_ptr<char[]> pSecond;
    try {
        pFirst = std::make_unique_for_overwrite<char[]>(nChunk);
        pSecond = std::make_unique_for_overwrite<char[]>(nChunk);
    } catch (const std::bad_alloc&) {
        return false;
    }
    for (;;) {
        std::size_t nFirst = 0;
        std::size_t nSecond = 0;
        if (ReadFull(first, pFirst.get(), nChunk, nFirst) != ERROR_SUCCESS ||
            ReadFull(second, pSecond.get(), nChunk, nSecond) != ERROR_SUCCESS)
            return false;
        if (nFirst != nSecond || std::memcmp(pFirst.get(), pSecond.get(), nFirst) != 0)
            return false;
        if (nFirst < nChunk)
            return true;
    }
}

// An equal file of the group that stays: its resolved path and what it was when compared.
struct CCopyFound {
    CResolvedPath path;
    CFileIdentity identity;

    // Whether it still stands under its name, unchanged since it was compared.
    bool StillStands() const {
        CFileIdentity now;
        return path.IdentityNow(now) == 0 && now == identity;
    }
};

// Whether one of the other files still exists, is a different file, and holds the same bytes
// as the checked file; copy is that file as it was found. Each is resolved without links and
// read through its own descriptor.
bool AnotherCopyRemains(const CResolvedPath& resolved, const CFileIdentity& identity,
                        const std::vector<CActionFile>& others, CCopyFound& copy) {
    for (const CActionFile& other : others) {
        CResolvedPath otherPath;
        CFileDescriptor otherFd;
        CFileIdentity otherNow;
        if (otherPath.Resolve(other.strPath) != 0 || otherPath.OpenForReading(otherFd) != 0 ||
            !FileIdentityOfDescriptor(otherFd.Get(), otherNow))
            continue;
        // The same file under another name (a hard link, a bind mount) is no copy at all.
        if (otherNow.SameFileAs(identity) || otherNow.nSize != identity.nSize)
            continue;
        CFileDescriptor fileFd;
        CFileIdentity fileNow;
        if (resolved.OpenForReading(fileFd) != 0 ||
            !FileIdentityOfDescriptor(fileFd.Get(), fileNow) || !(fileNow == identity))
            return false;
        CFileHandle file(fileFd.Release());
        CFileHandle otherFile(otherFd.Release());
        if (SameBytes(file, otherFile, identity.nSize)) {
            copy.path = std::move(otherPath);
            copy.identity = otherNow;
            return true;
        }
    }
    return false;
}

// Every check that an action which takes the file away needs; copy is the equal file that
// stays (none under the file-name method).
CActionResult CheckBeforeRemoving(const CActionRequest& request, CResolvedPath& resolved,
                                  CCopyFound& copy) {
    if (const CActionResult result = CheckIdentity(request.file, resolved); !result.Succeeded())
        return result;
    if (request.nMethod == METHOD_NAME)
        return {};
    if (!AnotherCopyRemains(resolved, request.file.identity, request.others, copy))
        return Fail(EActionCheck::NoOtherCopy);
    // Reading took a while: the file must still be the one that was compared.
    CFileIdentity now;
    if (const int nError = resolved.IdentityNow(now))
        return FailFromErrno(nError);
    if (!(now == request.file.identity))
        return Fail(EActionCheck::FileChanged);
    return {};
}

// Makes the missing folders of a target path (the folders, not the last component).
int MakeTargetFolders(const CString& strTarget) {
    CString strFolder;
    CString strName;
    SplitPath(strTarget, strFolder, strName);
    return MakeFolderPath(strFolder);
}

// The target folder (as named: the user chose it) and the new name in it.
int OpenTarget(const CString& strTarget, CFileDescriptor& folder, CString& strName) {
    CString strFolder;
    SplitPath(strTarget, strFolder, strName);
    if (strName.empty())
        return EINVAL;
    return OpenFolder(strFolder, folder);
}

// Opens the kept file of a linking action and checks that it is the file the search saw,
// unchanged, and not the file acted on.
CActionResult OpenKept(const CActionRequest& request, CResolvedPath& kept, CFileDescriptor& fd,
                       CFileIdentity& keptNow) {
    if (request.others.empty())
        return Fail(EActionCheck::NoOtherCopy);
    const CActionFile& keptFile = request.others.front();
    if (kept.Resolve(keptFile.strPath) != 0 || kept.OpenForReading(fd) != 0 ||
        !FileIdentityOfDescriptor(fd.Get(), keptNow))
        return Fail(EActionCheck::NoOtherCopy);
    if ((keptFile.identity.IsKnown() && !(keptNow == keptFile.identity)) ||
        keptNow.SameFileAs(request.file.identity) || keptNow.nSize != request.file.identity.nSize)
        return Fail(EActionCheck::NoOtherCopy);
    return {};
}

// Opens the file acted on through its checked path and checks it is still unchanged.
CActionResult OpenChecked(const CActionFile& file, const CResolvedPath& resolved,
                          CFileDescriptor& fd) {
    if (const int nError = resolved.OpenForReading(fd))
        return FailFromErrno(nError);
    CFileIdentity now;
    if (!FileIdentityOfDescriptor(fd.Get(), now) || !(now == file.identity))
        return Fail(EActionCheck::FileChanged);
    return {};
}

// Called between the last check and the act (tests only).
std::function<void(const CString&)> g_fnBeforeAct;

void BeforeAct(const CString& strPath) {
    if (g_fnBeforeAct)
        g_fnBeforeAct(strPath);
}

// Puts an entry set aside back under its name, never over a file that took the name since.
CActionResult PutBack(const CResolvedPath& resolved, const CString& strAside,
                      const CActionResult& result) {
    if (const int nError = RenameNoReplaceAt(resolved.ParentFd(), strAside, resolved.Name()))
        return {EActionCheck::LeftAside, nError, strAside};
    return result;
}

// Sets the checked entry aside under a private name in its folder, and checks that what was
// set aside is the file that was verified; anything else is put back at once.
CActionResult SetAside(const CResolvedPath& resolved, const CFileIdentity& identity,
                       CString& strAside) {
    int nError = EEXIST;
    for (unsigned nAttempt = 0; nAttempt < PRIVATE_NAME_ATTEMPTS && nError == EEXIST; ++nAttempt) {
        strAside = PrivateName(EPrivateName::Aside, resolved.Name(), identity.nInode, nAttempt);
        nError = RenameNoReplaceAt(resolved.ParentFd(), resolved.Name(), strAside, true);
    }
    // A refused rename is the act failing, not the check.
    if (nError)
        return nError == ENOENT ? Fail(EActionCheck::FileGone)
                                : CActionResult(EActionCheck::Passed, nError);
    CFileIdentity aside;
    unsigned nMode = 0;
    if (!FileIdentityAt(resolved.ParentFd(), strAside.c_str(), aside, nMode) ||
        !(aside == identity))
        return PutBack(resolved, strAside, Fail(EActionCheck::FileChanged));
    return {};
}

// Takes the file away with fnAct(folder, name), acting on the very file that was checked and
// only while its copy still stands: the file is checked, set aside under a private name, found
// to be the file checked, and only then is the copy that stays looked at once more, through
// its path. Of two runs that each remove the other's kept file, one always finds it gone
// (each sets its file aside before it looks), so one copy survives. On any mismatch, or when
// fnAct fails, the file is put back.
template <typename FnAct>
CActionResult RemoveVerified(const CActionRequest& request, FnAct&& fnAct) {
    CResolvedPath resolved;
    CCopyFound copy;
    if (const CActionResult result = CheckBeforeRemoving(request, resolved, copy);
        !result.Succeeded())
        return result;
    BeforeAct(request.file.strPath);
    CString strAside;
    if (const CActionResult result = SetAside(resolved, request.file.identity, strAside);
        !result.Succeeded())
        return result;
    if (request.nMethod != METHOD_NAME && !copy.StillStands())
        return PutBack(resolved, strAside, Fail(EActionCheck::NoOtherCopy));
    if (const int nError = fnAct(resolved.ParentFd(), strAside))
        return PutBack(resolved, strAside, {EActionCheck::Passed, nError});
    return {};
}

// The two files a link or a reflink joins, both checked to be the files the search saw: the
// file acted on (its path resolved and opened) and the kept file (opened).
struct CJoinedFiles {
    CResolvedPath resolved;
    CFileDescriptor fileFd;
    CResolvedPath kept;
    CFileDescriptor keptFd;
    CFileIdentity keptNow;
};

CActionResult OpenBothChecked(const CActionRequest& request, CJoinedFiles& files) {
    if (const CActionResult result = CheckIdentity(request.file, files.resolved);
        !result.Succeeded())
        return result;
    if (const CActionResult result = OpenKept(request, files.kept, files.keptFd, files.keptNow);
        !result.Succeeded())
        return result;
    return OpenChecked(request.file, files.resolved, files.fileFd);
}

} // namespace

CActionResult VerifiedLink(const CActionRequest& request) {
    CJoinedFiles files;
    if (const CActionResult result = OpenBothChecked(request, files); !result.Succeeded())
        return result;
    const CResolvedPath& resolved = files.resolved;
    const CResolvedPath& kept = files.kept;
    const CFileIdentity& keptNow = files.keptNow;
    {
        CFileHandle file(files.fileFd.Release());
        CFileHandle keptFile(files.keptFd.Release());
        if (!SameBytes(file, keptFile, request.file.identity.nSize))
            return Fail(EActionCheck::NoOtherCopy);
    }
    BeforeAct(request.file.strPath);
    const int nFolder = resolved.ParentFd();
    CString strTemporary;
    int nError = EEXIST;
    for (unsigned nAttempt = 0; nAttempt < PRIVATE_NAME_ATTEMPTS && nError == EEXIST; ++nAttempt) {
        strTemporary = PrivateName(EPrivateName::Link, resolved.Name(),
                                   request.file.identity.nInode, nAttempt);
        nError = LinkEntryAt(kept.ParentFd(), kept.Name(), nFolder, strTemporary);
    }
    if (nError)
        return {EActionCheck::Passed, nError};
    // The new name must stand for the file that was compared; otherwise it goes and nothing
    // else changes.
    CFileIdentity linked;
    unsigned nMode = 0;
    if (!FileIdentityAt(nFolder, strTemporary.c_str(), linked, nMode) ||
        !linked.SameFileAs(keptNow)) {
        UnlinkEntryAt(nFolder, strTemporary);
        return Fail(EActionCheck::NoOtherCopy);
    }
    // The link and the duplicate trade places in one step; what came out must be the
    // duplicate that was checked, or they trade back.
    // The kept file, now also under the duplicate's name, must be as it was compared: were
    // it written to since, the duplicate would be the last copy of the bytes compared.
    nError = ExchangeEntriesAt(nFolder, strTemporary, resolved.Name());
    if (nError == 0) {
        CFileIdentity out;
        CFileIdentity in;
        const bool bOutChecked = FileIdentityAt(nFolder, strTemporary.c_str(), out, nMode) &&
                                 out == request.file.identity;
        const bool bKeptUnchanged =
            FileIdentityAt(nFolder, resolved.Name().c_str(), in, nMode) && in == keptNow;
        if (bOutChecked && bKeptUnchanged) {
            UnlinkEntryAt(nFolder, strTemporary);
            return {};
        }
        if (const int nBackError = ExchangeEntriesAt(nFolder, strTemporary, resolved.Name()))
            return {EActionCheck::LeftAside, nBackError, strTemporary};
        UnlinkEntryAt(nFolder, strTemporary);
        return Fail(bOutChecked ? EActionCheck::NoOtherCopy : EActionCheck::FileChanged);
    }
    if (!RenameFlagUnsupported(nError)) {
        UnlinkEntryAt(nFolder, strTemporary);
        return {EActionCheck::Passed, nError};
    }
    // Where the file system cannot exchange two names, the duplicate is set aside (and found
    // to be the file checked), the link takes its free name without replacing anything, and
    // only then does the duplicate go; the name is missing for that moment alone.
    CString strAside;
    if (const CActionResult result = SetAside(resolved, request.file.identity, strAside);
        !result.Succeeded()) {
        UnlinkEntryAt(nFolder, strTemporary);
        return result;
    }
    CFileIdentity in;
    CActionResult result;
    if (!FileIdentityAt(nFolder, strTemporary.c_str(), in, nMode) || !(in == keptNow))
        result = Fail(EActionCheck::NoOtherCopy);
    else if (const int nRenameError = RenameNoReplaceAt(nFolder, strTemporary, resolved.Name()))
        result = {EActionCheck::Passed, nRenameError};
    else
        return {EActionCheck::Passed, UnlinkEntryAt(nFolder, strAside)};
    UnlinkEntryAt(nFolder, strTemporary);
    return PutBack(resolved, strAside, result);
}

CActionResult VerifiedReflink(const CActionRequest& request) {
    CJoinedFiles files;
    if (const CActionResult result = OpenBothChecked(request, files); !result.Succeeded())
        return result;
    const CDedupeResult dedupe =
        DedupeWholeFile(files.keptFd.Get(), files.fileFd.Get(), request.file.identity.nSize);
    switch (dedupe.outcome) {
    case EDedupeOutcome::Shared:
        return {};
    case EDedupeOutcome::Differs:
        return Fail(EActionCheck::NoOtherCopy);
    case EDedupeOutcome::NotSupported:
        return {EActionCheck::Passed, dedupe.nError ? dedupe.nError : EOPNOTSUPP};
    case EDedupeOutcome::Failed:
        break;
    }
    return {EActionCheck::Passed, dedupe.nError ? dedupe.nError : EIO};
}

CActionResult VerifiedDelete(const CActionRequest& request) {
    return RemoveVerified(request, [](int nFolder, const CString& strName) {
        return UnlinkEntryAt(nFolder, strName);
    });
}

CActionResult VerifiedTrash(const CActionRequest& request, const CString& strHomeTrash,
                            CTrashedFile* pTrashed) {
    return RemoveVerified(request, [&](int nFolder, const CString& strName) {
        return TrashEntryAt(nFolder, strName, request.file.strPath, strHomeTrash, pTrashed);
    });
}

CActionResult VerifiedMove(const CActionRequest& request, const CString& strTarget,
                           bool bMakeFolders) {
    return RemoveVerified(request, [&](int nFolder, const CString& strName) {
        // The target's folders are made only for a move that is about to happen.
        if (bMakeFolders)
            if (const int nError = MakeTargetFolders(strTarget))
                return nError;
        CFileDescriptor folder;
        CString strTargetName;
        if (const int nError = OpenTarget(strTarget, folder, strTargetName))
            return nError;
        return MoveEntryNoReplace(nFolder, strName, folder.Get(), strTargetName);
    });
}

CActionResult VerifiedCopy(const CActionFile& file, const CString& strTarget, bool bMakeFolders) {
    CResolvedPath resolved;
    if (const CActionResult result = CheckIdentity(file, resolved); !result.Succeeded())
        return result;
    // The copy reads through the descriptor whose identity was checked.
    CFileDescriptor source;
    CFileIdentity now;
    if (const int nError = resolved.OpenForReading(source))
        return FailFromErrno(nError);
    if (!FileIdentityOfDescriptor(source.Get(), now) || !(now == file.identity))
        return Fail(EActionCheck::FileChanged);
    if (bMakeFolders)
        if (const int nError = MakeTargetFolders(strTarget))
            return {EActionCheck::Passed, nError};
    CFileDescriptor folder;
    CString strName;
    if (const int nError = OpenTarget(strTarget, folder, strName))
        return {EActionCheck::Passed, nError};
    return {EActionCheck::Passed, CopyOpenFileInto(source.Get(), folder.Get(), strName)};
}

CString ActionResultText(const CActionResult& result, const char* pszDone) {
    switch (result.check) {
    case EActionCheck::Passed:
        if (result.nError == 0)
            return {};
        return CStringFormat("The file could not be %s: %s.", pszDone,
                             ErrnoText(result.nError).c_str());
    case EActionCheck::PathChanged:
        return "Nothing was done: a folder on the file's path has been replaced or is now a "
               "link, so the path may lead somewhere the search never looked.";
    case EActionCheck::FileGone:
        return "Nothing was done: the file no longer exists.";
    case EActionCheck::FileChanged:
        return "Nothing was done: the file has been changed or replaced since the search "
               "found it.";
    case EActionCheck::NoOtherCopy:
        return "Nothing was done: no other file of its group still exists with the same "
               "content, so this may be the only copy.";
    case EActionCheck::LeftAside:
        return CStringFormat("Nothing was done, but the file could not be put back under its "
                             "name (%s): it stands beside it as %s.",
                             ErrnoText(result.nError).c_str(), result.strLeftAs.c_str());
    case EActionCheck::NotChecked:
        return CStringFormat("Nothing was done: the file could not be checked: %s.",
                             ErrnoText(result.nError).c_str());
    }
    return {};
}

bool StandsUnchanged(const CActionFile& file) {
    CResolvedPath resolved;
    CFileIdentity now;
    return resolved.Resolve(file.strPath) == 0 && resolved.IdentityNow(now) == 0 &&
           now == file.identity;
}

void SetBeforeActHook(std::function<void(const CString& strPath)> fnHook) {
    g_fnBeforeAct = std::move(fnHook);
}
