// The user's home folder, and paths that begin with "~" meaning it.
#pragma once

#include "platform/ByteString.h"

// $HOME when it holds an absolute path, else the password database's home of the real user;
// empty when neither is known.
CString HomeFolder();

// Where the user's programs keep caches: $XDG_CACHE_HOME when it holds an absolute path, else
// ".cache" in the home folder; empty when neither is known.
CString CacheHomeFolder();

// "~" alone, or "~/" and more, with the "~" replaced by strHome; any other path (including
// "~name") is returned as it is, as is every path when strHome is empty.
CString ExpandHomeFolder(const CString& strPath, const CString& strHome = HomeFolder());
