// The file actions on the selected duplicates: Delete (after a question), Copy and Move
// (through the Copy/Move dialog) and Move to Trash. Each file is acted on through the verified
// actions, which first check that the entry's path still names the file the search saw (and,
// for a removing action under a content method, that another file of its group still holds the
// same bytes); when a check fails, that file is left alone and the user is told which check it
// was. An entry leaves the tree only once its file has left its place.
// A running search hears of every file that left its place before the next file it looks up.
#include "actions/VerifiedAction.h"
#include "engine/CompareMethod.h"
#include "platform/PathSeparator.h"
#include "platform/Trash.h"
#include "search/RemovalNotices.h"
#include "ui/BatchProgress.h"
#include "ui/CopyMoveDlg.h"
#include "ui/FinderDlg.h"
#include "ui/MessageBox.h"
#include "ui/TreeCtrl.h"

#include <QFile>
#include <QItemSelectionModel>
#include <QTreeWidget>
#include <algorithm>

namespace {

CActionFile ActionFileOf(const QTreeWidgetItem* pEntry) {
    const QByteArray bytes = pEntry->data(0, PATH_ROLE).toByteArray();
    return {CString(bytes.constData(), static_cast<std::size_t>(bytes.size())),
            pEntry->data(0, FILE_IDENTITY_ROLE).value<CFileIdentity>()};
}

// A path as the user reads it: its bytes decoded as the file system's names are.
CString ReadablePath(const CString& strPath) {
    return QFile::decodeName(QByteArray::fromStdString(strPath)).toStdString();
}

// Why a file under a kept folder was left alone.
constexpr const char* KEPT_FOLDER_REFUSAL = "Nothing was done: the file lies in a folder you keep.";

// What a question about removing many files adds after a search by name only.
constexpr const char* NAME_ONLY_NOTE =
    "These files were compared by name only: their contents may differ, so a file may be the "
    "only copy of what it holds.";

// The second text of a question about removing several files: what cannot be undone, and what
// the search did not compare.
CString ManyFilesDetail(const char* pszFirst, bool bByNameOnly) {
    CString strDetail = pszFirst != nullptr ? CString(pszFirst) : CString();
    if (bByNameOnly) {
        if (!strDetail.empty())
            strDetail += "\n\n";
        strDetail += NAME_ONLY_NOTE;
    }
    return strDetail;
}

} // namespace

CString FormatBatchSummary(const CBatchOutcome& outcome, int nTotal, const char* pszDone,
                           int nListed) {
    CString strText = CStringFormat("%d of %d files %s.", outcome.nDone, nTotal, pszDone);
    if (outcome.nGone > 0)
        strText += outcome.nGone == 1
                       ? CString(" 1 of them was already gone; its entry has been taken out of "
                                 "the list.")
                       : CStringFormat(" %d of them were already gone; their entries have been "
                                       "taken out of the list.",
                                       outcome.nGone);
    if (outcome.nCancelled > 0)
        strText += outcome.nCancelled == 1
                       ? CString(" The action was cancelled before the last file, which was left "
                                 "alone.")
                       : CStringFormat(" The action was cancelled before the last %d files, which "
                                       "were left alone.",
                                       outcome.nCancelled);
    if (outcome.failures.empty())
        return strText;
    strText += outcome.failures.size() == 1
                   ? CString("\n\n1 file was left alone:")
                   : CStringFormat("\n\n%zu files were left alone:", outcome.failures.size());
    int nShown = 0;
    for (const CActionFailure& failure : outcome.failures) {
        if (nShown++ == nListed) {
            strText += CStringFormat("\n... and %d more.",
                                     static_cast<int>(outcome.failures.size()) - nListed);
            break;
        }
        strText += '\n';
        strText += ReadablePath(failure.strPath);
        strText += "\n    ";
        strText += failure.strReason;
    }
    return strText;
}

