// The main dialog: construction, set-up, the keyboard and closing.
#include "ui/FinderDlg.h"

#include "engine/CompareMethod.h"
#include "platform/HomeFolder.h"
#include "res/Artwork.h"
#include "res/DialogTemplate.h"
#include "res/ResourceIds.h"
#include "search/SearchWorkerOwner.h"
#include "ui/AnchoredLayout.h"
#include "ui/DialogBuilder.h"
#include "ui/FinderApp.h"
#include "ui/LinkLabel.h"
#include "ui/MessageBox.h"
#include "ui/SearchEvent.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QResizeEvent>
#include <QShowEvent>
#include <QTimer>
#include <QTreeWidget>
#include <algorithm>
#include <iterator>

CFinderDlg::CFinderDlg(QWidget* pParent)
    : QDialog(pParent), m_hIcon(QString::fromUtf8(ArtworkPath(IDR_MAINFRAME))) {
    BuildDialog(*this, *FindDialogTemplate(IDD_MAIN_DIALOG));
    m_tree = GetDlgItemAs<QTreeWidget>(*this, IDC_RESULTS);
    m_pStatus = GetDlgItemAs<QLabel>(*this, IDC_STATUS);
    m_pProgress = GetDlgItemAs<QProgressBar>(*this, IDC_PROGRESS);

    const auto onClick = [this](int nID, void (CFinderDlg::*pfnHandler)()) {
        connect(GetDlgItemAs<QPushButton>(*this, nID), &QPushButton::clicked, this,
                [this, pfnHandler] { (this->*pfnHandler)(); });
    };
    onClick(IDC_BROWSE, &CFinderDlg::OnBrowse);
    onClick(IDC_START, &CFinderDlg::OnStart);
    onClick(IDC_PAUSE, &CFinderDlg::OnPause);
    onClick(IDC_STOP, &CFinderDlg::OnStop);
    onClick(IDC_CLOSE, &CFinderDlg::OnCloseButton);
    onClick(IDC_DELETE, &CFinderDlg::OnDelete);
    onClick(IDC_COPY, &CFinderDlg::OnCopy);
    onClick(IDC_MOVE, &CFinderDlg::OnMove);
    onClick(IDC_ABOUT, &CFinderDlg::OnAbout);
    m_pLink = GetDlgItemAs<QLabel>(*this, IDC_WEBLINK);
    m_pLink->installEventFilter(this);
    connect(m_tree, &QTreeWidget::itemSelectionChanged, this, [this] { OnSelChangedResults(); });
    for (int nID = IDC_BY_NAME; nID <= IDC_BY_MD5; ++nID)
        if (auto* pRadio = GetDlgItemAs<QRadioButton>(*this, nID))
            connect(pRadio, &QRadioButton::toggled, this, [this] { OnMethodChosen(); });
    // Many entries at once (Ctrl and Shift clicks, Ctrl+A), and full paths readable: the column
    // is as wide as its entries and scrolls sideways.
    m_tree->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_tree->header()->setStretchLastSection(false);
    m_tree->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Measuring the column on every new row would cost a pass over many rows per report; it is
    // measured at most a few times a second instead.
    m_pColumnTimer = new QTimer(this);
    m_pColumnTimer->setSingleShot(true);
    m_pColumnTimer->setInterval(250);
    connect(m_pColumnTimer, &QTimer::timeout, this, [this] {
        m_tree->resizeColumnToContents(0);
        m_tree->setColumnWidth(0, std::max(m_tree->columnWidth(0), m_tree->viewport()->width()));
    });
    connect(m_tree, &QTreeWidget::itemExpanded, this, [this] { FitResultsColumnSoon(); });
    // Reports that come one at a time would repaint the tree for each; it is repainted at most
    // this often while they come (see HoldResultsPaint).
    m_pPaintTimer = new QTimer(this);
    m_pPaintTimer->setSingleShot(true);
    m_pPaintTimer->setInterval(80);
    connect(m_pPaintTimer, &QTimer::timeout, this, [this] { ReleaseResultsPaint(); });
    m_pDrainTimer = new QTimer(this);
    m_pDrainTimer->setSingleShot(true);
    connect(m_pDrainTimer, &QTimer::timeout, this, [this] { OnSearchWake(); });
    m_tree->setColumnWidth(0, m_tree->viewport()->width());
    BuildResultsMenu();
    m_pLayout = new CAnchoredLayout(*this, *m_tree);
    m_pLayout->FitScreen();
    m_pLayout->Place();

    OnInitDialog();
}

