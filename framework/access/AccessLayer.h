#pragma once
// The parameter access layer: design-parameter id binding, the design-parameter accessors,
// the setter engine over the generated setter rows (check, keep, store, write in order,
// restore and rethrow or swallow, then the dependent-limit updaters and the access modes
// the body asked for), the getters of the
// getter rows, the conversion helpers, the multi-register writers and the output routing.
//
// The applet glue instantiates it once per applet library: registerAccessLayer() fills the
// applet's ParameterHandlers from its AccessRows, and the FamilySteps it sets create the
// per-object AccessState and bind the design-parameter ids at start-up.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "AccessRows.h"
#include "DebugPoints.h"
#include "LiteralNames.h"
#include "OutputFormats.h"
#include "AppletDefinition.h"
#include "ParameterHandlers.h"
#include "PortShadow.h"

class FgPxWrapperImpl;
class LutFile;

namespace vexa::access {

class SetterFrame;

// The design parameters of one port that the multi-register writers write, resolved by
// name once per applet object (-1 when the applet's list lacks one).
enum WriterParam : std::size_t {
    kSorterSensorWidth, kSorterVantagePoint, kSorterTapWidth, kSorterTapCount, kSorterDummyTaps,
    kSorterTapOrder, kSorterMirror, kSorterEnable4x2e, kSorterSelect0,
    kDynamicShift = kSorterSelect0 + 16,
    kSimulatorImageWidth, kSimulatorLineGap, kSimulatorImageHeight, kSimulatorFrameGap,
    kSimulatorActivePixel, kSimulatorSequenceLength, kSimulatorRepeatDivisor, kSimulatorClockMode,
    kLutContent, kTriggerYOffset, kTriggerYLength, kImageHeight,
    kWriterParamCount
};
using WriterIds = std::array<std::int32_t, kWriterParamCount>;

// Applet variants of the tap-geometry sorter and of the LUT helpers, registered by name
// and chosen per applet by the text access constants "tapSorter" and "lutForm"; an applet
// without the constant runs the forms of this layer.
using TapSorterWriter = void (*)(FgPxWrapperImpl& applet, int port, std::int32_t tapGeometry,
                                 std::int32_t sensorWidth, std::int32_t sensorHeight,
                                 std::int32_t vantagePoint, std::int32_t xOffset,
                                 std::int32_t width, std::int32_t yOffset, std::int32_t height);
// An applet's Bayer phase writer: programs the debayer and white-balance blocks of the port
// for a requested Bayer start pattern and the vantage point, each register written through
// writeBayerPhaseRegister. It runs only inside applyBayerPhase, which makes the pattern the
// port's applied one once every write succeeded. Registered by name and chosen per applet
// by the text access constant "bayerPhase"; the geometry setters re-apply the applied
// pattern through it right after the sorter.
using BayerPhaseWriter = void (*)(FgPxWrapperImpl& applet, int port, std::int32_t pattern,
                                  std::int32_t vantagePoint);
struct LutForm {
    void (*update)(FgPxWrapperImpl& applet, int port, bool changedOnly) = nullptr;
    void (*load)(FgPxWrapperImpl& applet, int port, const char* path) = nullptr;
    void (*save)(FgPxWrapperImpl& applet, int port, const char* path) = nullptr;
};

// The family's per-object mutable state beside the port shadows. A family that needs more
// derives from it; the access layer reaches it through accessState().
class AccessState : public vexa::core::FamilyState {
public:
    AccessState(FgPxWrapperImpl& applet, const vexa::tables::AccessRows& rows);

    const vexa::tables::AccessRows& rows;

    // Shared routing values (one per parameter, common to both ports), by public id: the
    // parameters of the shared setter rows and of the shared getter rows. Each starts at
    // port 0's start value of its parameter; resetShared() puts every one back there.
    std::int32_t shared(std::int32_t id) const;
    void setShared(std::int32_t id, std::int32_t value);
    void resetShared();

