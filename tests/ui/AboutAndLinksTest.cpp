// The About box and the link labels: opening, closing keys, colours, font, cursor and clicks.
#include "res/MakerInfo.h"
#include "res/ResourceIds.h"
#include "search/SearchMessages.h"
#include "tests/support/TempDir.h"
#include "tests/ui/UiTestSupport.h"
#include "ui/AboutDlg.h"
#include "ui/DialogBuilder.h"
#include "ui/FinderDlg.h"
#include "ui/LinkLabel.h"
#include "ui/SearchEvent.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QMouseEvent>
#include <QTest>
#include <algorithm>

namespace {

// The link's colour is the WindowText role of its palette.
QColor TextColor(const QLabel& label) {
    return label.palette().color(QPalette::WindowText);
}

class AboutAndLinksTest : public CUiTest {
protected:
    // Each test gets a fresh dialog that is already exposed; the assertion ends the test if the
    // window never appears.
    void SetUp() override {
        CUiTest::SetUp();
        m_pDlg = std::make_unique<CFinderDlg>();
        m_pDlg->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_pDlg.get()));
    }
    // The dialog goes before the base teardown runs.
    void TearDown() override {
        m_pDlg.reset();
        CUiTest::TearDown();
    }
    QLabel& MainLink() { return *GetDlgItemAs<QLabel>(*m_pDlg, IDC_WEBLINK); }

    // Tests count the URLs opened by reading its m_urls list.
    CUrlCatcher m_urls{QStringLiteral("https")};
    std::unique_ptr<CFinderDlg> m_pDlg;
};

TEST_F(AboutAndLinksTest, LinkLabelIsBlueUnderlinedWithTheHandCursor) {
    QLabel& link = MainLink();
    EXPECT_EQ(link.text().toStdString(), MAKER_WEB_ADDRESS);
    EXPECT_EQ(TextColor(link), LINK_COLOR);
    EXPECT_TRUE(link.font().underline());
    EXPECT_EQ(link.font().family(), m_pDlg->font().family());
    EXPECT_EQ(link.font().pointSizeF(), m_pDlg->font().pointSizeF());
    // A bitmap cursor with its hot spot at (5, 0), rather than a standard shape.
    EXPECT_EQ(link.cursor().shape(), Qt::BitmapCursor);
    EXPECT_EQ(link.cursor().hotSpot(), QPoint(5, 0));
    // Every other text keeps the dialog's font, colour and cursor.
    for (int nID : {IDC_STATUS, IDC_FOLDER_LABEL, IDC_METHOD_LABEL}) {
        auto* pLabel = GetDlgItemAs<QLabel>(*m_pDlg, nID);
        EXPECT_FALSE(pLabel->font().underline()) << nID;
        EXPECT_NE(TextColor(*pLabel), LINK_COLOR) << nID;
        // WA_SetCursor unset means no cursor was ever set on the label itself.
        EXPECT_FALSE(pLabel->testAttribute(Qt::WA_SetCursor)) << nID;
    }
}

TEST_F(AboutAndLinksTest, ClickOpensTheSiteAndTurnsTheLinkPurple) {
    QTest::mouseClick(&MainLink(), Qt::LeftButton);
    // One left click opens exactly one URL.
    ASSERT_EQ(m_urls.m_urls.size(), 1u);
    EXPECT_EQ(m_urls.m_urls[0].toString().toStdString(), MAKER_WEB_ADDRESS);
    EXPECT_TRUE(m_pDlg->IsLinkVisited());
    EXPECT_EQ(TextColor(MainLink()), VISITED_LINK_COLOR);
    EXPECT_TRUE(MainLink().font().underline());
    // A right click is no link click.
    QTest::mouseClick(&MainLink(), Qt::RightButton);
    EXPECT_EQ(m_urls.m_urls.size(), 1u);
}

TEST_F(AboutAndLinksTest, DoubleClickOpensTheSiteOnce) {
    // A double click as the window system delivers it: press, release, the second press with
    // its double-click event, release.
    const auto doubleClick = [this] {
        QLabel& link = MainLink();
        // Every event goes to the label's centre, so each one lands inside it.
        const QPoint pt = link.rect().center();
        QTest::mouseClick(&link, Qt::LeftButton, {}, pt);
        QTest::mousePress(&link, Qt::LeftButton, {}, pt);
        QMouseEvent dbl(QEvent::MouseButtonDblClick, QPointF(pt), link.mapToGlobal(QPointF(pt)),
                        Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&link, &dbl);
        QTest::mouseRelease(&link, Qt::LeftButton, {}, pt);
    };
    doubleClick();
    // The first press and release open the site, and the double-click event that follows must not
    // open it again: one URL per double click.
    EXPECT_EQ(m_urls.m_urls.size(), 1u);
    doubleClick();
    EXPECT_EQ(m_urls.m_urls.size(), 2u);
    // A single click after it opens the site again.
    QTest::mouseClick(&MainLink(), Qt::LeftButton);
    EXPECT_EQ(m_urls.m_urls.size(), 3u);
}