void CFinderDlg::resizeEvent(QResizeEvent* pEvent) {
    QDialog::resizeEvent(pEvent);
    if (m_pLayout != nullptr)
        m_pLayout->Place();
}

void CFinderDlg::showEvent(QShowEvent* pEvent) {
    QDialog::showEvent(pEvent);
    // The frame is known once the window is on the screen: the whole of it must fit there.
    // Later shows (after it was minimised) keep the size the user gave it.
    if (!m_bShownOnce)
        QTimer::singleShot(0, m_pLayout, [this] { m_pLayout->FitScreen(); });
    m_bShownOnce = true;
}

void CFinderDlg::wheelEvent(QWheelEvent* pEvent) {
    if (!m_pLayout->Wheel(pEvent))
        QDialog::wheelEvent(pEvent);
}

void CFinderDlg::HoldResultsPaint() {
    if (m_pPaintTimer->isActive())
        return;
    // What comes is painted together when the timer lets the tree go.
    m_tree->viewport()->setUpdatesEnabled(false);
    m_pPaintTimer->start();
}

void CFinderDlg::ReleaseResultsPaint() {
    m_pPaintTimer->stop();
    ShowPendingGroups();
    // Enabling updates repaints the whole view.
    m_tree->viewport()->setUpdatesEnabled(true);
}

void CFinderDlg::FitResultsColumnSoon() {
    if (!m_pColumnTimer->isActive())
        m_pColumnTimer->start();
}

CFinderDlg::~CFinderDlg() {
    // Never leave a worker behind, nor one that could still post to this window.
    EndSearchNow();
}

void CFinderDlg::OnInitDialog() {
    // The members into the controls: empty folder, check boxes cleared.
    UpdateData(false);
    GetDlgItem(*this, IDC_QUICK_SEARCH)
        ->setToolTip(QStringLiteral("Reads each file once and compares files of equal size side "
                                    "by side on every core, instead of comparing each file with "
                                    "others one pair at a time."));
    GetDlgItem(*this, IDC_DIGEST_CACHE)
        ->setToolTip(QStringLiteral("Quick search keeps the digests of files it reads in a cache "
                                    "and takes them from there for files that have not changed "
                                    "since."));
    // Qt offers no system menu to extend; the About command is reached through its button.
    setWindowIcon(m_hIcon);
    GetDlgItem(*this, IDC_STOP)->setEnabled(false);
    GetDlgItem(*this, IDC_PAUSE)->setEnabled(false);
    GetDlgItemAs<QRadioButton>(*this, IDC_BY_NAME)->setChecked(true);
    CompareMethod = METHOD_NAME;
    m_hHandCursor = QCursor(QPixmap(QString::fromUtf8(ArtworkPath(IDC_LINK_CURSOR))),
                            LINK_CURSOR_HOT_X, LINK_CURSOR_HOT_Y);
    m_bLinkVisited = false;
    OnCtlColor();
    OnSetCursor();
    EnableFileActions(false);
    SetUpAccessibility();
    // The first control with a tab stop, the "..." button, takes the focus.
    GetDlgItem(*this, IDC_BROWSE)->setFocus(Qt::OtherFocusReason);
}

