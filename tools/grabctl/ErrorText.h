#pragma once
// Words for the result codes that an applet answers.
#include <string>

namespace grabctl {

// The meaning of an applet result code in a few words; "unknown error" for a code the
// applets never answer.
const char* errorMeaning(int code);

// "<code>, <meaning>", the form every failure message ends with.
std::string describeError(int code);

}  // namespace grabctl
