// The main window: a modal dialog built from template IDD_MAIN_DIALOG. The user chooses the
// folder, the subfolder option and the comparison method; Start runs the search worker on its
// own thread, Pause/Resume and Stop steer it through the two search events, and the result tree
// shows the duplicates it reports, one group per representative file.
//
// The handlers are spread over files by concern: FinderDlg.cpp (set-up, keys, closing),
// FinderDlgSearch.cpp (search control), FinderDlgResults.cpp (the result tree),
// FinderDlgFileActions.cpp (Delete, Copy, Move) and FinderDlgLinks.cpp (the link label and the
// About box).
#pragma once

#include "actions/KeepRule.h"
#include "actions/ProtectedFolders.h"
#include "actions/VerifiedAction.h"
#include "engine/CompareMethod.h"
#include "platform/ByteString.h"
#include "platform/FileIdentity.h"
#include "search/SearchParams.h"

#include <QByteArray>
#include <QCursor>
#include <QDialog>
#include <QElapsedTimer>
#include <QHash>
#include <QIcon>
#include <QMetaType>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class CAnchoredLayout;
class CDialogMessageTarget;
class CRemovalNotices;
class CSearchWorkerOwner;
class QLabel;
class QItemSelection;
class QMenu;
class QProgressBar;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;

// One group of the result tree. A group item's data is its 1-based index into m_groups.
struct GroupInfo {
    // Duplicates in the group: its file entries minus one (the representative).
    int nCount = 0;
    // Size in bytes of the representative, read once when the group was made; all 64 bits.
    std::uint64_t dwSize = 0;
};

// The label of a group: "%d duplicates of size %.3f KB".
CString FormatGroupLabel(int nCount, std::uint64_t dwSize);

// A size for people: bytes below 1 KiB, "%.3f KB" below 1 MiB, then MB and GB (units of 1024).
CString FormatFileSize(std::uint64_t nSize);

// One file an action on many files did not act on, and why (words for the user).
struct CActionFailure {
    CString strPath;
    CString strReason;
};

// What an action on many files did: how many it acted on, how many were found already gone
// (their entries left the list), the files it left alone with the reason, and how many it did
// not reach because it was cancelled.
struct CBatchOutcome {
    int nDone = 0;
    int nGone = 0;
    std::vector<CActionFailure> failures;
    // Files not reached because the user cancelled the action.
    int nCancelled = 0;
};

// The summary shown after an action on nTotal files; pszDone says what was done ("deleted").
// At most nListed failures are listed, then how many more there were.
CString FormatBatchSummary(const CBatchOutcome& outcome, int nTotal, const char* pszDone,
                           int nListed = 40);

// The item data role that holds the full path bytes of a file entry, exactly as the worker
// reported them (the label shows them decoded and cannot always give them back).
inline constexpr int PATH_ROLE = Qt::UserRole + 1;
// The item data role that holds a file entry's CFileIdentity: the file the search saw at that
// path, which every action checks the path still names.
inline constexpr int FILE_IDENTITY_ROLE = Qt::UserRole + 2;

// The item data role that marks a file entry as the file of its group that stays under the
// keep rule of the selection that stands.
inline constexpr int KEPT_ROLE = Qt::UserRole + 3;

Q_DECLARE_METATYPE(CFileIdentity)

// Select Duplicates expands the groups of a result with at most this many groups.
inline constexpr int EXPAND_ON_SELECT_MAX_GROUPS = 5000;

// How long the window lets search messages gather after it found none waiting, in ms.
inline constexpr qint64 DRAIN_GAP_MS = 10;

class CFinderDlg : public QDialog {
public:
    explicit CFinderDlg(QWidget* pParent = nullptr);
    ~CFinderDlg() override;