void CFinderDlg::SetUpAccessibility() {
    // The label names the edit for assistive tools.
    GetDlgItemAs<QLabel>(*this, IDC_FOLDER_LABEL)->setBuddy(GetDlgItem(*this, IDC_FOLDER));
    // The method buttons are reached with Tab; the arrow keys move among them.
    for (int nID = IDC_BY_NAME; nID <= IDC_BY_MD5; ++nID)
        if (QWidget* pRadio = GetDlgItemAs<QRadioButton>(*this, nID))
            pRadio->setFocusPolicy(Qt::StrongFocus);
    // Controls without a text of their own, or whose text says little out of context.
    const std::pair<int, const char*> names[] = {
        {IDC_FOLDER, "Folder to search"},
        {IDC_BROWSE, "Browse for the folder to search"},
        {IDC_RESULTS, "Duplicate files"},
        {IDC_STATUS, "Status"},
        {IDC_PROGRESS, "Search progress"},
        {IDC_WEBLINK, "Web site"},
        {IDC_FOLDER_LABEL, "Select the folder to search:"},
        {IDC_METHOD_LABEL, "Select a method"},
    };
    for (const auto& [nID, pszName] : names)
        GetDlgItem(*this, nID)->setAccessibleName(QString::fromUtf8(pszName));
    // Tab follows the layout: the folder, its "...", the options, the methods, Start, Stop
    // and Pause, the list, the actions on it, and Close last.
    constexpr int TAB_ORDER[] = {
        IDC_FOLDER,  IDC_BROWSE,   IDC_SUBFOLDERS, IDC_QUICK_SEARCH, IDC_DIGEST_CACHE, IDC_BY_NAME,
        IDC_BY_CRC,  IDC_BY_BYTES, IDC_BY_MD5,     IDC_START,        IDC_STOP,         IDC_PAUSE,
        IDC_RESULTS, IDC_DELETE,   IDC_COPY,       IDC_MOVE,         IDC_ABOUT,        IDC_CLOSE};
    for (std::size_t i = 1; i < std::size(TAB_ORDER); ++i)
        setTabOrder(GetDlgItem(*this, TAB_ORDER[i - 1]), GetDlgItem(*this, TAB_ORDER[i]));
    // Every other control is named by its text.
    for (auto* pButton : findChildren<QAbstractButton*>(Qt::FindDirectChildrenOnly))
        if (pButton->accessibleName().isEmpty())
            pButton->setAccessibleName(pButton->text().remove(QLatin1Char('&')));
}

void CFinderDlg::UpdateData(bool bSaveAndValidate) {
    auto* pEdit = GetDlgItemAs<QLineEdit>(*this, IDC_FOLDER);
    auto* pCheck = GetDlgItemAs<QCheckBox>(*this, IDC_SUBFOLDERS);
    auto* pQuick = GetDlgItemAs<QCheckBox>(*this, IDC_QUICK_SEARCH);
    auto* pCache = GetDlgItemAs<QCheckBox>(*this, IDC_DIGEST_CACHE);
    if (bSaveAndValidate) {
        const QByteArray bytes = QFile::encodeName(pEdit->text());
        // A leading "~" is the home folder, as in a shell.
        m_strFolder =
            ExpandHomeFolder(CString(bytes.constData(), static_cast<std::size_t>(bytes.size())));
        m_bSubfolders = pCheck->isChecked();
        m_bQuickSearch = pQuick->isChecked();
        m_bDigestCache = pCache->isChecked();
    } else {
        pEdit->setText(QFile::decodeName(QByteArray::fromStdString(m_strFolder)));
        pCheck->setChecked(m_bSubfolders);
        pQuick->setChecked(m_bQuickSearch);
        pCache->setChecked(m_bDigestCache);
    }
}

int CFinderDlg::GetCheckedRadioButton(int nFirstID, int nLastID) const {
    for (int nID = nFirstID; nID <= nLastID; ++nID)
        if (const auto* pRadio = GetDlgItemAs<QRadioButton>(*this, nID);
            pRadio && pRadio->isChecked())
            return nID;
    return 0;
}

void CFinderDlg::SetStatus(const CString& strText) {
    m_strStatus = strText;
    // A new text replaces the note about the method of the results.
    m_bMethodNoteShown = false;
    m_pStatus->setToolTip(QString());
    m_pStatus->setText(QString::fromUtf8(strText));
}

void CFinderDlg::EnableFileActions(bool bEnable) {
    for (int nID : {IDC_DELETE, IDC_COPY, IDC_MOVE})
        GetDlgItem(*this, nID)->setEnabled(bEnable);
}

bool CFinderDlg::event(QEvent* pEvent) {
    if (pEvent->type() == CDialogMessageTarget::WAKE_EVENT) {
        OnSearchWake();
        return true;
    }
    if (!CSearchEvent::IsSearchEvent(pEvent->type()))
        return QDialog::event(pEvent);
    // The event, and with it the message, is destroyed by Qt after this returns; for a sent
    // message that lets the waiting worker go on.
    OnSearchMessage(static_cast<CSearchEvent*>(pEvent)->Message());
    // A message that comes alone is shown at once.
    ShowPendingGroups();
    ShowDuplicateCount();
    return true;
}

