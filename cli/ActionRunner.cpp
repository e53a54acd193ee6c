#include "cli/ActionRunner.h"

#include "group/WalkExclusions.h"
#include "platform/EntryLink.h"
#include "platform/ErrorCodes.h"
#include "platform/PathSeparator.h"

#include <cerrno>

namespace {

// The word of the action log: the option's name, but "move" for --move-to.
const char* Verb(EAction action) {
    return action == EAction::MoveTo ? "move" : ActionName(action);
}

// The past participle ActionResultText puts after "could not be".
const char* Done(EAction action) {
    switch (action) {
    case EAction::Delete:
        return "deleted";
    case EAction::Trash:
        return "moved to the trash";
    case EAction::Link:
        return "replaced by a hard link";
    case EAction::Reflink:
        return "reflinked";
    case EAction::MoveTo:
        return "moved";
    case EAction::None:
        break;
    }
    return "";
}

// Why an action failed, in words, with what the user can do where the cause is the file
// system rather than the file.
CString FailureText(EAction action, const CActionResult& result) {
    if (result.check == EActionCheck::Passed) {
        if (action == EAction::Reflink && (result.nError == EOPNOTSUPP || result.nError == EINVAL ||
                                           result.nError == ENOTTY || result.nError == EXDEV))
            return "Nothing was done: this file system cannot share storage between files "
                   "(--reflink needs a copy-on-write file system such as Btrfs or XFS, with "
                   "both files on it).";
        if (action == EAction::Link && result.nError == EXDEV)
            return "Nothing was done: the kept file is on another file system, and a hard "
                   "link cannot cross file systems.";
    }
    if (action == EAction::Link || action == EAction::Reflink)
        if (result.check == EActionCheck::NoOtherCopy)
            return "Nothing was done: the kept file is gone, has changed, or no longer holds "
                   "the same bytes.";
    return ActionResultText(result, Done(action));
}

CActionResult Act(EAction action, const CActionRequest& request, const CString& strTarget,
                  const CString& strHomeTrash) {
    switch (action) {
    case EAction::Delete:
        return VerifiedDelete(request);
    case EAction::Trash:
        if (strHomeTrash.empty())
            return {EActionCheck::Passed, ENOENT};
        return VerifiedTrash(request, strHomeTrash);
    case EAction::Link:
        return VerifiedLink(request);
    case EAction::Reflink:
        return VerifiedReflink(request);
    case EAction::MoveTo:
        // The target's folders are made only for a move that is about to happen.
        return VerifiedMove(request, strTarget, true);
    case EAction::None:
        break;
    }
    return {};
}

} // namespace

CActionTally RunActions(const std::vector<CPlannedGroup>& groups, const CCliOptions& options,
                        const CCliRoots& roots, const CString& strHomeTrash, std::ostream& out,
                        std::ostream& err, const std::function<bool()>& fnStop) {
    CActionTally tally;
    const char chEnd = options.bNul ? '\0' : '\n';
    // Files acted on: another path of one of them (a bind mount seen with -H) that is gone
    // now went with it, which is no failure.
    CFileIdentitySet done;
    bool bTargetNoted = false;
    for (const CPlannedGroup& group : groups) {
        const CPlannedFile& kept = group.files.front();
        // Only the kept file may stand in for the group's content: every file acted on must
        // equal it, and it must still be the file the search saw.
        CActionRequest base;
        base.others.push_back(kept.file);
        base.nMethod = options.nMethod;
        bool bKeptShown = false;
        bool bKeptChecked = false;
        for (std::size_t i = 1; i < group.files.size(); ++i) {
            const CPlannedFile& file = group.files[i];
            // References are never acted on; another name of the kept file is no copy.
            if (file.bReference || file.bSameAsKept)
                continue;
            if (fnStop && fnStop()) {
                tally.bStopped = true;
                return tally;
            }
            ++tally.nPlanned;
            if (!bKeptChecked && !options.bDryRun) {
                bKeptChecked = true;
                if (!StandsUnchanged(kept.file)) {
                    // Nothing would be kept for certain: the whole group is left alone.
                    std::size_t nLeft = 0;
                    for (std::size_t j = i; j < group.files.size(); ++j)
                        if (!group.files[j].bReference && !group.files[j].bSameAsKept)
                            ++nLeft;
                    tally.nPlanned += nLeft - 1;
                    tally.nFailed += nLeft;
                    err << "twinsift-cli: skipped the group of " << kept.file.strPath
                        << ": the kept file is gone or has changed since the search\n";
                    break;
                }
            }
            CString strTarget;
            if (options.action == EAction::MoveTo)
                strTarget = JoinPath(options.strMoveTo, roots.RelativeToRoot(file.file.strPath));
            CActionResult result;
            if (!options.bDryRun) {
                CActionRequest request = base;
                request.file = file.file;
                result = Act(options.action, request, strTarget, strHomeTrash);
            }
            if (result.check == EActionCheck::FileGone && done.Contains(file.file.identity))
                continue;
            if (!result.Succeeded()) {
                ++tally.nFailed;
                const bool bChanged = result.check == EActionCheck::FileChanged ||
                                      result.check == EActionCheck::FileGone ||
                                      result.check == EActionCheck::PathChanged;
                err << (bChanged ? "Warning: skipped " : "twinsift-cli: failed to ")
                    << (bChanged ? "" : Verb(options.action)) << (bChanged ? "" : " ")
                    << file.file.strPath << ": " << FailureText(options.action, result) << '\n';
                continue;
            }
            done.Insert(file.file.identity);
            if (options.action == EAction::MoveTo && !bTargetNoted && !options.bDryRun) {
                // Later searches know the target by this note and leave it out.
                bTargetNoted = true;
                WriteNewFile(JoinPath(options.strMoveTo, MOVE_TARGET_NOTE), MOVE_TARGET_NOTE_TEXT);
            }
            if (!bKeptShown) {
                out << "keep " << kept.file.strPath << chEnd;
                bKeptShown = true;
            }
            out << Verb(options.action) << ' ' << file.file.strPath;
            if (options.action == EAction::MoveTo)
                out << " -> " << strTarget;
            else if (options.action == EAction::Link || options.action == EAction::Reflink)
                out << " -> " << kept.file.strPath;
            // Each line goes out as soon as its action is done, so the log is whole even when
            // the program is killed.
            out << chEnd << std::flush;
            if (!out) {
                tally.bLogFailed = true;
                return tally;
            }
        }
    }
    return tally;
}
