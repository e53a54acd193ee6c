// Selecting many file entries at once: Select Duplicates by a keep rule (the file of each group
// that stays is chosen by the command line's own code, and marked in the list while the
// selection stands), Ctrl+A, the inversion of the selection within groups, and every file in one
// folder. Files under a kept folder are never selected.
#include "actions/KeepRule.h"
#include "group/DuplicateGroups.h"
#include "platform/ErrorCodes.h"
#include "ui/BatchProgress.h"
#include "ui/FinderDlg.h"
#include "ui/FolderPicker.h"
#include "ui/MessageBox.h"

#include <QFile>
#include <QFont>
#include <QItemSelection>
#include <QStyle>
#include <QTreeWidget>

namespace {

CString PathOf(const QTreeWidgetItem* pEntry) {
    const QByteArray bytes = pEntry->data(0, PATH_ROLE).toByteArray();
    return CString(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

CActionFile ActionFileOfEntry(const QTreeWidgetItem* pEntry) {
    return {PathOf(pEntry), pEntry->data(0, FILE_IDENTITY_ROLE).value<CFileIdentity>()};
}

// The folder that holds the path: everything before its last separator.
CString FolderOf(const CString& strPath) {
    const std::size_t nSeparator = strPath.rfind('/');
    if (nSeparator == CString::npos)
        return ".";
    return nSeparator == 0 ? CString("/") : strPath.substr(0, nSeparator);
}

// The identity of a folder itself, a link to it followed (its "." entry is asked for).
bool FolderIdentityOf(const CString& strFolder, CFileIdentity& identity) {
    return FileIdentityOf(strFolder + "/.", identity);
}

// Appends the rows [nFirst, nLast] of a group to the selection.
void AppendRows(QItemSelection& selection, const QModelIndex& groupIndex, int nFirst, int nLast) {
    const QAbstractItemModel* pModel = groupIndex.model();
    selection.append(QItemSelectionRange(pModel->index(nFirst, 0, groupIndex),
                                         pModel->index(nLast, 0, groupIndex)));
}

// Appends the rows whose flag is set, one range per run.
void AppendPicked(QItemSelection& selection, const QModelIndex& groupIndex,
                  const std::vector<bool>& picked) {
    int nRunStart = -1;
    const int nRows = static_cast<int>(picked.size());
    for (int i = 0; i <= nRows; ++i) {
        const bool bPick = i < nRows && picked[static_cast<std::size_t>(i)];
        if (bPick && nRunStart < 0)
            nRunStart = i;
        else if (!bPick && nRunStart >= 0) {
            AppendRows(selection, groupIndex, nRunStart, i - 1);
            nRunStart = -1;
        }
    }
}

} // namespace

bool CFinderDlg::IsProtectedEntry(const QTreeWidgetItem* pEntry) const {
    return !m_protected.IsEmpty() && m_protected.Holds(ActionFileOfEntry(pEntry));
}

int CFinderDlg::KeepFilesInFolder(const CString& strFolder) {
    if (const int nError = m_protected.Add(strFolder))
        return nError;
    m_keptFolders.push_back(strFolder);
    // What is selected now may lie there: it is no longer.
    COwnSelectionChange own(*this);
    QItemSelection unselect;
    for (const CPendingEntry& pending : SelectedFileEntries())
        if (IsProtectedEntry(pending.pEntry)) {
            const QModelIndex index = m_tree->indexFromItem(pending.pEntry);
            unselect.select(index, index);
        }
    m_tree->selectionModel()->select(unselect, QItemSelectionModel::Deselect);
    OnSelChangedResults();
    return 0;
}

void CFinderDlg::StopKeepingFolders() {
    m_protected = CProtectedFolders();
    m_keptFolders.clear();
}

void CFinderDlg::OnKeepFolder() {
    // The picker opens at the searched folder.
    CString strFolder = m_strResultsFolder;
    if (!BrowseForFolder(this, strFolder))
        return;
    if (const int nError = KeepFilesInFolder(strFolder)) {
        CMessageBox::AfxMessageBox(this, "The folder could not be kept: " + ErrnoText(nError) + ".",
                                   EBoxIcon::Warning);
        return;
    }
    CMessageBox::AfxMessageBox(
        this,
        "The files in " + QFile::decodeName(QByteArray::fromStdString(strFolder)).toStdString() +
            " and in its folders are kept: Select Duplicates keeps them "
            "and never selects one, and no action deletes, moves or "
            "trashes one.",
        EBoxIcon::Information);
}

void CFinderDlg::SelectDuplicates() {
    SelectByRule(EKeepRule::First);
}

void CFinderDlg::SelectByRule(EKeepRule rule) {
    ShowPendingGroups();
    m_protected.ForgetFolders();
    // Files that only share a name are not copies of one another: none is picked to go.
    if (ResultsByNameOnly() && m_tree->topLevelItemCount() > 0) {
        CMessageBox::AfxMessageBox(
            this,
            "Nothing was selected: these files were compared by name only, so their contents may "
            "differ. To select duplicates, search again with a method that compares contents "
            "(\"CRC32 + File size\", \"Byte by Byte comparision\" or \"MD5 Checksum\").",
            EBoxIcon::Information);
        return;
    }
    QAbstractItemModel* pModel = m_tree->model();
    QItemSelection selection;
    std::vector<QTreeWidgetItem*> kept;
    // Many groups take a while: the event loop has its turns meanwhile. Only a reset (a new
    // search) can take entries away then, and it leaves nothing to select.
    const unsigned nResets = m_nResets;
    CEventLoopTurns turns;
    std::function<bool(const CActionFile&)> fnIsReference;
    if (!m_protected.IsEmpty())
        fnIsReference = [this](const CActionFile& file) { return m_protected.Holds(file); };
    for (int nGroup = 0; nGroup < m_tree->topLevelItemCount(); ++nGroup) {
        if (turns.Poll() && m_nResets != nResets)
            return;
        QTreeWidgetItem* pGroup = m_tree->topLevelItem(nGroup);
        const int nEntries = pGroup->childCount();
        if (nEntries < 2)
            continue;
        // The group as the keep rules take it: its first entry as the representative, the
        // others in the order of the list.
        CDuplicateGroups one;
        const CActionFile first = ActionFileOfEntry(pGroup->child(0));
        for (int i = 1; i < nEntries; ++i) {
            const CActionFile other = ActionFileOfEntry(pGroup->child(i));
            one.OnDuplicateFound(first.strPath, other.strPath, first.identity, other.identity);
        }
        const std::vector<CPlannedGroup> planned = PlanGroups(one, rule, fnIsReference);
        if (planned.size() != 1 ||
            planned.front().files.size() != static_cast<std::size_t>(nEntries))
            continue;
        const std::vector<CPlannedFile>& files = planned.front().files;
        // The others keep their order: the kept entry is where that order first skips one.
        int nKept = nEntries - 1;
        for (int i = 0; i + 1 < nEntries; ++i)
            if (files[static_cast<std::size_t>(i) + 1].file.strPath != PathOf(pGroup->child(i))) {
                nKept = i;
                break;
            }
        std::vector<bool> picked(static_cast<std::size_t>(nEntries), false);
        for (int i = 0, nPlanned = 1; i < nEntries; ++i) {
            if (i == nKept)
                continue;
            const CPlannedFile& file = files[static_cast<std::size_t>(nPlanned++)];
            // A file under a kept folder, or the kept file under another name, stays.
            picked[static_cast<std::size_t>(i)] = !file.bReference && !file.bSameAsKept;
        }
        AppendPicked(selection, pModel->index(nGroup, 0), picked);
        kept.push_back(pGroup->child(nKept));
    }
    ShowSelection(selection);
    MarkKeptFiles(kept);
}

void CFinderDlg::SelectAllFiles() {
    ShowPendingGroups();
    m_protected.ForgetFolders();
    QAbstractItemModel* pModel = m_tree->model();
    QItemSelection selection;
    for (int nGroup = 0; nGroup < m_tree->topLevelItemCount(); ++nGroup) {
        const QTreeWidgetItem* pGroup = m_tree->topLevelItem(nGroup);
        std::vector<bool> picked(static_cast<std::size_t>(pGroup->childCount()), true);
        if (!m_protected.IsEmpty())
            for (int i = 0; i < pGroup->childCount(); ++i)
                picked[static_cast<std::size_t>(i)] = !IsProtectedEntry(pGroup->child(i));
        AppendPicked(selection, pModel->index(nGroup, 0), picked);
    }
    ShowSelection(selection);
}

void CFinderDlg::InvertSelectionWithinGroups() {
    ShowPendingGroups();
    m_protected.ForgetFolders();
    QAbstractItemModel* pModel = m_tree->model();
    QItemSelection selection;
    for (int nGroup = 0; nGroup < m_tree->topLevelItemCount(); ++nGroup) {
        const QTreeWidgetItem* pGroup = m_tree->topLevelItem(nGroup);
        const int nEntries = pGroup->childCount();
        std::vector<bool> picked(static_cast<std::size_t>(nEntries), false);
        bool bAnySelected = false;
        for (int i = 0; i < nEntries; ++i) {
            const bool bSelected = pGroup->child(i)->isSelected();
            bAnySelected = bAnySelected || bSelected;
            picked[static_cast<std::size_t>(i)] = !bSelected;
        }
        // A group where nothing was chosen stays as it was: inverting it would choose all its
        // files.
        if (!bAnySelected)
            continue;
        for (int i = 0; i < nEntries; ++i)
            if (picked[static_cast<std::size_t>(i)] && IsProtectedEntry(pGroup->child(i)))
                picked[static_cast<std::size_t>(i)] = false;
        AppendPicked(selection, pModel->index(nGroup, 0), picked);
    }
    ShowSelection(selection);
}

void CFinderDlg::SelectAllInFolderOf(const QTreeWidgetItem* pEntry) {
    m_protected.ForgetFolders();
    if (pEntry == nullptr || pEntry->parent() == nullptr)
        return;
    ShowPendingGroups();
    // The folder by its identity: a path written another way, or through a link, that leads to
    // the same folder is the same folder.
    CFileIdentity folder;
    if (!FolderIdentityOf(FolderOf(PathOf(pEntry)), folder))
        return;
    QHash<QByteArray, bool> inFolder;
    const auto isInFolder = [&](const QTreeWidgetItem* pItem) {
        const CString strFolder = FolderOf(PathOf(pItem));
        const QByteArray key = QByteArray::fromStdString(strFolder);
        const auto it = inFolder.constFind(key);
        if (it != inFolder.cend())
            return it.value();
        CFileIdentity identity;
        const bool bSame = FolderIdentityOf(strFolder, identity) && identity.SameFileAs(folder);
        inFolder.insert(key, bSame);
        return bSame;
    };
    QAbstractItemModel* pModel = m_tree->model();
    // Added to what is selected already.
    QItemSelection selection = m_tree->selectionModel()->selection();
    for (int nGroup = 0; nGroup < m_tree->topLevelItemCount(); ++nGroup) {
        const QTreeWidgetItem* pGroup = m_tree->topLevelItem(nGroup);
        std::vector<bool> picked(static_cast<std::size_t>(pGroup->childCount()), false);
        for (int i = 0; i < pGroup->childCount(); ++i)
            picked[static_cast<std::size_t>(i)] =
                isInFolder(pGroup->child(i)) && !IsProtectedEntry(pGroup->child(i));
        AppendPicked(selection, pModel->index(nGroup, 0), picked);
    }
    ShowSelection(selection);
}

void CFinderDlg::ShowSelection(const QItemSelection& selection) {
    COwnSelectionChange own(*this);
    // Shown, so that the user sees what an action on the selection will take; a large result
    // stays as it is, since expanding every group of it at once would hold the window.
    if (m_tree->topLevelItemCount() <= EXPAND_ON_SELECT_MAX_GROUPS)
        m_tree->expandAll();
    // Cleared first: told to clear and select at once, the selection model would compare every
    // range it held with every new one.
    m_tree->clearSelection();
    ClearKeptMarks();
    // The tree has one column, so the ranges are whole rows already; asking for rows would make
    // the selection model merge every range with every other.
    m_tree->selectionModel()->select(selection, QItemSelectionModel::Select);
    OnSelChangedResults();
}

std::vector<const QTreeWidgetItem*> CFinderDlg::KeptMarks() const {
    std::vector<const QTreeWidgetItem*> marks;
    if (!m_bKeptMarks)
        return marks;
    for (int nGroup = 0; nGroup < m_tree->topLevelItemCount(); ++nGroup) {
        const QTreeWidgetItem* pGroup = m_tree->topLevelItem(nGroup);
        for (int i = 0; i < pGroup->childCount(); ++i)
            if (pGroup->child(i)->data(0, KEPT_ROLE).toBool())
                marks.push_back(pGroup->child(i));
    }
    return marks;
}

void CFinderDlg::MarkKeptFiles(const std::vector<QTreeWidgetItem*>& kept) {
    ClearKeptMarks();
    const QIcon icon = style()->standardIcon(QStyle::SP_DialogApplyButton);
    for (QTreeWidgetItem* pEntry : kept) {
        QFont font = pEntry->font(0);
        font.setBold(true);
        pEntry->setFont(0, font);
        pEntry->setIcon(0, icon);
        pEntry->setData(0, KEPT_ROLE, true);
    }
    m_bKeptMarks = !kept.empty();
}

void CFinderDlg::ClearKeptMarks() {
    if (!m_bKeptMarks)
        return;
    m_bKeptMarks = false;
    // The marks are found where they are: entries that have left the list took theirs with
    // them. (Persistent indexes to them would be updated by the model on every removal, which
    // an action on many files makes once per file.)
    for (int nGroup = 0; nGroup < m_tree->topLevelItemCount(); ++nGroup) {
        QTreeWidgetItem* pGroup = m_tree->topLevelItem(nGroup);
        for (int i = 0; i < pGroup->childCount(); ++i) {
            QTreeWidgetItem* pEntry = pGroup->child(i);
            if (!pEntry->data(0, KEPT_ROLE).toBool())
                continue;
            QFont font = pEntry->font(0);
            font.setBold(false);
            pEntry->setFont(0, font);
            pEntry->setIcon(0, QIcon());
            pEntry->setData(0, KEPT_ROLE, QVariant());
        }
    }
}
