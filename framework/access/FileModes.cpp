// File-path parameters (configuration save, custom LUT file, LUT save file) and the mode
// switches that open or close other parameters of the port (LUT type, LUT switch, shaft
// encoder, image trigger mode); the engine applies the access modes they ask for once they succeeded.
#include <string>

#include "ErrorCodes.h"
#include "FgPxWrapperImpl.h"
#include "HostBinding.h"
#include "PortParameters.h"

namespace vexa::access {

namespace error = vexa::core::error;
using vexa::core::SetValue;
using vexa::tables::SetterRow;

// Runs the action behind a port parameter and then works out from the new value which neighbouring
// parameters may be written. The bodies are reached by the names given in
// registerFileAndModeBodies. The mode bodies store and write first and request access modes
// afterwards, so an exception leaving the write step skips the requests. The LUT type and LUT
// switch bodies govern the same processing parameters, so each combines its new value with the
// other's current one. Failures travel as thrown integer codes.
void saveLutFile(FgPxWrapperImpl& applet, int port, const char* path);

namespace {

// The port serves twice: it selects the design parameter and is passed on as the DMA index. Type
// code 2 goes with a 32-bit integer.
void writeWord(FgPxWrapperImpl& applet, int port, LiteralName name, std::int32_t value) {
    writeDesign(applet, designIndex(applet, port, name), &value, static_cast<std::uint32_t>(port), 2);
}

// The host's configuration save; a missing function or handle is -12, a refusal the
// host's code.
void saveHostConfig(FgPxWrapperImpl& applet, const char* file) {
    const auto save = applet.getHostFunctionTable().Fg_saveConfig;
    if (save == nullptr || applet.getHostHandle() == nullptr) throw error::kHostMissing;
    const int r = save(applet.getHostHandle(), file);
    if (r != 0) throw r;
}

// Serves three path parameters, with row.id choosing the action. The new path is stored before the
// action runs and is put back if the action throws a code.
void filePath(FgPxWrapperImpl& applet, const SetterRow& row, int port, const SetValue& value) {
    // Tested before the assignment below, because building a std::string from a null pointer is
    // undefined. An empty path passes this test.
    if (value.text == nullptr) throw error::kOutOfRange;
    std::string& text = shadowOf(applet, port, row.id).text;
    // A real copy is needed, since text is a reference into the shadow and is overwritten next.
    std::string kept = text;
    text = value.text;
    try {
        switch (row.id) {
        case id::kDebugSaveConfig: saveHostConfig(applet, text.c_str()); break;
        case id::kLutCustomFile: loadCustomLutFile(applet, port, text.c_str()); break;
        case id::kLutSaveFile: saveLutFile(applet, port, text.c_str()); break;
        // Thrown inside the try block, so an id without an action gets its old text back too.
        default: throw error::kInvalidArgument;
        }
    } catch (int) {
        text = std::move(kept);
        throw;
    }
}

// The LUT switch of the port: FG_LUT_ENABLE in the applets that have one, else always on.
std::int64_t lutSwitch(FgPxWrapperImpl& applet, int port) {
    return applet.portShadow(port).has(id::kLutEnable) ? shadowInt(applet, port, id::kLutEnable) : 1;
}

// The processing parameters are read-write while the LUT is computed (type 3) and switched on.
void requestProcessingAccess(FgPxWrapperImpl& applet, int port, std::int64_t type, std::int64_t on) {
    // Type 3 with the switch at 1 gives read-write; type 3 with 0, or type 0 with 1, gives
    // read-only.
    const std::int32_t mode = type == 3 && on == 1 ? kReadWrite : kReadOnly;
    for (const std::int32_t p : {id::kProcessingGain, id::kProcessingGamma, id::kProcessingOffset,
                                 id::kProcessingInvert})
        requestAccessMode(applet, port, p, mode);
}

// Type 0 loads the file whose path the port's shadow holds at this moment; other types recompute
// the table. The custom path is then writable for type 0 alone.
void lutType(FgPxWrapperImpl& applet, const SetterRow& row, int port, const SetValue& value) {
    storeAndApply(shadowOf(applet, port, row.id), value, [&] {
        if (value.int32 == 0)
            loadCustomLutFile(applet, port, shadowOf(applet, port, id::kLutCustomFile).text.c_str());
        else updateProcessingLut(applet, port);
    });
    const bool custom = value.int32 == 0;
    requestAccessMode(applet, port, id::kLutCustomFile, custom ? kReadWrite : kReadOnly);
    requestProcessingAccess(applet, port, value.int32, lutSwitch(applet, port));
}

// FG_LUT_ENABLE: the design's LUT switch; the processing parameters follow it.
void lutEnable(FgPxWrapperImpl& applet, const SetterRow& row, int port, const SetValue& value) {
    storeAndApply(shadowOf(applet, port, row.id), value,
                  [&] { writeWord(applet, port, "LookupTable_EnableLUT_Value", value.int32); });
    // The switch comes from the new value and the type from the shadow, the reverse of lutType.
    requestProcessingAccess(applet, port, shadowInt(applet, port, id::kLutType), value.int32);
}

// Only 1 counts as on. The encoder parameters become read-only when the switch goes off.
void shaftEncoderOn(FgPxWrapperImpl& applet, const SetterRow& row, int port, const SetValue& value) {
    const bool on = value.int32 == 1;
    std::int32_t mode = kReadOnly;
    if (on) {
        // The encoder parameters inherit the access mode of the switch itself, which the line
        // trigger mode also governs, so switching on does not open them while the switch is
        // read-only.
        mode = accessModeOf(applet, port, id::kShaftEncoderOn);
        if (mode == 0) mode = kReadWrite;  // no description node: open
    }
    storeAndApply(shadowOf(applet, port, row.id), value, [&] {
        // One register carries both switch and mode. With a stored mode of 2, on writes 2 and off
        // writes 0; the stored mode is untouched, so the next switch-on finds it again.
        const auto designValue =
            on ? static_cast<std::int32_t>(shadowInt(applet, port, id::kShaftEncoderMode)) : 0;
        writeWord(applet, port, "Trigger_Trigger_EncoderABMode", designValue);
    });
    for (const std::int32_t p : {id::kShaftEncoderMode, id::kShaftEncoderInSource,
                                 id::kShaftEncoderLeading, id::kShaftEncoderCompensationEnable,
                                 id::kShaftEncoderCompensationCount})
        requestAccessMode(applet, port, p, mode);
}

void imageTriggerMode(FgPxWrapperImpl& applet, const SetterRow& row, int port, const SetValue& value) {
    struct Writes {
        std::int32_t mode, fvalMode, selectSource, triggerMode, maxGatedHeight;
    };
    // Modes 5 and 6 differ only in the last column, and mode 9 alone selects the other source.
    // Mode 6, for example, writes 1, 0, 2 and 1.
    static constexpr Writes kWrites[] = {
        {0, 1, 0, 0, 0}, {2, 1, 0, 1, 0}, {8, 1, 0, 1, 0},
        {5, 1, 0, 2, 0}, {6, 1, 0, 2, 1}, {9, 0, 1, 0, 0}};
    const Writes* w = nullptr;
    for (const Writes& r : kWrites)
        if (r.mode == value.int32) w = &r;
    // An unlisted mode is refused before anything is stored or written.
    if (w == nullptr) throw error::kOutOfRange;
    storeAndApply(shadowOf(applet, port, row.id), value, [&] {
        writeWord(applet, port, "Camera_FvalMode", w->fvalMode);
        writeWord(applet, port, "Trigger_CameraFVALMode_SelectSource", w->selectSource);
        writeWord(applet, port, "Trigger_Trigger_ImgTriggerMode", w->triggerMode);
        writeWord(applet, port, "Trigger_Trigger_MaxGatedHeight", w->maxGatedHeight);
        // Receives the public mode, not a table code, because modes 2 and 8 write the same four
        // words above and could not be told apart by them.
        writePortImageTriggerWindow(applet, port, value.int32);
    });
    requestImageTriggerAccessModes(applet, port, value.int32);
}

}  // namespace

// Mode 8 opens all five parameters, mode 2 opens the first four, and modes 0 and 9 close all five.
// The asynchronous height is tied to mode 8 because its setter writes to the design in that mode
// only.
void requestImageTriggerAccessModes(FgPxWrapperImpl& applet, int port, std::int32_t mode) {
    const bool external = mode != 0 && mode != 9;
    for (const std::int32_t p : {id::kImageTriggerInSource, id::kImageTriggerInPolarity,
                                 id::kImageTriggerGateDelay, id::kImageTriggerDebouncing})
        requestAccessMode(applet, port, p, external ? kReadWrite : kReadOnly);
    requestAccessMode(applet, port, id::kImageTriggerAsyncHeight, mode == 8 ? kReadWrite : kReadOnly);
}

// The strings are the keys by which setter rows find their bodies, so renaming one means changing
// the rows as well.
void registerFileAndModeBodies() {
    registerSetterBody("filePath", &filePath);
    registerSetterBody("lutType", &lutType);
    registerSetterBody("lutEnable", &lutEnable);
    registerSetterBody("shaftEncoderOn", &shaftEncoderOn);
    registerSetterBody("imageTriggerMode", &imageTriggerMode);
}

}  // namespace vexa::access
