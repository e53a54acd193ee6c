// Fixture names such as "d3" or "f12": a prefix followed by a number.
#pragma once

#include <string>
#include <string_view>

// Built by appending to the prefix. The shorter "d" + std::to_string(n) inserts into the
// temporary, and GCC 12 at -O3 reports a -Wrestrict overlap there that cannot happen
// (GCC bug 105329).
template <typename Number>
std::string NumberedName(std::string_view strPrefix, Number n) {
    std::string strName(strPrefix);
    strName += std::to_string(n);
    return strName;
}
