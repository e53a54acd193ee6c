/*
 * Builds the temporary names that actions give files, and recognises such names again so that a
 * leftover one can be told from a user's file.
 */
#include "actions/PrivateName.h"

namespace {

// A short prefix of the name, so that the private name stays within the name limit.
constexpr std::size_t NAME_PREFIX_BYTES = 160;
constexpr std::string_view ASIDE_MARK = ".twinsift-aside-";
constexpr std::string_view LINK_MARK = ".twinsift-link-";

} // namespace

CString PrivateName(EPrivateName kind, const CString& strName, std::uint64_t nInode,
                    unsigned nAttempt) {
    // A 300-byte name keeps only its first 160 bytes.
    const CString strPrefix = strName.substr(0, NAME_PREFIX_BYTES);
    const std::string_view strMark = kind == EPrivateName::Aside ? ASIDE_MARK : LINK_MARK;
    // For name photo.jpg, inode 1234, attempt 0 and kind Aside, the result is
    // .photo.jpg.twinsift-aside-1234-0.
    return CStringFormat(".%s%.*s%llu-%u", strPrefix.c_str(), static_cast<int>(strMark.size()),
                         strMark.data(), static_cast<unsigned long long>(nInode), nAttempt);
}

bool IsPrivateName(std::string_view strName) {
    if (strName.empty() || strName.front() != '.')
        return false;
    for (const std::string_view strMark : {ASIDE_MARK, LINK_MARK}) {
        // The last match is used, so a mark inside the original name is passed over. A mark at 0
        // cannot come from PrivateName, which always puts a dot before it.
        const std::size_t nMark = strName.rfind(strMark);
        if (nMark == std::string_view::npos || nMark == 0)
            continue;
        // What follows the mark is "INODE-ATTEMPT".
        const std::string_view strTail = strName.substr(nMark + strMark.size());
        const std::size_t nDash = strTail.find('-');
        // The dash needs something before it and something after it.
        if (nDash == 0 || nDash == std::string_view::npos || nDash + 1 == strTail.size())
            continue;
        if (strTail.find_first_not_of("0123456789-") == std::string_view::npos)
            return true;
    }
    return false;
}
