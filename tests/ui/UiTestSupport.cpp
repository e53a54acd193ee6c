/*
 * Implements the window-test helpers. CBoxRecorder and CModalDriver answer message boxes, one by
 * replacing the box answerer and one by clicking on the real modal windows from a 5 ms timer.
 * CUrlCatcher takes over a URL scheme's handler for its lifetime. The remaining functions wait
 * while processing events, reach controls by identifier, hand search messages straight to the
 * dialog and read the result tree. The fixtures reset the search events around each test.
 */
#include "tests/ui/UiTestSupport.h"

#include "res/ResourceIds.h"
#include "search/SearchEvents.h"
#include "tests/support/RecordingTarget.h"
#include "ui/BoxDialog.h"
#include "ui/DialogBuilder.h"
#include "ui/FinderDlg.h"
#include "ui/SearchEvent.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTreeWidget>

CBoxRecorder::CBoxRecorder() {
    // The previous answerer is kept for the destructor to put back, so nested recorders must be
    // destroyed in reverse order of construction.
    m_fnPrevious = CMessageBox::SetAnswerer([this](const CBoxInfo& box) {
        m_boxes.push_back(box);
        if (m_fnOnBox)
            m_fnOnBox(box);
        // Only yes/no questions use preset answers; every notice gets IDOK.
        if (!box.bYesNo)
            return static_cast<int>(IDOK);
        if (m_answers.empty()) {
            // A question without a preset answer fails the test but is still answered, so the code
            // under test runs on.
            ADD_FAILURE() << "unexpected question: " << box.strText;
            return static_cast<int>(IDNO);
        }
        // Answers are used first in, first out: PresetAnswer(IDYES) then PresetAnswer(IDNO)
        // answers the first question yes and the second no.
        const int nAnswer = m_answers.front();
        m_answers.pop_front();
        return nAnswer;
    });
}

CBoxRecorder::~CBoxRecorder() {
    CMessageBox::SetAnswerer(std::move(m_fnPrevious));
}

std::vector<std::string> CBoxRecorder::Texts() const {
    std::vector<std::string> texts;
    for (const CBoxInfo& box : m_boxes)
        texts.push_back(box.strText);
    return texts;
}

CModalDriver::CModalDriver() {
    m_timer.setInterval(5);
    // The timer is the connection's context, so the connection ends with the timer.
    QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [this] { OnTick(); });
    m_timer.start();
}

CModalDriver::~CModalDriver() {
    m_timer.stop();
}

void CModalDriver::Then(FnStep fnStep) {
    m_steps.push_back(std::move(fnStep));
}

void CModalDriver::AnswerBox(const std::string& strText, const std::string& strButton) {
    Then([this, strText, strButton](QWidget* pModal) {
        auto* pBox = dynamic_cast<CBoxDialog*>(pModal);
        // Returning false leaves the step queued, so it is tried again on later ticks until the
        // right box is up.
        if (!pBox || pBox->Text().toStdString() != strText)
            return false;
        QAbstractButton* pButton = pBox->ButtonByText(QString::fromStdString(strButton));
        if (!pButton)
            return false;
        // The caption is read before the click, which closes the box.
        m_captions.push_back(pBox->windowTitle().toStdString());
        pButton->click();
        return true;
    });
}

void CModalDriver::OnTick() {
    if (m_steps.empty())
        return;
    QWidget* pModal = QApplication::activeModalWidget();
    if (!pModal)
        return;
    // Take the step out first: it may open another modal window and so re-enter this tick.
    FnStep fnStep = std::move(m_steps.front());
    m_steps.pop_front();
    // A step that declines goes back to the front, so later steps never run before it.
    if (!fnStep(pModal))
        m_steps.push_front(std::move(fnStep));
}

CUrlCatcher::CUrlCatcher(const QString& strScheme) : m_strScheme(strScheme) {
    // QDesktopServices calls the handler by its slot name, so OnOpenUrl must stay a slot with
    // exactly that name.
    QDesktopServices::setUrlHandler(m_strScheme, this, "OnOpenUrl");
}

CUrlCatcher::~CUrlCatcher() {
    QDesktopServices::unsetUrlHandler(m_strScheme);
}

bool WaitUntil(const std::function<bool()>& fnDone, int nTimeoutMs) {
    return QTest::qWaitFor(fnDone, nTimeoutMs);
}

void ProcessEventsFor(int nMs) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < nMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

QAbstractButton* Button(const QWidget& dlg, int nID) {
    auto* pButton = GetDlgItemAs<QAbstractButton>(dlg, nID);
    // A non-fatal check: the caller still gets the null pointer and decides what to do.
    EXPECT_NE(pButton, nullptr) << "no button " << nID;
    return pButton;
}

std::string WidgetText(const QWidget& dlg, int nID) {
    QWidget* pWidget = GetDlgItem(dlg, nID);
    // The control types are tried in order: label, button, line edit.
    if (auto* pLabel = qobject_cast<QLabel*>(pWidget))
        return pLabel->text().toStdString();
    if (auto* pButton = qobject_cast<QAbstractButton*>(pWidget))
        return pButton->text().toStdString();
    if (auto* pEdit = qobject_cast<QLineEdit*>(pWidget))
        return pEdit->text().toStdString();
    ADD_FAILURE() << "no text control " << nID;
    return {};
}

void Click(const QWidget& dlg, int nID) {
    QAbstractButton* pButton = Button(dlg, nID);
    // This ASSERT returns only from Click, not from the calling test.
    ASSERT_NE(pButton, nullptr);
    QTest::mouseClick(pButton, Qt::LeftButton);
}

void SetFolderText(const QWidget& dlg, const std::string& strFolder) {
    auto* pEdit = GetDlgItemAs<QLineEdit>(dlg, 1001);
    ASSERT_NE(pEdit, nullptr);
    pEdit->setText(QFile::decodeName(QByteArray::fromStdString(strFolder)));
}

void CUiTest::SetUp() {
    ResetSearchEvents();
}

void CUiTest::TearDown() {
    ResetSearchEvents();
}

void CShownDialogTest::SetUp() {
    CUiTest::SetUp();
    m_pDlg = std::make_unique<CFinderDlg>();
    m_pDlg->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_pDlg.get()));
}

void CShownDialogTest::TearDown() {
    // The dialog is destroyed before CUiTest::TearDown resets the search events.
    m_pDlg.reset();
    CUiTest::TearDown();
}

void SendSearchMessage(CFinderDlg& dlg, CSearchMessage msg) {
    // sendEvent delivers synchronously, so the dialog has handled the message before this returns,
    // and the stack event is not given away.
    CSearchEvent event(std::make_unique<CSearchMessage>(std::move(msg)));
    QCoreApplication::sendEvent(&dlg, &event);
}

std::set<std::vector<std::string>> TreeGroups(const QWidget& dlg) {
    const auto* pTree = GetDlgItemAs<QTreeWidget>(dlg, IDC_RESULTS);
    std::set<std::vector<std::string>> groups;
    for (int i = 0; i < pTree->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* pGroup = pTree->topLevelItem(i);
        std::vector<std::string> entries;
        for (int j = 0; j < pGroup->childCount(); ++j)
            entries.push_back(pGroup->child(j)->data(0, PATH_ROLE).toByteArray().toStdString());
        // Putting the groups in a set ignores their order, and two groups with identical entries
        // count once.
        groups.insert(entries);
    }
    return groups;
}