    // Result tree.
    // The group item whose first file entry is path (the same bytes), or null.
    QTreeWidgetItem* FindGroup(const CString& path) const;
    // Takes one file entry (item data 0) out of the tree and keeps its group, the group's
    // record and the duplicate counter consistent.
    void RemoveFileEntry(QTreeWidgetItem* pEntry);
    // The path of a file that remains equal to the entry's file once that is removed: the next
    // entry of its group when the entry stands first (its representative), else empty.
    CString EqualRemainingFile(const QTreeWidgetItem* pEntry) const;
    const std::vector<GroupInfo>& Groups() const { return m_groups; }
    int DuplicateCount() const { return m_nDuplicates; }
    bool IsSearching() const { return m_bSearching; }
    // The comparison method of the results on screen.
    int ResultsMethod() const { return m_nResultsMethod; }
    // Whether a worker thread exists and has not yet returned from its procedure.
    bool IsWorkerRunning() const;
    // Selects every file entry but the first of each group, except entries that are the same
    // file (device and inode) as that first one: acting on the selection keeps one file per
    // group. The same as SelectByRule(EKeepRule::First).
    void SelectDuplicates();
    // Selects every file entry but the one of each group that stays under the rule (chosen by
    // the command line's PlanGroups, files under a kept folder first), and the entries that are
    // that file under another name; the file that stays is marked in the list while the
    // selection stands. After a search by name only nothing is selected, and the user is told
    // why.
    void SelectByRule(EKeepRule rule);
    // Selects every file entry of every group, collapsed groups included (Ctrl+A).
    void SelectAllFiles();
    // In each group with a selected entry, selects the entries that were not selected and
    // clears the others; groups without one stay as they are.
    void InvertSelectionWithinGroups();
    // Adds to the selection every file entry that lies directly in the folder of pEntry's file
    // (the same folder by device and inode).
    void SelectAllInFolderOf(const QTreeWidgetItem* pEntry);
    // The entries marked as the file of their group that stays (KEPT_ROLE), in tree order.
    std::vector<const QTreeWidgetItem*> KeptMarks() const;
    // Keeps every file in the folder (or the file) strFolder names, and in the folders below
    // it: from now on none is selected by the window and no action removes or moves one; any
    // selected now are unselected. Returns 0, or the errno of the failure to find it.
    int KeepFilesInFolder(const CString& strFolder);
    // Keeps no folder any more.
    void StopKeepingFolders();
    const std::vector<CString>& KeptFolders() const { return m_keptFolders; }
    // The context menu of the result tree (built once; its actions are updated when it opens).
    QMenu* ResultsMenu() const { return m_pResultsMenu; }
    // Enables or disables Delete, Copy and Move together.
    void EnableFileActions(bool bEnable);
    bool IsLinkVisited() const { return m_bLinkVisited; }
    // Where the controls go at each size of the window.
    const CAnchoredLayout& Layout() const { return *m_pLayout; }

protected:
    bool event(QEvent* pEvent) override;
    void keyPressEvent(QKeyEvent* pEvent) override;
    // WM_CLOSE: the Close button, the close box, Alt+F4.
    void closeEvent(QCloseEvent* pEvent) override;
    bool eventFilter(QObject* pWatched, QEvent* pEvent) override;
    // The controls are placed for the new size (see CAnchoredLayout).
    void resizeEvent(QResizeEvent* pEvent) override;
    // Keeps the whole window on its screen once it is shown.
    void showEvent(QShowEvent* pEvent) override;
    // Scrolls the controls when the window is too small to show them all.
    void wheelEvent(QWheelEvent* pEvent) override;
    // Starts the worker thread; throws std::system_error when it cannot be created.
    virtual std::unique_ptr<CSearchWorkerOwner> LaunchWorker(std::unique_ptr<SearchParams> pParams);

private:
    void OnInitDialog();
    // While reports come in, the tree is painted at most every few tens of milliseconds instead
    // of once per report: the first report holds its painting, a timer lets it go.
    void HoldResultsPaint();
    void ReleaseResultsPaint();
    // Fits the result column to its widest entry shortly, so that long paths scroll sideways.
    void FitResultsColumnSoon();
    // Accessible names, the folder label's buddy, and Tab to the method buttons.
    void SetUpAccessibility();
    // Moves the folder and subfolder option between the controls and the members.
    void UpdateData(bool bSaveAndValidate);
    int GetCheckedRadioButton(int nFirstID, int nLastID) const;
    void SetStatus(const CString& strText);
    // The text of the button of a method ("Filename Only"); empty for an unknown method.
    CString MethodButtonText(int nMethod) const;
    // The method of a method button's identifier; -1 for any other identifier.
    static int MethodOfButton(int nID);
    // A method button was checked: when it differs from the method of the results on screen,
    // the status line says which method the list came from.
    void OnMethodChosen();

