/*
 * Writes a search's groups as text, JSON or CSV, in the order the groups were created, with sizes
 * from a function the caller gives. Text, JSON and DuplicateBytes all use SameFilePositions, which
 * puts the representative at position 0. Text and JSON use it to mark paths that name an earlier
 * file of the same group. In DuplicateBytes, such a name adds no bytes.
 */
#include "group/GroupOutput.h"

#include "engine/MethodName.h"
#include "group/JsonText.h"
#include "platform/FileIdentity.h"

void WriteGroupsText(std::ostream& out, const CDuplicateGroups& groups) {
    WriteGroupsText(out, groups, CTextLayout{}, GroupFileSize);
}

void WriteGroupsText(
    std::ostream& out, const CDuplicateGroups& groups, const CTextLayout& layout,
    const std::function<std::optional<std::int64_t>(const CDuplicateGroup&)>& fnGroupSize) {
    // chEnd ends every path, every size line and the empty record after each group, so with bNul
    // the output can be split on NUL alone.
    const char chEnd = layout.bNul ? '\0' : '\n';
    for (const CDuplicateGroup& group : groups.Groups()) {
        if (layout.bSize) {
            if (const auto nSize = fnGroupSize(group))
                out << *nSize << (*nSize == 1 ? " byte each:" : " bytes each:") << chEnd;
            else
                out << "unknown size:" << chEnd;
        }
        // sameFile has one entry per file with the representative at 0, so duplicate i is at i +
        // 1. A duplicate of the representative still gets "= " when bOmitFirst leaves the
        // representative out.
        const std::vector<int> sameFile = group.SameFilePositions();
        if (!layout.bOmitFirst)
            out << group.strRepresentative << chEnd;
        for (std::size_t i = 0; i < group.duplicates.size(); ++i)
            out << (sameFile[i + 1] >= 0 ? "= " : "") << group.duplicates[i] << chEnd;
        out << chEnd;
    }
}

// A known identity gives the size recorded when the pair was reported. Otherwise the file is
// stat'ed now, which gives nothing if that fails.
std::optional<std::int64_t> GroupFileSize(const CDuplicateGroup& group) {
    if (group.idRepresentative.IsKnown())
        return group.idRepresentative.nSize;
    return CurrentFileSize(group.strRepresentative);
}

std::int64_t DuplicateBytes(const CDuplicateGroups& groups) {
    std::int64_t nBytes = 0;
    for (const CDuplicateGroup& group : groups.Groups()) {
        const std::optional<std::int64_t> nSize = GroupFileSize(group);
        if (!nSize)
            continue;
        const std::vector<int> sameFile = group.SameFilePositions();
        // Starting at 1 leaves the kept representative uncounted. For example, with size 100, a
        // representative and two duplicates, one of them a hard link of the representative: only
        // one duplicate is counted, giving 100.
        for (std::size_t i = 1; i < sameFile.size(); ++i)
            if (sameFile[i] < 0)
                nBytes += *nSize;
    }
    return nBytes;
}

std::optional<std::int64_t> CurrentFileSize(const CString& strPath) {
    std::int64_t nSize = 0;
    if (!FileSizeFollowingLinks(strPath, nSize))
        return std::nullopt;
    return nSize;
}

void WriteGroupsJson(std::ostream& out, const CSearchSummary& summary,
                     const CDuplicateGroups& groups, const FileSizeFn& fnSize) {
    out << "{\n";
    out << "  \"folder\": " << JsonPath(summary.strFolder) << ",\n";
    out << "  \"recursive\": " << (summary.bRecursive ? "true" : "false") << ",\n";
    out << "  \"method\": " << JsonQuote(MethodName(summary.nMethod)) << ",\n";
    out << "  \"interrupted\": " << (summary.bInterrupted ? "true" : "false") << ",\n";
    if (summary.bHardLinks)
        out << "  \"hard_links\": true,\n";
    out << "  \"duplicates\": " << groups.DuplicateCount() << ",\n";
    out << "  \"groups\": [";
    bool bFirstGroup = true;
    for (const CDuplicateGroup& group : groups.Groups()) {
        out << (bFirstGroup ? "\n" : ",\n");
        bFirstGroup = false;
        out << "    {\"size\": ";
        // The size comes from fnSize on the representative path, CurrentFileSize by default, and
        // is written as null when it gives nothing.
        if (const auto nSize = fnSize(group.strRepresentative))
            out << *nSize;
        else
            out << "null";
        out << ", \"files\": [" << JsonPath(group.strRepresentative);
        for (const CString& strDuplicate : group.duplicates)
            out << ", " << JsonPath(strDuplicate);
        out << "]";
        if (summary.bHardLinks) {
            out << ", \"same_file_as\": [";
            // Each entry indexes into this group's "files" array, where the representative is 0;
            // null marks a path that is no earlier file.
            const std::vector<int> sameFile = group.SameFilePositions();
            for (std::size_t i = 0; i < sameFile.size(); ++i) {
                out << (i ? ", " : "");
                if (sameFile[i] >= 0)
                    out << sameFile[i];
                else
                    out << "null";
            }
            out << "]";
        }
        out << "}";
    }
    // With no groups the array closes right after its bracket, giving "groups": [].
    out << (bFirstGroup ? "]\n" : "\n  ]\n");
    out << "}\n";
}

namespace {

void WriteCsvPath(std::ostream& out, const CString& strPath) {
    out << '"';
    for (const char ch : strPath) {
        // A quote is doubled as CSV quoting requires. Commas and line breaks pass unchanged inside
        // the quotes.
        if (ch == '"')
            out << '"';
        out << ch;
    }
    out << '"';
}

} // namespace

void WriteGroupsCsv(std::ostream& out, const CDuplicateGroups& groups, const FileSizeFn& fnSize) {
    out << "group,size,path\n";
    std::size_t nGroup = 0;
    for (const CDuplicateGroup& group : groups.Groups()) {
        ++nGroup;
        // fnSize is asked once per group, and its answer is repeated on every row; the field is
        // left empty when it gives nothing.
        const auto nSize = fnSize(group.strRepresentative);
        const auto writeRow = [&](const CString& strPath) {
            out << nGroup << ',';
            if (nSize)
                out << *nSize;
            out << ',';
            WriteCsvPath(out, strPath);
            out << '\n';
        };
        writeRow(group.strRepresentative);
        for (const CString& strDuplicate : group.duplicates)
            writeRow(strDuplicate);
    }
}
