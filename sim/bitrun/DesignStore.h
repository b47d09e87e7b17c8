#pragma once
// The loaded designs, shared by the runtime stand-in and the host stand-in (which links
// libbitrun.so): the host opens its grabber on a design that the runtime loaded.

#include <vexa/host_api.h>

#include <memory>
#include <vector>

#include "Design.h"

namespace vexa::sim {

struct LoadedDesign {
    Design design;
    std::vector<EventDescriptor> events;  // names point into `design`
};

// The design loaded under a handle, or null. The host keeps the pointer while its grabber
// is open, so the design outlives its release until then.
VEXA_API std::shared_ptr<const LoadedDesign> findLoadedDesign(BitrunAppletHandle handle);

} // namespace vexa::sim
