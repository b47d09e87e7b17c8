#pragma once
// Texts between the applet, the terminal and the JSON document. A text the user gives
// (a file name, a design text) travels byte for byte; the applet's own texts (labels,
// units, enumeration texts, Info texts, names) are Latin-1 and shown as UTF-8.
#include <string>

namespace grabctl {

// Every byte taken as a Latin-1 character, written as UTF-8.
std::string latin1ToUtf8(const std::string& text);

// True when the bytes are well-formed UTF-8 (shortest forms, no surrogates, at most
// U+10FFFF).
bool isUtf8(const std::string& text);

// A value's text for the JSON document, which holds UTF-8 only: the bytes themselves when
// they are UTF-8, else each byte taken as Latin-1.
std::string jsonSafe(const std::string& text);

// A text the user gave, as a message shows it: whole up to 200 bytes; a longer one as its
// first 60 bytes (no UTF-8 character cut) and its length, "abc... (2097152 bytes)", and
// with `tail` its last bytes after that, "abc... (2097152 bytes) ...xyz".
std::string shortened(const std::string& text, size_t tail = 0);

}  // namespace grabctl
