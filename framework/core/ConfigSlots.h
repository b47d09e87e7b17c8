#pragma once
// The table-driven configuration key steps: the applet's generated key list
// (AppletTables::configKeys) written through the registered getters and read back into
// the port shadows and through the registered setters. A family hands them to its
// FamilySteps (readConfigFileKeys, writeConfigFileKeys).
class FgPxWrapperImpl;
class Fg_ConfigFileParser;

namespace vexa::core {

// false when the parser is null or a key the load reads is missing.
bool readTableConfigKeys(FgPxWrapperImpl& applet, Fg_ConfigFileParser* parser);
// Marks the parser's save failed when a key the load reads cannot be written.
void writeTableConfigKeys(FgPxWrapperImpl& applet, Fg_ConfigFileParser* parser);

}  // namespace vexa::core
