// The result tree's context menu, its tooltips and the keys it takes: marking the duplicates of
// every group at once, sending the selection to the trash, opening a file or its folder,
// copying paths, expanding and collapsing the groups.
#include "platform/ErrorCodes.h"
#include "res/ResourceIds.h"
#include "ui/BatchProgress.h"
#include "ui/DialogBuilder.h"
#include "ui/FinderDlg.h"
#include "ui/MessageBox.h"
#include "ui/ResultsFile.h"

#include <QAbstractButton>
#include <QClipboard>
#include <QDateTime>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QHelpEvent>
#include <QItemSelection>
#include <QKeyEvent>
#include <QMenu>
#include <QToolTip>
#include <QTreeWidget>
#include <QUrl>

namespace {

bool IsFileEntry(const QTreeWidgetItem* pItem) {
    return pItem && pItem->parent() && pItem->data(0, Qt::UserRole).toULongLong() == 0;
}

QByteArray PathBytesOf(const QTreeWidgetItem* pEntry) {
    return pEntry->data(0, PATH_ROLE).toByteArray();
}

CFileIdentity IdentityOf(const QTreeWidgetItem* pEntry) {
    return pEntry->data(0, FILE_IDENTITY_ROLE).value<CFileIdentity>();
}

// A file address that keeps every byte of the path (a name that is not valid in the locale's
// encoding included), made absolute against the working folder.
QUrl FileUrlOf(QByteArray bytes) {
    if (!bytes.startsWith('/'))
        bytes = QFile::encodeName(QDir::currentPath()) + '/' + bytes;
    return QUrl::fromEncoded("file://" + bytes.toPercentEncoding("/"), QUrl::StrictMode);
}

// The folder that holds the path: everything before its last separator ("/" for a file at the
// root).
QByteArray ContainingFolderOf(const QByteArray& bytes) {
    const qsizetype nSeparator = bytes.lastIndexOf('/');
    if (nSeparator < 0)
        return QByteArray(".");
    return nSeparator == 0 ? QByteArray("/") : bytes.left(nSeparator);
}

} // namespace

CString FormatFileSize(std::uint64_t nSize) {
    constexpr std::uint64_t KIB = 1024;
    constexpr std::uint64_t MIB = KIB * 1024;
    constexpr std::uint64_t GIB = MIB * 1024;
    if (nSize < KIB)
        return CStringFormat("%llu bytes", static_cast<unsigned long long>(nSize));
    if (nSize < MIB)
        return CStringFormat("%.3f KB", static_cast<double>(nSize) / static_cast<double>(KIB));
    if (nSize < GIB)
        return CStringFormat("%.2f MB", static_cast<double>(nSize) / static_cast<double>(MIB));
    return CStringFormat("%.2f GB", static_cast<double>(nSize) / static_cast<double>(GIB));
}

void CFinderDlg::BuildResultsMenu() {
    m_pResultsMenu = new QMenu(this);
    m_pResultsMenu->setObjectName(QStringLiteral("resultsMenu"));
    m_pResultsMenu->addAction(QStringLiteral("Select Duplicates"), this,
                              [this] { SelectDuplicates(); });
    m_pResultsMenu->addAction(QStringLiteral("Move to Trash"), this, [this] { OnTrash(); });
    m_pResultsMenu->addSeparator();
    m_pResultsMenu->addAction(QStringLiteral("Open"), this, [this] { OnOpenFile(); });
    m_pResultsMenu->addAction(QStringLiteral("Open Containing Folder"), this,
                              [this] { OnOpenContainingFolder(); });
    m_pResultsMenu->addAction(QStringLiteral("Copy Path"), this, [this] { OnCopyPath(); });
    m_pResultsMenu->addSeparator();
    m_pResultsMenu->addAction(QStringLiteral("Expand All"), m_tree, &QTreeWidget::expandAll);
    m_pResultsMenu->addAction(QStringLiteral("Collapse All"), m_tree, &QTreeWidget::collapseAll);
    m_pResultsMenu->addSeparator();
    m_pResultsMenu->addAction(QStringLiteral("Save Results..."), this, [this] { OnSaveResults(); });

    m_tree->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_tree, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& ptLocal) { OnResultsMenu(ptLocal); });
    // Tooltips of the entries, and the Delete key.
    m_tree->viewport()->installEventFilter(this);
    m_tree->installEventFilter(this);
}

