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
#include <QMimeData>
#include <QToolTip>
#include <QTreeWidget>
#include <QUrl>

namespace {

// An entry is a file row when it has a parent (top-level rows are groups) and its UserRole value
// reads as 0. A row with no UserRole value also converts to 0 and counts as a file. A null item
// gives false, so callers can pass the result of itemAt or currentItem without checking it.
bool IsFileEntry(const QTreeWidgetItem* pItem) {
    return pItem && pItem->parent() && pItem->data(0, Qt::UserRole).toULongLong() == 0;
}

// The path is kept as raw bytes rather than a QString, so a name the locale cannot decode still
// reaches the file system unchanged.
QByteArray PathBytesOf(const QTreeWidgetItem* pEntry) {
    return pEntry->data(0, PATH_ROLE).toByteArray();
}

// An entry without a stored identity yields a default-constructed CFileIdentity, since
// QVariant::value falls back to that.
CFileIdentity IdentityOf(const QTreeWidgetItem* pEntry) {
    return pEntry->data(0, FILE_IDENTITY_ROLE).value<CFileIdentity>();
}

// A file address that keeps every byte of the path (a name that is not valid in the locale's
// encoding included), made absolute against the working folder.
QUrl FileUrlOf(QByteArray bytes) {
    // A relative path is prefixed with the working folder. For example, "a b.txt" with the working
    // folder /home/u becomes "/home/u/a b.txt".
    if (!bytes.startsWith('/'))
        bytes = QFile::encodeName(QDir::currentPath()) + '/' + bytes;
    return QUrl::fromEncoded("file://" + bytes.toPercentEncoding("/"), QUrl::StrictMode);
}

// The folder that holds the path: everything before its last separator ("/" for a file at the
// root).
QByteArray ContainingFolderOf(const QByteArray& bytes) {
    // Examples: "/a/b.txt" gives "/a", "/x" gives "/", and "x" gives ".". FileUrlOf later makes
    // "." and other relative folders absolute against the working folder.
    const qsizetype nSeparator = bytes.lastIndexOf('/');
    if (nSeparator < 0)
        return QByteArray(".");
    return nSeparator == 0 ? QByteArray("/") : bytes.left(nSeparator);
}

} // namespace

// The size is shown in binary units with the thresholds 1024, 1024² and 1024³. For example, 1023
// gives "1023 bytes", 1536 gives "1.500 KB" (three decimals), and 1048576 gives "1.00 MB" (two
// decimals).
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

// OnResultsMenu finds these actions by their text, so any label changed here must be changed there
// as well.
void CFinderDlg::BuildResultsMenu() {
    m_pResultsMenu = new QMenu(this);
    // The kept folders show in the tooltip of "Stop Keeping Folders".
    m_pResultsMenu->setToolTipsVisible(true);
    m_pResultsMenu->setObjectName(QStringLiteral("resultsMenu"));
    m_pResultsMenu->addAction(QStringLiteral("Select Duplicates"), this,
                              [this] { SelectDuplicates(); });
    m_pResultsMenu->addAction(QStringLiteral("Move to Trash"), this, [this] { OnTrash(); });
    m_pResultsMenu->addSeparator();
    // Select Duplicates with the file that stays chosen by another rule, and the other ways of
    // choosing many files.
    QMenu* pKeeping = m_pResultsMenu->addMenu(QStringLiteral("Select Duplicates, Keeping"));
    // The order of this table is the order of the submenu. The init-capture copies each rule into
    // its own lambda.
    const std::pair<const char*, EKeepRule> rules[] = {
        {"The First in the List", EKeepRule::First},
        {"The Oldest File", EKeepRule::Oldest},
        {"The Newest File", EKeepRule::Newest},
        {"The Shortest Path", EKeepRule::ShortestPath},
        {"The Longest Path", EKeepRule::LongestPath},
    };
    for (const auto& [pszText, rule] : rules)
        pKeeping->addAction(QString::fromUtf8(pszText), this,
                            [this, rule = rule] { SelectByRule(rule); });
    m_pResultsMenu->addAction(QStringLiteral("Keep Files in a Folder..."), this,
                              [this] { OnKeepFolder(); });
    m_pResultsMenu->addAction(QStringLiteral("Stop Keeping Folders"), this,
                              [this] { StopKeepingFolders(); });
    m_pResultsMenu->addAction(QStringLiteral("Invert Selection within Groups"), this,
                              [this] { InvertSelectionWithinGroups(); });
    m_pResultsMenu->addAction(QStringLiteral("Select All in This Folder"), this,
                              [this] { SelectAllInFolderOf(CurrentFileEntry()); });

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

    // With a custom policy the tree emits customContextMenuRequested with a point in viewport
    // coordinates. OnResultsMenu maps that point from the viewport.
    m_tree->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_tree, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& ptLocal) { OnResultsMenu(ptLocal); });
    // Tooltips of the entries, and the Delete key.
    m_tree->viewport()->installEventFilter(this);
    // OnResultsEvent tells the two filters apart by the watched object: tooltip events come to the
    // viewport, key presses come to the tree.
    m_tree->installEventFilter(this);
}