    // The applied camera-simulator geometry of each port, as last written (rounded).
    struct SimulatorGeometry {
        std::uint32_t width = 1024;
        std::uint32_t lineGap = 0;
        std::uint32_t frameGap = 0;
        std::uint32_t height = 1024;  // effective height
        double clock = 0.0;           // simulator clock (Hz)
        double frameRate = 10.0;      // the frame rate the simulator produces (Hz)
    };
    std::array<SimulatorGeometry, 2> simulator{};
    // The registers that a running whole-or-nothing set of a port has written, with the
    // values they held before, in write order (WriteBackScope).
    struct DesignChange {
        std::int32_t index;  // into the design-parameter list
        std::int32_t type;   // the type code of the write (1 or 2)
        std::uint32_t before;
    };
    struct DesignChanges {
        std::array<DesignChange, 32> entries{};
        std::size_t count = 0;
        std::size_t depth = 0;  // sets running (a set may run another)
    };
    // Those of the camera simulator's sets (simulatorSet) and of the Bayer phase
    // (applyBayerPhase), per port.
    std::array<DesignChanges, 2> simulatorChanges{};
    std::array<DesignChanges, 2> bayerPhaseChanges{};
    // The maximal output bit count M of each port, read from the design at start-up.
    std::array<std::int32_t, 2> maxOutputBits{};
    // The output formats each port's design offers, read at start-up.
    std::array<OutputFormatTable, 2> outputFormats{};
    // The debug points of each port, read from the design at start-up.
    std::array<DebugPointTable, 2> debugPoints{};
    // The host ids of each port's selected debug point, resolved when the selection changes.
    std::array<DebugPointIds, 2> debugPointIds{};
    // The Bayer pattern applied to each port's phase, which the geometry setters re-apply:
    // the applet constant "bayerPatternStart" (0 in applets without one), set again by the
    // metadata reader, then the pattern of the last phase that applyBayerPhase wrote whole.
    std::array<std::int32_t, 2> bayerPattern{};
    // The lookup tables as the applet publishes them (FG_LUT_IN_BITS, FG_LUT_OUT_BITS; 0 in
    // an applet that publishes no usable width, 1 to 16 bits): 2^lutInBits entries of at
    // most 2^lutOutBits - 1 each.
    std::int32_t lutInBits = 0;
    std::int32_t lutOutBits = 0;
    std::uint32_t lutMaximum() const { return (std::uint32_t{1} << lutOutBits) - 1; }
    // The table last sent to each port's lookup table (2^lutInBits entries, all 0 at start).
    std::array<std::vector<std::int32_t>, 2> lut{};

    // Per port: the writers' design parameters.
    std::array<WriterIds, 2> writerIds{};
    // The applet's variants (null: the forms of this layer).
    TapSorterWriter tapSorter = nullptr;
    const LutForm* lutForm = nullptr;
    BayerPhaseWriter bayerPhase = nullptr;

    // An access constant of the applet (access_constants.csv), or `fallback`; the entry
    // itself (null without one). Resolved once per object (names).
    std::int64_t constant(LiteralName name, std::int64_t fallback) const;
    const vexa::tables::NamedConstant* accessConstant(LiteralName name) const;
    // A constant of the applet's tables (applet.json), null without one; resolved once.
    const vexa::tables::NamedConstant* tableConstant(LiteralName name) const;
    // What the names the object's bodies use resolved to (design parameters, constants).
    mutable NameCache names;
    // Set by the states derived from this one (a bit each), so that their accessors can
    // tell what the object's state is without a dynamic_cast, which compares type names
    // when the applet library is loaded on its own.
    std::uint32_t derivedKinds = 0;
    // What the constant getter of a public parameter answers: the access constant named
    // after the parameter, else the value of its getter row; `fallback` without either.
    std::int64_t publishedConstant(const char* parameter, std::int64_t fallback) const;
    // The same for the getter of public parameter `id` (its getter row's `name`), resolved
    // once per object.
    std::int64_t publishedConstant(std::int32_t id, const char* parameter, std::int64_t fallback) const;
    // The camera simulator's clock (Hz): the applet constant "simulatorClockHz", else the
    // pixels per clock (access constant "pixelFrequencyFactor", 1 by default) per 8 ns.
    double simulatorClockHz(const FgPxWrapperImpl& applet) const;
    // The camera simulator's start width: the applet's start value of
    // FG_CAMERASIMULATOR_WIDTH, else 1024.
    static std::uint32_t simulatorStartWidth(const FgPxWrapperImpl& applet);

private:
    const FgPxWrapperImpl& applet_;
    friend class SetterFrame;
    friend void requestAccessMode(FgPxWrapperImpl&, int, std::int32_t, std::int32_t);

