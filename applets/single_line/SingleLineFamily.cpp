// The single line-scan family: one camera port (process 0) with its board-level trigger
// block in process 1. Registration, design-parameter binding, the description trees and the
// design metadata are the shared table-driven steps over the applets' tables.
//
// The family registers no setter or getter bodies of its own yet: until its parameter rows
// (families/single_line/setters.csv and getters.csv) name them, every shadow-valued
// parameter reads back through its cached getter and a set answers "not supported" (-2130).
#include "AppletDefinition.h"

void vexa::core::registerFamily(FamilyHooks&) {}