    // Search control.
    void OnBrowse();
    void OnStart();
    void OnPause();
    void OnStop();
    void OnCloseButton();
    // Enter outside a push button: in the folder field it starts the search, on a file entry
    // it opens the file, on a group it opens or closes the group. It never ends the dialog.
    void OnEnterKey();
    // Asks before a close during a search; true when the dialog may end.
    bool ConfirmClose();
    // bIncomplete: the search could not go on (out of memory); the user is told so.
    void OnSearchFinished(bool bIncomplete);
    void OnFileScanned(const CString& strPath);
    // Stops the worker and waits for it. Does nothing when no worker exists.
    void EndSearchNow();
    // Waits for the worker that has finished and lets go of the search's channels.
    void JoinWorker();
    // The controls of the idle state (after a search, or when none could be started).
    void RestoreIdleControls();
    // "Total Duplicate files: %d" with the count now, said to be stopped when it was.
    CString TotalText() const;

    // The search target has messages: drains them now, or shortly when it ran dry a moment ago.
    void OnSearchWake();
    // Handles the messages the search target has queued, in order, for a few milliseconds;
    // true when it found the queue empty (or no search), false when it left some for later.
    bool DrainSearchMessages();
    // Hands one search message to its handler.
    void OnSearchMessage(const CSearchMessage& msg);
    // Shows the running count of duplicates in the status line, when reports have changed it
    // since it was last shown.
    void ShowDuplicateCount();
    // The status line of a running search: paused, or searching with the count so far.
    void ShowSearchState();

    // Result tree.
    void OnResetResults();
    // Returns 0 after a recorded report, 1 after a dropped one. The identities are those the
    // worker recorded; an unknown one is taken from the disk when the entry is added.
    int OnDuplicateFound(const CString& strRepresentative, const CString& strDuplicate,
                         const CFileIdentity& idRepresentative = {},
                         const CFileIdentity& idDuplicate = {});
    void OnSelChangedResults();
    // Adds the groups made since the tree was last painted to the tree, in the order made.
    void ShowPendingGroups();
    // Drops the group's lookup entry for its current first file entry.
    void UnmapGroup(QTreeWidgetItem* pGroup);

    // File actions on the selected file entries.
    // A selected file entry and the number of its group, which tells whether the entry still
    // stands: an entry leaves with its group when the group's count drops to 0.
    struct CPendingEntry {
        QTreeWidgetItem* pEntry;
        std::size_t nGroup;
        // Its path, to name the file after its entry has gone.
        CString strPath;
    };
    // The selected file entries in tree order (group items are left out).
    std::vector<CPendingEntry> SelectedFileEntries() const;
    // The selected file entry and its path when exactly one is selected; else null.
    QTreeWidgetItem* SelectedFileEntry(CString& strPath) const;
    // Whether the pending entry is still in the tree, taken while the results had been reset
    // nResets times.
    bool EntryStands(const CPendingEntry& pending, unsigned nResets) const;
    // Runs a removing action (fnAct: delete, trash or move) on each pending entry in turn, each
    // request built from the group as it stands then, each removal announced to the running
    // search; the entries whose files left their places leave the tree.
    // The event loop has its turn between files (see CBatchProgress); pProgressParent is the
    // window the progress window belongs to, and strLabel says what is being done.
    CBatchOutcome RemoveEach(const std::vector<CPendingEntry>& entries, unsigned nResets,
                             const std::function<CActionResult(const CActionRequest&)>& fnAct,
                             const char* pszDone, QWidget* pProgressParent,
                             const CString& strLabel);
    // Collapses every group; returns by group number (from 1) which were expanded.
    std::vector<bool> CollapseGroups(unsigned nResets);
    // Expands the groups in the tree that were expanded, by group number.
    void ExpandGroups(const std::vector<bool>& expanded, unsigned nResets);
    // Calls fnGroup with each group item and its number, letting the event loop have its turns
    // meanwhile; stops when the results are reset.
    void SetGroupsExpanded(unsigned nResets,
                           const std::function<void(QTreeWidgetItem*, std::size_t)>& fnGroup);
    // Selects the entries among these that are still in the tree.
    void SelectStanding(const std::vector<CPendingEntry>& entries, unsigned nResets);
    // Tells the user what an action on many files did.
    void ShowBatchSummary(const CBatchOutcome& outcome, int nTotal, const char* pszDone);
    void OnDeleteOne(QTreeWidgetItem* pEntry, const CString& strPath);
    // Whether the results on screen come from a search by file name only, which never
    // compared contents.
    bool ResultsByNameOnly() const;
    // What a verified action on the entry needs: its path and recorded identity, the other
    // entries of its group as the copies that must remain, and the method of the results.
    CActionRequest ActionRequestFor(const QTreeWidgetItem* pEntry) const;
    // The entry's file has left its place (deleted, moved, or found already gone): the entry
    // leaves the tree.
    void OnFileLeftItsPlace(QTreeWidgetItem* pEntry);
    // After an action: the status line shows the count of what is left, and Delete, Copy and
    // Move are enabled exactly while file entries are selected.
    void OnEntriesLeft();
    void OnDelete();
    void OnCopy();
    void OnMove();
    // Copy or Move of several files: one destination folder for them all.
    void OnTransferMany(bool bCopy);
    void OnTrash();

