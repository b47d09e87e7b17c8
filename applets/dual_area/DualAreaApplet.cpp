// Family glue of the dual area-scan applets: one source, compiled once per applet library
// with VEXA_APPLET naming the applet. It hands the shared applet object the applet's
// tables, the registry of its parameter setters and getters and the family's steps; the
// engines are those of the dual line-scan applets, the difference lies in the tables.
#include "AccessLayer.h"
#include "AccessRowsEntry.h"
#include "AppletDefinition.h"
#include "AppletTablesEntry.h"
#include "AreaCommon.h"
#include "ConfigSlots.h"
#include "ImageAccess.h"
#include "ParameterHandlers.h"

#ifndef VEXA_APPLET
#error "VEXA_APPLET must name the applet"
#endif
#define VEXA_JOIN2(a, b) a##b
#define VEXA_JOIN(a, b) VEXA_JOIN2(a, b)
#define VEXA_APPLET_TABLES VEXA_JOIN(tables_, VEXA_APPLET)
#define VEXA_APPLET_ROWS VEXA_JOIN(accessRows_, VEXA_APPLET)

namespace vexa::core {

const AppletDefinition& appletDefinition() {
    static const ParameterHandlers handlers = [] {
        ParameterHandlers registry;
        vexa::access::registerImageAccess();
        vexa::area_common::registerAreaCommon();
        vexa::access::registerAccessLayer(registry, vexa::tables::VEXA_APPLET_ROWS());
        addShadowGetters(registry, vexa::tables::VEXA_APPLET_TABLES());
        return registry;
    }();
    static const AppletDefinition definition{
        vexa::tables::VEXA_APPLET_TABLES(), handlers,
        FamilySteps{.makeState =
                        [](FgPxWrapperImpl& applet) {
                            return vexa::area_common::makeColourState(applet,
                                                                      vexa::tables::VEXA_APPLET_ROWS());
                        },
                    .retrievePxParameterIds = &vexa::access::retrievePxParameterIds,
                    .readDesignMetadata = &vexa::access::readDesignMetadata,
                    .readConfigFileKeys = &readTableConfigKeys,
                    .writeConfigFileKeys = &writeTableConfigKeys}};
    return definition;
}

}  // namespace vexa::core
