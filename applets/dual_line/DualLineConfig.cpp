/*
 * Forwards configuration key reading and writing to the shared table routines, keeping no state
 * here.
 */
#include "DualLineConfig.h"

#include "ConfigSlots.h"

namespace vexa::dual_line {

bool readConfigFileKeys(FgPxWrapperImpl& applet, Fg_ConfigFileParser* parser) {
    // The shared reader's result reaches the caller unchanged.
    return vexa::core::readTableConfigKeys(applet, parser);
}

void writeConfigFileKeys(FgPxWrapperImpl& applet, Fg_ConfigFileParser* parser) {
    vexa::core::writeTableConfigKeys(applet, parser);
}

}  // namespace vexa::dual_line
