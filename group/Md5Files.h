// MD5 digests of many files, eight files at a time on each thread where the processor can
// run Md5Lanes: every file is read once, from start to end, in page-aligned blocks, and its
// digest is exactly the one Md5Context gives.
#pragma once

#include "engine/ReadStop.h"
#include "group/FileContent.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

// The files to hash, by position: where each is and the size the walk saw.
struct CMd5Job {
    std::function<CFileRef(std::size_t)> fnRef;
    std::function<std::int64_t(std::size_t)> fnSize;
    std::size_t nCount = 0;
};

// Hashes the files whose positions the shared counter hands out, until it passes nCount or
// bStop is set. For each file it finishes it sets digests[i] and outcome[i] (1 read, 2 not
// readable or changed) and calls fnDone(i); a file it could not open for want of a free
// descriptor gets outcome 3, to be tried again later, and no fnDone. Files are read no further
// than their size and one byte. Run it on every thread that should take part.
void HashFilesInLanes(const CMd5Job& job, std::atomic<std::size_t>& nNext, const CReadStop& stop,
                      std::vector<CMd5Digest>& digests, std::vector<char>& outcome,
                      const std::function<void(std::size_t)>& fnDone);
