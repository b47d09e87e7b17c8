#pragma once
// The generated tables of the three dual line-scan applets. Each applet's generated entry
// header has the same file name, so a test that reads several declares them from here.
#include "AppletTables.h"

namespace vexa::tables {
const AppletTables& tables_grab_dual_base_line_gray();
const AppletTables& tables_grab_dual_base_line_rgb();
const AppletTables& tables_grab_dual_base_line_bayer_rg_gb();
}  // namespace vexa::tables