// The enabled state is worked out again on every popup, after pending groups are shown, so it
// matches the tree at that moment. Actions not named below, including the "Keeping" submenu, need
// at least one group.
void CFinderDlg::OnResultsMenu(const QPoint& ptLocal) {
    ShowPendingGroups();
    const bool bAnyEntries = m_tree->topLevelItemCount() > 0;
    // This is null unless the current row is a file entry that is also selected.
    const bool bFileUnder = CurrentFileEntry() != nullptr;
    const bool bFilesSelected = !SelectedFileEntries().empty();
    const QList<QAction*> actions = m_pResultsMenu->actions();
    for (QAction* pAction : actions) {
        const QString strText = pAction->text();
        if (strText == QLatin1String("Move to Trash") || strText == QLatin1String("Copy Path") ||
            strText == QLatin1String("Invert Selection within Groups"))
            pAction->setEnabled(bFilesSelected);
        else if (strText == QLatin1String("Open") ||
                 strText == QLatin1String("Open Containing Folder") ||
                 strText == QLatin1String("Select All in This Folder"))
            pAction->setEnabled(bFileUnder);
        else if (strText == QLatin1String("Keep Files in a Folder..."))
            pAction->setEnabled(true);
        else if (strText == QLatin1String("Stop Keeping Folders")) {
            pAction->setEnabled(!m_keptFolders.empty());
            QStringList folders;
            for (const CString& strFolder : m_keptFolders)
                folders.push_back(QFile::decodeName(QByteArray::fromStdString(strFolder)));
            pAction->setToolTip(folders.join(QLatin1Char('\n')));
        } else if (!pAction->isSeparator())
            pAction->setEnabled(bAnyEntries);
    }
    // popup does not block: the chosen action runs later through its own lambda.
    m_pResultsMenu->popup(m_tree->viewport()->mapToGlobal(ptLocal));
}

// Returning true consumes the event. Returning false lets the tree handle every other event as
// usual.
bool CFinderDlg::OnResultsEvent(QObject* pWatched, QEvent* pEvent) {
    if (pWatched == m_tree->viewport() && pEvent->type() == QEvent::ToolTip) {
        const auto* pHelp = static_cast<QHelpEvent*>(pEvent);
        const QTreeWidgetItem* pItem = m_tree->itemAt(pHelp->pos());
        if (IsFileEntry(pItem))
            QToolTip::showText(pHelp->globalPos(), EntryToolTip(pItem), m_tree->viewport());
        else
            QToolTip::hideText();
        // Every viewport tooltip is consumed, so group rows show no tooltip and hide any tooltip
        // already showing.
        return true;
    }
    if (pWatched == m_tree && pEvent->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(pEvent)->key() == Qt::Key_F10 &&
        static_cast<QKeyEvent*>(pEvent)->modifiers() == Qt::ShiftModifier) {
        // Shift+F10 opens the menu, as the menu key does, at the current entry.
        const QTreeWidgetItem* pItem = m_tree->currentItem();
        // visualItemRect is in viewport coordinates, the same space as a mouse request. With no
        // current item the menu opens near the viewport's top-left corner.
        OnResultsMenu(pItem ? m_tree->visualItemRect(pItem).center() : QPoint(4, 4));
        return true;
    }
    if (pWatched == m_tree && pEvent->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(pEvent)->matches(QKeySequence::SelectAll)) {
        // Every file entry, in collapsed groups too; group items are not acted on, so they are
        // not shown selected either.
        SelectAllFiles();
        // Consuming the event keeps the tree's own select-all from also selecting the group rows.
        return true;
    }
    if (pWatched == m_tree && pEvent->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(pEvent)->key() == Qt::Key_Delete &&
        static_cast<QKeyEvent*>(pEvent)->modifiers() == Qt::NoModifier) {
        // The Delete key presses the Delete button, when that can be pressed.
        if (QAbstractButton* pDelete = GetDlgItemAs<QAbstractButton>(*this, IDC_DELETE);
            pDelete && pDelete->isEnabled())
            pDelete->click();
        // The key is consumed even when the button is disabled, so the tree never handles Delete
        // itself.
        return true;
    }
    return false;
}

