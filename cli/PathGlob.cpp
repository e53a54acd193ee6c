#include "cli/PathGlob.h"

#include "platform/PathSeparator.h"

#include <cstdint>
#include <vector>

namespace {

// Patterns separate folders with "/" on every system, so that "\\" keeps its meaning (the next
// byte as it is); paths are matched with their separators spelled "/" (on Windows, where "\\"
// separates too, a copy is made so).
constexpr char PATTERN_SEPARATOR = '/';

// The path with its separators spelled as patterns spell them (used by Windows builds only).
[[maybe_unused]] std::string PathForPatterns(std::string_view path) {
    std::string strPath(path);
    for (char& ch : strPath)
        if (IsPathSeparator(ch))
            ch = PATTERN_SEPARATOR;
    return strPath;
}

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
            return bMatched != bNegate && ch != PATTERN_SEPARATOR;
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

// The matcher: whether pattern[p..] matches path[s..], for every (p, s) at most once, so
// that its cost is the product of the two lengths whatever the pattern ("**/**/**/..." over a
// deep path included), not exponential in the stars.
class CGlobMatcher {
public:
    CGlobMatcher(std::string_view pattern, std::string_view path)
        : m_pattern(pattern), m_path(path), m_known((pattern.size() + 1) * (path.size() + 1), 0) {}

    bool Matches(std::size_t p, std::size_t s) {
        std::uint8_t& known = m_known[p * (m_path.size() + 1) + s];
        if (known == 0)
            known = Decide(p, s) ? MATCHES : FAILS;
        return known == MATCHES;
    }

private:
    static constexpr std::uint8_t MATCHES = 1;
    static constexpr std::uint8_t FAILS = 2;

    bool Decide(std::size_t p, std::size_t s) {
        if (p == m_pattern.size())
            return s == m_path.size();
        const char ch = m_pattern[p];
        if (ch == '*') {
            if (p + 1 < m_pattern.size() && m_pattern[p + 1] == '*') {
                const std::size_t nRest = p + 2;
                // "**/" may match no folder at all.
                if (nRest < m_pattern.size() && m_pattern[nRest] == PATTERN_SEPARATOR &&
                    Matches(nRest + 1, s))
                    return true;
                // "**" matches nothing more, or one more byte of any kind.
                return Matches(nRest, s) || (s < m_path.size() && Matches(p, s + 1));
            }
            // "*" matches nothing more, or one more byte that is no separator.
            return Matches(p + 1, s) ||
                   (s < m_path.size() && m_path[s] != PATTERN_SEPARATOR && Matches(p, s + 1));
        }
        if (s >= m_path.size())
            return false;
        if (ch == '?')
            return m_path[s] != PATTERN_SEPARATOR && Matches(p + 1, s + 1);
        if (ch == '[') {
            std::size_t nEnd = 0;
            const bool bMatched = MatchSet(m_pattern, p + 1, m_path[s], nEnd);
            if (nEnd != 0)
                return bMatched && Matches(nEnd, s + 1);
            // An unclosed "[" is a plain byte.
        }
        std::size_t nLiteral = p;
        if (ch == '\\' && p + 1 < m_pattern.size())
            ++nLiteral;
        return m_pattern[nLiteral] == m_path[s] && Matches(nLiteral + 1, s + 1);
    }

    std::string_view m_pattern;
    std::string_view m_path;
    // 0 not yet known, else MATCHES or FAILS, for each (p, s).
    std::vector<std::uint8_t> m_known;
};

bool Match(std::string_view pattern, std::string_view path) {
    CGlobMatcher matcher(pattern, path);
    return matcher.Matches(0, 0);
}

bool MatchPathOrFolder(std::string_view pattern, std::string_view path) {
    if (Match(pattern, path))
        return true;
    for (std::size_t i = 0; i < path.size(); ++i)
        if (path[i] == PATTERN_SEPARATOR && Match(pattern, path.substr(0, i)))
            return true;
    return false;
}

} // namespace

bool GlobMatches(std::string_view pattern, std::string_view path) {
    if constexpr (WINDOWS_PATHS)
        return Match(pattern, PathForPatterns(path));
    return Match(pattern, path);
}

bool GlobMatchesPathOrFolder(std::string_view pattern, std::string_view path) {
    if constexpr (WINDOWS_PATHS)
        return MatchPathOrFolder(pattern, PathForPatterns(path));
    return MatchPathOrFolder(pattern, path);
}

EExcludePattern NormalizeExcludePattern(const std::string& strPattern, std::string& strNormalized) {
    std::string_view rest(strPattern);
    if (!rest.empty() && rest.front() == PATTERN_SEPARATOR)
        return EExcludePattern::Absolute;
    // "./dir" and "dir/" name the folder "dir", as a shell user means them.
    while (rest.size() >= 2 && rest[0] == '.' && rest[1] == PATTERN_SEPARATOR) {
        rest.remove_prefix(2);
        while (!rest.empty() && rest.front() == PATTERN_SEPARATOR)
            rest.remove_prefix(1);
    }
    while (rest.size() > 1 && rest.back() == PATTERN_SEPARATOR && rest[rest.size() - 2] != '\\')
        rest.remove_suffix(1);
    // Relative paths have no "." or ".." component, so a pattern with one never matches.
    std::size_t nStart = 0;
    while (nStart <= rest.size()) {
        std::size_t nEnd = rest.find(PATTERN_SEPARATOR, nStart);
        if (nEnd == std::string_view::npos)
            nEnd = rest.size();
        const std::string_view part = rest.substr(nStart, nEnd - nStart);
        if (part == ".." || part == ".")
            return EExcludePattern::DotComponent;
        nStart = nEnd + 1;
    }
    if (rest.empty() || rest == "/")
        return EExcludePattern::Empty;
    strNormalized.assign(rest);
    return EExcludePattern::Usable;
}
