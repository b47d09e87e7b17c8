// The single area-scan family: one camera port (process 0) with its area trigger unit in
// process 1. Registration, design-parameter binding, the description trees and the design
// metadata are the shared table-driven steps over the applets' tables.
//
// The family registers no setter or getter bodies of its own yet: its parameter rows
// (families/single_area/setters.csv and getters.csv) will name the area geometry, colour
// and trigger bodies of applets/area_common, registered here as the dual area-scan family
// does. Until then every shadow-valued parameter reads back through its cached getter and
// a set answers "not supported" (-2130).
#include "AppletDefinition.h"

void vexa::core::registerFamily(FamilyHooks&) {}
