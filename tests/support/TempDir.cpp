/*
 * Makes a temporary folder for each CTempDir, builds paths under it, writes fixture files, and
 * removes the whole tree when the object is destroyed. The constructor picks a base folder, then
 * tries random six-character names until create_directory makes a new one, and throws after 100
 * failures. operator/ joins paths with the platform separator; WriteFile and MakeDir build on it
 * and create any missing parent folders. RemoveTree first gives the owner full rights on every
 * folder it can reach, then removes everything.
 */
#include "tests/support/TempDir.h"

#include "platform/PathSeparator.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>

namespace fs = std::filesystem;

CTempDir::CTempDir() {
    // $TMPDIR, else the system's temporary folder (/tmp; on Windows %TEMP%).
    const char* pszBase = std::getenv("TMPDIR");
    std::string strBase = pszBase && *pszBase ? pszBase : fs::temp_directory_path().string();
    // Trailing separators are trimmed but one character is always kept, so "/tmp/" becomes "/tmp"
    // and "/" stays "/".
    while (strBase.size() > 1 && IsPathSeparator(strBase.back()))
        strBase.pop_back();
    // A fresh name made exclusively, readable by its owner only, as mkdtemp makes it.
    static constexpr char LETTERS[] =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::random_device random;
    constexpr int TRIES = 100;
    // Stops at the first folder made, or after 100 tries.
    for (int nTry = 0; nTry < TRIES && m_strPath.empty(); ++nTry) {
        std::string strPath = strBase;
        strPath += g_chPathSeparator;
        strPath += "twinsift-";
        for (int i = 0; i < 6; ++i)
            strPath += LETTERS[random() % (sizeof LETTERS - 1)];
        std::error_code ec;
        // create_directory returns false when the name already exists, so a folder that already
        // exists is never taken over.
        if (fs::create_directory(strPath, ec)) {
            // A failure to restrict the rights is ignored; the folder is still used.
            fs::permissions(strPath, fs::perms::owner_all, ec);
            m_strPath = strPath;
        }
    }
    if (m_strPath.empty())
        throw std::runtime_error("cannot make a temporary folder");
}

CTempDir::~CTempDir() {
    // RemoveTree works only through error codes, so the destructor does not throw.
    RemoveTree(m_strPath);
}

std::string CTempDir::operator/(const std::string& strRelative) const {
    std::string strPath = m_strPath;
    strPath += g_chPathSeparator;
    strPath += strRelative;
    return strPath;
}

std::string CTempDir::WriteFile(const std::string& strRelative,
                                const std::string& strContent) const {
    const std::string strFull = *this / strRelative;
    // The relative path may name subfolders, such as "a/b/f.txt"; this overload throws if they
    // cannot be made.
    fs::create_directories(fs::path(strFull).parent_path());
    std::ofstream out(strFull, std::ios::binary | std::ios::trunc);
    out.write(strContent.data(), static_cast<std::streamsize>(strContent.size()));
    // A failed open also sets the stream's failbit, so this one check covers both opening and
    // writing; trunc replaces any earlier contents.
    if (!out)
        throw std::runtime_error("cannot write " + strFull);
    return strFull;
}

std::string CTempDir::MakeDir(const std::string& strRelative) const {
    const std::string strFull = *this / strRelative;
    fs::create_directories(strFull);
    return strFull;
}

std::string ReadFileBytes(const std::string& strPath) {
    std::ifstream in(strPath, std::ios::binary);
    // Read in binary, so the bytes come back unchanged; a file that cannot be opened gives an
    // empty string.
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void RemoveTree(const std::string& strPath) {
    std::error_code ec;
    // A second error code keeps a permission failure from setting ec, which would end the walk.
    std::error_code ecOpen;
    // Folders made unreadable by a test must be opened up again before they can be emptied.
    for (auto it = fs::recursive_directory_iterator(
             strPath, fs::directory_options::skip_permission_denied, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        // Links are not followed, so rights are never changed on a folder outside the tree through
        // a symlink.
        if (it->is_directory(ec) && !it->is_symlink(ec))
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ecOpen);
    }
    // The top folder too, in case a test made it unreadable; add keeps the bits it already has.
    fs::permissions(strPath, fs::perms::owner_all, fs::perm_options::add, ecOpen);
    fs::remove_all(strPath, ec);
}
