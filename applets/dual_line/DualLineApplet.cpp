// Family glue of the dual line-scan applets: one source, compiled once per applet library
// with VEXA_APPLET naming the applet. It hands the shared applet object the applet's
// tables and the registry of its parameter setters and getters.
#include "AccessLayer.h"
#include "AccessRowsEntry.h"
#include "AppletDefinition.h"
#include "AppletTablesEntry.h"
#include "AreaCommon.h"
#include "DualLineConfig.h"
#include "DualLineDescriptions.h"
#include "ImageAccess.h"
#include "ParameterHandlers.h"

#ifndef VEXA_APPLET
#error "VEXA_APPLET must name the applet"
#endif
#define VEXA_JOIN2(a, b) a##b
#define VEXA_JOIN(a, b) VEXA_JOIN2(a, b)
#define VEXA_APPLET_TABLES VEXA_JOIN(tables_, VEXA_APPLET)

namespace vexa::core {

const AppletDefinition& appletDefinition() {
    static const ParameterHandlers handlers = [] {
        ParameterHandlers registry;
        // Cached getters of the shadow-valued parameters; the access layer's own
        // setters and getters take their rows as they are added.
        vexa::access::registerImageAccess();
        vexa::area_common::registerAreaCommon();
        vexa::access::registerAccessLayer(registry, vexa::tables::VEXA_JOIN(accessRows_, VEXA_APPLET)());
        addShadowGetters(registry, vexa::tables::VEXA_APPLET_TABLES());
        return registry;
    }();
    static const AppletDefinition definition{
        vexa::tables::VEXA_APPLET_TABLES(), handlers,
        FamilySteps{.makeState =
                        [](FgPxWrapperImpl& applet) {
                            return vexa::area_common::makeColourState(
                                applet, vexa::tables::VEXA_JOIN(accessRows_, VEXA_APPLET)());
                        },
                    .retrievePxParameterIds = &vexa::access::retrievePxParameterIds,
                    .buildParameterDescriptions = &vexa::dual_line::buildParameterDescriptions,
                    .readDesignMetadata = &vexa::access::readDesignMetadata,
                    .readConfigFileKeys = &vexa::dual_line::readConfigFileKeys,
                    .writeConfigFileKeys = &vexa::dual_line::writeConfigFileKeys}};
    return definition;
}

}  // namespace vexa::core
