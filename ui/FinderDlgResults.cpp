// The result tree: two levels, one group item per representative file (item data = the group's
// 1-based index into m_groups) with the file entries beneath it (item data 0), the
// representative first. Groups are found by their first entry's path through a hash kept beside
// the tree, so a report costs the same however many groups there are.
#include "engine/CompareMethod.h"
#include "ui/FinderDlg.h"

#include <QByteArray>
#include <QFile>
#include <QItemSelectionModel>
#include <QTreeWidget>
#include <algorithm>
#include <filesystem>
#include <memory>
#include <system_error>

namespace {

QTreeWidgetItem* NewFileEntry(QTreeWidgetItem* pGroup, const CString& strPath,
                              CFileIdentity identity) {
    auto* pEntry = new QTreeWidgetItem(pGroup);
    const QByteArray bytes = QByteArray::fromStdString(strPath);
    pEntry->setText(0, QFile::decodeName(bytes));
    pEntry->setData(0, Qt::UserRole, 0);
    pEntry->setData(0, PATH_ROLE, bytes);
    // Where the worker recorded none, the file as it is now; a file already gone keeps an
    // unknown identity, which no action accepts.
    if (!identity.IsKnown())
        FileIdentityOf(strPath, identity);
    pEntry->setData(0, FILE_IDENTITY_ROLE, QVariant::fromValue(identity));
    return pEntry;
}

void SetGroupLabel(QTreeWidgetItem* pGroup, const GroupInfo& info) {
    pGroup->setText(0, QString::fromUtf8(FormatGroupLabel(info.nCount, info.dwSize)));
}

// The 1-based group index held by an item; 0 for a file entry.
std::size_t GroupIndexOf(const QTreeWidgetItem* pItem) {
    return pItem->data(0, Qt::UserRole).toULongLong();
}

QByteArray FirstPathOf(const QTreeWidgetItem* pGroup) {
    return pGroup->childCount() > 0 ? pGroup->child(0)->data(0, PATH_ROLE).toByteArray()
                                    : QByteArray();
}

} // namespace

CString FormatGroupLabel(int nCount, std::uint64_t dwSize) {
    // 1024 is a power of two, so the division is exact for every size below 2^53 bytes.
    return CStringFormat("%d duplicates of size %.3f KB", nCount,
                         static_cast<double>(dwSize) / 1024.0);
}

void CFinderDlg::OnResetResults() {
    m_pendingGroups.clear();
    m_tree->clear();
    m_bKeptMarks = false;
    m_groups.clear();
    m_groupByFirstPath.clear();
    m_replacedRepresentatives.clear();
    ++m_nResets;
    m_nDuplicates = 0;
    // Only a running search resets the results, and its method was set before it started.
    m_nResultsMethod = CompareMethod;
    m_strResultsFolder = m_strFolder;
    m_bResultsSubfolders = m_bSubfolders;
    m_bResultsInterrupted = false;
    m_bResultsStopped = false;
    // The status line keeps its text.
}

int CFinderDlg::OnDuplicateFound(const CString& strReported, const CString& strDuplicate,
                                 const CFileIdentity& idReported,
                                 const CFileIdentity& idDuplicate) {
    HoldResultsPaint();
    // A report about a representative removed since the worker made it belongs to the file
    // that took its place (whose identity is then taken anew).
    CString strRepresentative = strReported;
    CFileIdentity idRepresentative = idReported;
    qsizetype nSteps = m_replacedRepresentatives.size();
    for (auto it = m_replacedRepresentatives.constFind(QByteArray::fromStdString(strReported));
         it != m_replacedRepresentatives.cend() && !FindGroup(strRepresentative) && nSteps-- > 0;
         it = m_replacedRepresentatives.constFind(it.value())) {
        strRepresentative.assign(it.value().constData(), static_cast<std::size_t>(it->size()));
        idRepresentative = {};
    }
    QTreeWidgetItem* pGroupShown = nullptr;
    if (QTreeWidgetItem* pGroup = FindGroup(strRepresentative)) {
        pGroupShown = pGroup;
        NewFileEntry(pGroup, strDuplicate, idDuplicate);
        GroupInfo& info = m_groups[GroupIndexOf(pGroup) - 1];
        ++info.nCount;
        // The size is not read again.
        SetGroupLabel(pGroup, info);
    } else {
        // Only existence and size are asked; a representative that has gone since the worker
        // met it drops the report.
        std::error_code error;
        const std::uintmax_t nSize = std::filesystem::file_size(strRepresentative, error);
        if (error)
            return 1;
        m_groups.push_back({1, static_cast<std::uint64_t>(nSize)});
        // Built whole before it joins the tree, so the view hears of it once.
        auto pNewGroup = std::make_unique<QTreeWidgetItem>();
        SetGroupLabel(pNewGroup.get(), m_groups.back());
        pNewGroup->setData(0, Qt::UserRole, static_cast<qulonglong>(m_groups.size()));
        NewFileEntry(pNewGroup.get(), strRepresentative, idRepresentative);
        NewFileEntry(pNewGroup.get(), strDuplicate, idDuplicate);
        m_groupByFirstPath.insert(QByteArray::fromStdString(strRepresentative), pNewGroup.get());
        // It joins the tree with the others that come before the tree is painted next: each
        // new top-level row makes the view lay out all its rows again.
        m_pendingGroups.push_back(std::move(pNewGroup));
    }
    ++m_nDuplicates;
    // New groups are collapsed and their labels are short; only an entry that shows can widen
    // the column.
    if (pGroupShown && pGroupShown->isExpanded())
        FitResultsColumnSoon();
    // The status line shows the count once the reports at hand are handled, not once per report.
    m_bCountToShow = true;
    return 0;
}

