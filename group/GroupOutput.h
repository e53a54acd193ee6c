// Writes the groups of a search: as text in the layout duplicate finders share, as one JSON
// document, or as CSV.
#pragma once

#include "group/DuplicateGroups.h"
#include "platform/ByteString.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>

// Text: per group the representative, then its duplicates, one path a line as raw bytes,
// and a blank line after the group. A duplicate that is the same file as an earlier path of
// its group (reported only on request: hard links, bind mounts) is written after "= ".
void WriteGroupsText(std::ostream& out, const CDuplicateGroups& groups);

// How the text is laid out beyond that.
struct CTextLayout {
    // After every path a NUL instead of a line break, and a NUL instead of the blank line
    // after every group.
    bool bNul = false;
    // Before every group "N bytes each:" on a line (ended as a path is).
    bool bSize = false;
    // Leave out each group's first file (the kept one).
    bool bOmitFirst = false;
};
// The size "-S" writes is the representative's as the search saw it, else as it is now.
void WriteGroupsText(
    std::ostream& out, const CDuplicateGroups& groups, const CTextLayout& layout,
    const std::function<std::optional<std::int64_t>(const CDuplicateGroup&)>& fnGroupSize);

// The size of a group's files: as the search recorded it, else as the file is now.
std::optional<std::int64_t> GroupFileSize(const CDuplicateGroup& group);

// The bytes the duplicates take: per group its file size for every duplicate that is not
// another name of a file already counted (removing such a name frees nothing).
std::int64_t DuplicateBytes(const CDuplicateGroups& groups);

struct CSearchSummary {
    CString strFolder;
    bool bRecursive = false;
    int nMethod = 0;
    // The search was stopped before it reached its end.
    bool bInterrupted = false;
    // Every name of one file was reported: each group tells which paths are the same file.
    bool bHardLinks = false;
};

// The size of a file in bytes, or nothing when it cannot be had.
using FileSizeFn = std::function<std::optional<std::int64_t>(const CString&)>;
// The size as the file system gives it now (stat, following links).
std::optional<std::int64_t> CurrentFileSize(const CString& strPath);

// JSON: one document with the summary fields, the total and the groups, each with its
// representative's size and its files (representative first). Paths follow JsonPath.
void WriteGroupsJson(std::ostream& out, const CSearchSummary& summary,
                     const CDuplicateGroups& groups, const FileSizeFn& fnSize = CurrentFileSize);

// CSV: a header line "group,size,path", then one line per file, representative first: the
// group's number (from 1), its representative's size (empty when it cannot be had) and the
// path in double quotes (a quote in it doubled). The path's bytes are written as they are.
void WriteGroupsCsv(std::ostream& out, const CDuplicateGroups& groups,
                    const FileSizeFn& fnSize = CurrentFileSize);
