#pragma once
// Internal wiring of the access layer's sources.
#include "AccessLayer.h"

namespace vexa::access {
void resolveWriterIds(FgPxWrapperImpl& applet, int port, WriterIds& ids);
void registerRoutingBodies();
void registerWriterGetters();
// Publishes the port's simulator maxima again (the six simulator limit updaters); a
// failure of one leaves its record as it was.
void refreshSimulatorLimits(FgPxWrapperImpl& applet, int port) noexcept;
}  // namespace vexa::access
