/*
 * Maps comparison method numbers to names and back through one table whose index is the method
 * number.
 */
#include "engine/MethodName.h"

#include <array>
#include <cstddef>

namespace {

constexpr std::array<const char*, 4> METHOD_NAMES = {"name", "crc", "bytes", "md5"};

} // namespace

const char* MethodName(int nMethod) {
    if (nMethod < 0 || nMethod >= static_cast<int>(METHOD_NAMES.size()))
        return "";
    return METHOD_NAMES[static_cast<std::size_t>(nMethod)];
}

// Exact, case-sensitive match: "md5" gives 3, "MD5" gives -1.
int MethodFromName(const std::string& strName) {
    for (std::size_t i = 0; i < METHOD_NAMES.size(); ++i)
        if (strName == METHOD_NAMES[i])
            return static_cast<int>(i);
    return -1;
}