// The tooltip is built from the path, then the size, then the modification time. An unknown
// identity gives only the path and "Size: unknown".
QString CFinderDlg::EntryToolTip(const QTreeWidgetItem* pEntry) const {
    const CFileIdentity identity = IdentityOf(pEntry);
    QString strTip = QFile::decodeName(PathBytesOf(pEntry));
    if (!identity.IsKnown())
        return strTip + QStringLiteral("\nSize: unknown");
    strTip += QStringLiteral("\nSize: ") +
              QString::fromUtf8(FormatFileSize(static_cast<std::uint64_t>(identity.nSize)));
    // Nanoseconds divided by a million give milliseconds, and anything under a millisecond is
    // dropped. fromMSecsSinceEpoch gives local time.
    const QDateTime modified = QDateTime::fromMSecsSinceEpoch(identity.nModifiedNs / 1'000'000);
    strTip +=
        QStringLiteral("\nModified: ") + modified.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    return strTip;
}

// A focused row that is unselected, or that is a group, does not count. This keeps Open and the
// folder actions from acting on a row the user has not chosen.
QTreeWidgetItem* CFinderDlg::CurrentFileEntry() const {
    QTreeWidgetItem* pItem = m_tree->currentItem();
    return IsFileEntry(pItem) && pItem->isSelected() ? pItem : nullptr;
}

void CFinderDlg::OnOpenFile() {
    if (const QTreeWidgetItem* pEntry = CurrentFileEntry())
        OpenEntry(pEntry);
}

void CFinderDlg::OpenEntry(const QTreeWidgetItem* pEntry) {
    // The same check is repeated here, so any item, a group row or null included, can be passed
    // in.
    if (!IsFileEntry(pEntry))
        return;
    const QByteArray bytes = PathBytesOf(pEntry);
    // openUrl returns false when no program could be started for the address. The message then
    // shows the decoded path.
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
    // Only the folder part of the entry's path is opened. A bare name gives ".", which FileUrlOf
    // turns into the working folder.
    const QByteArray folder = ContainingFolderOf(PathBytesOf(pEntry));
    if (!QDesktopServices::openUrl(FileUrlOf(folder)))
        CMessageBox::AfxMessageBox(this,
                                   "The folder could not be opened: no program to open it could "
                                   "be started.\n\n" +
                                       QFile::decodeName(folder).toStdString(),
                                   EBoxIcon::Warning);
}

// Paths follow the order of SelectedFileEntries. With nothing selected the clipboard is left
// untouched.
void CFinderDlg::OnCopyPath() {
    QStringList paths;
    QList<QUrl> urls;
    for (const CPendingEntry& pending : SelectedFileEntries()) {
        paths.push_back(QFile::decodeName(PathBytesOf(pending.pEntry)));
        urls.push_back(FileUrlOf(PathBytesOf(pending.pEntry)));
    }
    if (paths.isEmpty())
        return;
    // The text for reading and pasting into text; beside it the same files as a list of file
    // addresses, whose percent-encoded bytes name every file exactly, also where the text could
    // not (a name that is not valid in the locale's encoding).
    auto* pData = new QMimeData;
    pData->setText(paths.join(QLatin1Char('\n')));
    pData->setUrls(urls);
    // The clipboard takes ownership of the QMimeData, so it is not deleted here.
    QGuiApplication::clipboard()->setMimeData(pData);
}

void CFinderDlg::OnSaveResults() {
    const QByteArray fileName = QFile::encodeName(AskResultsFile(this));
    // An empty name stops here and nothing is written.
    if (fileName.isEmpty())
        return;
    // The groups as the tree holds them now: entries removed since the search are left out.
    ShowPendingGroups();
    CDuplicateGroups groups;
    for (int nGroup = 0; nGroup < m_tree->topLevelItemCount(); ++nGroup) {
        const QTreeWidgetItem* pGroup = m_tree->topLevelItem(nGroup);
        // A group reduced to a single entry has no duplicate left, so it is not saved.
        if (pGroup->childCount() < 2)
            continue;
        // Each group is rebuilt as pairs of its first entry with each of the others, in list
        // order.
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
    // The results count as interrupted if the search is still running, or if an earlier search was
    // stopped or ran short.
    summary.bInterrupted = m_bSearching || m_bResultsInterrupted;
    const CString strPath = fileName.toStdString();
    // A nonzero return is an error number, which ErrnoText turns into words for the warning.
    if (const int nError = SaveResultsFile(strPath, summary, groups); nError != 0)
        CMessageBox::AfxMessageBox(this,
                                   "The results could not be saved to " +
                                       QFile::decodeName(fileName).toStdString() + ": " +
                                       ErrnoText(nError) + ".",
                                   EBoxIcon::Warning);
}
