#pragma once
// Std_entry's work: create the applet object, bind the host library, load the design,
// open the host grabber and fill the tables. Nothing throws out of it.
#include "AppletDefinition.h"
#include "vexa/host_api.h"

class FgPxWrapper;

namespace vexa::core {
// The applet object, or null with the code in *error (error may be null).
FgPxWrapper* startApplet(const AppletDefinition& definition, VexaBoardHandle boardHandle,
                         int* error, int initFlags);
}  // namespace vexa::core
