#pragma once
// Words for the result codes that an applet answers, its own and those of the simulated
// host and board that it passes on.
#include <string>

namespace grabctl {

// The kind of applet that answered, as its Info query 0x0B00 reports it: -2078 means a
// pulse-form generator that no longer fits in area-scan applets, a string release with
// the wrong type code in line-scan ones.
enum class ScanKind { Line, Area };

// The meaning of a result code in a few words; "unknown error" for a code neither the
// applets nor the simulated platform answer.
const char* errorMeaning(int code, ScanKind kind);

// "<code>, <meaning>", the form every refusal message ends with.
std::string describeError(int code, ScanKind kind);

}  // namespace grabctl
