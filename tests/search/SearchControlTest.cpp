// Pause, resume and stop: the run gate and the stop request as the worker obeys them.
#include "engine/CompareMethod.h"
#include "platform/FileMapping.h"
#include "search/SearchEvents.h"
#include "search/SearchMessages.h"
#include "search/SearchWorker.h"
#include "search/SearchWorkerOwner.h"
#include "tests/search/SearchTestUtil.h"
#include "tests/support/NumberedName.h"
#include "tests/support/RecordingTarget.h"
#include "tests/support/TempDir.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

class SearchControl : public testing::Test {
protected:
    void SetUp() override {
        ResetSearchEvents();
        CompareMethod = METHOD_NAME;
        // Ten files in one folder, two pairs of equal names, one nested folder.
        for (int i = 0; i < 8; ++i)
            m_dir.WriteFile(NumberedName("f", i), "x");
        m_dir.WriteFile("sub/f1", "x");
        m_dir.WriteFile("sub/f2", "x");
    }
    void TearDown() override { ResetSearchEvents(); }

    // Starts a worker over the fixture with subfolders included.
    std::thread Start(const std::shared_ptr<CRecordingTarget>& pTarget) {
        auto pParams = std::make_unique<SearchParams>();
        pParams->strFolder = m_dir.Path();
        pParams->bRecursive = true;
        pParams->hWndDlg = pTarget;
        return std::thread(SearchThreadProc, std::move(pParams));
    }

    static void WaitForMessages(const CRecordingTarget& target, size_t nCount) {
        while (target.Messages().size() < nCount)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }

    CTempDir m_dir;
};

