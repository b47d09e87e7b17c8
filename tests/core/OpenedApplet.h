#pragma once
// One opened applet (by default the gray one, defaults not applied) against the host
// stand-in; its journal holds the design writes the host took.
#include <string>
#include <utility>

#include "AppletSession.h"

namespace coretest {

// The design-parameter prefixes of port 0 and port 1, and of the gray applet's trigger process.
inline const std::string kP[2] = {prefix(0), prefix(1)};
inline const std::string kTriggerP = prefix(grayApplet().triggerProcess);

class OpenedApplet : public AppletSession {
protected:
    explicit OpenedApplet(std::string applet = grayApplet().name, int initFlags = 1)
        : AppletSession({.applet = std::move(applet), .initFlags = initFlags, .successfulWritesOnly = true}) {}
};

}  // namespace coretest