    // Selections made by the window itself.
    // Whether the entry's file lies under a folder the user keeps.
    bool IsProtectedEntry(const QTreeWidgetItem* pEntry) const;
    // "Keep Files in a Folder...": the folder picker, then KeepFilesInFolder.
    void OnKeepFolder();
    // Replaces the selection with these ranges (showing the groups when they are not too many).
    void ShowSelection(const QItemSelection& selection);
    // Marks the files that stay (bold, with a mark), and takes the marks away.
    void MarkKeptFiles(const std::vector<QTreeWidgetItem*>& kept);
    void ClearKeptMarks();
    // While one lives, selection changes are the window's own and keep the kept files' marks;
    // a change made by the user takes them away.
    class COwnSelectionChange {
    public:
        explicit COwnSelectionChange(CFinderDlg& dlg) : m_dlg(dlg) {
            ++m_dlg.m_nOwnSelectionChanges;
        }
        COwnSelectionChange(const COwnSelectionChange&) = delete;
        COwnSelectionChange& operator=(const COwnSelectionChange&) = delete;
        ~COwnSelectionChange() { --m_dlg.m_nOwnSelectionChanges; }

    private:
        CFinderDlg& m_dlg;
    };

    // Context menu of the result tree.
    void BuildResultsMenu();
    // Tooltips and keys of the result tree; true when the event was handled.
    bool OnResultsEvent(QObject* pWatched, QEvent* pEvent);
    void OnResultsMenu(const QPoint& ptLocal);
    // The file entry under the menu (or the current one); null for a group or nothing.
    QTreeWidgetItem* CurrentFileEntry() const;
    void OnOpenFile();
    // Opens the entry's file with the desktop's program for it; says so when none can be
    // started.
    void OpenEntry(const QTreeWidgetItem* pEntry);
    void OnOpenContainingFolder();
    void OnCopyPath();
    // Saves the groups of the tree, as they stand, to a file the user picks.
    void OnSaveResults();
    // The tooltip of a file entry: full path, size and modification time.
    QString EntryToolTip(const QTreeWidgetItem* pEntry) const;

    // Progress bar: busy during the counting pass, then the files scanned of the count.
    void OnProgressStart();
    // The nth reset of the running search (from 1), with the number of files it counted.
    void OnProgressReset(int nReset, std::int64_t nCounted);
    void OnProgressFileScanned();
    void OnProgressPaused(bool bPaused);
    void OnProgressFinished();

    // Link label and About box.
    void OnWebLink();
    // The control-colour handler: the link label drawn as a link, in the dialog's font
    // underlined, blue until it has been clicked and purple after.
    void OnCtlColor();
    // The cursor handler: the hand over the link label, the usual cursor elsewhere.
    void OnSetCursor();
    void OnAbout();

