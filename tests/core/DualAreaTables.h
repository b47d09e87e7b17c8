#pragma once
// The generated tables and access rows of the three dual area-scan applets. Each applet's generated entry
// header has the same file name, so a test that reads several declares them from here.
#include "AccessRows.h"
#include "AppletTables.h"

namespace vexa::tables {
const AppletTables& tables_grab_dual_base_area_bayer();
const AppletTables& tables_grab_dual_base_area_gray();
const AppletTables& tables_grab_dual_base_area_rgb();
const AccessRows& accessRows_grab_dual_base_area_bayer();
const AccessRows& accessRows_grab_dual_base_area_gray();
const AccessRows& accessRows_grab_dual_base_area_rgb();
}  // namespace vexa::tables
