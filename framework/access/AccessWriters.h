#pragma once
// Internal wiring of the access layer's sources.
#include "AccessLayer.h"

namespace vexa::access {
void resolveWriterIds(FgPxWrapperImpl& applet, int port, WriterIds& ids);
void registerRoutingBodies();
void registerWriterGetters();
}  // namespace vexa::access
