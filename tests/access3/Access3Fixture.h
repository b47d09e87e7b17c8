#pragma once
// One opened applet (by default the gray one, defaults not applied) against the host
// stand-in; its journal holds the design writes the host took.
#include <string>
#include <utility>

#include "AppletSession.h"

namespace access3test {

using namespace coretest;

inline const std::string kP[3] = {prefix(0), prefix(1), prefix(2)};

class Access3 : public AppletSession {
protected:
    explicit Access3(std::string applet = kGrayApplet, int initFlags = 1)
        : AppletSession({.applet = std::move(applet), .initFlags = initFlags, .successfulWritesOnly = true}) {}
};

}  // namespace access3test
