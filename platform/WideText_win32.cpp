#include "platform/WideText_win32.h"

#include <cerrno>
#include <vector>
#include <windows.h>

namespace {

constexpr char32_t SURROGATE_FIRST = 0xD800;
constexpr char32_t LOW_SURROGATE_FIRST = 0xDC00;
constexpr char32_t SURROGATE_LAST = 0xDFFF;

// Decodes one code point at nAt (moved past it); false for an invalid sequence.
bool DecodeOne(const CString& str, std::size_t& nAt, char32_t& cp) {
    const auto lead = static_cast<unsigned char>(str[nAt]);
    std::size_t nMore = 0;
    char32_t nMin = 0;
    // Lead bytes C0 and C1 fall to the else branch, since they could only start overlong two-byte
    // forms; F5 and up would start values past 0x10FFFF.
    if (lead < 0x80) {
        cp = lead;
    } else if (lead >= 0xC2 && lead < 0xE0) {
        cp = lead & 0x1Fu;
        nMore = 1;
        nMin = 0x80;
    } else if (lead >= 0xE0 && lead < 0xF0) {
        cp = lead & 0x0Fu;
        nMore = 2;
        nMin = 0x800;
    } else if (lead >= 0xF0 && lead < 0xF5) {
        cp = lead & 0x07u;
        nMore = 3;
        nMin = 0x10000;
    } else {
        return false;
    }
    // nAt is below the size here, so this cannot wrap; it counts the bytes after the lead.
    if (str.size() - nAt - 1 < nMore)
        return false;
    for (std::size_t i = 1; i <= nMore; ++i) {
        const auto next = static_cast<unsigned char>(str[nAt + i]);
        if ((next & 0xC0u) != 0x80u)
            return false;
        cp = (cp << 6) | (next & 0x3Fu);
    }
    // nMin refuses overlong forms: E0 80 80 decodes to 0, below 0x800. Surrogates are not refused,
    // so ED A0 80 gives 0xD800.
    if (cp < nMin || cp > 0x10FFFF)
        return false;
    nAt += nMore + 1;
    return true;
}

void AppendUtf8(CString& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

} // namespace

bool WideFromUtf8(const CString& strText, std::wstring& out) {
    out.clear();
    out.reserve(strText.size());
    bool bAfterHigh = false;
    for (std::size_t nAt = 0; nAt < strText.size();) {
        char32_t cp = 0;
        if (!DecodeOne(strText, nAt, cp)) {
            out.clear();
            return false;
        }
        // A high surrogate followed by a low one is a pair written in two pieces, which WTF-8
        // forbids: it would give a second spelling of one name.
        if (bAfterHigh && cp >= LOW_SURROGATE_FIRST && cp <= SURROGATE_LAST) {
            out.clear();
            return false;
        }
        // Only a surrogate decoded from three bytes sets this; a code point of 0x10000 or more is
        // written as a true pair below.
        bAfterHigh = cp >= SURROGATE_FIRST && cp < LOW_SURROGATE_FIRST;
        if (cp >= 0x10000) {
            // For U+1F600 this leaves 0xF600, giving the high unit D800 + 0x3D = D83D and the low
            // unit DC00 + 0x200 = DE00.
            cp -= 0x10000;
            out += static_cast<wchar_t>(SURROGATE_FIRST + (cp >> 10));
            out += static_cast<wchar_t>(LOW_SURROGATE_FIRST + (cp & 0x3FF));
        } else {
            out += static_cast<wchar_t>(cp);
        }
    }
    return true;
}

CString Utf8FromWide(const wchar_t* pszText, std::size_t nLength) {
    CString out;
    out.reserve(nLength);
    for (std::size_t i = 0; i < nLength; ++i) {
        char32_t cp = static_cast<char16_t>(pszText[i]);
        // A high unit is combined only when a low unit follows it; otherwise it is written alone.
        if (cp >= SURROGATE_FIRST && cp < LOW_SURROGATE_FIRST && i + 1 < nLength) {
            const char32_t low = static_cast<char16_t>(pszText[i + 1]);
            if (low >= LOW_SURROGATE_FIRST && low <= SURROGATE_LAST) {
                cp = 0x10000 + ((cp - SURROGATE_FIRST) << 10) + (low - LOW_SURROGATE_FIRST);
                ++i;
            }
        }
        // An unpaired surrogate is written as its own code point: WTF-8.
        AppendUtf8(out, cp);
    }
    return out;
}

bool LongWidePath(const CString& strPath, std::wstring& out) {
    out.clear();
    if (strPath.empty()) {
        errno = ENOENT;
        return false;
    }
    std::wstring strWide;
    if (!WideFromUtf8(strPath, strWide)) {
        errno = EINVAL;
        return false;
    }
    for (wchar_t& ch : strWide)
        if (ch == L'/')
            ch = L'\\';
    // Already in the long form: taken literally, as the system takes it.
    if (strWide.starts_with(L"\\\\?\\")) {
        out = std::move(strWide);
        return true;
    }
    // When the buffer is too small, GetFullPathNameW returns the size it needs counting the null,
    // and the loop grows to it and retries; a result shorter than the buffer excludes the null.
    std::vector<wchar_t> full(strWide.size() + MAX_PATH);
    for (;;) {
        const DWORD nLength = GetFullPathNameW(strWide.c_str(), static_cast<DWORD>(full.size()),
                                               full.data(), nullptr);
        if (nLength == 0) {
            errno = EINVAL;
            return false;
        }
        if (nLength < full.size()) {
            full.resize(nLength);
            break;
        }
        full.resize(nLength + 1);
    }
    const std::wstring strFull(full.begin(), full.end());
    if (strFull.starts_with(L"\\\\.\\") || strFull.starts_with(L"\\\\?\\"))
        out = strFull;
    else if (strFull.starts_with(L"\\\\"))
        out = L"\\\\?\\UNC\\" + strFull.substr(2);
    else
        out = L"\\\\?\\" + strFull;
    return true;
}