void CFinderDlg::ShowPendingGroups() {
    if (m_pendingGroups.empty())
        return;
    QList<QTreeWidgetItem*> groups;
    groups.reserve(static_cast<qsizetype>(m_pendingGroups.size()));
    for (std::unique_ptr<QTreeWidgetItem>& pGroup : m_pendingGroups)
        groups.push_back(pGroup.release()); // the tree owns them from here
    m_pendingGroups.clear();
    m_tree->addTopLevelItems(groups);
    // Group labels are short: the column needs only to span the view until the entries are
    // measured (when a group is expanded, and once the search has ended).
    if (m_tree->columnWidth(0) < m_tree->viewport()->width())
        m_tree->setColumnWidth(0, m_tree->viewport()->width());
}

QTreeWidgetItem* CFinderDlg::FindGroup(const CString& path) const {
    // Only the first entry of a group, its representative, is looked at.
    return m_groupByFirstPath.value(QByteArray::fromStdString(path), nullptr);
}

void CFinderDlg::UnmapGroup(QTreeWidgetItem* pGroup) {
    const auto it = m_groupByFirstPath.constFind(FirstPathOf(pGroup));
    if (it != m_groupByFirstPath.cend() && it.value() == pGroup)
        m_groupByFirstPath.erase(it);
}

void CFinderDlg::OnSelChangedResults() {
    // A selection the user changes is no longer the one a keep rule made.
    if (m_nOwnSelectionChanges == 0 && m_bKeptMarks)
        ClearKeptMarks();
    // Asked on every change of the selection, which an action on many entries changes once per
    // entry: the ranges are looked at, not every selected item, and the first range of file
    // entries decides.
    const QItemSelectionModel* pSelection = m_tree->selectionModel();
    // No selection: the buttons keep their state.
    if (!pSelection->hasSelection())
        return;
    // Most often the item just clicked decides.
    const QModelIndex current = m_tree->currentIndex();
    if (current.parent().isValid() && pSelection->isSelected(current)) {
        EnableFileActions(true);
        return;
    }
    const QItemSelection selection = pSelection->selection();
    // Group items in a selection are passed over: the actions need one file entry to act on.
    // File entries are the rows that have a parent.
    EnableFileActions(
        std::any_of(selection.cbegin(), selection.cend(), [](const QItemSelectionRange& range) {
            return range.isValid() && range.parent().isValid();
        }));
}

CString CFinderDlg::EqualRemainingFile(const QTreeWidgetItem* pEntry) const {
    const QTreeWidgetItem* pGroup = pEntry ? pEntry->parent() : nullptr;
    if (!pGroup || pGroup->child(0) != pEntry || pGroup->childCount() < 2)
        return {};
    const QByteArray bytes = pGroup->child(1)->data(0, PATH_ROLE).toByteArray();
    return CString(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

void CFinderDlg::RemoveFileEntry(QTreeWidgetItem* pEntry) {
    // Every group in the tree, so that the one deleted below is the tree's.
    ShowPendingGroups();
    QTreeWidgetItem* pGroup = pEntry ? pEntry->parent() : nullptr;
    // Only a file entry of a group that has a record can be removed.
    if (!pGroup || GroupIndexOf(pEntry) != 0)
        return;
    const std::size_t nIndex = GroupIndexOf(pGroup);
    if (nIndex == 0 || nIndex > m_groups.size())
        return;
    const bool bFirstEntry = pGroup->indexOfChild(pEntry) == 0;
    if (bFirstEntry) {
        UnmapGroup(pGroup);
        if (pGroup->childCount() > 1)
            m_replacedRepresentatives.insert(FirstPathOf(pGroup),
                                             pGroup->child(1)->data(0, PATH_ROLE).toByteArray());
    }
    delete pEntry;
    GroupInfo& info = m_groups[nIndex - 1];
    --info.nCount;
    if (info.nCount <= 0) {
        // Its record stays (with count 0), so the indices of the other groups stay valid.
        info.nCount = 0;
        UnmapGroup(pGroup);
        delete pGroup;
    } else {
        SetGroupLabel(pGroup, info);
        // The next entry, a duplicate, now stands first.
        if (bFirstEntry && !m_groupByFirstPath.contains(FirstPathOf(pGroup)))
            m_groupByFirstPath.insert(FirstPathOf(pGroup), pGroup);
    }
    --m_nDuplicates;
}
