#pragma once
// The table-driven configuration key steps: the applet's generated key list
// (AppletTables::configKeys) written through the registered getters and read back into
// the port shadows and through the registered setters. A family hands them to its
// FamilySteps (readConfigFileKeys, writeConfigFileKeys).
#include <cstddef>

class FgPxWrapperImpl;
class Fg_ConfigFileParser;

namespace vexa::core {

// The longest line the applet writes into a file: a text key line ("key='text';") of its
// longest key with the longest text its getters hand back. Its file readers refuse a file
// with a longer line.
std::size_t longestFileLine(const FgPxWrapperImpl& applet);

// false when the parser is null or a key the load reads is missing.
bool readTableConfigKeys(FgPxWrapperImpl& applet, Fg_ConfigFileParser* parser);
// Marks the parser's save failed when a key the load reads cannot be written.
void writeTableConfigKeys(FgPxWrapperImpl& applet, Fg_ConfigFileParser* parser);

}  // namespace vexa::core