std::vector<CFinderDlg::CPendingEntry> CFinderDlg::SelectedFileEntries() const {
    // Each entry with its place in the tree: groups are numbered as they were added, which is
    // their order in the tree. The selection's ranges give each entry's group and row at once;
    // asking for the selected items would make an index of every entry and look each up.
    struct CPlaced {
        CPendingEntry pending;
        int nRow;
    };
    std::vector<CPlaced> placed;
    for (const QItemSelectionRange& range : m_tree->selectionModel()->selection()) {
        // Group items (whose parent is the root) are not acted on.
        QTreeWidgetItem* pGroup = m_tree->itemFromIndex(range.parent());
        if (!pGroup)
            continue;
        const std::size_t nGroup = pGroup->data(0, Qt::UserRole).toULongLong();
        for (int nRow = range.top(); nRow <= range.bottom(); ++nRow) {
            QTreeWidgetItem* pItem = pGroup->child(nRow);
            if (pItem && pItem->data(0, Qt::UserRole).toULongLong() == 0)
                placed.push_back({{pItem, nGroup, ActionFileOf(pItem).strPath}, nRow});
        }
    }
    std::sort(placed.begin(), placed.end(), [](const CPlaced& a, const CPlaced& b) {
        return a.pending.nGroup != b.pending.nGroup ? a.pending.nGroup < b.pending.nGroup
                                                    : a.nRow < b.nRow;
    });
    // Ranges of a selection may overlap: each entry once.
    placed.erase(std::unique(placed.begin(), placed.end(),
                             [](const CPlaced& a, const CPlaced& b) {
                                 return a.pending.pEntry == b.pending.pEntry;
                             }),
                 placed.end());
    std::vector<CPendingEntry> entries;
    entries.reserve(placed.size());
    for (CPlaced& one : placed)
        entries.push_back(std::move(one.pending));
    return entries;
}

QTreeWidgetItem* CFinderDlg::SelectedFileEntry(CString& strPath) const {
    const std::vector<CPendingEntry> entries = SelectedFileEntries();
    if (entries.size() != 1)
        return nullptr;
    const QByteArray bytes = entries.front().pEntry->data(0, PATH_ROLE).toByteArray();
    strPath.assign(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    return entries.front().pEntry;
}

bool CFinderDlg::EntryStands(const CPendingEntry& pending, unsigned nResets) const {
    // A reset deletes every item; otherwise an entry is deleted only by RemoveFileEntry, which
    // deletes a group's last entry with the group when its count drops to 0.
    return m_nResets == nResets && pending.nGroup > 0 && pending.nGroup <= m_groups.size() &&
           m_groups[pending.nGroup - 1].nCount > 0;
}
bool CFinderDlg::ResultsByNameOnly() const {
    return m_nResultsMethod == METHOD_NAME;
}

CActionRequest CFinderDlg::ActionRequestFor(const QTreeWidgetItem* pEntry) const {
    CActionRequest request;
    request.file = ActionFileOf(pEntry);
    request.nMethod = m_nResultsMethod;
    if (const QTreeWidgetItem* pGroup = pEntry->parent()) {
        for (int i = 0; i < pGroup->childCount(); ++i)
            if (pGroup->child(i) != pEntry)
                request.others.push_back(ActionFileOf(pGroup->child(i)));
    }
    return request;
}

void CFinderDlg::OnFileLeftItsPlace(QTreeWidgetItem* pEntry) {
    // The one place where a listed file is known to have left its place.
    RemoveFileEntry(pEntry);
}

void CFinderDlg::OnEntriesLeft() {
    if (m_bSearching) {
        // The running count, at once.
        m_bCountToShow = true;
        ShowDuplicateCount();
    } else if (m_nResets > 0) {
        SetStatus(TotalText());
    }
    EnableFileActions(!SelectedFileEntries().empty());
}

CBatchOutcome
CFinderDlg::RemoveEach(const std::vector<CPendingEntry>& entries, unsigned nResets,
                       const std::function<CActionResult(const CActionRequest&)>& fnAct,
                       const char* pszDone, QWidget* pProgressParent, const CString& strLabel) {
    CBatchOutcome outcome;
    // The selection holds two persistent indexes per range, which the model updates on every
    // removal: it is cleared while the entries go, and what stays is selected again at the end.
    // Clearing a large selection takes a while, as did gathering the entries: the event loop
    // has a turn before and after it.
    COwnSelectionChange own(*this);
    // Folders may have moved while the question was open: kept folders are looked at anew.
    m_protected.ForgetFolders();
    CEventLoopTurns::TurnNow();
    m_tree->clearSelection();
    CEventLoopTurns::TurnNow();
    // The same holds for every expanded group: the groups are collapsed meanwhile and those
    // that remain are expanded again at the end.
    const std::vector<bool> expanded = CollapseGroups(nResets);
    std::vector<CPendingEntry> left;
    CBatchProgress progress(pProgressParent, strLabel, static_cast<int>(entries.size()));
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const CPendingEntry& pending = entries[i];
        if (!progress.Next(static_cast<int>(i))) {
            outcome.nCancelled = static_cast<int>(entries.size() - i);
            left.insert(left.end(), entries.begin() + static_cast<std::ptrdiff_t>(i),
                        entries.end());
            break;
        }
        // The event loop may have run: a reset takes every entry away.
        if (m_nResets != nResets)
            break;
        if (!EntryStands(pending, nResets)) {
            // Its group lost every other entry to this action: the file stays, its entry left
            // with the group.
            outcome.failures.push_back(
                {pending.strPath,
                 "Nothing was done: no other file of its group is left in the list."});
            continue;
        }
        QTreeWidgetItem* pEntry = pending.pEntry;
        if (IsProtectedEntry(pEntry)) {
            outcome.failures.push_back({pending.strPath, KEPT_FOLDER_REFUSAL});
            left.push_back(pending);
            continue;
        }
        const CActionRequest request = ActionRequestFor(pEntry);
        CActionResult result;
        {
            CRemovalScope removal(m_pRemovals.get(), request.file.strPath);
            result = fnAct(request);
            if (result.Succeeded() || result.check == EActionCheck::FileGone)
                removal.Done(EqualRemainingFile(pEntry));
        }
        if (result.check == EActionCheck::FileGone) {
            ++outcome.nGone;
            OnFileLeftItsPlace(pEntry);
        } else if (result.Succeeded()) {
            ++outcome.nDone;
            OnFileLeftItsPlace(pEntry);
        } else {
            outcome.failures.push_back({request.file.strPath, ActionResultText(result, pszDone)});
            left.push_back(pending);
        }
    }
    if (m_nResets == nResets)
        ExpandGroups(expanded, nResets);
    SelectStanding(left, nResets);
    return outcome;
}

