// The quick search behind the worker's messages: the same sequence a front end relies on, the
// same groups as the search worker for every method, and pause and stop obeyed.
#include "search/QuickSearch.h"

#include "cache/DigestCache.h"
#include "engine/CompareMethod.h"
#include "search/SearchEvents.h"
#include "search/SearchWorkerOwner.h"
#include "tests/search/SearchTestUtil.h"
#include "tests/support/NumberedName.h"
#include "tests/support/RecordingTarget.h"
#include "tests/support/TempDir.h"

#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

// Starts a quick search of strFolder, subfolders included.
std::unique_ptr<CSearchWorkerOwner>
StartQuickSearch(const std::string& strFolder, const std::shared_ptr<CRecordingTarget>& pTarget,
                 const std::string& strDigestCache = {}) {
    auto pParams = std::make_unique<SearchParams>();
    pParams->strFolder = strFolder;
    pParams->bRecursive = true;
    pParams->hWndDlg = pTarget;
    pParams->bQuickSearch = true;
    pParams->strDigestCache = strDigestCache;
    return std::make_unique<CSearchWorkerOwner>(std::move(pParams));
}

// Runs a quick search of strFolder to its end; returns every message it sent.
std::vector<RecordedMessage> RunQuickSearch(const std::string& strFolder,
                                            const std::shared_ptr<CRecordingTarget>& pTarget,
                                            const std::string& strDigestCache = {}) {
    const auto pOwner = StartQuickSearch(strFolder, pTarget, strDigestCache);
    // The owner closes the channel before it waits, as a front end does once the last
    // message has come.
    while (CountOf(pTarget->Messages(), UWM_SEARCH_FINISHED) == 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    pOwner->Join();
    return pTarget->Messages();
}

class QuickSearchTest : public testing::Test {
protected:
    void SetUp() override {
        ResetSearchEvents();
        // Same names with the same and with other contents, same sizes with other contents,
        // empty files, nested folders.
        for (int i = 0; i < 30; ++i) {
            const std::string strName = NumberedName("f", i % 12);
            m_dir.WriteFile("a/" + strName, "content " + std::to_string(i % 9));
            m_dir.WriteFile("b/c/" + strName, "content " + std::to_string(i % 7));
            m_dir.WriteFile(NumberedName("d/", i),
                            std::string(static_cast<std::size_t>(i % 4), 'x'));
        }
        // Another name of a file already met: one file, counted and listed once.
        ASSERT_EQ(link((m_dir / "a/f1").c_str(), (m_dir / "b/f1-link").c_str()), 0);
        m_nFiles = 12 + 12 + 30;
    }
    void TearDown() override { ResetSearchEvents(); }

    // Starts a quick search of the fixture, subfolders included.
    std::unique_ptr<CSearchWorkerOwner> StartQuick(const std::shared_ptr<CRecordingTarget>& pTarget,
                                                   const std::string& strDigestCache = {}) {
        return StartQuickSearch(m_dir.Path(), pTarget, strDigestCache);
    }

    std::vector<RecordedMessage> RunQuick(const std::shared_ptr<CRecordingTarget>& pTarget,
                                          const std::string& strDigestCache = {}) {
        return RunQuickSearch(m_dir.Path(), pTarget, strDigestCache);
    }

    CTempDir m_dir;
    int m_nFiles = 0;
};

TEST_F(QuickSearchTest, SameMessagesAndGroupsAsTheWorkerForEveryMethod) {
    for (const int nMethod : {METHOD_NAME, METHOD_SIZE_CRC, METHOD_BYTES, METHOD_MD5}) {
        SCOPED_TRACE(nMethod);
        const auto expected = RunSearch(m_dir.Path(), true, nMethod);
        CompareMethod = nMethod;
        const auto messages = RunQuick(std::make_shared<CRecordingTarget>());
        ASSERT_GE(messages.size(), 3u);
        // Two sent resets, the second with the number of files; every file scanned once, in
        // the worker's walk order; the end last and once.
        EXPECT_EQ(messages[0].nMessage, UWM_RESET_RESULTS);
        EXPECT_EQ(messages[0].nLParam, 0);
        EXPECT_TRUE(messages[0].bSent);
        EXPECT_EQ(messages[1].nMessage, UWM_RESET_RESULTS);
        EXPECT_EQ(messages[1].nLParam, m_nFiles);
        EXPECT_TRUE(messages[1].bSent);
        EXPECT_EQ(ScannedPaths(messages), ScannedPaths(expected));
        EXPECT_EQ(messages.back().nMessage, UWM_SEARCH_FINISHED);
        EXPECT_EQ(messages.back().nLParam, 0);
        EXPECT_EQ(CountOf(messages, UWM_SEARCH_FINISHED), 1);
        EXPECT_EQ(ReportedOrderedGroups(messages), ReportedOrderedGroups(expected));
        EXPECT_FALSE(ReportedOrderedGroups(expected).empty());
    }
}

// With the digest cache, filled by a first run and used by a second, the messages and groups
// are those of the search without it.
TEST_F(QuickSearchTest, SameMessagesAndGroupsWithTheDigestCache) {
    CTempDir cacheDir;
    const std::string strCache = cacheDir / "digests.sqlite";
    // Files changed within the settle time are not stored: wait it out, so that the cache is
    // used.
    std::this_thread::sleep_for(std::chrono::nanoseconds(CDigestCache::SETTLE_NS) +
                                std::chrono::milliseconds(200));
    for (const int nMethod : {METHOD_MD5, METHOD_SIZE_CRC, METHOD_BYTES}) {
        SCOPED_TRACE(nMethod);
        CompareMethod = nMethod;
        const auto without = RunQuick(std::make_shared<CRecordingTarget>());
        for (int nRun = 0; nRun < 2; ++nRun) {
            const auto with = RunQuick(std::make_shared<CRecordingTarget>(), strCache);
            EXPECT_EQ(ScannedPaths(with), ScannedPaths(without));
            EXPECT_EQ(ReportedOrderedGroups(with), ReportedOrderedGroups(without));
            EXPECT_EQ(with.back().nMessage, UWM_SEARCH_FINISHED);
        }
        EXPECT_FALSE(ReportedOrderedGroups(without).empty());
    }
    EXPECT_EQ(access(strCache.c_str(), F_OK), 0);
}

TEST_F(QuickSearchTest, PausedRunHoldsBeforeComparingAndStopEndsIt) {
    CompareMethod = METHOD_BYTES;
    auto pTarget = std::make_shared<CRecordingTarget>();
    // Paused from the worker's thread once the walk is told: no group may follow.
    pTarget->m_fnOnMessage = [](const RecordedMessage& msg) {
        if (msg.nMessage == UWM_RESET_RESULTS && msg.nLParam > 0)
            g_evtRun.ResetEvent();
    };
    const auto pOwner = StartQuick(pTarget);
    while (CountOf(pTarget->Messages(), UWM_FILE_SCANNED) < m_nFiles)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(pOwner->HasReturned());
    EXPECT_EQ(CountOf(pTarget->Messages(), UWM_DUPLICATE_FOUND), 0);
    // Stopped as a closing window stops it: the channel closed, the worker ended.
    pOwner->Stop();
    EXPECT_TRUE(pOwner->HasReturned());
    EXPECT_EQ(CountOf(pTarget->Messages(), UWM_DUPLICATE_FOUND), 0);
    EXPECT_FALSE(g_evtStop.IsSet());
}

TEST_F(QuickSearchTest, StopDuringTheWalkEndsWithTheFinishedMessage) {
    CompareMethod = METHOD_MD5;
    auto pTarget = std::make_shared<CRecordingTarget>();
    // Raised on the worker's thread as the run begins, before the walk.
    pTarget->m_fnOnMessage = [](const RecordedMessage& msg) {
        if (msg.nMessage == UWM_RESET_RESULTS && msg.nLParam == 0)
            g_evtStop.SetEvent();
    };
    const auto messages = RunQuick(pTarget);
    EXPECT_EQ(CountOf(messages, UWM_DUPLICATE_FOUND), 0);
    EXPECT_EQ(CountOf(messages, UWM_SEARCH_FINISHED), 1);
    EXPECT_EQ(messages.back().nMessage, UWM_SEARCH_FINISHED);
}

// A searched folder that holds trash folders (a home folder, the top of a disk): neither
// engine reports their copies, so that a window that trashes duplicates and searches again
// never keeps the copies in the trash over the originals.
TEST(TrashInTheSearchedFolder, IsLeftOutByBothEngines) {
    ResetSearchEvents();
    CTempDir dir;
    dir.WriteFile("orig/x", "first content");
    dir.WriteFile("orig/y", "second content");
    dir.WriteFile("orig/z", "third content");
    dir.WriteFile(".local/share/Trash/files/x", "first content");
    dir.WriteFile(".Trash-1000/files/y", "second content");
    dir.WriteFile("orig/z copy", "third content");
    const ReportGroups expected = {{"/orig/z", "/orig/z copy"}};
    EXPECT_EQ(ReportedGroups(RunSearch(dir.Path(), true, METHOD_BYTES), dir.Path()), expected);
    CompareMethod = METHOD_BYTES;
    auto pTarget = std::make_shared<CRecordingTarget>();
    RunQuickSearch(dir.Path(), pTarget);
    EXPECT_EQ(ReportedGroups(pTarget->Messages(), dir.Path()), expected);
    ResetSearchEvents();
}

} // namespace
