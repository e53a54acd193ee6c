#include "group/DigestLookup.h"

#include "platform/FileSystemIdentity.h"

#include <algorithm>
#include <tuple>

CRunDigests::CRunDigests(CDigestCache* pCache, const CWalkedFiles& files)
    : m_pCache(pCache), m_files(files) {}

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
    if (IsOn())
        m_computed[nFile].MergeFrom(digests);
}

void CRunDigests::Flush() {
    if (!IsOn())
        return;
    std::vector<std::pair<CDigestKey, CCachedDigests>> entries;
    entries.reserve(m_computed.size());
    for (auto& [nFile, digests] : m_computed) {
        const std::optional<CDigestKey> key = KeyOf(nFile);
        if (!key)
            continue;
        // What was found stays with what is new: an entry replaces the file's old one.
        if (const CCachedDigests* pFound = Found(nFile))
            digests.MergeFrom(*pFound);
        entries.emplace_back(*key, digests);
    }
    m_computed.clear();
    // In key order, as the entries lie in the file: the fewest pages are touched.
    std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
        return std::tie(a.first.nFileSystem, a.first.nDevice, a.first.nInode) <
               std::tie(b.first.nFileSystem, b.first.nDevice, b.first.nInode);
    });
    m_pCache->Store(entries);
}
