#include "cli/CliApp.h"

#include "actions/KeepRule.h"
#include "cache/DigestCache.h"
#include "cli/ActionRunner.h"
#include "cli/CliInputs.h"
#include "cli/CliOptions.h"
#include "cli/ProgressLine.h"
#include "cli/SearchRun.h"
#include "engine/CompareMethod.h"
#include "group/DuplicateGroups.h"
#include "group/GroupOutput.h"
#include "group/GroupedRunThread.h"
#include "platform/ErrorCodes.h"
#include "platform/InterruptSignal.h"
#include "platform/PathExists.h"
#include "platform/Trash.h"
#include "search/SearchEvents.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <new>
#include <system_error>

namespace {

constexpr int EXIT_STATUS_OK = 0;
constexpr int EXIT_STATUS_FAILURE = 1;
constexpr int EXIT_STATUS_USAGE = 2;

// How often the main thread looks at the Ctrl-C flag and the progress line while no message
// comes.
constexpr auto POLL_INTERVAL = std::chrono::milliseconds(50);

// "1.5 MiB": the size in the largest binary unit that keeps it at 1 or more.
std::string HumanSize(std::int64_t nBytes) {
    static const char* const SIZE_UNITS[] = {"KiB", "MiB", "GiB", "TiB", "PiB", "EiB"};
    double dValue = static_cast<double>(nBytes) / 1024.0;
    std::size_t nUnit = 0;
    while (dValue >= 1024.0 && nUnit + 1 < std::size(SIZE_UNITS)) {
        dValue /= 1024.0;
        ++nUnit;
    }
    char szText[32];
    std::snprintf(szText, sizeof szText, "%.1f %s", dValue, SIZE_UNITS[nUnit]);
    return szText;
}

// Catches the requests to stop for as long as it lives.
class CInterruptScope {
public:
    CInterruptScope() { InstallInterruptHandler(); }
    CInterruptScope(const CInterruptScope&) = delete;
    CInterruptScope& operator=(const CInterruptScope&) = delete;
    ~CInterruptScope() { RemoveInterruptHandler(); }
};

// Why the options cannot run together, or null.
const char* Refusal(const CCliOptions& options) {
    const bool bFiltered = options.nMinSize >= 0 || options.nMaxSize >= 0 ||
                           !options.excludes.empty() || options.bNoHidden;
    if (options.action != EAction::None) {
        if (options.nMethod == METHOD_NAME)
            return "-m name compares file names only, so the files of a group may hold "
                   "different contents: no action is taken on its results (use -m bytes, "
                   "crc or md5)";
        if (options.engine == ESearchEngine::Index)
            return "actions need the grouped engine (leave out --engine index)";
        if (options.bJson)
            return "--json lists groups; it cannot be combined with an action";
    }
    if (options.engine == ESearchEngine::Index &&
        (options.folders.size() != 1 || options.bStdin || !options.references.empty() || bFiltered))
        return "--engine index searches one folder, without --reference, --stdin or "
               "filters (leave out --engine index)";
    return nullptr;
}

// Why files cannot be moved into strTarget, or null: what is moved there would become a
// reference file, or each file would go back to its own place.
const char* TargetRefusal(const CString& strTarget, const CCliRoots& roots) {
    if (roots.references.HoldsPath(strTarget))
        return "--move-to names a folder inside a --reference folder: the files moved there "
               "would be protected, and a later run would keep them over their originals";
    CFileIdentity target;
    if (FileIdentityFollowingLinks(strTarget, target))
        for (const CCliRoot& root : roots.roots)
            if (!root.bFile && root.identity.SameFileAs(target))
                return "--move-to names a searched folder itself: every file would be moved to "
                       "where it already is (name a folder inside it or elsewhere)";
    return nullptr;
}

// The totals on standard error: the duplicates found and the space they take.
void WriteSummary(std::ostream& err, const CDuplicateGroups& groups) {
    const std::int64_t nBytes = DuplicateBytes(groups);
    err << "Total Duplicate files: " << groups.DuplicateCount() << '\n';
    err << "Space taken by duplicates: " << nBytes << (nBytes == 1 ? " byte" : " bytes");
    if (nBytes >= 1024)
        err << " (" << HumanSize(nBytes) << ')';
    err << '\n';
}

// Runs the search to its end or until Ctrl-C, gathering the groups. Returns whether it was
// stopped; bIncomplete tells whether it could not go on for want of memory.
bool RunSearch(const CCliOptions& options, CDuplicateGroups& groups, CProgressLine& progress,
               bool& bIncomplete) {
    bIncomplete = false;
    CompareMethod = options.nMethod;
    g_evtStop.ResetEvent();
    g_evtRun.SetEvent();

    bool bStopRequested = false;
    {
        CSearchRun run(options.strFolder, options.bRecursive, options.bHardLinks);
        int nResets = 0;
        bool bFinished = false;
        while (!bFinished) {
            if (!bStopRequested && InterruptRequested()) {
                run.RequestStop();
                bStopRequested = true;
            }
            std::unique_ptr<CSearchMessage> pMsg = run.Target().WaitNext(POLL_INTERVAL);
            if (pMsg) {
                switch (pMsg->nMessage) {
                case UWM_RESET_RESULTS:
                    groups.Clear();
                    if (nResets++ == 0)
                        progress.OnCountingStarted();
                    else
                        progress.OnCounted(pMsg->nLParam);
                    break;
                case UWM_FILE_SCANNED:
                    progress.OnFileScanned();
                    break;
                case UWM_DUPLICATE_FOUND:
                    groups.OnDuplicateFound(pMsg->strWParam, pMsg->strLParam, pMsg->idWParam,
                                            pMsg->idLParam);
                    progress.OnDuplicateFound();
                    break;
                case UWM_SEARCH_FINISHED:
                    bFinished = true;
                    bIncomplete = pMsg->nLParam == SEARCH_INCOMPLETE;
                    break;
                default:
                    break;
                }
                // pMsg is released here: a sent message counts as handled.
            }
            progress.Tick();
        }
        run.Finish();
    }
    progress.Clear();
    return bStopRequested;
}

// Runs the grouped engine to its end or until Ctrl-C. Returns false when it failed for want
// of memory; bStopped tells whether it was stopped.
bool RunGrouped(const CCliOptions& options, CSearchInputs inputs, CGroupedResult& result,
                CProgressLine& progress, bool& bStopped, std::ostream& err) {
    // The digest cache, for the methods that read files, unless it is not wanted.
    std::unique_ptr<CDigestCache> pCache;
    auto fnWarnings = [&pCache, &err] {
        if (pCache)
            for (const std::string& strWarning : pCache->TakeWarnings())
                err << "Warning: " << strWarning << '\n';
    };
    // Opened by the run, while it walks the tree.
    if (!options.bNoCache && options.nMethod != METHOD_NAME)
        pCache = std::make_unique<CDigestCache>(
            options.strCache.empty() ? CDigestCache::DefaultPath() : options.strCache,
            CDigestCache::ClockNowNs(), CDigestCache::EOpenWhen::Later);
    bStopped = false;
    bool bOk = true;
    {
        CGroupedRunThread run(std::move(inputs), options.nMethod, options.bHardLinks, pCache.get());
        CGroupedProgress& shared = run.Progress();
        while (!run.WaitDone(POLL_INTERVAL)) {
            if (!bStopped && InterruptRequested()) {
                shared.bStop = true;
                bStopped = true;
            }
            if (!shared.bWalkDone)
                progress.OnListing(shared.nListed);
            else
                progress.OnReading(shared.nRead, shared.nToRead);
            progress.Tick();
        }
        bStopped = bStopped || InterruptRequested();
        // Out of memory part-way, in the run as a whole or in a piece of its work: the
        // groups found are not the whole result.
        bOk = !run.Failed() && !run.Result().bIncomplete;
        result = std::move(run.Result());
    }
    progress.Clear();
    fnWarnings();
    return bOk;
}

int Run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
        bool bErrIsTerminal) {
    const CParseResult parsed = ParseCommandLine(args);
    switch (parsed.outcome) {
    case EParseOutcome::Help:
        out << UsageText() << std::flush;
        return out ? EXIT_STATUS_OK : EXIT_STATUS_FAILURE;
    case EParseOutcome::Version:
        out << VersionText() << std::flush;
        return out ? EXIT_STATUS_OK : EXIT_STATUS_FAILURE;
    case EParseOutcome::Error:
        // One line that says what is wrong, not the whole usage.
        err << "twinsift-cli: " << parsed.strError << "\n"
            << "Try 'twinsift-cli --help' for more information.\n";
        return EXIT_STATUS_USAGE;
    case EParseOutcome::Run:
        break;
    }

    CCliOptions options = parsed.options;
    if (const char* pszRefusal = Refusal(options)) {
        err << "twinsift-cli: " << pszRefusal << '\n';
        return EXIT_STATUS_USAGE;
    }
    std::vector<CString> names = options.folders;
    if (options.bStdin) {
        const std::vector<CString> given = ReadNameList(std::cin, options.bNul);
        names.insert(names.end(), given.begin(), given.end());
    }
    if (names.empty()) {
        err << "twinsift-cli: no folder given\n";
        return EXIT_STATUS_USAGE;
    }
    CCliRoots roots;
    // Where a name leads elsewhere is said where progress is shown.
    if (!ResolveRoots(names, options.references, options.bRecursive, roots, err,
                      bErrIsTerminal && !options.bQuiet))
        return EXIT_STATUS_FAILURE;
    if (roots.roots.empty()) {
        err << "twinsift-cli: nothing to search\n";
        return EXIT_STATUS_FAILURE;
    }
    // Targets are logged, and left out of the walk, as the real folder they name.
    if (options.action == EAction::MoveTo) {
        options.strMoveTo = AbsoluteTarget(options.strMoveTo);
        if (const char* pszRefusal = TargetRefusal(options.strMoveTo, roots)) {
            err << "twinsift-cli: " << pszRefusal << '\n';
            return EXIT_STATUS_USAGE;
        }
    }
    const CString strHomeTrash = HomeTrashPath();

    // Ctrl-C, SIGTERM and SIGHUP stop the search, or the actions between two files, from here
    // to the end of the run.
    const CInterruptScope interruptScope;
    CProgressLine progress(err, bErrIsTerminal && !options.bQuiet);
    CGroupedResult grouped;
    bool bInterrupted = false;
    if (options.engine == ESearchEngine::Index) {
        if (roots.roots.size() != 1 || roots.roots.front().bFile) {
            err << "The path specified is not a folder.\n";
            return EXIT_STATUS_FAILURE;
        }
        CCliOptions single = options;
        single.strFolder = roots.roots.front().strAbsolute;
        bool bIncomplete = false;
        bInterrupted = RunSearch(single, grouped.groups, progress, bIncomplete);
        if (bIncomplete) {
            err << "twinsift-cli: the search failed for want of memory\n";
            return EXIT_STATUS_FAILURE;
        }
    } else if (!RunGrouped(options, MakeSearchInputs(options, roots, strHomeTrash), grouped,
                           progress, bInterrupted, err)) {
        err << "twinsift-cli: the search failed for want of memory\n";
        return EXIT_STATUS_FAILURE;
    }
    const std::vector<CPlannedGroup> planned =
        PlanGroups(grouped.groups, options.keep,
                   [&roots](const CActionFile& file) { return roots.IsReference(file); });
    const CDuplicateGroups groups = ToDuplicateGroups(planned);
    if (grouped.nUnreadable > 0)
        err << "Warning: " << grouped.nUnreadable
            << " files could not be read and are in no group.\n";
    for (const CString& strFolder : grouped.leftOutFolders)
        err << "twinsift-cli: left out " << strFolder
            << " (a trash folder or the --move-to target: files already dealt with)\n";
    for (const CString& strFolder : grouped.unlistedFolders)
        err << "Warning: cannot list the folder " << strFolder << "; its files are in no group\n";
    // A named file or a folder that could not be read: the groups may lack duplicates.
    const bool bInputsMissing = !roots.unreadable.empty() || !grouped.unlistedFolders.empty();

    if (options.action != EAction::None) {
        if (bInterrupted) {
            err << "twinsift-cli: the search was stopped; nothing was done\n";
            return InterruptExitStatus();
        }
        // A stop request now stops between two files, never within an action.
        const CActionTally tally = RunActions(planned, options, roots, strHomeTrash, out, err,
                                              [] { return InterruptRequested(); });
        out.flush();
        WriteSummary(err, groups);
        if (tally.bLogFailed || !out) {
            err << "twinsift-cli: the action log cannot be written; stopped after the last "
                   "file acted on, and the files after it were left alone\n";
            return EXIT_STATUS_FAILURE;
        }
        if (tally.bStopped) {
            err << "twinsift-cli: stopped; the files after the last one listed were left "
                   "alone\n";
            return InterruptExitStatus();
        }
        if (tally.nFailed > 0) {
            err << "twinsift-cli: " << tally.nFailed << " of " << tally.nPlanned
                << " actions were not done (listed above)\n";
            return EXIT_STATUS_FAILURE;
        }
        return bInputsMissing ? EXIT_STATUS_FAILURE : EXIT_STATUS_OK;
    }

    if (options.bJson)
        WriteGroupsJson(
            out,
            CSearchSummary{options.strFolder.empty() ? names.front() : options.strFolder,
                           options.bRecursive, options.nMethod, bInterrupted, options.bHardLinks},
            groups);
    else
        WriteGroupsText(out, groups, CTextLayout{options.bNul, options.bSize, options.bOmitFirst},
                        GroupFileSize);
    out.flush();
    WriteSummary(err, groups);
    if (!out) {
        err << "twinsift-cli: cannot write the results\n";
        return EXIT_STATUS_FAILURE;
    }
    if (bInterrupted)
        return InterruptExitStatus();
    return bInputsMissing ? EXIT_STATUS_FAILURE : EXIT_STATUS_OK;
}

} // namespace

int RunCli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
           bool bErrIsTerminal) noexcept {
    // Out of memory, or a thread that could not be started. The stream was not asked to throw,
    // so the message cannot.
    auto fnNoResources = [&err] {
        err << "twinsift-cli: the search failed for want of resources\n";
        return EXIT_STATUS_FAILURE;
    };
    try {
        return Run(args, out, err, bErrIsTerminal);
    } catch (const std::bad_alloc&) {
        return fnNoResources();
    } catch (const std::system_error&) {
        return fnNoResources();
    }
}
