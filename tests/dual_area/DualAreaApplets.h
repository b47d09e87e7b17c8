#pragma once
// The three dual area-scan applets and the facts about them that several tests check.
#include <ostream>
#include <string>

#include "DualAreaTables.h"

namespace areatest {

struct AreaApplet {
    const char* name;
    int publicCount;    // catalogue entries
    int designCount;    // design-parameter binding list
    const vexa::tables::AppletTables& (*tables)();
};

inline void PrintTo(const AreaApplet& applet, std::ostream* out) { *out << applet.name; }

inline const AreaApplet kAreaApplets[] = {
    {"grab_dual_base_area_bayer", 157, 291, vexa::tables::tables_grab_dual_base_area_bayer},
    {"grab_dual_base_area_gray", 154, 285, vexa::tables::tables_grab_dual_base_area_gray},
    {"grab_dual_base_area_rgb", 156, 261, vexa::tables::tables_grab_dual_base_area_rgb},
};

inline std::string testName(const AreaApplet& applet) {
    return std::string(applet.name).substr(std::string("grab_dual_base_area_").size());
}

}  // namespace areatest
