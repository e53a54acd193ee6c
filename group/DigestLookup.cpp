#include "group/DigestLookup.h"

#include "platform/FileSystemIdentity.h"

#include <algorithm>
#include <new>
#include <system_error>
#include <tuple>

CRunDigests::CRunDigests(CDigestCache* pCache, const CWalkedFiles& files)
    : m_pCache(pCache), m_files(files) {
    if (!m_pCache)
        return;
    try {
        m_loader = std::jthread([this] { Load(); });
    } catch (const std::system_error&) {
        // No thread to spare: the first IsOn opens the cache on the engine's thread.
    } catch (const std::bad_alloc&) {
        // Nor memory to start one: likewise.
    }
}

CRunDigests::~CRunDigests() {
    m_bStopPreload = true;
    if (m_bReady)
        Flush();
}

void CRunDigests::Load() {
    try {
        m_pCache->Open();
        m_pCache->Preload(m_bStopPreload);
    } catch (const std::bad_alloc&) {
        // Without memory to open it, the run goes without the cache.
        m_bLoadFailed = true;
    }
}

bool CRunDigests::IsOn() {
    if (m_bReady)
        return m_bOn;
    m_bReady = true;
    if (!m_pCache)
        return false;
    m_bStopPreload = true;
    if (m_loader.joinable())
        m_loader.join();
    else
        Load();
    m_bOn = !m_bLoadFailed && m_pCache->IsOn();
    if (m_bOn) {
        try {
            m_writer = std::jthread([this] { WriteLoop(); });
        } catch (const std::system_error&) {
            // No thread to spare: Flush writes everything at the end.
        } catch (const std::bad_alloc&) {
            // Nor memory to start one: likewise.
        }
    }
    return m_bOn;
}

std::optional<CDigestKey> CRunDigests::KeyOf(std::size_t nFile) {
    const CWalkedFile& file = m_files[nFile];
    if (file.nSize < 0 || file.nChangedNs > m_pCache->NowNs() - m_pCache->SettleNs())
        return std::nullopt;
    auto it = m_fileSystems.find(file.nDevice);
    if (it == m_fileSystems.end()) {
        // Every file of one device lies on one file system while the run lasts: asked once.
        CFileSystemIdentity fs;
        const CFileRef ref = m_files.Ref(nFile);
        std::optional<std::uint64_t> nFsid;
        if (FileSystemIdentityAt(ref.nDirFd, ref.strName.c_str(), fs) && fs.bChangeTimeKept)
            nFsid = fs.nFsid;
        it = m_fileSystems.emplace(file.nDevice, nFsid).first;
    }
    if (!it->second)
        return std::nullopt;
    return CDigestKey{*it->second, file.nDevice,     file.nInode,
                      file.nSize,  file.nModifiedNs, file.nChangedNs};
}

void CRunDigests::LookUp(const std::vector<std::size_t>& fileIndices) {
    if (!IsOn())
        return;
    const std::lock_guard lock(m_cacheMutex);
    m_lookup.resize(m_files.size(), 0);
    std::vector<std::size_t> asked;
    std::vector<CDigestKey> keys;
    for (const std::size_t nFile : fileIndices) {
        if (m_lookup[nFile] != 0)
            continue;
        m_lookup[nFile] = 1;
        if (const std::optional<CDigestKey> key = KeyOf(nFile)) {
            asked.push_back(nFile);
            keys.push_back(*key);
        }
    }
    const std::vector<CCachedDigests> found = m_pCache->Lookup(keys);
    for (std::size_t i = 0; i < asked.size(); ++i) {
        if (!found[i].Any())
            continue;
        m_lookup[asked[i]] = static_cast<std::uint32_t>(2 + m_found.size());
        m_found.push_back(found[i]);
    }
}

const CCachedDigests* CRunDigests::Found(std::size_t nFile) const {
    if (nFile >= m_lookup.size() || m_lookup[nFile] < 2)
        return nullptr;
    return &m_found[m_lookup[nFile] - 2];
}

void CRunDigests::Computed(std::size_t nFile, const CCachedDigests& digests) {
    if (!m_bOn)
        return;
    // What was found stays with what is new: an entry replaces the file's old one.
    CCachedDigests entry = digests;
    if (const CCachedDigests* pFound = Found(nFile))
        entry.MergeFrom(*pFound);
    bool bBatchFull = false;
    try {
        const std::lock_guard lock(m_pendingMutex);
        m_pending.emplace_back(nFile, entry);
        bBatchFull = m_pending.size() == WRITE_BATCH;
    } catch (const std::bad_alloc&) {
        // Not remembered: a later run reads the file again.
        return;
    }
    if (bBatchFull)
        m_pendingChanged.notify_one();
}

void CRunDigests::WriteLoop() {
    std::vector<std::pair<std::size_t, CCachedDigests>> batch;
    for (bool bLast = false; !bLast;) {
        {
            std::unique_lock lock(m_pendingMutex);
            m_pendingChanged.wait(lock,
                                  [this] { return m_bFinish || m_pending.size() >= WRITE_BATCH; });
            batch.swap(m_pending);
            bLast = m_bFinish;
        }
        const std::lock_guard lock(m_cacheMutex);
        Write(batch);
        batch.clear();
    }
}

void CRunDigests::Write(std::vector<std::pair<std::size_t, CCachedDigests>>& batch) {
    try {
        std::vector<std::pair<CDigestKey, CCachedDigests>> entries;
        entries.reserve(batch.size());
        for (const auto& [nFile, digests] : batch)
            if (const std::optional<CDigestKey> key = KeyOf(nFile))
                entries.emplace_back(*key, digests);
        // In key order, as the entries lie in the file: the fewest pages are touched.
        std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
            return std::tie(a.first.nFileSystem, a.first.nDevice, a.first.nInode) <
                   std::tie(b.first.nFileSystem, b.first.nDevice, b.first.nInode);
        });
        // Files found again are marked as seen in the first batch.
        m_pCache->Store(entries);
    } catch (const std::bad_alloc&) {
        // Not written: a later run reads these files again.
    }
}

void CRunDigests::Flush() {
    if (!IsOn())
        return;
    {
        const std::lock_guard lock(m_pendingMutex);
        // Once is enough: the destructor's call after the run's own finds nothing to do.
        if (m_bFinish)
            return;
        m_bFinish = true;
    }
    m_pendingChanged.notify_one();
    if (m_writer.joinable()) {
        m_writer.join();
        return;
    }
    // No writing thread: what is pending is written here.
    std::vector<std::pair<std::size_t, CCachedDigests>> batch;
    {
        const std::lock_guard lock(m_pendingMutex);
        batch.swap(m_pending);
    }
    const std::lock_guard lock(m_cacheMutex);
    Write(batch);
}
