#pragma once
// The table-driven description step: one description tree per camera port from the
// applet's generated rows, with the family's options (AppletTables::descriptionOptions).
// The generic applet glue hands it to FamilySteps::buildParameterDescriptions.
class FgPxWrapperImpl;

namespace vexa::core {

// Fills slot n for port n and the applet's parameterInfoByProcess: the generated rows, then,
// when switched on, the raw registers and the direct design parameters. Port 0 is complete
// before port 1 starts.
void buildTableDescriptions(FgPxWrapperImpl& applet);

}  // namespace vexa::core