TEST_F(AboutAndLinksTest, AboutBoxHasItsOwnLink) {
    // The main link is visited before the box opens, so the blue inside the box cannot come from
    // shared state.
    QTest::mouseClick(&MainLink(), Qt::LeftButton);
    // Two openings: the box's link is blue again on the second one, even though it was clicked on
    // the first.
    for (int nRun = 0; nRun < 2; ++nRun) {
        SCOPED_TRACE(nRun);
        CModalDriver driver;
        driver.Then([&](QWidget* pModal) {
            auto* pAbout = dynamic_cast<CAboutDlg*>(pModal);
            // Any other window is refused by answering false.
            if (!pAbout)
                return false;
            EXPECT_EQ(pAbout->windowTitle().toStdString(), "About Orvane Twinsift");
            auto* pLink = GetDlgItemAs<QLabel>(*pAbout, IDC_ABOUT_WEBLINK);
            // Blue each time the box opens, whatever the main dialog's label shows.
            EXPECT_EQ(TextColor(*pLink), LINK_COLOR);
            EXPECT_TRUE(pLink->font().underline());
            QTest::mouseClick(pLink, Qt::LeftButton);
            EXPECT_EQ(TextColor(*pLink), VISITED_LINK_COLOR);
            EXPECT_TRUE(pAbout->IsLinkVisited());
            Button(*pAbout, IDOK)->click();
            return true;
        });
        // The click opens the box modally, and the step above runs while it is open.
        Click(*m_pDlg, IDC_ABOUT);
        EXPECT_TRUE(driver.Done());
        EXPECT_EQ(TextColor(MainLink()), VISITED_LINK_COLOR);
    }
    // Three URLs: one from the main link and one from the box's link on each of the two runs.
    EXPECT_EQ(m_urls.m_urls.size(), 3u);
}

TEST_F(AboutAndLinksTest, AboutBoxKeysEscapeKeepsEnterCloses) {
    CModalDriver driver;
    std::vector<std::string> texts;
    bool bOpenAfterEscape = false;
    driver.Then([&](QWidget* pModal) {
        auto* pAbout = dynamic_cast<CAboutDlg*>(pModal);
        if (!pAbout)
            return false;
        for (QLabel* pLabel : pAbout->findChildren<QLabel*>())
            texts.push_back(pLabel->text().toStdString());
        // Escape must leave the box open; this is checked before Return closes it.
        QTest::keyClick(pAbout, Qt::Key_Escape);
        bOpenAfterEscape = pAbout->isVisible();
        QTest::keyClick(pAbout, Qt::Key_Return);
        return true;
    });
    Click(*m_pDlg, IDC_ABOUT);
    EXPECT_TRUE(driver.Done());
    EXPECT_TRUE(bOpenAfterEscape);
    for (const char* pszText : {"Orvane Twinsift Version 1.0", MAKER_COMPANY, MAKER_NOTICE,
                                MAKER_CONTACT, "For any query or suggestion please contact: "})
        EXPECT_NE(std::find(texts.begin(), texts.end(), pszText), texts.end()) << pszText;
}

TEST_F(AboutAndLinksTest, SearchGoesOnWhileTheAboutBoxIsOpen) {
    // A duplicate report posted while the box is open is handled under it.
    CModalDriver driver;
    // -1 shows that the step never reached the box.
    int nCountUnderBox = -1;
    QElapsedTimer waited;
    waited.start();
    driver.Then([&](QWidget* pModal) {
        if (!dynamic_cast<CAboutDlg*>(pModal))
            return false;
        // Give the posted report time to arrive, but never wait without end.
        if (m_pDlg->DuplicateCount() == 0 && waited.elapsed() < 10000)
            return false;
        nCountUnderBox = m_pDlg->DuplicateCount();
        pModal->close();
        return true;
    });
    CTempDir dir;
    const std::string strRep = dir.WriteFile("r.txt", "r");
    // Queued before the click, the timer fires inside the box's event loop, so the report is
    // posted while the box is open.
    QTimer::singleShot(0, m_pDlg.get(), [&] {
        QCoreApplication::postEvent(m_pDlg.get(), new CSearchEvent(std::make_unique<CSearchMessage>(
                                                      UWM_DUPLICATE_FOUND, strRep, dir / "d.txt")));
    });
    Click(*m_pDlg, IDC_ABOUT);
    EXPECT_TRUE(driver.Done());
    // The one report was counted while the box was still open.
    EXPECT_EQ(nCountUnderBox, 1);
}

} // namespace