TEST_F(SearchControl, PausedGateHoldsTheWorkerUntilResumed) {
    auto pTarget = std::make_shared<CRecordingTarget>();
    g_evtRun.ResetEvent();
    std::thread worker = Start(pTarget);
    // The first reset is sent before the walk; then the worker waits at its first entry.
    WaitForMessages(*pTarget, 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(pTarget->Messages().size(), 1u);
    g_evtRun.SetEvent();
    worker.join();
    const auto messages = pTarget->Messages();
    EXPECT_EQ(CountOf(messages, UWM_FILE_SCANNED), 10);
    EXPECT_EQ(CountOf(messages, UWM_DUPLICATE_FOUND), 2);
    EXPECT_EQ(messages.back().nMessage, UWM_SEARCH_FINISHED);
}

TEST_F(SearchControl, StopWhilePausedInTheCountingPassEndsWithoutReports) {
    auto pTarget = std::make_shared<CRecordingTarget>();
    g_evtRun.ResetEvent();
    std::thread worker = Start(pTarget);
    WaitForMessages(*pTarget, 1);
    // The request first, then the gate: the worker wakes to a stop already raised.
    CSearchWorkerOwner::RequestStop();
    worker.join();
    const auto messages = pTarget->Messages();
    ASSERT_EQ(messages.size(), 3u);
    EXPECT_EQ(messages[1].nMessage, UWM_RESET_RESULTS);
    // The entry fetched after the wake-up is handled: the count is partial.
    EXPECT_LE(messages[1].nLParam, 1);
    EXPECT_EQ(CountOf(messages, UWM_FILE_SCANNED), 0);
    EXPECT_EQ(messages[2].nMessage, UWM_SEARCH_FINISHED);
}

TEST_F(SearchControl, StopInTheListingPassKeepsTheReportsMadeSoFar) {
    for (const int nStopAfter : {1, 4, 9}) {
        ResetSearchEvents();
        auto pTarget = std::make_shared<CRecordingTarget>();
        int nScanned = 0;
        // Raised on the worker's own thread while it handles a file, so it takes hold at the
        // next test: exactly nStopAfter files are scanned.
        pTarget->m_fnOnMessage = [&](const RecordedMessage& msg) {
            if (msg.nMessage == UWM_FILE_SCANNED && ++nScanned == nStopAfter)
                g_evtStop.SetEvent();
        };
        std::thread worker = Start(pTarget);
        worker.join();
        const auto messages = pTarget->Messages();
        EXPECT_EQ(messages[1].nLParam, 10);
        EXPECT_EQ(CountOf(messages, UWM_FILE_SCANNED), nStopAfter) << nStopAfter;
        EXPECT_EQ(CountOf(messages, UWM_SEARCH_FINISHED), 1);
        EXPECT_EQ(messages.back().nMessage, UWM_SEARCH_FINISHED);
        // Every report made stands: each names a file that was scanned before it.
        for (const auto& [strRep, strDup] : DuplicatePairs(messages))
            EXPECT_EQ(BaseName(strRep), BaseName(strDup));
    }
}

// Raises the stop request from inside a comparison: the mapping seam runs on the worker's
// thread while it compares two files byte by byte.
int StopWhileMapping(std::int64_t, std::uint64_t) {
    g_evtStop.SetEvent();
    return 0;
}

TEST_F(SearchControl, AComparisonCutByStopReportsNothing) {
    CTempDir dir;
    const std::string strBytes(3 << 20, 'q');
    dir.WriteFile("one", strBytes);
    dir.WriteFile("two", strBytes);
    // Unstopped, the second file is a duplicate of the first.
    auto messages = RunSearch(dir.Path(), false, METHOD_BYTES);
    EXPECT_EQ(CountOf(messages, UWM_DUPLICATE_FOUND), 1);

    ResetSearchEvents();
    SetMapViewHook(StopWhileMapping);
    messages = RunSearch(dir.Path(), false, METHOD_BYTES);
    SetMapViewHook(nullptr);
    CompareMethod = METHOD_NAME;
    EXPECT_TRUE(g_evtStop.IsSet());
    // The second file was scanned and its comparison began, but the cut comparison says
    // nothing: no report, and the search ends as after any stop.
    EXPECT_EQ(CountOf(messages, UWM_FILE_SCANNED), 2);
    EXPECT_EQ(CountOf(messages, UWM_DUPLICATE_FOUND), 0);
    EXPECT_EQ(CountOf(messages, UWM_SEARCH_FINISHED), 1);
    EXPECT_EQ(messages.back().nMessage, UWM_SEARCH_FINISHED);
}

// Bytes this process has asked read() for so far.
std::int64_t BytesReadByThisProcess() {
    std::ifstream io("/proc/self/io");
    std::string strKey;
    std::int64_t nValue = 0;
    while (io >> strKey >> nValue)
        if (strKey == "rchar:")
            return nValue;
    return -1;
}

// Two equal files of 4 GiB, and Stop pressed as the worker takes up the second: the search
// ends without reading them through (each would take seconds to tens of seconds) and reports
// nothing about them.
class StopOnHugeFiles : public testing::TestWithParam<int> {
protected:
    void SetUp() override { ResetSearchEvents(); }
    void TearDown() override {
        ResetSearchEvents();
        CompareMethod = METHOD_NAME;
    }
};

TEST_P(StopOnHugeFiles, EndsTheComparisonUnderWay) {
    CTempDir dir;
    for (const char* pszName : {"one", "two"}) {
        const std::string strPath = dir.WriteFile(pszName, "");
        ASSERT_EQ(truncate(strPath.c_str(), std::int64_t{4} << 30), 0);
    }
    auto pTarget = std::make_shared<CRecordingTarget>();
    int nScanned = 0;
    pTarget->m_fnOnMessage = [&nScanned](const RecordedMessage& msg) {
        if (msg.nMessage == UWM_FILE_SCANNED && ++nScanned == 2)
            g_evtStop.SetEvent();
    };
    const std::int64_t nBefore = BytesReadByThisProcess();
    const auto messages = RunSearch(dir.Path(), false, GetParam(), pTarget);
    EXPECT_LT(BytesReadByThisProcess() - nBefore, std::int64_t{64} << 20);
    EXPECT_EQ(CountOf(messages, UWM_FILE_SCANNED), 2);
    EXPECT_EQ(CountOf(messages, UWM_DUPLICATE_FOUND), 0);
    EXPECT_EQ(messages.back().nMessage, UWM_SEARCH_FINISHED);
}

INSTANTIATE_TEST_SUITE_P(Methods, StopOnHugeFiles,
                         testing::Values(METHOD_SIZE_CRC, METHOD_BYTES, METHOD_MD5));

TEST_F(SearchControl, PauseThenStopWakesAndEndsTheWorker) {
    auto pTarget = std::make_shared<CRecordingTarget>();
    std::atomic<int> nScanned = 0;
    // Pause from the worker's thread after the third file: it holds before the fourth.
    pTarget->m_fnOnMessage = [&](const RecordedMessage& msg) {
        if (msg.nMessage == UWM_FILE_SCANNED && ++nScanned == 3)
            g_evtRun.ResetEvent();
    };
    std::thread worker = Start(pTarget);
    while (nScanned < 3)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(nScanned.load(), 3);
    CSearchWorkerOwner::RequestStop();
    worker.join();
    const auto messages = pTarget->Messages();
    // The entry fetched on waking is finished; the next test ends the walk.
    EXPECT_LE(CountOf(messages, UWM_FILE_SCANNED), 4);
    EXPECT_EQ(messages.back().nMessage, UWM_SEARCH_FINISHED);
    EXPECT_EQ(CountOf(messages, UWM_SEARCH_FINISHED), 1);
}

TEST_F(SearchControl, OwnerStopsAPausedWorkerAndResetsTheRequest) {
    // Stopped explicitly, and by the owner going away with the worker still paused.
    for (const bool bExplicit : {true, false}) {
        ResetSearchEvents();
        auto pTarget = std::make_shared<CRecordingTarget>();
        g_evtRun.ResetEvent();
        auto pParams = std::make_unique<SearchParams>();
        pParams->strFolder = m_dir.Path();
        pParams->bRecursive = true;
        pParams->hWndDlg = pTarget;
        {
            CSearchWorkerOwner owner(std::move(pParams));
            WaitForMessages(*pTarget, 1);
            EXPECT_FALSE(owner.HasReturned());
            if (bExplicit) {
                owner.Stop();
                EXPECT_TRUE(owner.HasReturned());
            }
        }
        // The worker has ended, the stop request is ready for the next search, and the gate
        // was opened to let the worker see the stop.
        EXPECT_FALSE(g_evtStop.IsSet()) << bExplicit;
        EXPECT_TRUE(g_evtRun.IsSet()) << bExplicit;
        EXPECT_EQ(CountOf(pTarget->Messages(), UWM_FILE_SCANNED), 0) << bExplicit;
    }
}

TEST_F(SearchControl, WorkerNeverHangsInASendToAClosedTarget) {
    // A front end that never handles its messages and closes while the worker waits in the
    // first send: the worker must go on and end by itself.
    class CNeverHandlingTarget : public CRecordingTarget {
    public:
        std::atomic<int> m_nDelivered = 0;

    protected:
        void Deliver(std::unique_ptr<CSearchMessage> pMsg) override {
            m_held.push_back(std::move(pMsg));
            ++m_nDelivered;
        }

    private:
        std::vector<std::unique_ptr<CSearchMessage>> m_held;
    };
    auto pTarget = std::make_shared<CNeverHandlingTarget>();
    std::thread worker = Start(pTarget);
    while (pTarget->m_nDelivered == 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    pTarget->Close();
    worker.join();
    // After the close nothing more was handed over: not the second reset, not the end.
    EXPECT_EQ(pTarget->m_nDelivered.load(), 1);
}

} // namespace
