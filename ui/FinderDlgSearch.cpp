// The main dialog's search control: Start with its checks, Pause/Resume, Stop, the folder
// picker, the end of a search and closing during one.
#include "cache/DigestCache.h"
#include "engine/CompareMethod.h"
#include "platform/PathExists.h"
#include "res/ResourceIds.h"
#include "search/SearchEvents.h"
#include "search/SearchWorkerOwner.h"
#include "ui/DialogBuilder.h"
#include "ui/FinderDlg.h"
#include "ui/FolderPicker.h"
#include "ui/MessageBox.h"
#include "ui/SearchEvent.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>
#include <iterator>
#include <system_error>
#include <utility>

namespace {

// The inputs that are locked while a search runs: the results take the folder, the options
// and the method of their search, and keep them.
constexpr int SEARCH_INPUTS[] = {IDC_FOLDER,       IDC_BROWSE,       IDC_SUBFOLDERS,
                                 IDC_QUICK_SEARCH, IDC_DIGEST_CACHE, IDC_BY_NAME,
                                 IDC_BY_CRC,       IDC_BY_BYTES,     IDC_BY_MD5};

// Each method with its button.
constexpr std::pair<int, int> METHOD_BUTTONS[] = {
    {METHOD_NAME, IDC_BY_NAME},
    {METHOD_SIZE_CRC, IDC_BY_CRC},
    {METHOD_BYTES, IDC_BY_BYTES},
    {METHOD_MD5, IDC_BY_MD5},
};

} // namespace

void CFinderDlg::OnStart() {
    UpdateData(true);
    const int nChecked = GetCheckedRadioButton(IDC_BY_NAME, IDC_BY_MD5);
    // Set before any check; it stays when a check fails.
    SetStatus("Searching duplicate files...");

    const auto itMethod = std::find_if(
        std::begin(METHOD_BUTTONS), std::end(METHOD_BUTTONS),
        [nChecked](const std::pair<int, int>& method) { return method.second == nChecked; });
    if (itMethod == std::end(METHOD_BUTTONS)) {
        CMessageBox::AfxMessageBox(this, "Please Select method", EBoxIcon::Warning);
        return;
    }
    CompareMethod = itMethod->first;

    // The folder must be given, must exist and must be a folder: a file alone has no
    // duplicates to find.
    const char* pszRefusal = nullptr;
    if (m_strFolder.empty())
        pszRefusal = "Please type the folder to search, or pick it with \"...\".";
    else if (!PathFileExists(m_strFolder))
        pszRefusal = "The path specified doesn't exist.";
    else if (!IsExistingFolder(m_strFolder))
        pszRefusal = "The path specified is a file, not a folder. Please choose the folder to "
                     "search.";
    if (pszRefusal != nullptr) {
        CMessageBox::AfxMessageBox(this, pszRefusal, EBoxIcon::Warning);
        auto* pEdit = GetDlgItemAs<QLineEdit>(*this, IDC_FOLDER);
        pEdit->setFocus(Qt::OtherFocusReason);
        pEdit->selectAll();
        return;
    }

    GetDlgItem(*this, IDC_START)->setEnabled(false);
    GetDlgItem(*this, IDC_STOP)->setEnabled(true);
    GetDlgItem(*this, IDC_PAUSE)->setEnabled(true);
    for (int nID : SEARCH_INPUTS)
        GetDlgItem(*this, nID)->setEnabled(false);
    EnableFileActions(false);

    // Each search reports through a channel of its own.
    m_pTarget = std::make_shared<CDialogMessageTarget>(this);
    auto pParams = std::make_unique<SearchParams>();
    pParams->strFolder = m_strFolder;
    pParams->bRecursive = m_bSubfolders;
    pParams->bQuickSearch = m_bQuickSearch;
    if (m_bQuickSearch && m_bDigestCache)
        pParams->strDigestCache = CDigestCache::DefaultPath();

    pParams->hWndDlg = m_pTarget;
    m_pRemovals = std::make_shared<CRemovalNotices>();
    pParams->pRemovals = m_pRemovals;

    m_bSearching = true;
    m_bStopRequested = false;
    m_bPaused = false;
    OnProgressStart();
    try {
        m_pWorker = LaunchWorker(std::move(pParams));
    } catch (const std::exception&) {
        // No worker: nothing will ever finish this search, so return to the idle state here.
        m_pTarget->Close();
        m_pTarget.reset();
        m_pRemovals.reset();
        m_bSearching = false;
        RestoreIdleControls();
        SetStatus("");
        CMessageBox::AfxMessageBox(this, "The search could not be started.", EBoxIcon::Warning);
    }
}

std::unique_ptr<CSearchWorkerOwner>
CFinderDlg::LaunchWorker(std::unique_ptr<SearchParams> pParams) {
    return std::make_unique<CSearchWorkerOwner>(std::move(pParams));
}

void CFinderDlg::OnPause() {
    auto* pPause = GetDlgItemAs<QPushButton>(*this, IDC_PAUSE);
    if (g_evtRun.IsSet()) {
        pPause->setText(QStringLiteral("Resume"));
        g_evtRun.ResetEvent();
        OnProgressPaused(true);
        m_bPaused = true;
    } else {
        pPause->setText(QStringLiteral("Pause"));
        g_evtRun.SetEvent();
        OnProgressPaused(false);
        m_bPaused = false;
    }
    // The status line says what the search is doing now.
    if (m_bSearching)
        ShowSearchState();
}