std::vector<bool> CFinderDlg::CollapseGroups(unsigned nResets) {
    std::vector<bool> expanded(m_groups.size() + 1, false);
    SetGroupsExpanded(nResets, [&expanded](QTreeWidgetItem* pGroup, std::size_t nGroup) {
        if (nGroup < expanded.size() && pGroup->isExpanded()) {
            expanded[nGroup] = true;
            pGroup->setExpanded(false);
        }
    });
    return expanded;
}

void CFinderDlg::ExpandGroups(const std::vector<bool>& expanded, unsigned nResets) {
    SetGroupsExpanded(nResets, [&expanded](QTreeWidgetItem* pGroup, std::size_t nGroup) {
        if (nGroup < expanded.size() && expanded[nGroup])
            pGroup->setExpanded(true);
    });
}

void CFinderDlg::SetGroupsExpanded(
    unsigned nResets, const std::function<void(QTreeWidgetItem*, std::size_t)>& fnGroup) {
    // With a layout pending, expanding or collapsing an item only records it; otherwise each
    // would lay out every row. The event loop lays the rows out at its turns, so the layout is
    // asked for again after each.
    auto* pTree = static_cast<CTreeCtrl*>(m_tree);
    pTree->LayOutLater();
    CEventLoopTurns turns;
    for (int i = 0; i < m_tree->topLevelItemCount(); ++i) {
        if (turns.Poll()) {
            if (m_nResets != nResets)
                return;
            pTree->LayOutLater();
        }
        QTreeWidgetItem* pGroup = m_tree->topLevelItem(i);
        fnGroup(pGroup, pGroup->data(0, Qt::UserRole).toULongLong());
    }
}

void CFinderDlg::SelectStanding(const std::vector<CPendingEntry>& entries, unsigned nResets) {
    QItemSelection selection;
    for (const CPendingEntry& pending : entries) {
        if (!EntryStands(pending, nResets))
            continue;
        const QModelIndex index = m_tree->indexFromItem(pending.pEntry);
        selection.select(index, index);
    }
    m_tree->selectionModel()->select(selection, QItemSelectionModel::Select);
}

void CFinderDlg::ShowBatchSummary(const CBatchOutcome& outcome, int nTotal, const char* pszDone) {
    CMessageBox::AfxMessageBox(this, FormatBatchSummary(outcome, nTotal, pszDone),
                               outcome.failures.empty() ? EBoxIcon::Information
                                                        : EBoxIcon::Warning);
}