void CFinderDlg::OnResultsMenu(const QPoint& ptLocal) {
    ShowPendingGroups();
    const bool bAnyEntries = m_tree->topLevelItemCount() > 0;
    const bool bFileUnder = CurrentFileEntry() != nullptr;
    const bool bFilesSelected = !SelectedFileEntries().empty();
    const QList<QAction*> actions = m_pResultsMenu->actions();
    for (QAction* pAction : actions) {
        const QString strText = pAction->text();
        if (strText == QLatin1String("Move to Trash") || strText == QLatin1String("Copy Path"))
            pAction->setEnabled(bFilesSelected);
        else if (strText == QLatin1String("Open") ||
                 strText == QLatin1String("Open Containing Folder"))
            pAction->setEnabled(bFileUnder);
        else if (!pAction->isSeparator())
            pAction->setEnabled(bAnyEntries);
    }
    m_pResultsMenu->popup(m_tree->viewport()->mapToGlobal(ptLocal));
}

bool CFinderDlg::OnResultsEvent(QObject* pWatched, QEvent* pEvent) {
    if (pWatched == m_tree->viewport() && pEvent->type() == QEvent::ToolTip) {
        const auto* pHelp = static_cast<QHelpEvent*>(pEvent);
        const QTreeWidgetItem* pItem = m_tree->itemAt(pHelp->pos());
        if (IsFileEntry(pItem))
            QToolTip::showText(pHelp->globalPos(), EntryToolTip(pItem), m_tree->viewport());
        else
            QToolTip::hideText();
        return true;
    }
    if (pWatched == m_tree && pEvent->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(pEvent)->matches(QKeySequence::SelectAll)) {
        // Every file entry, in collapsed groups too; group items are not acted on, so they are
        // not shown selected either.
        SelectAllFiles();
        return true;
    }
    if (pWatched == m_tree && pEvent->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(pEvent)->key() == Qt::Key_Delete &&
        static_cast<QKeyEvent*>(pEvent)->modifiers() == Qt::NoModifier) {
        // The Delete key presses the Delete button, when that can be pressed.
        if (QAbstractButton* pDelete = GetDlgItemAs<QAbstractButton>(*this, IDC_DELETE);
            pDelete && pDelete->isEnabled())
            pDelete->click();
        return true;
    }
    return false;
}

QString CFinderDlg::EntryToolTip(const QTreeWidgetItem* pEntry) const {
    const CFileIdentity identity = IdentityOf(pEntry);
    QString strTip = QFile::decodeName(PathBytesOf(pEntry));
    if (!identity.IsKnown())
        return strTip + QStringLiteral("\nSize: unknown");
    strTip += QStringLiteral("\nSize: ") +
              QString::fromUtf8(FormatFileSize(static_cast<std::uint64_t>(identity.nSize)));
    const QDateTime modified = QDateTime::fromMSecsSinceEpoch(identity.nModifiedNs / 1'000'000);
    strTip +=
        QStringLiteral("\nModified: ") + modified.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    return strTip;
}

void CFinderDlg::SelectDuplicates() {
    ShowPendingGroups();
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
    // Many groups take a while: the event loop has its turns meanwhile. Only a reset (a new
    // search) can take entries away then, and it leaves nothing to select.
    const unsigned nResets = m_nResets;
    CEventLoopTurns turns;
    for (int nGroup = 0; nGroup < m_tree->topLevelItemCount(); ++nGroup) {
        if (turns.Poll() && m_nResets != nResets)
            return;
        const QTreeWidgetItem* pGroup = m_tree->topLevelItem(nGroup);
        const int nEntries = pGroup->childCount();
        if (nEntries < 2)
            continue;
        const QModelIndex groupIndex = pModel->index(nGroup, 0);
        const CFileIdentity kept = IdentityOf(pGroup->child(0));
        // Runs of entries to select, each one range: an entry that is the kept file under
        // another name ends a run.
        int nRunStart = -1;
        for (int i = 1; i <= nEntries; ++i) {
            bool bPick = i < nEntries;
            if (bPick && kept.IsKnown()) {
                const CFileIdentity identity = IdentityOf(pGroup->child(i));
                bPick = !(identity.IsKnown() && identity.SameFileAs(kept));
            }
            if (bPick && nRunStart < 0) {
                nRunStart = i;
            } else if (!bPick && nRunStart >= 0) {
                selection.append(QItemSelectionRange(pModel->index(nRunStart, 0, groupIndex),
                                                     pModel->index(i - 1, 0, groupIndex)));
                nRunStart = -1;
            }
        }
    }
    // Shown, so that the user sees what an action on the selection will take; a large result
    // stays as it is, since expanding every group of it at once would hold the window.
    if (m_tree->topLevelItemCount() <= EXPAND_ON_SELECT_MAX_GROUPS)
        m_tree->expandAll();
    // Cleared first: told to clear and select at once, the selection model would compare every
    // range it held with every new one.
    m_tree->clearSelection();
    // The tree has one column, so the ranges are whole rows already; asking for rows would make
    // the selection model merge every range with every other.
    m_tree->selectionModel()->select(selection, QItemSelectionModel::Select);
}

