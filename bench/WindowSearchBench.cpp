// Times a search through the real window (offscreen), from the Start click to the final box,
// and measures how long the window's event loop went without answering a 5 ms timer: the
// window must stay responsive while reports pour in.
//
//   twinsift_windowbench FOLDER METHOD-BUTTON-ID [quick]
//
// With "quick", the window's Quick search runs instead of its ordinary search, without the
// digest cache.
// Prints "window_seconds <s> longest_gap_ms <ms> duplicates <n> ui_cpu_seconds <s>", the last
// being the CPU time the window's own thread spent from Start to the final box.
//
// With TWINSIFT_BENCH_TRASH=N it then times the clean-up from the window: "Select Duplicates"
// on the whole result, and "Move to Trash" of the first N selected entries (into a trash under
// $XDG_DATA_HOME, which must be on the corpus's file system), printing
// "select_ms <ms> select_longest_gap_ms <ms> select_selected <n> trash_ms <ms> trashed <n>
// trash_longest_gap_ms <ms>".
// Both let the event loop have turns while they work; the longest wait of the 5 ms timer during
// each (to its end) is how long the loop went unanswered then. The question is answered at
// once, so the work before and after it counts as one wait. The trashed files are put back in
// their places afterwards, so the corpus stays as it was.
#include "engine/CompareMethod.h"
#include "platform/Process.h"
#include "res/ResourceIds.h"
#include "ui/DialogBuilder.h"
#include "ui/FinderDlg.h"
#include "ui/MessageBox.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QMenu>
#include <QTimer>
#include <QTreeWidget>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>

