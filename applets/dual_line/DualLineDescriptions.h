#pragma once
// The description step of the dual line-scan applets.
class FgPxWrapperImpl;

namespace vexa::dual_line {

// Fills one description tree per camera port (slot n for port n) and the applet's
// parameterInfoByProcess: the applet's generated rows, then, when switched on, the raw
// registers and the direct design parameters. Port 0 is complete before port 1 starts.
void buildParameterDescriptions(FgPxWrapperImpl& applet);

}  // namespace vexa::dual_line
