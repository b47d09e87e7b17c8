#pragma once
// The generated tables of the three dual area-scan applets. Each applet's generated entry
// header has the same file name, so a test that reads several declares them from here.
#include "AppletTables.h"

namespace vexa::tables {
const AppletTables& tables_grab_dual_base_area_bayer();
const AppletTables& tables_grab_dual_base_area_gray();
const AppletTables& tables_grab_dual_base_area_rgb();
}  // namespace vexa::tables
