#include "cli/PathGlob.h"

#include "platform/PathSeparator.h"

namespace {

// Matches a bracket set at pattern[nPattern] (just past the "[") against ch; sets nEnd just
// past the closing "]". False, with nEnd 0, when the set is never closed (a plain "[" then).
bool MatchSet(std::string_view pattern, std::size_t nPattern, char ch, std::size_t& nEnd) {
    std::size_t i = nPattern;
    bool bNegate = false;
    if (i < pattern.size() && (pattern[i] == '!' || pattern[i] == '^')) {
        bNegate = true;
        ++i;
    }
    bool bMatched = false;
    bool bFirst = true;
    for (; i < pattern.size(); ++i) {
        if (pattern[i] == ']' && !bFirst) {
            nEnd = i + 1;
            return bMatched != bNegate && ch != g_chPathSeparator;
        }
        bFirst = false;
        const auto chLow = static_cast<unsigned char>(pattern[i]);
        if (i + 2 < pattern.size() && pattern[i + 1] == '-' && pattern[i + 2] != ']') {
            const auto chHigh = static_cast<unsigned char>(pattern[i + 2]);
            const auto chByte = static_cast<unsigned char>(ch);
            bMatched = bMatched || (chLow <= chByte && chByte <= chHigh);
            i += 2;
        } else {
            bMatched = bMatched || chLow == static_cast<unsigned char>(ch);
        }
    }
    nEnd = 0;
    return false;
}

bool Match(std::string_view pattern, std::string_view path) {
    std::size_t p = 0;
    std::size_t s = 0;
    while (p < pattern.size()) {
        const char ch = pattern[p];
        if (ch == '*') {
            const bool bAny = p + 1 < pattern.size() && pattern[p + 1] == '*';
            if (bAny) {
                std::size_t nRest = p + 2;
                // "**/" may match no folder at all.
                if (nRest < pattern.size() && pattern[nRest] == g_chPathSeparator &&
                    Match(pattern.substr(nRest + 1), path.substr(s)))
                    return true;
                for (std::size_t k = s; k <= path.size(); ++k)
                    if (Match(pattern.substr(nRest), path.substr(k)))
                        return true;
                return false;
            }
            for (std::size_t k = s; k <= path.size(); ++k) {
                if (Match(pattern.substr(p + 1), path.substr(k)))
                    return true;
                if (k < path.size() && path[k] == g_chPathSeparator)
                    return false;
            }
            return false;
        }
        if (s >= path.size())
            return false;
        if (ch == '?') {
            if (path[s] == g_chPathSeparator)
                return false;
            ++p;
            ++s;
            continue;
        }
        if (ch == '[') {
            std::size_t nEnd = 0;
            const bool bMatched = MatchSet(pattern, p + 1, path[s], nEnd);
            if (nEnd != 0) {
                if (!bMatched)
                    return false;
                p = nEnd;
                ++s;
                continue;
            }
            // An unclosed "[" is a plain byte.
        }
        if (ch == '\\' && p + 1 < pattern.size())
            ++p;
        if (pattern[p] != path[s])
            return false;
        ++p;
        ++s;
    }
    return s == path.size();
}

} // namespace

bool GlobMatches(std::string_view pattern, std::string_view path) {
    return Match(pattern, path);
}

bool GlobMatchesPathOrFolder(std::string_view pattern, std::string_view path) {
    if (Match(pattern, path))
        return true;
    for (std::size_t i = 0; i < path.size(); ++i)
        if (path[i] == g_chPathSeparator && Match(pattern, path.substr(0, i)))
            return true;
    return false;
}
