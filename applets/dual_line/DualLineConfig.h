#pragma once
// The configuration key steps of the dual line-scan applets: both port sections over the
// applet's generated key list (the gray, RGB and Bayer lists differ only as data).
class FgPxWrapperImpl;
class Fg_ConfigFileParser;

namespace vexa::dual_line {

bool readConfigFileKeys(FgPxWrapperImpl& applet, Fg_ConfigFileParser* parser);
void writeConfigFileKeys(FgPxWrapperImpl& applet, Fg_ConfigFileParser* parser);

}  // namespace vexa::dual_line
