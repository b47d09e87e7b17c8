// The applet glue: one source, compiled once per applet library with VEXA_APPLET naming
// the applet. It hands the shared applet object the applet's tables, the registry of its
// parameter setters and getters, and the start-up steps: the shared table-driven ones,
// with whatever the family's registerFamily() replaces.
#include "AccessLayer.h"
#include "AccessRowsEntry.h"
#include "AppletDefinition.h"
#include "AppletTablesEntry.h"
#include "ConfigSlots.h"
#include "ImageAccess.h"
#include "ParameterHandlers.h"
#include "TableDescriptions.h"

#ifndef VEXA_APPLET
#error "VEXA_APPLET must name the applet"
#endif
#define VEXA_JOIN2(a, b) a##b
#define VEXA_JOIN(a, b) VEXA_JOIN2(a, b)

namespace vexa::core {

namespace {

const vexa::tables::AppletTables& tables() { return vexa::tables::VEXA_JOIN(tables_, VEXA_APPLET)(); }
const vexa::tables::AccessRows& rows() { return vexa::tables::VEXA_JOIN(accessRows_, VEXA_APPLET)(); }

const FamilyHooks& hooks() {
    static const FamilyHooks family = [] {
        FamilyHooks h;
        h.steps = FamilySteps{.retrievePxParameterIds = &vexa::access::retrievePxParameterIds,
                              .buildParameterDescriptions = &buildTableDescriptions,
                              .readDesignMetadata = &vexa::access::readDesignMetadata,
                              .readConfigFileKeys = &readTableConfigKeys,
                              .writeConfigFileKeys = &writeTableConfigKeys,
                              .finishConfigLoad = &vexa::access::finishConfigLoad};
        registerFamily(h);
        return h;
    }();
    return family;
}

std::unique_ptr<FamilyState> makeState(FgPxWrapperImpl& applet) {
    const FamilyHooks& family = hooks();
    return family.makeState != nullptr ? family.makeState(applet, rows())
                                       : vexa::access::makeAccessState(applet);
}

}  // namespace

const AppletDefinition& appletDefinition() {
    static const ParameterHandlers handlers = [] {
        ParameterHandlers registry;
        hooks();  // the family's bodies are registered before the rows are taken
        vexa::access::registerAccessLayer(registry, rows());
        // Cached getters of the shadow-valued parameters that have no getter of their own.
        addShadowGetters(registry, tables());
        return registry;
    }();
    static const AppletDefinition definition = [] {
        FamilySteps steps = hooks().steps;
        if (steps.makeState == nullptr) steps.makeState = &makeState;
        return AppletDefinition{tables(), handlers, steps};
    }();
    return definition;
}

}  // namespace vexa::core
