#pragma once

#include "platform/ByteString.h"
#include "search/MessageTarget.h"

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
};
