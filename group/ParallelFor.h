// Runs a piece of work for every index of a range on a few threads, each taking the next
// index as it becomes free, so the indices start in their order.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

// The number of threads for work that keeps the processor busy: every core.
inline unsigned WorkerThreadCount() {
    return std::max(1u, std::thread::hardware_concurrency());
}

// Reads that a storage device needs in flight to be kept busy: a disk, and a virtual disk
// above all, serves many requests at once far faster than the same requests one by one.
constexpr unsigned READS_IN_FLIGHT = 16;

// The number of threads for the stages that wait on storage (the walk, reading files): every
// core, and more where the cores are fewer than the reads a device needs in flight. A thread
// that waits for a read costs no processor time; with the files cached, the extra threads
// only take turns on the cores.
inline unsigned ReadThreadCount() {
    return std::max(WorkerThreadCount(), READS_IN_FLIGHT);
}

// fnWork(nIndex, nThread) for every nIndex below nCount; nThread is below nThreads and tells
// which thread runs it, for per-thread state. A piece of work that runs out of memory is left
// as it stands, the others go on, and the result is false: the work is incomplete. When a
// thread cannot be started, the threads that did start (at least the calling one) do all the
// work.
template <typename FnWork>
[[nodiscard]] bool ParallelFor(std::size_t nCount, unsigned nThreads, FnWork&& fnWork) {
    std::atomic<std::size_t> nNext{0};
    std::atomic<bool> bComplete{true};
    auto fnRun = [&](unsigned nThread) {
        for (std::size_t i = nNext.fetch_add(1); i < nCount; i = nNext.fetch_add(1)) {
            try {
                fnWork(i, nThread);
            } catch (const std::bad_alloc&) {
                bComplete.store(false);
            }
        }
    };
    std::vector<std::thread> threads;
    for (unsigned nThread = 1; nThread < nThreads && nThread < nCount; ++nThread) {
        try {
            threads.emplace_back(fnRun, nThread);
        } catch (const std::system_error&) {
            break;
        } catch (const std::bad_alloc&) {
            break;
        }
    }
    fnRun(0);
    for (std::thread& thread : threads)
        thread.join();
    return bComplete.load();
}
