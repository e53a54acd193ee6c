#include "engine/CompareByName.h"

#include "platform/PathSeparator.h"

#include <algorithm>

std::string_view FileNameOf(std::string_view strPath) {
    // A plain backward scan: the name is short and at the end, and this runs for both paths of
    // every comparison of a name search.
    std::size_t nStart = strPath.size();
    while (nStart > 0 && !IsPathSeparator(strPath[nStart - 1]))
        --nStart;
    return strPath.substr(nStart);
}

int CompareByName(const CString& path, const CString& representative) {
    // string_view compares as unsigned char (char_traits<char>::compare), so bytes above 0x7F
    // sort after all of ASCII.
    const int nResult = FileNameOf(path).compare(FileNameOf(representative));
    return nResult < 0 ? -1 : (nResult > 0 ? 1 : 0);
}