    std::unique_ptr<CSearchWorkerOwner> m_pWorker;
    // The channel of the running search; closed before the worker is joined.
    std::shared_ptr<CDialogMessageTarget> m_pTarget;
    // Where the file actions tell the running search of the files they remove.
    std::shared_ptr<CRemovalNotices> m_pRemovals;
    QTreeWidget* m_tree = nullptr;
    QLabel* m_pStatus = nullptr;
    QLabel* m_pLink = nullptr;
    QMenu* m_pResultsMenu = nullptr;
    QProgressBar* m_pProgress = nullptr;
    // Fits the result column to its entries a moment after they change (see FitResultsColumnSoon).
    QTimer* m_pColumnTimer = nullptr;
    // Lets the held painting of the tree go (see HoldResultsPaint).
    QTimer* m_pPaintTimer = nullptr;
    // The next drain of a target that ran dry a moment ago (see OnSearchWake), and when it ran
    // dry (invalid when the last drain left messages).
    QTimer* m_pDrainTimer = nullptr;
    QElapsedTimer m_clockQueueDry;
    // Places the controls for the window's size, and scrolls them when it is too small.
    CAnchoredLayout* m_pLayout = nullptr;
    bool m_bShownOnce = false;
    // The resets the running search has sent so far (two: the listing pass has begun).
    int m_nSearchResets = 0;
    // The files the counting pass counted (once it has ended).
    std::int64_t m_nProgressCount = 0;
    // The files the listing pass has scanned so far.
    std::int64_t m_nProgressScanned = 0;
    // Counts the result resets, so that a handler that held a tree item across a modal window
    // can tell whether the item still exists.
    unsigned m_nResets = 0;
    CString m_strFolder;
    bool m_bSubfolders = false;
    // Searches with the grouped engine, reading each file once; off whenever the dialog opens.
    bool m_bQuickSearch = false;
    // Quick search keeps and takes digests in the user's digest cache.
    bool m_bDigestCache = true;
    QIcon m_hIcon;
    bool m_bSearching = false;
    bool m_bLinkVisited = false;
    QCursor m_hHandCursor;
    std::vector<GroupInfo> m_groups;
    // New groups, complete, waiting to join the tree together (see ShowPendingGroups).
    std::vector<std::unique_ptr<QTreeWidgetItem>> m_pendingGroups;
    // Each group item by the path bytes of its first file entry, so that a report finds its
    // group without walking them all. Kept wherever a first entry changes: a new group, the
    // removal of a representative entry or of a group, a reset.
    QHash<QByteArray, QTreeWidgetItem*> m_groupByFirstPath;
    // Representatives removed during the search, each with the entry that stood next in its
    // group: the worker takes that file as the representative in their place, and a report
    // it made before it heard of the removal is filed under it.
    QHash<QByteArray, QByteArray> m_replacedRepresentatives;
    int m_nDuplicates = 0;
    // Entries are marked as the files that stay (KEPT_ROLE), while the selection made by a
    // rule stands.
    bool m_bKeptMarks = false;
    int m_nOwnSelectionChanges = 0;
    // The folders the user keeps ("Keep Files in a Folder..."), known by identity, and their
    // names as given. Their files are never selected by the window and never acted on.
    CProtectedFolders m_protected;
    std::vector<CString> m_keptFolders;
    // Reports have been handled since the status line last showed m_nDuplicates.
    bool m_bCountToShow = false;
    // The comparison method of the search whose results the tree holds. Every action, question
    // and check on the results follows it, whichever method button is checked later.
    // Until a search has said otherwise, the checks of a content method hold.
    int m_nResultsMethod = METHOD_BYTES;
    // The status line's own text (SetStatus), and whether a note about the method of the
    // results stands in its place.
    CString m_strStatus;
    bool m_bMethodNoteShown = false;
    // The folder and subfolder option of that search, and whether it ended before its end.
    CString m_strResultsFolder;
    bool m_bResultsSubfolders = false;
    bool m_bResultsInterrupted = false;
    // The user pressed Stop during the running search, so its end says it was stopped.
    bool m_bStopRequested = false;
    // The running search is held by Pause.
    bool m_bPaused = false;
    // The results on screen are those of a search the user stopped.
    bool m_bResultsStopped = false;
};
