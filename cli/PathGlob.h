// Shell-style patterns over relative paths, for --exclude.
#pragma once

#include <string>
#include <string_view>

// Whether the whole path matches the pattern (in time bounded by the product of the two
// lengths). "*" matches any run of bytes but the separator,
// "?" one byte but the separator, "[...]" one byte of a set ("[!...]" or "[^...]" one byte
// outside it; "a-z" ranges), "\" takes the next byte as it is, and "**" matches any run of
// bytes, separators too; "**/" also matches nothing, so "**/x" matches "x" at the top.
bool GlobMatches(std::string_view pattern, std::string_view path);

// Whether the pattern matches the relative path or one of the folders on it ("build" and
// "build/**" both match "build/x/y"), so that a pattern naming a folder leaves out everything
// in it.
bool GlobMatchesPathOrFolder(std::string_view pattern, std::string_view path);

// What NormalizeExcludePattern found.
enum class EExcludePattern {
    Usable,
    // An absolute pattern: the paths matched are relative to the searched folder.
    Absolute,
    // A "." or ".." component, which no relative path has.
    DotComponent,
    // Nothing is left to match.
    Empty,
};

// The pattern as the matcher takes it: "./dir" and "dir/" mean "dir". A pattern that could
// never match a path relative to a searched folder is refused (anything but Usable).
EExcludePattern NormalizeExcludePattern(const std::string& strPattern, std::string& strNormalized);
