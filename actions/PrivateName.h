// The names an action gives a file for a moment, in the file's own folder: a file set aside
// while its removal is decided, and a link made before it takes a duplicate's place. They are
// hidden, say whose they are, and are never taken for a file of the user's: should one be left
// behind (the process killed in between), the next run recognises it and never keeps it over
// a file of the user's, so acting on its group clears it away.
#pragma once

#include "platform/ByteString.h"

#include <cstdint>
#include <string_view>

enum class EPrivateName {
    // The file itself, set aside under another name until it is removed or put back.
    Aside,
    // A new name of the kept file, made to replace a duplicate.
    Link,
};

// How many names an action tries before it gives up (each taken one is passed over).
inline constexpr unsigned PRIVATE_NAME_ATTEMPTS = 100;

// The private name number nAttempt for strName (the file's name) in its folder: within the
// name limit whatever strName's length.
CString PrivateName(EPrivateName kind, const CString& strName, std::uint64_t nInode,
                    unsigned nAttempt);

// Whether a name is one an action gave a file for a moment.
bool IsPrivateName(std::string_view strName);