void CFinderDlg::OnDelete() {
    const std::vector<CPendingEntry> entries = SelectedFileEntries();
    if (entries.empty())
        return;
    if (entries.size() == 1) {
        CString strPath;
        OnDeleteOne(SelectedFileEntry(strPath), strPath);
        return;
    }
    const unsigned nResets = m_nResets;
    const int nTotal = static_cast<int>(entries.size());
    // A deleted file is gone for good: the question says so, and Enter answers No.
    if (CMessageBox::Question(
            this, CStringFormat("Are you sure you want to delete the %d selected files?", nTotal),
            "Confirm", ManyFilesDetail("Deleted files cannot be recovered.", ResultsByNameOnly()),
            IDNO) != IDYES)
        return;
    if (m_nResets != nResets) {
        CMessageBox::AfxMessageBox(
            this, "The results were replaced while the question was open; nothing was deleted.",
            EBoxIcon::Information);
        return;
    }
    const CBatchOutcome outcome =
        RemoveEach(entries, nResets, VerifiedDelete, "deleted", this, "Deleting files...");
    OnEntriesLeft();
    ShowBatchSummary(outcome, nTotal, "deleted");
}

void CFinderDlg::OnTrash() {
    m_protected.ForgetFolders();
    const std::vector<CPendingEntry> entries = SelectedFileEntries();
    if (entries.empty())
        return;
    if (entries.size() == 1 && IsProtectedEntry(entries.front().pEntry)) {
        CMessageBox::AfxMessageBox(this, KEPT_FOLDER_REFUSAL, EBoxIcon::Warning);
        return;
    }
    const unsigned nResets = m_nResets;
    const int nTotal = static_cast<int>(entries.size());
    const CString strQuestion =
        nTotal == 1 ? CString("Are you sure you want to move the selected file to the trash?")
                    : CStringFormat("Are you sure you want to move the %d selected files to the "
                                    "trash?",
                                    nTotal);
    // One file is named; several found by name only are a risk the question spells out.
    const bool bByNameOnly = nTotal > 1 && ResultsByNameOnly();
    const CString strDetail =
        nTotal == 1 ? ReadablePath(entries.front().strPath) : ManyFilesDetail(nullptr, bByNameOnly);
    if (CMessageBox::Question(this, strQuestion, "Confirm", strDetail,
                              bByNameOnly ? IDNO : IDYES) != IDYES)
        return;
    if (m_nResets != nResets) {
        CMessageBox::AfxMessageBox(this,
                                   "The results were replaced while the question was open; "
                                   "nothing was moved to the trash.",
                                   EBoxIcon::Information);
        return;
    }
    const CString strHomeTrash = HomeTrashPath();
    const CBatchOutcome outcome = RemoveEach(
        entries, nResets,
        [&strHomeTrash](const CActionRequest& request) {
            return VerifiedTrash(request, strHomeTrash);
        },
        "moved to the trash", this, "Moving files to the trash...");
    OnEntriesLeft();
    ShowBatchSummary(outcome, nTotal, "moved to the trash");
}

void CFinderDlg::OnDeleteOne(QTreeWidgetItem* pEntry, const CString& strPath) {
    m_protected.ForgetFolders();
    if (!pEntry)
        return;
    if (IsProtectedEntry(pEntry)) {
        CMessageBox::AfxMessageBox(this, KEPT_FOLDER_REFUSAL, EBoxIcon::Warning);
        return;
    }
    const unsigned nResets = m_nResets;
    // Taken before the question: a reset while it is open deletes the entry and what it holds.
    CActionRequest request = ActionRequestFor(pEntry);
    // The question names the file, so that the user sees what goes.
    if (CMessageBox::Question(this, "Are you sure you want to delete the selected file?", "Confirm",
                              ReadablePath(strPath)) != IDYES)
        return;
    const bool bEntryStands = m_nResets == nResets;
    // The group as it stands now: reports may have joined it while the question was open.
    if (bEntryStands)
        request = ActionRequestFor(pEntry);
    CActionResult result;
    {
        CRemovalScope removal(m_pRemovals.get(), strPath);
        result = VerifiedDelete(request);
        if (result.Succeeded() || result.check == EActionCheck::FileGone)
            removal.Done(bEntryStands ? EqualRemainingFile(pEntry) : CString());
    }
    if (result.check == EActionCheck::FileGone) {
        if (bEntryStands)
            OnFileLeftItsPlace(pEntry);
        OnEntriesLeft();
        CMessageBox::AfxMessageBox(
            this, "The file was already gone; its entry has been taken out of the list.",
            EBoxIcon::Information);
        return;
    }
    if (!result.Succeeded()) {
        CMessageBox::AfxMessageBox(this, ActionResultText(result, "deleted"), EBoxIcon::Warning);
        return;
    }
    if (bEntryStands)
        OnFileLeftItsPlace(pEntry);
    OnEntriesLeft();
}