void CFinderDlg::OnSearchWake() {
    // A search that reports one file at a time would otherwise wake the window for every
    // file: after the queue ran dry, the next drain waits a little, and what comes meanwhile is
    // handled together. The target posts no other wake-up until a drain finds it empty.
    const qint64 nSinceDry = m_clockQueueDry.isValid() ? m_clockQueueDry.elapsed() : DRAIN_GAP_MS;
    if (nSinceDry < DRAIN_GAP_MS) {
        if (!m_pDrainTimer->isActive())
            m_pDrainTimer->start(static_cast<int>(DRAIN_GAP_MS - nSinceDry));
        return;
    }
    if (DrainSearchMessages())
        m_clockQueueDry.start();
    else
        m_clockQueueDry.invalidate();
    ShowDuplicateCount();
}

bool CFinderDlg::DrainSearchMessages() {
    // A few milliseconds of reports at a time; then the event loop gets its turn, and a new
    // wake-up brings the rest.
    constexpr qint64 BUDGET_NS = 8'000'000;
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        // Looked up anew each time: a handler may end the search and release its target.
        const std::shared_ptr<CDialogMessageTarget> pTarget = m_pTarget;
        if (!pTarget)
            return true;
        if (clock.nsecsElapsed() > BUDGET_NS) {
            QCoreApplication::postEvent(this, new QEvent(CDialogMessageTarget::WAKE_EVENT));
            return false;
        }
        const std::unique_ptr<CSearchMessage> pMsg = pTarget->TakeNext();
        if (!pMsg)
            return true;
        OnSearchMessage(*pMsg);
        // pMsg is destroyed here: a sent message is handled.
    }
}

void CFinderDlg::ShowDuplicateCount() {
    if (!m_bCountToShow)
        return;
    m_bCountToShow = false;
    ShowSearchState();
}

void CFinderDlg::ShowSearchState() {
    if (m_bPaused)
        SetStatus(CStringFormat("Search paused. Duplicate files: %d.", m_nDuplicates));
    else if (m_nDuplicates > 0)
        SetStatus(CStringFormat("Duplicate files: %d. Searching more duplicate files....",
                                m_nDuplicates));
    else
        SetStatus("Searching duplicate files...");
}

void CFinderDlg::OnSearchMessage(const CSearchMessage& msg) {
    switch (msg.nMessage) {
    case UWM_RESET_RESULTS:
        OnResetResults();
        OnProgressReset(++m_nSearchResets, msg.nLParam);
        break;
    case UWM_SEARCH_FINISHED:
        OnSearchFinished(msg.nLParam == SEARCH_INCOMPLETE);
        break;
    case UWM_DUPLICATE_FOUND:
        OnDuplicateFound(msg.strWParam, msg.strLParam, msg.idWParam, msg.idLParam);
        break;
    case UWM_FILE_SCANNED:
        OnFileScanned(msg.strWParam);
        OnProgressFileScanned();
        break;
    default:
        break;
    }
}

void CFinderDlg::keyPressEvent(QKeyEvent* pEvent) {
    switch (pEvent->key()) {
    case Qt::Key_Escape:
        // Escape never closes the dialog.
        pEvent->accept();
        return;
    case Qt::Key_F1:
        theApp.OnHelp(this);
        pEvent->accept();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (pEvent->modifiers() == Qt::NoModifier || pEvent->modifiers() == Qt::KeypadModifier) {
            // Outside a push button (which clicks itself, see DialogBuilder). Enter never ends
            // the dialog: only Close, the close box and Alt+F4 do, through their question.
            OnEnterKey();
            pEvent->accept();
            return;
        }
        break;
    default:
        break;
    }
    QDialog::keyPressEvent(pEvent);
}

void CFinderDlg::closeEvent(QCloseEvent* pEvent) {
    if (!ConfirmClose()) {
        pEvent->ignore();
        return;
    }
    QDialog::closeEvent(pEvent);
}

void CFinderDlg::OnCloseButton() {
    // The question is asked by the close handler alone, so the user is asked at most once.
    close();
}

void CFinderDlg::OnEnterKey() {
    QWidget* pFocus = focusWidget();
    if (pFocus == GetDlgItem(*this, IDC_FOLDER)) {
        // The folder is typed: the search starts, as Start would.
        if (GetDlgItem(*this, IDC_START)->isEnabled())
            OnStart();
        return;
    }
    if (pFocus == m_tree) {
        QTreeWidgetItem* pItem = m_tree->currentItem();
        if (pItem == nullptr)
            return;
        // A file entry opens; a group opens or closes.
        if (pItem->parent() != nullptr)
            OpenEntry(pItem);
        else
            pItem->setExpanded(!pItem->isExpanded());
    }
}
