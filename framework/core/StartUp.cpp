/*
 * Turns an applet definition into a running applet object, or into a null pointer with an error
 * code. startApplet holds the new object in a unique_ptr and translates what is thrown, while
 * openApplet runs the ordered steps and reports ordinary failures by return value. Ownership of
 * the design handle changes midway: openApplet holds it until setBoardAndAppletHandles hands it to
 * the object.
 */
#include "StartUp.h"

#include <exception>
#include <memory>
#include <new>
#include <string>

#include "ErrorCodes.h"
#include "FgPxWrapperImpl.h"
#include "Logging.h"
#include "OsServices.h"

namespace vexa::core {

namespace {

// Logs a foreign exception at level 6 on the applet's logger; logging may fail too.
void logForeignException(const AppletDefinition& definition, const char* what) {
    try {
        auto* logger =
            vexa::tools::logging::Logging::instance().getLogger(definition.tables.info.loggerName);
        vexa::tools::logging::logIf(logger, vexa::tools::logging::LevelHostMissing, [&] {
            return std::string("Std_entry failed: ") + what;
        });
    } catch (...) {
    }
}

int openApplet(FgPxWrapperImpl& applet, const AppletDefinition& definition,
               VexaBoardHandle boardHandle, int initFlags) {
    int code = applet.bindHostLibrary("grabhost5.dll");
    if (code != 0) return code;

    const std::string hapName = std::string(definition.tables.info.appletName) + ".hap";
    const auto& design = definition.tables.info.design;
    // The mere presence of the variable selects the external file, whatever its value. The .hap
    // name goes to initHostHandle in both cases.
    const BitrunAppletHandle hap =
        vexa::templates::platform::environmentValue("__VEXA_FORCE_EXTERNAL_HAP").has_value()
            ? bitrun_loadAppletFromFile(hapName.c_str(), definition.tables.info.boardModel, 1)
            : bitrun_loadAppletFromMemory(design.data, static_cast<std::uint32_t>(design.size), 1);
    if (hap == 0) return error::kNotLoaded;

    code = applet.initHostHandle(hapName.c_str(), boardHandle, hap, initFlags);
    // The object does not hold the handle yet, so its destructor could not release it; this path
    // has to.
    if (code != 0) {
        bitrun_releaseApplet(hap);
        return code;
    }
    // From here on the object owns the design and releases it when it is destroyed.
    applet.setBoardAndAppletHandles(boardHandle, hap);

    applet.registerParameters();
    applet.retrievePxParameterIds();
    applet.buildParameterDescriptions();
    applet.readDesignMetadata();
    // Bit 0 of initFlags suppresses the defaults: 1 or 3 skips them, 0 or 2 applies them.
    if ((initFlags & 1) == 0) applet.applyParameterDefaults();
    return 0;
}

}  // namespace

FgPxWrapper* startApplet(const AppletDefinition& definition, VexaBoardHandle boardHandle,
                         int* error, int initFlags) {
    int local = 0;
    // Binds to the caller's variable or to the local one, so the assignments below need no null
    // test.
    int& code = error != nullptr ? *error : local;
    std::unique_ptr<FgPxWrapperImpl> applet;
    try {
        applet = std::make_unique<FgPxWrapperImpl>(definition, definition.tables.info.portCount);
        code = openApplet(*applet, definition, boardHandle, initFlags);
        if (code != 0) {
            applet.reset();
            return nullptr;
        }
        return applet.release();
    } catch (int thrown) {
        // A thrown int already is an error code, so it is passed on unchanged and without a log
        // entry.
        code = thrown;
    } catch (const std::exception& e) {
        logForeignException(definition, e.what());
        code = error::kInternalFailure;
    } catch (...) {
        logForeignException(definition, "unknown exception");
        code = error::kInternalFailure;
    }
    // The object's destructor releases the design when it was stored.
    applet.reset();
    return nullptr;
}

}  // namespace vexa::core