void CFinderDlg::SelectAllFiles() {
    ShowPendingGroups();
    QAbstractItemModel* pModel = m_tree->model();
    QItemSelection selection;
    for (int nGroup = 0; nGroup < m_tree->topLevelItemCount(); ++nGroup) {
        const int nEntries = m_tree->topLevelItem(nGroup)->childCount();
        if (nEntries == 0)
            continue;
        const QModelIndex groupIndex = pModel->index(nGroup, 0);
        selection.append(QItemSelectionRange(pModel->index(0, 0, groupIndex),
                                             pModel->index(nEntries - 1, 0, groupIndex)));
    }
    // Shown, as Select Duplicates shows what it selects.
    if (m_tree->topLevelItemCount() <= EXPAND_ON_SELECT_MAX_GROUPS)
        m_tree->expandAll();
    m_tree->clearSelection();
    m_tree->selectionModel()->select(selection, QItemSelectionModel::Select);
}

QTreeWidgetItem* CFinderDlg::CurrentFileEntry() const {
    QTreeWidgetItem* pItem = m_tree->currentItem();
    return IsFileEntry(pItem) && pItem->isSelected() ? pItem : nullptr;
}

void CFinderDlg::OnOpenFile() {
    if (const QTreeWidgetItem* pEntry = CurrentFileEntry())
        OpenEntry(pEntry);
}

void CFinderDlg::OpenEntry(const QTreeWidgetItem* pEntry) {
    if (!IsFileEntry(pEntry))
        return;
    const QByteArray bytes = PathBytesOf(pEntry);
    if (!QDesktopServices::openUrl(FileUrlOf(bytes)))
        CMessageBox::AfxMessageBox(this,
                                   "The file could not be opened: no program to open it could "
                                   "be started.\n\n" +
                                       QFile::decodeName(bytes).toStdString(),
                                   EBoxIcon::Warning);
}

void CFinderDlg::OnOpenContainingFolder() {
    const QTreeWidgetItem* pEntry = CurrentFileEntry();
    if (!pEntry)
        return;
    const QByteArray folder = ContainingFolderOf(PathBytesOf(pEntry));
    if (!QDesktopServices::openUrl(FileUrlOf(folder)))
        CMessageBox::AfxMessageBox(this,
                                   "The folder could not be opened: no program to open it could "
                                   "be started.\n\n" +
                                       QFile::decodeName(folder).toStdString(),
                                   EBoxIcon::Warning);
}

void CFinderDlg::OnCopyPath() {
    QStringList paths;
    for (const CPendingEntry& pending : SelectedFileEntries())
        paths.push_back(QFile::decodeName(PathBytesOf(pending.pEntry)));
    if (!paths.isEmpty())
        QGuiApplication::clipboard()->setText(paths.join(QLatin1Char('\n')));
}

void CFinderDlg::OnSaveResults() {
    const QByteArray fileName = QFile::encodeName(AskResultsFile(this));
    if (fileName.isEmpty())
        return;
    // The groups as the tree holds them now: entries removed since the search are left out.
    ShowPendingGroups();
    CDuplicateGroups groups;
    for (int nGroup = 0; nGroup < m_tree->topLevelItemCount(); ++nGroup) {
        const QTreeWidgetItem* pGroup = m_tree->topLevelItem(nGroup);
        if (pGroup->childCount() < 2)
            continue;
        const QTreeWidgetItem* pFirst = pGroup->child(0);
        for (int i = 1; i < pGroup->childCount(); ++i)
            groups.OnDuplicateFound(PathBytesOf(pFirst).toStdString(),
                                    PathBytesOf(pGroup->child(i)).toStdString(), IdentityOf(pFirst),
                                    IdentityOf(pGroup->child(i)));
    }
    CSearchSummary summary;
    summary.strFolder = m_strResultsFolder;
    summary.bRecursive = m_bResultsSubfolders;
    summary.nMethod = m_nResultsMethod;
    summary.bInterrupted = m_bSearching || m_bResultsInterrupted;
    const CString strPath = fileName.toStdString();
    if (const int nError = SaveResultsFile(strPath, summary, groups); nError != 0)
        CMessageBox::AfxMessageBox(this,
                                   "The results could not be saved to " +
                                       QFile::decodeName(fileName).toStdString() + ": " +
                                       ErrnoText(nError) + ".",
                                   EBoxIcon::Warning);
}
