#pragma once
// What one applet library gives the shared applet object: its tables, the setters and
// getters of its public parameters, and the family's own start-up steps. The generic
// applet glue (applets/glue) defines vexa::core::appletDefinition() once per applet
// library; what differs per family comes from the family's registerFamily().
#include <memory>

#include "AccessRows.h"
#include "AppletTables.h"
#include "ParameterHandlers.h"

class FgPxWrapperImpl;
class Fg_ConfigFileParser;

namespace vexa::core {

// Per-object state that a family's access layer keeps beside the port shadows (debug
// points, output formats, LUT copies, simulator timing, ...).
struct FamilyState {
    virtual ~FamilyState() = default;
};

// The family's start-up and configuration steps; a null step is skipped (the
// configuration key steps then read nothing and write nothing).
struct FamilySteps {
    std::unique_ptr<FamilyState> (*makeState)(FgPxWrapperImpl& applet) = nullptr;
    void (*retrievePxParameterIds)(FgPxWrapperImpl& applet) = nullptr;
    void (*buildParameterDescriptions)(FgPxWrapperImpl& applet) = nullptr;
    void (*readDesignMetadata)(FgPxWrapperImpl& applet) = nullptr;
    // Replaces the table-driven defaults when set.
    void (*applyParameterDefaults)(FgPxWrapperImpl& applet) = nullptr;
    bool (*readConfigFileKeys)(FgPxWrapperImpl& applet, Fg_ConfigFileParser* parser) = nullptr;
    void (*writeConfigFileKeys)(FgPxWrapperImpl& applet, Fg_ConfigFileParser* parser) = nullptr;
    // Runs per port when a configuration load has taken effect on it (its keys read whole,
    // or the load ended there after its setters had begun; never for a port the load left
    // as it was): what the loaded values imply beyond their own setters (a write that fails
    // reports its code to the load).
    void (*finishConfigLoad)(FgPxWrapperImpl& applet, int port) = nullptr;
};

struct AppletDefinition {
    const vexa::tables::AppletTables& tables;
    const ParameterHandlers& handlers;
    FamilySteps steps;
};

// Defined by the applet glue of each applet library.
const AppletDefinition& appletDefinition();

// What a family adds to the generic applet glue. The glue presets `steps` with the shared
// table-driven steps; the family may replace any of them.
struct FamilyHooks {
    // The per-object state; the access layer's AccessState when null.
    std::unique_ptr<FamilyState> (*makeState)(FgPxWrapperImpl& applet,
                                              const vexa::tables::AccessRows& rows) = nullptr;
    FamilySteps steps;
};

// Defined once by every family library (applets/<family>/, linked into the family's
// applets by the manifest): registers the family's setter and getter bodies, updaters and
// variants by name and sets its hooks. The glue calls it once per applet library, before
// the access layer takes the applet's rows.
void registerFamily(FamilyHooks& hooks);

}  // namespace vexa::core