void CFinderDlg::OnStop() {
    // The request first, then the gate: a paused worker wakes up to a stop already raised.
    CSearchWorkerOwner::RequestStop();
    if (m_bSearching) {
        m_bResultsInterrupted = true;
        m_bStopRequested = true;
    }
    m_bPaused = false;
    GetDlgItemAs<QPushButton>(*this, IDC_PAUSE)->setText(QStringLiteral("Pause"));
}

void CFinderDlg::RestoreIdleControls() {
    GetDlgItem(*this, IDC_START)->setEnabled(true);
    GetDlgItem(*this, IDC_STOP)->setEnabled(false);
    GetDlgItem(*this, IDC_PAUSE)->setEnabled(false);
    for (int nID : SEARCH_INPUTS)
        GetDlgItem(*this, nID)->setEnabled(true);
}

void CFinderDlg::OnSearchFinished(bool bIncomplete) {
    if (m_pWorker) {
        // The whole result shows before the total is announced, its column fitted to it.
        ReleaseResultsPaint();
        FitResultsColumnSoon();
        OnProgressFinished();
        // Delete, Copy and Move keep their state.
        RestoreIdleControls();
        // A search stopped by the user says so: its list holds what was found until then.
        m_bResultsStopped = m_bStopRequested;
        m_bStopRequested = false;
        const CString strTotal = TotalText();
        m_bPaused = false;
        // The total replaces the running count, which is not shown after it.
        m_bCountToShow = false;
        SetStatus(strTotal);
        CMessageBox::AfxMessageBox(this, strTotal, EBoxIcon::Information);
        if (bIncomplete)
            m_bResultsInterrupted = true;
        if (bIncomplete)
            CMessageBox::AfxMessageBox(this,
                                       "The search ran out of memory and stopped early: files "
                                       "after the last one searched are not in the results.",
                                       EBoxIcon::Warning);
        // The box's event loop may have ended the search already (a close during it).
        // The run gate is left as it is: a pause pressed late holds the next search.
        if (m_pWorker)
            JoinWorker();
    }
    m_bSearching = false;
}

CString CFinderDlg::TotalText() const {
    return m_bResultsStopped
               ? CStringFormat("Search stopped. Total Duplicate files: %d", m_nDuplicates)
               : CStringFormat("Total Duplicate files: %d", m_nDuplicates);
}

void CFinderDlg::OnFileScanned(const CString& /*strPath*/) {
    // Nothing is shown; the message frees its path when it is destroyed.
}

CString CFinderDlg::MethodButtonText(int nMethod) const {
    for (const auto& [nButtonMethod, nID] : METHOD_BUTTONS)
        if (nButtonMethod == nMethod)
            return GetDlgItemAs<QAbstractButton>(*this, nID)
                ->text()
                .remove(QLatin1Char('&'))
                .toStdString();
    return {};
}

void CFinderDlg::OnMethodChosen() {
    // Only results on screen, after their search has ended, can differ from the checked button
    // (the buttons are locked during a search).
    const bool bDiffers =
        m_nResets > 0 && !m_bSearching &&
        m_nResultsMethod != MethodOfButton(GetCheckedRadioButton(IDC_BY_NAME, IDC_BY_MD5));
    if (bDiffers == m_bMethodNoteShown)
        return;
    m_bMethodNoteShown = bDiffers;
    // The note stands in the status line until the button and the results agree again, or a
    // new search starts; every action keeps to the method of the results meanwhile.
    m_pStatus->setText(
        QString::fromUtf8(bDiffers ? CStringFormat("The list comes from \"%s\".",
                                                   MethodButtonText(m_nResultsMethod).c_str())
                                   : m_strStatus));
    m_pStatus->setToolTip(m_bMethodNoteShown ? m_pStatus->text() : QString());
}

int CFinderDlg::MethodOfButton(int nID) {
    for (const auto& [nMethod, nButtonID] : METHOD_BUTTONS)
        if (nButtonID == nID)
            return nMethod;
    return -1;
}

void CFinderDlg::OnBrowse() {
    UpdateData(true);
    if (!BrowseForFolder(this, m_strFolder))
        return;
    UpdateData(false);
    GetDlgItem(*this, IDC_FOLDER)->setFocus(Qt::OtherFocusReason);
}

bool CFinderDlg::ConfirmClose() {
    if (m_bSearching &&
        CMessageBox::Question(this, "Do you want to close the application?", "Confirm") != IDYES)
        return false;
    // The question's event loop may have seen the search end; then there is nothing to stop.
    EndSearchNow();
    return true;
}

void CFinderDlg::EndSearchNow() {
    if (!m_pWorker)
        return;
    m_pWorker->Stop();
    JoinWorker();
    m_bSearching = false;
}

void CFinderDlg::JoinWorker() {
    m_pWorker->Join();
    m_pWorker.reset();
    m_pTarget.reset();
    m_pRemovals.reset();
}

bool CFinderDlg::IsWorkerRunning() const {
    return m_pWorker && !m_pWorker->HasReturned();
}
