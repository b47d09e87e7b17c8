#pragma once
// The table-driven description step: one description tree per camera port from the
// applet's generated rows, with the family's options (AppletTables::descriptionOptions).
// The generic applet glue hands it to FamilySteps::buildParameterDescriptions.
#include <cstdint>

#include "AppletTables.h"
#include "ParameterHandlers.h"

class FgPxWrapperImpl;

namespace vexa::core {

// Throws -6000 when `value` lies outside the minimum and maximum that the parameter's row
// in the generated descriptions gives on the port (a double also when it is not finite): the
// static range, not the maximum a set rewrites at run time, nor the step or the entries.
// A parameter without a numeric row (an enumeration, a text, none at all) passes.
void checkDescribedRange(const vexa::tables::AppletTables& tables, std::int32_t id, int port, const SetValue& value);

// Fills slot n for port n and the applet's parameterInfoByProcess: the generated rows, then,
// when switched on, the raw registers and the direct design parameters. Port 0 is complete
// before port 1 starts.
void buildTableDescriptions(FgPxWrapperImpl& applet);

}  // namespace vexa::core