namespace {

QAction* MenuAction(const CFinderDlg& dlg, const char* pszText) {
    for (QAction* pAction : dlg.ResultsMenu()->actions())
        if (pAction->text() == QLatin1String(pszText))
            return pAction;
    return nullptr;
}

// Puts every file of the trash back at the path its info file records.
int PutBack(const QString& strTrash) {
    int nBack = 0;
    QDirIterator it(strTrash + QStringLiteral("/info"), {QStringLiteral("*.trashinfo")},
                    QDir::Files);
    while (it.hasNext()) {
        const QString strInfo = it.next();
        QFile info(strInfo);
        if (!info.open(QIODevice::ReadOnly))
            continue;
        QByteArray path;
        for (const QByteArray& line : info.readAll().split('\n'))
            if (line.startsWith("Path="))
                path = QByteArray::fromPercentEncoding(line.mid(5));
        const QString strName = QFileInfo(strInfo).completeBaseName();
        const QByteArray trashed =
            QFile::encodeName(strTrash + QStringLiteral("/files/") + strName);
        if (!path.isEmpty() && ::rename(trashed.constData(), path.constData()) == 0) {
            QFile::remove(strInfo);
            ++nBack;
        }
    }
    return nBack;
}

// fnLongestGapNs gives the longest wait of the 5 ms timer, which runs whenever the event loop
// does, up to now; fnRestartGap starts its measure anew.
int CleanUp(CFinderDlg& dlg, int nTrash, const std::function<qint64()>& fnLongestGapNs,
            const std::function<void()>& fnRestartGap) {
    QElapsedTimer clock;
    fnRestartGap();
    clock.start();
    dlg.SelectDuplicates();
    const double dSelectMs = static_cast<double>(clock.nsecsElapsed()) / 1e6;
    const double dSelectGapMs = static_cast<double>(fnLongestGapNs()) / 1e6;
    auto* pTree = GetDlgItemAs<QTreeWidget>(dlg, IDC_RESULTS);
    const QList<QTreeWidgetItem*> selected = pTree->selectedItems();
    const int nSelected = static_cast<int>(selected.size());
    if (nSelected == 0 && dlg.ResultsMethod() == METHOD_NAME)
        std::fprintf(stderr, "Select Duplicates selects nothing after a search by name only: "
                             "clean up after a search by contents (another method button).\n");
    // The first nTrash of them stay selected, in one change of the selection.
    if (nTrash < nSelected) {
        QItemSelection first;
        for (int i = 0; i < nTrash; ++i) {
            const QModelIndex index = pTree->indexFromItem(selected[i]);
            first.select(index, index);
        }
        // Cleared first: told to clear and select at once, the selection model would compare
        // every old range with every new one.
        pTree->clearSelection();
        pTree->selectionModel()->select(first, QItemSelectionModel::Select);
    }
    CMessageBox::SetAnswerer(
        [](const CBoxInfo& box) { return box.bYesNo ? IDYES : static_cast<int>(IDOK); });
    const int nBefore = dlg.DuplicateCount();
    fnRestartGap();
    clock.restart();
    MenuAction(dlg, "Move to Trash")->trigger();
    const double dTrashMs = static_cast<double>(clock.nsecsElapsed()) / 1e6;
    const double dTrashGapMs = static_cast<double>(fnLongestGapNs()) / 1e6;
    std::printf("select_ms %.1f select_longest_gap_ms %.1f select_selected %d trash_ms %.1f "
                "trashed %d trash_longest_gap_ms %.1f\n",
                dSelectMs, dSelectGapMs, nSelected, dTrashMs, nBefore - dlg.DuplicateCount(),
                dTrashGapMs);
    const char* pszData = std::getenv("XDG_DATA_HOME");
    const int nBack = pszData ? PutBack(QFile::decodeName(pszData) + QStringLiteral("/Trash")) : 0;
    std::printf("put_back %d\n", nBack);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (std::getenv("QT_QPA_PLATFORM") == nullptr)
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    const bool bQuick = argc == 4 && std::strcmp(argv[3], "quick") == 0;
    if (argc != 3 && !bQuick) {
        std::fprintf(stderr, "usage: %s FOLDER METHOD-BUTTON-ID [quick]\n", argv[0]);
        return 2;
    }
    QElapsedTimer clock;
    double dSeconds = 0;
    double dCpuAtStart = 0;
    double dCpuSeconds = 0;
    CMessageBox::SetAnswerer([&](const CBoxInfo&) {
        dSeconds = static_cast<double>(clock.nsecsElapsed()) / 1e9;
        dCpuSeconds = ThreadCpuSeconds() - dCpuAtStart;
        QTimer::singleShot(0, &app, &QApplication::quit);
        return static_cast<int>(IDOK);
    });

    CFinderDlg dlg;
    dlg.show();
    GetDlgItemAs<QLineEdit>(dlg, IDC_FOLDER)->setText(QFile::decodeName(argv[1]));
    GetDlgItemAs<QCheckBox>(dlg, IDC_SUBFOLDERS)->setChecked(true);
    GetDlgItemAs<QCheckBox>(dlg, IDC_QUICK_SEARCH)->setChecked(bQuick);
    // Every run reads what it needs, as the command line's rows beside it do (--no-cache).
    GetDlgItemAs<QCheckBox>(dlg, IDC_DIGEST_CACHE)->setChecked(false);
    GetDlgItemAs<QAbstractButton>(dlg, std::atoi(argv[2]))->click();

    qint64 nLastTick = 0;
    qint64 nLongestGap = 0;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    QObject::connect(&ticker, &QTimer::timeout, &dlg, [&] {
        const qint64 nNow = clock.nsecsElapsed();
        nLongestGap = std::max(nLongestGap, nNow - nLastTick);
        nLastTick = nNow;
    });
    clock.start();
    dCpuAtStart = ThreadCpuSeconds();
    ticker.start(5);
    GetDlgItemAs<QAbstractButton>(dlg, IDC_START)->click();
    app.exec();
    std::printf("window_seconds %.3f longest_gap_ms %.1f duplicates %d ui_cpu_seconds %.3f\n",
                dSeconds, static_cast<double>(nLongestGap) / 1e6, dlg.DuplicateCount(),
                dCpuSeconds);
    if (const char* pszTrash = std::getenv("TWINSIFT_BENCH_TRASH"))
        return CleanUp(
            dlg, std::atoi(pszTrash),
            [&] { return std::max(nLongestGap, clock.nsecsElapsed() - nLastTick); },
            [&] {
                nLongestGap = 0;
                nLastTick = clock.nsecsElapsed();
            });
    return 0;
}
