// The names of the comparison methods, as the command line takes them and the saved results
// record them.
#pragma once

#include <string>

// The method's name ("name", "crc", "bytes", "md5"), or "" when the number is none of them.
const char* MethodName(int nMethod);
// The method number for a name, or -1.
int MethodFromName(const std::string& strName);
