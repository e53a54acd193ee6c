#pragma once

#include "platform/ByteString.h"
#include "search/MessageTarget.h"
#include "search/RemovalNotices.h"

#include <memory>

// The inputs of one search, handed to the worker, which owns the record from then on.
struct SearchParams {
    // The folder to search, as the user entered it, with or without a trailing separator.
    CString strFolder;
    // Include subfolders.
    bool bRecursive = false;
    // Report every further path of a file already met (a hard link, the file seen again
    // through a bind mount) as a duplicate of its first path, instead of passing it over.
    // The window never sets it: one file is never its own duplicate there.
    bool bHardLinks = false;
    // The front end that every message of the search goes to.
    std::shared_ptr<CMessageTarget> hWndDlg;
    // Where the front end tells of files it removes during the search; none when it removes
    // nothing while a search runs.
    std::shared_ptr<CRemovalNotices> pRemovals;
    // Run the quick search (the grouped engine) in the worker's place.
    bool bQuickSearch = false;
    // The quick search's digest cache file; empty: none is used.
    CString strDigestCache;
};
