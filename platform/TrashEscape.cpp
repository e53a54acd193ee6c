/*
 * Keeps ASCII letters, digits and the KEEP bytes, and writes every other byte as % plus two
 * upper-case hex digits, so bytes of 128 and up are always escaped.
 */
#include "platform/Trash.h"

#include <string_view>

CString EscapeTrashPath(const CString& strPath) {
    constexpr std::string_view KEEP = "-_.!~*'()/";
    constexpr char HEX[] = "0123456789ABCDEF";
    CString strEscaped;
    for (const char ch : strPath) {
        const auto byte = static_cast<unsigned char>(ch);
        const bool bPlain = (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
                            (byte >= '0' && byte <= '9') || KEEP.find(ch) != std::string_view::npos;
        if (bPlain) {
            strEscaped += ch;
        } else {
            strEscaped += '%';
            // A space, byte 0x20, becomes "%20": high nibble 2, low nibble 0.
            strEscaped += HEX[byte >> 4];
            strEscaped += HEX[byte & 0x0F];
        }
    }
    return strEscaped;
}