    struct SharedValue {
        std::int32_t id;
        std::int32_t value;
        std::int32_t start;
    };
    std::vector<SharedValue> shared_;  // ascending id
    SetterFrame* frame_ = nullptr;  // the innermost setter call running, null outside one
};

// The applet's AccessState; -2090 when the family did not create one.
AccessState& accessState(FgPxWrapperImpl& applet);

// --- design-parameter id binding -----------------------------------------------------

// Resolves every name of the applet's design-parameter list into pxParameterIds; a name
// the host does not resolve (result below 1) is logged once at level 4 and kept as it came.
void retrievePxParameterIds(FgPxWrapperImpl& applet);

// --- design-parameter accessors -------------------------------------------------------

// One host call with the design parameter's entry of pxParameterIds (index into the
// applet's design-parameter list). A null value throws -2070 with the flag set and is
// refused without a host call; a missing host function or handle gives -12; a non-zero
// host result is thrown unchanged with the flag set, else returned.
int writeDesign(FgPxWrapperImpl& applet, std::int32_t index, const void* value,
                std::uint32_t dmaIndex, std::int32_t type, bool throwOnError = true);
int readDesign(FgPxWrapperImpl& applet, std::int32_t index, void* value,
               std::uint32_t dmaIndex, std::int32_t type, bool throwOnError = true);
// Writes `count` 32-bit values as one block from index 0 (type code 4096, element type 2
// for unsigned values, 1 for signed) to the port's design parameter; as writeDesign.
int writeBlock(FgPxWrapperImpl& applet, int port, std::int32_t index, std::int32_t* values,
               std::uint32_t count, std::int32_t elementType = 2, bool throwOnError = true);
// The index in the applet's design-parameter list of "Device1_Process<process>_" + name,
// -1 when the list lacks it (the accessors then give -2031). The name is a literal, resolved
// once per applet object and process; later calls search nothing and build no text.
std::int32_t designIndex(FgPxWrapperImpl& applet, int process, LiteralName name);
// The same for a name built at run time: searched on every call, so a caller resolves it
// when the data it is built from changes (start-up, a new selection) and keeps the index.
std::int32_t resolveDesignIndex(FgPxWrapperImpl& applet, int process, std::string_view name);
// A design parameter whose name is built at run time from what stays fixed for the object
// (an applet constant, a bank number): `kind` and `variant` tell it from the others, and
// `name()` (the text after the process prefix) is built and searched the first time only.
std::int32_t designIndexOf(FgPxWrapperImpl& applet, int process, LiteralName kind, std::uint64_t variant,
                           std::string (*name)(const void*), const void* context);
template <typename Name>
std::int32_t designIndexOf(FgPxWrapperImpl& applet, int process, LiteralName kind, std::uint64_t variant, Name&& name) {
    return designIndexOf(applet, process, kind, variant,
                         [](const void* c) -> std::string { return (*static_cast<const std::remove_reference_t<Name>*>(c))(); },
                         &name);
}

// --- setter and getter engine -----------------------------------------------------------

// A setter body: runs after the row's check passed; keeps, stores, writes and restores its
// own shadow values; throws its int code on failure. Access modes it changes through
// requestAccessMode, never directly.
using SetterBody = void (*)(FgPxWrapperImpl& applet, const vexa::tables::SetterRow& row,
                            int port, const vexa::core::SetValue& value);
// Checks of a body that its row does not state (see Checker): in their widest form each
// limit that depends on other values at its widest (what the body refuses whatever the
// state), in effect with the values the port holds. Both store and write nothing.
using BodyCheck = void (*)(FgPxWrapperImpl& applet, const vexa::tables::SetterRow& row,
                           int port, const vexa::core::SetValue& value);
// A dependent-limit updater, run after a successful set of a row that names it; the engine
// drops whatever it throws (the limit it would have published stays).
using Updater = void (*)(FgPxWrapperImpl& applet, int port);

// Bodies and updaters are registered by name before registerAccessLayer() runs; a row
// whose body is not registered gets no setter (the dispatch answers -2130), an updater
// name that is not registered is passed over. A body that checks more than its row
// states registers those checks with it; one without a check in effect is held to its
// widest form there too.
void registerSetterBody(const char* name, SetterBody body, BodyCheck widest = nullptr,
                        BodyCheck inEffect = nullptr);
// A body whose value a configuration load may find in effect already, brought there by
// the keys applied before it: the test answers true for such a value, and that load's call
// then changes nothing (no check, no write, no updater).
using LoadedInEffect = bool (*)(FgPxWrapperImpl& applet, const vexa::tables::SetterRow& row, int port,
                                const vexa::core::SetValue& value);
void registerLoadedInEffect(const char* name, LoadedInEffect test);
// A body through which values that a configuration load stores without a setter come into
// effect (the simulator's select mode): when the load's call of its setter is refused, by
// the row's check or the body, `restore` puts those values back to the ones in effect. It
// runs after the setter restored its own shadow value and must not throw.
using RefusedInLoad = void (*)(FgPxWrapperImpl& applet, int port);
void registerRefusedInLoad(const char* name, RefusedInLoad restore);
void registerGetterBody(const char* name, vexa::core::Getter getter);
void registerUpdater(const char* name, Updater updater);
void registerTapSorter(const char* name, TapSorterWriter writer);
void registerBayerPhase(const char* name, BayerPhaseWriter writer);
void registerLutForm(const char* name, const LutForm& form);

// Fills `handlers` from the rows; run once per applet library, before any applet object
// exists. The family's steps then take makeAccessState and retrievePxParameterIds.
void registerAccessLayer(vexa::core::ParameterHandlers& handlers,
                         const vexa::tables::AccessRows& rows);
// FamilySteps::makeState: the AccessState over the registered rows.
std::unique_ptr<vexa::core::FamilyState> makeAccessState(FgPxWrapperImpl& applet);

// The setter row of a row-driven id; -2070 for an id without one.
const vexa::tables::SetterRow& setterRow(FgPxWrapperImpl& applet, std::int32_t id);

// The shadow cell of a parameter of a port: its current value, or the requested member for
// parameters whose getter answers something else.
ShadowCell& shadowOf(FgPxWrapperImpl& applet, int port, std::int32_t id);

// Asks for the access mode (1 read-only, 7 read-write) of parameter `id` in the port's
// description. The engine applies a setter call's requests, in order, once the call has
// succeeded (its body and updaters returned without a thrown code) and drops them when it
// fails, so a description never shows a mode whose writes did not happen. A setter called
// from a body (callSetter) has its own requests, applied when that call succeeds. A
// parameter without a description node is passed over; outside a setter call -2090.
void requestAccessMode(FgPxWrapperImpl& applet, int port, std::int32_t id, std::int32_t mode);

// One write of a setter row with its conversion (what the plain body does for each write in
// order), for bodies that order or choose the row's writes themselves; a refused write is
// thrown.
void writeSetterWrite(FgPxWrapperImpl& applet, const vexa::tables::DesignWrite& write, int port,
                      const vexa::core::SetValue& value);

// Calls the registered setter of `id` for `port` with a 32-bit value.
void callSetter(FgPxWrapperImpl& applet, std::int32_t id, int port, std::int32_t value,
                bool throwOnError);

// --- conversion helpers ------------------------------------------------------------------

void decodeCameraLinkCamType(std::int32_t code, std::int32_t* bitsPerComponent,
                             bool* threeComponents);
// x offset + width, computed without wrapping; -6000 when the region does not fit (the
// limit for vantage points 0 and 2 is `leftLimit`, 49140 or 32768 by applet).
std::uint32_t checkXOffsetAndWidth(std::int32_t vantagePoint, std::uint32_t sensorWidth,
                                   std::uint32_t xOffset, std::uint32_t width,
                                   std::uint32_t leftLimit = 49140);
void checkYOffsetAndHeight(std::int32_t vantagePoint, std::uint32_t sensorHeight,
                           std::uint32_t yOffset, std::uint32_t height);
void buildGammaLut(std::int32_t* table, std::int32_t inBits, std::int32_t outBits, double gain,
                   double gamma, double offset, std::int32_t invert);

// --- multi-register writers (port 0 writes Device1_Process0_..., port 1 Process1) ----------

void writeTapGeometrySorter(FgPxWrapperImpl& applet, int port, std::int32_t tapGeometry,
                            std::int32_t sensorWidth, std::int32_t sensorHeight,
                            std::int32_t vantagePoint, std::int32_t xOffset, std::int32_t width,
                            std::int32_t yOffset, std::int32_t height);
void writeBitAlignmentShift(FgPxWrapperImpl& applet, int port, std::int32_t customShift,
                            std::int32_t mode, std::int32_t formatBits);

// --- table-driven line tap-geometry sorter ------------------------------------------------

// One line tap geometry of a sorter form: its code, the taps that carry pixels (the span
// is divided among them), the tap count and dummy taps the design is given, whether the
// span may be cut to the region (single-tap codes, vantage point 0), the reference-tap
// mirror flags before the vantage point and the parallel-resort selects (hex digits,
// Select0 first).
struct LineSorterCode {
    std::int32_t code;
    std::int32_t taps;
    std::int32_t tapCount;
    std::int32_t dummyTaps;
    bool regionCut;
    std::array<std::int32_t, 10> mirror;
    std::uint64_t selects;
};
// What one sorter block of a design holds and how its widths are rounded.
struct LineSorterForm {
    std::span<const LineSorterCode> codes;
    std::uint32_t entries;                   // tap order and mirror entries (4 or 10)
    std::array<std::int32_t, 10> startOrder;  // the tap order before the vantage point
    std::uint32_t granule;                   // the tap width is rounded up to a multiple of it
    std::uint32_t selectCount;               // parallel-resort selects written (0, 4 or 16)
    bool mirrorSelects;                      // vantage point 1 reverses each group of four selects
    bool dummyTaps;                          // DummyTaps is written
    bool enable4x2e;                         // ParallelResort_4X2E_Enable_Value is written (0)
};
// The line codes of the gray sorter in this order: the eleven codes 1X .. 4X, then 3X,
// then 4XE, 4X2 and 4X2E; a form takes the first 11, 12 or 15 of them.
std::span<const LineSorterCode> lineTapCodes();
// Programs the port's sorter block for a line code of the form: the span is the sensor
// width, or x offset + width for a region-cut code at vantage point 0, times the access
// constant "sorterSpanFactor" (1 by default); tap width = span / taps; sorter width = the
// tap width rounded up to the form's granule, times the tap count. Vantage point 1 reverses
// the taps and inverts their mirror flags. -6000 for a code outside the form, another
// vantage point or a sorter width beyond 31 bits, before any write; a refused write is
// thrown at once.
void writeLineTapSorter(const LineSorterForm& form, FgPxWrapperImpl& applet, int port,
                        std::int32_t tapGeometry, std::int32_t sensorWidth,
                        std::int32_t vantagePoint, std::int32_t xOffset, std::int32_t width);
void writeCameraSimulatorWidth(FgPxWrapperImpl& applet, int port, std::uint32_t width,
                               std::uint32_t lineGap);
void writeCameraSimulatorHeight(FgPxWrapperImpl& applet, int port, std::uint32_t height,
                                std::uint32_t frameGap);
double computeCameraSimulatorPixelFrequency(FgPxWrapperImpl& applet, int port, std::int32_t flag);
// The pixel frequency (MHz) that `active` clocks of the 2000-clock sequence give.
double simulatorPixelFrequencyOf(FgPxWrapperImpl& applet, std::uint32_t active);

// The write-back of one whole-or-nothing set of a port: while the scope is open, every
// register written through writeKeptRegister with its `changes` is read first and its value
// kept. undo() writes the registers written since the scope opened back to those values, the
// latest first. Scopes nest: an inner one writes back its own writes, the outer one the rest;
// the outermost forgets the kept values when it closes, whether the set succeeded or not.
class WriteBackScope {
public:
    WriteBackScope(FgPxWrapperImpl& applet, int port, AccessState::DesignChanges& changes);
    ~WriteBackScope();
    WriteBackScope(const WriteBackScope&) = delete;
    WriteBackScope& operator=(const WriteBackScope&) = delete;
    // Never throws. A write-back that fails is logged at level 4 as "<subject> of port <p>:
    // writing back <name>=<value> failed (<code>)" followed by `consequence`; false then.
    bool undo(const char* subject, const char* consequence) noexcept;

private:
    FgPxWrapperImpl& applet_;
    AccessState::DesignChanges& changes_;
    const std::size_t mark_;
    const int port_;
};

// Writes a 32-bit register of the port (type code 1 or 2, DMA index = port) and, while a
// WriteBackScope over `changes` is open, reads and keeps its earlier value first; a refused
// read is thrown before anything is written, like a refused write.
void writeKeptRegister(FgPxWrapperImpl& applet, int port, AccessState::DesignChanges& changes,
                       std::int32_t index, std::int32_t value, std::int32_t type);

// One camera-simulator set of a port is whole or nothing. While `work` runs, every simulator
// register written through writeSimulatorRegister (the writers above use it) is read first
// and its value kept; when `work` throws, the registers it changed are written back in
// reverse order, the applied geometry (AccessState::simulator) is put back, and the first
// failure's code is rethrown. A write-back that fails too is logged at level 4, and the
// simulator maxima of the description are then published again from what the design holds.
// Sets nest: an inner set that fails writes back its own writes, the outer one the rest.
class SimulatorSetScope {
public:
    SimulatorSetScope(FgPxWrapperImpl& applet, int port);
    SimulatorSetScope(const SimulatorSetScope&) = delete;
    SimulatorSetScope& operator=(const SimulatorSetScope&) = delete;
    // Writes back what the set changed and restores the applied geometry; never throws.
    void undo() noexcept;

private:
    FgPxWrapperImpl& applet_;
    WriteBackScope writes_;
    AccessState::SimulatorGeometry& geometry_;
    const AccessState::SimulatorGeometry kept_;
    const int port_;
};

template <typename Work>
void simulatorSet(FgPxWrapperImpl& applet, int port, Work&& work) {
    SimulatorSetScope scope(applet, port);
    try {
        work();
    } catch (int) {
        scope.undo();
        throw;
    }
}

// Writes one of the port's simulator registers (type 2, DMA index = port), keeping its
// earlier value for the running simulator set; a refused read of that value is thrown
// before anything is written, like a refused write.
void writeSimulatorRegister(FgPxWrapperImpl& applet, int port, WriterParam which, std::int32_t value);

// Programs the port's Bayer phase for `pattern` through `writer` (the applet's phase writer),
// whole or nothing: every register the writer writes is read first; `pattern` becomes the
// port's applied pattern (AccessState::bayerPattern) only once every write succeeded. When
// a write (or the read before it) fails, the registers already changed are written back,
// the latest first, the applied pattern stays, and the failure's code is rethrown, so the
// design, the applied pattern and FG_BAYERINIT agree after it. A write-back that fails too
// is logged at level 4. -2130 without a writer.
void applyBayerPhase(FgPxWrapperImpl& applet, int port, BayerPhaseWriter writer, std::int32_t pattern,
                     std::int32_t vantagePoint);
// One register write of a phase writer: the port's design parameter
// "Device1_Process<port>_" + name with `type` (1 or 2), its earlier value kept for the
// running applyBayerPhase.
void writeBayerPhaseRegister(FgPxWrapperImpl& applet, int port, LiteralName name, std::int32_t value,
                             std::int32_t type);
// Rebuilds the port's processing table(s) while its LUT type is processing (3); with
// `changedOnly`, a table the copy already holds is not written again.
void updateProcessingLut(FgPxWrapperImpl& applet, int port, bool changedOnly = false);
void loadCustomLutFile(FgPxWrapperImpl& applet, int port, const char* path);
void saveLutFile(FgPxWrapperImpl& applet, int port, const char* path);
// How every LUT form reads and writes its data files. readLutFile runs `read` (an apply of
// the file's sections into copies of the tables) with a reader bounded to the applet's
// longest line: -2076 for a file that is not there to read or cannot be read (the first
// logged with the system's reason, where there is one), -5001 for content the tables
// refuse. writeLutFile runs `write` (a save of the tables): -5001 when it fails, logged
// with the system's reason where the path or the disk refused it.
void readLutFile(FgPxWrapperImpl& applet, const char* path, const std::function<int(LutFile&)>& read);
void writeLutFile(FgPxWrapperImpl& applet, const char* path, const std::function<int(LutFile&)>& write);
// FamilySteps::finishConfigLoad: on a port the load took effect on whose LUT type in effect
// is processing (3), the table is rebuilt from the processing values in effect, so that
// after a load (whole, or ended after the port's setters had begun) the table is the one
// the processing getters describe, also where the file's LUT type was refused; only a
// table that differs is written. A refused write leaves the table as it was and is the
// load's code.
void finishConfigLoad(FgPxWrapperImpl& applet, int port);

// One table of a port's lookup table as a rebuild or a LUT file load sends it: the port's
// copy, the design parameter it is written to and the new table.
struct LutTableWrite {
    std::vector<std::int32_t>& copy;
    std::int32_t design;
    std::vector<std::int32_t> table;
};
// Writes the new tables in order (one block each), whole or nothing: a copy takes its new
// table once its write succeeded; with `changedOnly`, a table equal to its copy is passed
// over. When a write is refused, the tables already written get their earlier ones back,
// the latest first, and the refusal's code is thrown, so every copy holds what the design
// holds. A write-back that fails too is logged at level 4, and that copy keeps the new
// table its design holds.
void writeLutTables(FgPxWrapperImpl& applet, int port, std::span<LutTableWrite> writes,
                    bool changedOnly = false);

// One channel of a lookup table as its element and block accessors see it: the port's copy,
// the channel's design parameter and the largest entry value.
struct LutChannel {
    std::span<std::int32_t> table;
    std::int32_t design;
    std::uint32_t maximum;
};
// Element form (IndexedValue, type 4098) and block form (FieldValueBlock, type 4096) of a
// LUT value set: checked (-6000 out of range, -2070 for a bad block), kept, written, and
// put back when the write fails. The getter answers from the copy (-2070 out of range).
void setLutValue(FgPxWrapperImpl& applet, const LutChannel& channel, int port,
                 const vexa::core::SetValue& value);
void getLutValue(const LutChannel& channel, void* out, int type);
void writeImageTriggerWindow(FgPxWrapperImpl& applet, int port, std::int32_t yOffset,
                             std::int32_t height, std::int32_t imageTriggerMode);
// The port's held y offset and height as its image trigger window counts them: halved
// (line pairs) while the applet's FG_SAMPLING_RATE is single (1), as held otherwise and in
// an applet without a sampling rate. Every setter of this layer that writes the window
// takes them from here.
std::int32_t imageTriggerWindowYOffset(FgPxWrapperImpl& applet, int port);
void writePortImageTriggerWindow(FgPxWrapperImpl& applet, int port, std::int32_t imageTriggerMode);

// --- output routing -------------------------------------------------------------------------

// Over the family's routing tables (AccessRows::routing):
// Select index and invert flag of a signal code and polarity; -2031 for an unknown code.
void mapSignalCodeToSelect(const vexa::tables::RoutingTables& routing, std::int32_t* select,
                           std::int32_t* invert, std::int32_t signal, std::int32_t polarity);
// Source and polarity of a CCSEL code for a port: 0, or -1 for FG_OTHER (outputs untouched);
// -2031 for a code outside the list.
int mapCcselToSignal(const vexa::tables::RoutingTables& routing, int port, std::int32_t* signal,
                     std::int32_t* polarity, std::int32_t ccsel);
// The CCSEL code of a CC line's source and polarity (FG_OTHER, -1, when none fits).
std::int32_t ccselOfSignal(const vexa::tables::RoutingTables& routing, int port, std::int32_t signal,
                           std::int32_t polarity);

}  // namespace vexa::access