void CFinderDlg::OnTransferMany(bool bCopy) {
    const std::vector<CPendingEntry> entries = SelectedFileEntries();
    const unsigned nResets = m_nResets;
    const int nTotal = static_cast<int>(entries.size());
    // Moving files found by name only out of their places can leave none of some contents
    // where it was: the user is asked first, and Enter answers No.
    if (!bCopy && ResultsByNameOnly() &&
        CMessageBox::Question(
            this, CStringFormat("Are you sure you want to move the %d selected files?", nTotal),
            "Confirm", NAME_ONLY_NOTE, IDNO) != IDYES)
        return;
    const char* pszDone = bCopy ? "copied" : "moved";
    CCopyMoveDlg dlg(this);
    dlg.m_bCopy = bCopy;
    dlg.SetBatch(nTotal, [&](const CString& strFolder) {
        // The dialog is modal, yet the search goes on: a reset while it was open took the
        // entries away.
        if (m_nResets != nResets) {
            CMessageBox::AfxMessageBox(
                this, "The results were replaced while the dialog was open; nothing was done.",
                EBoxIcon::Information);
            return;
        }
        // Each file under its path relative to the searched folder: same-named files from
        // different folders never collide.
        const auto targetOf = [&strFolder, this](const CString& strPath) {
            return BatchTargetPath(strFolder, strPath, m_strResultsFolder);
        };
        CBatchOutcome outcome;
        if (bCopy) {
            // A copy never changes the tree. The event loop runs between files, and a reset
            // from a running search deletes every entry: each is checked before it is read.
            CBatchProgress progress(&dlg, "Copying files...", nTotal);
            for (std::size_t i = 0; i < entries.size(); ++i) {
                const CPendingEntry& pending = entries[i];
                if (!progress.Next(static_cast<int>(i))) {
                    outcome.nCancelled = static_cast<int>(entries.size() - i);
                    break;
                }
                if (!EntryStands(pending, nResets)) {
                    outcome.failures.push_back(
                        {pending.strPath, "Nothing was done: its entry has left the list."});
                    continue;
                }
                const CActionFile file = ActionFileOf(pending.pEntry);
                // The target's folders are made only for a file that passed its checks.
                const CActionResult result = VerifiedCopy(file, targetOf(file.strPath), true);
                if (result.Succeeded())
                    ++outcome.nDone;
                else
                    outcome.failures.push_back({file.strPath, ActionResultText(result, pszDone)});
            }
        } else {
            outcome = RemoveEach(
                entries, nResets,
                [&targetOf](const CActionRequest& request) {
                    return VerifiedMove(request, targetOf(request.file.strPath), true);
                },
                pszDone, &dlg, "Moving files...");
            OnEntriesLeft();
        }
        ShowBatchSummary(outcome, nTotal, pszDone);
    });
    dlg.DoModal();
}

void CFinderDlg::OnCopy() {
    if (SelectedFileEntries().size() > 1) {
        OnTransferMany(true);
        return;
    }
    CString strPath;
    QTreeWidgetItem* pEntry = SelectedFileEntry(strPath);
    if (!pEntry)
        return;
    CCopyMoveDlg dlg(this);
    dlg.SetSourcePath(strPath);
    dlg.SetRequest(ActionRequestFor(pEntry));
    dlg.DoModal();
    // A copy never changes the tree.
}

void CFinderDlg::OnMove() {
    m_protected.ForgetFolders();
    if (SelectedFileEntries().size() > 1) {
        OnTransferMany(false);
        return;
    }
    CString strPath;
    QTreeWidgetItem* pEntry = SelectedFileEntry(strPath);
    if (!pEntry)
        return;
    if (IsProtectedEntry(pEntry)) {
        CMessageBox::AfxMessageBox(this, KEPT_FOLDER_REFUSAL, EBoxIcon::Warning);
        return;
    }
    const unsigned nResets = m_nResets;
    CCopyMoveDlg dlg(this);
    dlg.SetSourcePath(strPath);
    dlg.SetRequest(ActionRequestFor(pEntry));
    dlg.SetRemovalNotices(m_pRemovals, EqualRemainingFile(pEntry));
    dlg.m_bCopy = false;
    dlg.DoModal();
    // Only a file that was moved leaves the tree, and only if a reset has not taken its entry
    // away while the dialog was open.
    if (dlg.MovedCount() > 0 && m_nResets == nResets) {
        OnFileLeftItsPlace(pEntry);
        OnEntriesLeft();
    }
}
