// Conversion helpers and the multi-register writers of one port.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "AccessLayer.h"
#include "AccessWriters.h"
#include "ErrorCodes.h"
#include "FgPxWrapperImpl.h"
#include "ImageAccess.h"
#include "Logging.h"
#include "LutFile.h"
#include "vexa/host_api.h"

namespace vexa::access {

namespace error = vexa::core::error;

// --- conversion helpers -------------------------------------------------------------------

void decodeCameraLinkCamType(std::int32_t code, std::int32_t* bitsPerComponent,
                             bool* threeComponents) {
    // The codes follow no formula, so each pairing is spelled out: 214 has three components of 8
    // bits, while 216 and 218 have three of 10.
    struct Row {
        std::int32_t code, bits;
        bool three;
    };
    static constexpr Row kRows[] = {
        {8, 8, false},    {108, 8, false},  {120, 8, false},  {208, 8, false},  {308, 8, false},
        {310, 8, false},  {10, 10, false},  {110, 10, false}, {210, 10, false}, {219, 10, false},
        {311, 10, false}, {12, 12, false},  {112, 12, false}, {212, 12, false}, {220, 12, false},
        {14, 14, false},  {16, 16, false},  {214, 8, true},   {320, 8, true},   {321, 8, true},
        {500, 8, true},   {216, 10, true},  {218, 10, true},  {322, 10, true}};
    for (const Row& r : kRows) {
        if (r.code != code) continue;
        // Either output pointer may be null, so a caller can ask for just one of the two values.
        if (bitsPerComponent != nullptr) *bitsPerComponent = r.bits;
        if (threeComponents != nullptr) *threeComponents = r.three;
        return;
    }
    // Reached only when no row matched; neither output has been written by then.
    throw error::kBindFailed;
}

// Returns the right edge of the window, xOffset + width, once it is known to fit. An offset of 100
// and a width of 1948 give 2048, which passes with a limit of 2048 and throws with 2047.
std::uint32_t checkXOffsetAndWidth(std::int32_t vantagePoint, std::uint32_t sensorWidth,
                                   std::uint32_t xOffset, std::uint32_t width,
                                   std::uint32_t leftLimit) {
    // In 64 bits: a sum beyond 32 bits must fail, not wrap into range.
    const std::uint64_t sum = std::uint64_t{xOffset} + width;
    // Vantage points 0 and 2 are held against leftLimit, the others against the sensor width.
    const std::uint64_t limit = (vantagePoint == 0 || vantagePoint == 2) ? leftLimit : sensorWidth;
    if (sum > limit) throw error::kOutOfRange;
    return static_cast<std::uint32_t>(sum);
}

// Compares the height alone. Vantage points 2 and 3 are bounded by the sensor height, the others
// by 0xFFFFFF (16777215); a height equal to the limit passes.
void checkYOffsetAndHeight(std::int32_t vantagePoint, std::uint32_t sensorHeight, std::uint32_t,
                           std::uint32_t height) {
    const std::uint32_t limit = (vantagePoint == 2 || vantagePoint == 3) ? sensorHeight : 0xFFFFFFu;
    if (height > limit) throw error::kOutOfRange;
}

namespace {
// A table entry from its value in double, clamped to 0 .. max before the conversion: a
// value above max (an infinite one too) and NaN give max.
std::int32_t lutEntry(double value, std::int32_t max) {
    // The negated comparison is what catches NaN, since comparing with NaN is false. Written as
    // value >= max, NaN would fall through to the next line and give 0.
    if (!(value < static_cast<double>(max))) return max;
    // The conversion truncates; rounding to nearest comes from the 0.5 the caller has already
    // added.
    return value > 0.0 ? static_cast<std::int32_t>(value) : 0;
}
}  // namespace

// Fills 2^inBits entries, so the caller must supply a table of at least that size. Each entry is
// (gain * (i / (n - 1) + offset)) ^ (1 / gamma), scaled to the output range. With 8 bits in and
// out, gain 1, gamma 2 and offset 0, entry 64 is sqrt(64 / 255) * 255 + 0.5 = 128.25, stored as
// 128, or as 127 when inverted.
void buildGammaLut(std::int32_t* table, std::int32_t inBits, std::int32_t outBits, double gain,
                   double gamma, double offset, std::int32_t invert) {
    // Bad arguments leave the table untouched and raise no error. The bounds also protect the
    // arithmetic below: at least one input bit keeps n - 1 above zero, and 30 output bits give a
    // max of 1073741823, which still fits 32 bits.
    if (table == nullptr || inBits < 1 || inBits > 24 || outBits < 1 || outBits > 30) return;
    const std::int64_t n = std::int64_t{1} << inBits;
    const std::int32_t max = static_cast<std::int32_t>((std::int64_t{1} << outBits) - 1);
    // Gamma -0.0 is gamma 0: its exponent is +infinity, not -infinity.
    const double exponent = 1.0 / (gamma == 0.0 ? 0.0 : gamma);
    for (std::int64_t i = 0; i < n; ++i) {
        // The input runs from 0 to exactly 1 because it is divided by n - 1. The offset is added
        // before the gain, so the gain scales it too.
        const double base = gain * (static_cast<double>(i) / static_cast<double>(n - 1) + offset);
        std::int32_t entry = 0;
        if (!(base < 0.0)) {  // a negative base gives 0, a NaN one max (through lutEntry)
            // A zero base is +0 whatever its sign: -0.0 (gain -0.0, or gain 0 with a
            // negative sum) raised to a negative odd integer would be -infinity.
            const double b = base == 0.0 ? 0.0 : base;
            entry = lutEntry((gamma == 1.0 ? b : std::pow(b, exponent)) * max + 0.5, max);  // pow(x, 1) is x
        }
        if (invert == 1) entry = max - entry;  // entry is in 0 .. max, so is the difference
        table[i] = entry;
    }
}

// --- writers --------------------------------------------------------------------------------

void resolveWriterIds(FgPxWrapperImpl& applet, int port, WriterIds& ids) {
    // The loop below stores by position, so this order has to match the first eight WriterParam
    // values. Swapping two names would send one register's value to another without any error.
    static constexpr LiteralName kNames[] = {
        "Buffer_0_TapGeometrySorter_SensorWidth",
        "Buffer_0_TapGeometrySorter_TranslateVantagePoint_Value",
        "Buffer_0_TapGeometrySorter_TapWidth",
        "Buffer_0_TapGeometrySorter_TapCount",
        "Buffer_0_TapGeometrySorter_DummyTaps",
        "Buffer_0_TapGeometrySorter_TapOrder",
        "Buffer_0_TapGeometrySorter_ReferenceTapMirror_Field",
        "Buffer_0_TapGeometrySorter_ParallelResort_4X2E_Enable_Value"};
    for (std::size_t i = 0; i < std::size(kNames); ++i) ids[i] = designIndex(applet, port, kNames[i]);
    // These names are composed at run time, so they go through resolveDesignIndex with a string
    // instead of a LiteralName. The sixteen ids must be consecutive from kSorterSelect0, because
    // writeLineTapSorter also reaches them as kSorterSelect0 + k.
    for (std::size_t k = 0; k < 16; ++k) {
        const std::string name = "Buffer_0_TapGeometrySorter_ParallelResort_Select" +
                                 std::to_string(k) + "_Select_Value";
        ids[kSorterSelect0 + k] = resolveDesignIndex(applet, port, name);
    }
    ids[kDynamicShift] = designIndex(applet, port, "OutputFormat_DynamicShift_Shift_Value");
    ids[kSimulatorImageWidth] = designIndex(applet, port, "CameraSimulator_Size_ImageWidth");
    ids[kSimulatorLineGap] = designIndex(applet, port, "CameraSimulator_LineGap_Number");
    ids[kSimulatorImageHeight] = designIndex(applet, port, "CameraSimulator_Size_ImageHeight");
    ids[kSimulatorFrameGap] = designIndex(applet, port, "CameraSimulator_FrameGap_Number");
    ids[kSimulatorActivePixel] =
        designIndex(applet, port, "CameraSimulator_PixelFrequency_ActivePixel_Number");
    ids[kSimulatorSequenceLength] =
        designIndex(applet, port, "CameraSimulator_PixelFrequency_SequenceLength_ImageWidth");
    ids[kSimulatorRepeatDivisor] = designIndex(applet, port, "CameraSimulator_PixelFrequency_RepeatPat_Divisor");
    ids[kSimulatorClockMode] = designIndex(applet, port, "CameraSimulator_ControlPixelClock_Mode");
    ids[kLutContent] = designIndex(applet, port, "LookupTable_LookupTable_LUTcontent");
    ids[kTriggerYOffset] = designIndex(applet, port, "Trigger_Trigger_YOffset");
    ids[kTriggerYLength] = designIndex(applet, port, "Trigger_Trigger_YLength");
    ids[kImageHeight] = designIndex(applet, port, "ImageHeight_ImageHeight");
}

namespace {

// Gives a reference into the applet's state, not a copy; the entries are laid out as
// resolveWriterIds fills them.
const WriterIds& idsOf(FgPxWrapperImpl& applet, int port) {
    return accessState(applet).writerIds.at(static_cast<std::size_t>(port));
}

// Writes straight through with type 2. Unlike writeKeptRegister it notes no earlier value, so
// WriteBackScope cannot reverse a write made here.
void writeInt(FgPxWrapperImpl& applet, int port, std::int32_t index, std::int32_t value) {
    writeDesign(applet, index, &value, static_cast<std::uint32_t>(port), 2);
}

// The line codes of the gray sorter (lineTapCodes).
constexpr std::array<std::int32_t, 10> kFlat{};
// One mirror flag per tap, tap 0 first; entries not listed are 0. Here tap 1 is mirrored and tap 0
// is not.
constexpr std::array<std::int32_t, 10> kSecondMirrored{0, 1};
constexpr std::array<std::int32_t, 10> kFirstMirrored{1, 0};
// Taps 2 and 3 are mirrored, taps 0 and 1 are not.
constexpr std::array<std::int32_t, 10> kUpperMirrored{0, 0, 1, 1};

// The order of the rows matters: writeTapGeometrySorter takes the first twelve, so a row inserted
// above 4XE would push 3X out of the gray sorter. 3X has three real taps but a tap count of 4 with
// one dummy, which is why it can share the selects of 4X. The last column holds sixteen select
// values, one hex digit each, the leftmost for select 0.
constexpr LineSorterCode kLineTapCodes[] = {
    {0x1100000, 1, 1, 0, true, kFlat, 0x0123456789ABCDEF},            // 1X
    {0x1200000, 1, 1, 0, true, kFlat, 0x0123456789ABCDEF},            // 1X2
    {0x1300000, 1, 1, 0, true, kFlat, 0x0123456789ABCDEF},            // 1X3
    {0x1400000, 1, 1, 0, true, kFlat, 0x0123456789ABCDEF},            // 1X4
    {0x2100000, 2, 2, 0, false, kFlat, 0x024613578ACE9BDF},           // 2X
    {0x2110000, 2, 2, 0, false, kSecondMirrored, 0x024675318ACEFDB9}, // 2XE
    {0x2120000, 2, 2, 0, false, kFirstMirrored, 0x64201357ECA89BDF},  // 2XM
    {0x2200000, 2, 2, 0, false, kFlat, 0x0145236789CDABEF},           // 2X2
    {0x2210000, 2, 2, 0, false, kSecondMirrored, 0x0145763289CDFEBA}, // 2X2E
    {0x2220000, 2, 2, 0, false, kFirstMirrored, 0x54102367DC98ABEF},  // 2X2M
    {0x4100000, 4, 4, 0, false, kFlat, 0x048C159D26AE37BF},           // 4X
    {0x3100000, 3, 4, 1, false, kFlat, 0x048C159D26AE37BF},           // 3X
    {0x4110000, 4, 4, 0, false, kUpperMirrored, 0x048C159DEA62FB73},  // 4XE
    {0x4200000, 4, 4, 0, false, kFlat, 0x018923AB45CD67EF},           // 4X2
    {0x4210000, 4, 4, 0, false, kUpperMirrored, 0x018923ABDC54FE76},  // 4X2E
};

}  // namespace

// The span views a static table, so it stays valid for the whole run of the program.
std::span<const LineSorterCode> lineTapCodes() { return kLineTapCodes; }

// Derives and checks every value first and writes registers only afterwards, so a rejected
// geometry changes nothing. For 2X with a sensor width of 2050, a granule of 4 and a factor of 1,
// the tap width is 1025, which rounds up to 1028, and the sorter width is 2 * 1028 = 2056. The tap
// width register still gets the unrounded 1025.
void writeLineTapSorter(const LineSorterForm& form, FgPxWrapperImpl& applet, int port,
                        std::int32_t tapGeometry, std::int32_t sensorWidth,
                        std::int32_t vantagePoint, std::int32_t xOffset, std::int32_t width) {
    const LineSorterCode* code = nullptr;
    // The search does not stop at a match, so if a form listed a code twice the later row would
    // win.
    for (const LineSorterCode& c : form.codes)
        if (c.code == tapGeometry) code = &c;
    // This sorter handles lines only, so vantage points other than 0 and 1 are refused along with
    // unknown codes.
    if (code == nullptr || (vantagePoint != 0 && vantagePoint != 1)) throw error::kOutOfRange;

    // In 64 bits: an offset and width beyond 32 bits must not wrap into range.
    const auto u = [](std::int32_t v) { return std::uint64_t{static_cast<std::uint32_t>(v)}; };
    // A constant below 1 counts as 1; a factor of 0 would make every width 0, and a negative one
    // would become huge in the unsigned cast.
    const auto factor = static_cast<std::uint64_t>(
        std::max<std::int64_t>(accessState(applet).constant("sorterSpanFactor", 1), 1));
    // With regionCut and an unmirrored line, the span ends at the right edge of the window, offset
    // plus width. A mirrored line needs the full sensor width, as do the rows without regionCut.
    const std::uint64_t span =
        (code->regionCut && vantagePoint != 1 ? u(xOffset) + u(width) : u(sensorWidth)) * factor;
    const std::uint64_t tapWidth = span / static_cast<std::uint64_t>(code->taps);
    // A granule of 0 is taken as 1, because the next step divides by it.
    const std::uint64_t granule = std::max<std::uint32_t>(form.granule, 1);
    // The width per tap is rounded up before it is multiplied, and the multiplier is tapCount, not
    // taps, so a dummy tap takes up room too. 3X with a span of 3000 and a granule of 4 has 1000
    // per tap and a sorter width of 4000.
    const std::uint64_t sorterWidth =
        (tapWidth + granule - 1) / granule * granule * static_cast<std::uint64_t>(code->tapCount);
    // The register takes a signed 32-bit value, so anything larger is refused here instead of
    // being cut by the cast below.
    if (sorterWidth > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max()))
        throw error::kOutOfRange;

    // Only the first taps entries are replaced below; the rest keep the form's start order.
    std::array<std::int32_t, 10> order = form.startOrder;
    std::array<std::int32_t, 10> mirror = code->mirror;
    for (std::int32_t i = 0; i < code->taps; ++i) {
        const auto at = static_cast<std::size_t>(i);
        // Reading the line from the other end reverses the order of the taps and flips the
        // direction of each one. 2XE with mirror flags 0, 1 becomes order 1, 0 with flags 1, 0.
        if (vantagePoint == 1) {
            order[at] = code->taps - 1 - i;
            mirror[at] = mirror[at] == 0 ? 1 : 0;
        } else {
            order[at] = i;
        }
    }

    const WriterIds& ids = accessState(applet).writerIds.at(static_cast<std::size_t>(port));
    writeInt(applet, port, ids[kSorterSensorWidth], static_cast<std::int32_t>(sorterWidth));
    writeInt(applet, port, ids[kSorterVantagePoint], vantagePoint != 0 ? 1 : 0);
    writeInt(applet, port, ids[kSorterTapWidth], static_cast<std::int32_t>(tapWidth));
    writeInt(applet, port, ids[kSorterTapCount], code->tapCount);
    // The form decides whether this register and the 4X2E one below are written at all.
    if (form.dummyTaps) writeInt(applet, port, ids[kSorterDummyTaps], code->dummyTaps);
    if (form.enable4x2e) writeInt(applet, port, ids[kSorterEnable4x2e], 0);
    // Both arrays hold ten values, so form.entries must not exceed 10.
    writeBlock(applet, port, ids[kSorterTapOrder], order.data(), form.entries);
    writeBlock(applet, port, ids[kSorterMirror], mirror.data(), form.entries);
    // Capped at 16, the number of hex digits in selects and of select ids.
    for (std::size_t k = 0; k < form.selectCount && k < 16; ++k) {
        // Select k is hex digit k; a mirrored line reverses each group of four.
        const std::size_t digit =
            form.mirrorSelects && vantagePoint == 1 ? (k & ~std::size_t{3}) + 3 - (k & 3) : k;
        // Digit 0 is the topmost, hence the shift of 60 - 4 * digit. For 2X, whose selects begin
        // 0246, select 1 gets 2 on a normal line; on a mirrored line with mirrorSelects, select 0
        // takes digit 3 and gets 6.
        writeInt(applet, port, ids[kSorterSelect0 + k],
                 static_cast<std::int32_t>((code->selects >> (60 - 4 * digit)) & 0xF));
    }
}

void writeTapGeometrySorter(FgPxWrapperImpl& applet, int port, std::int32_t tapGeometry,
                            std::int32_t sensorWidth, std::int32_t sensorHeight,
                            std::int32_t vantagePoint, std::int32_t xOffset, std::int32_t width,
                            std::int32_t yOffset, std::int32_t height) {
    // An applet's own variant replaces the gray sorter entirely, checks included, and also
    // receives the vertical values that the gray sorter does not use.
    if (const TapSorterWriter variant = accessState(applet).tapSorter)
        return variant(applet, port, tapGeometry, sensorWidth, sensorHeight, vantagePoint, xOffset,
                       width, yOffset, height);
    // Without a variant: the gray sorter, the twelve codes 1X .. 4X and 3X.
    static const LineSorterForm kGray{lineTapCodes().first(12), 4, {0, 1, 2, 3}, 4, 16, true, true, false};
    // Since kGray holds only twelve rows, 4XE, 4X2 and 4X2E end in kOutOfRange here.
    writeLineTapSorter(kGray, applet, port, tapGeometry, sensorWidth, vantagePoint, xOffset, width);
}

// The shift is measured from m, the port's widest output. With m = 16 and the default cap of 12, a
// 14-bit format gets 16 - 12 = 4 in mode 0 and 16 - 14 = 2 in mode 1. An unknown mode throws
// before anything is written.
void writeBitAlignmentShift(FgPxWrapperImpl& applet, int port, std::int32_t customShift,
                            std::int32_t mode, std::int32_t formatBits) {
    const std::int64_t m = accessState(applet).maxOutputBits.at(static_cast<std::size_t>(port));
    std::int64_t shift = 0;
    switch (mode) {
    case 0: shift = m - std::min<std::int64_t>(formatBits, accessState(applet).constant("bitAlignmentCap", 12)); break;
    case 1: shift = m - formatBits; break;
    case 2:
        shift = m + std::int64_t{customShift} - formatBits;
        // The custom shift is relative to the mode 1 result, and the total must lie in 0 .. m - 1.
        // With m = 16 and a 10-bit format, customShift may run from -6 to 9.
        if (shift < 0 || shift > m - 1) throw error::kOutOfRange;
        break;
    default: throw error::kBindFailed;
    }
    writeInt(applet, port, idsOf(applet, port)[kDynamicShift], static_cast<std::int32_t>(shift));
}

// --- whole-or-nothing sets -------------------------------------------------------------------

WriteBackScope::WriteBackScope(FgPxWrapperImpl& applet, int port, AccessState::DesignChanges& changes)
    : applet_(applet), changes_(changes), mark_(changes.count), port_(port) {
    // A depth above zero is what makes writeKeptRegister record old values. mark_ holds the length
    // of the list on entry, so a nested scope undoes only the changes made since it opened.
    ++changes_.depth;
}

// Ending a scope writes nothing back; undo has to be called before that. An inner scope that
// succeeded leaves its entries in the list, so an outer undo can still reverse them.
WriteBackScope::~WriteBackScope() {
    // The outermost set forgets what it changed, whether it succeeded or not.
    if (--changes_.depth == 0) changes_.count = 0;
}

// Works from the newest change back to mark_, so a register written twice ends at its oldest
// value: going from 5 to 7 to 9 records 5 and 7, and undo writes 7, then 5. A failed write is
// logged and the rest still go ahead; the result is false if at least one failed.
bool WriteBackScope::undo(const char* subject, const char* consequence) noexcept {
    bool allWrittenBack = true;
    while (changes_.count > mark_) {
        // The entry leaves the list before its write is tried, so a failing one is not tried again
        // by an outer undo.
        const AccessState::DesignChange& c = changes_.entries[--changes_.count];
        int r = 0;
        // A failure may arrive as a returned code or as a thrown int; both end up in r. The catch
        // also keeps the int from leaving this noexcept function, which would end the program.
        try {
            r = writeDesign(applet_, c.index, &c.before, static_cast<std::uint32_t>(port_), c.type, false);
        } catch (int code) {
            r = code;
        }
        if (r == 0) continue;
        allWrittenBack = false;
        vexa::tools::logging::logIf(applet_.getLogger(), vexa::tools::logging::LevelUnresolved, [&] {
            return std::string(subject) + " of port " + std::to_string(port_) + ": writing back " +
                   applet_.tables().designParameterNames[static_cast<std::size_t>(c.index)] + "=" +
                   std::to_string(c.before) + " failed (" + std::to_string(r) + ")" + consequence;
        });
    }
    return allWrittenBack;
}

// Outside a set (depth 0) this is a plain write. Inside one, the current value is read and
// recorded first, which costs an extra read per write.
void writeKeptRegister(FgPxWrapperImpl& applet, int port, AccessState::DesignChanges& changes,
                       std::int32_t index, std::int32_t value, std::int32_t type) {
    const auto dma = static_cast<std::uint32_t>(port);
    if (changes.depth > 0) {
        // A full list fails before the register is touched, so no change is made that could not be
        // undone.
        if (changes.count == changes.entries.size()) throw error::kInternalFailure;
        std::uint32_t before = 0;
        // If this read throws, nothing has been recorded or written yet.
        readDesign(applet, index, &before, dma, type);
        changes.entries[changes.count++] = {index, type, before};
    }
    try {
        writeDesign(applet, index, &value, dma, type);
    } catch (int) {
        // Not changed: nothing to write back.
        if (changes.depth > 0) --changes.count;
        throw;
    }
}

// --- camera-simulator sets ------------------------------------------------------------------

SimulatorSetScope::SimulatorSetScope(FgPxWrapperImpl& applet, int port)
    : applet_(applet),
      writes_(applet, port, accessState(applet).simulatorChanges.at(static_cast<std::size_t>(port))),
      geometry_(accessState(applet).simulator.at(static_cast<std::size_t>(port))),
      kept_(geometry_),
      port_(port) {}

// Puts back the registers first, then the geometry copied when the scope was opened. If a register
// could not be restored, that copy may no longer match the design, so the limits are refreshed.
void SimulatorSetScope::undo() noexcept {
    const bool allWrittenBack = writes_.undo("camera simulator", "; the simulator maxima follow the design");
    geometry_ = kept_;
    if (!allWrittenBack) refreshSimulatorLimits(applet_, port_);
}

// Records into simulatorChanges, the same list SimulatorSetScope undoes from, so a write made
// within such a scope can be reversed.
void writeSimulatorRegister(FgPxWrapperImpl& applet, int port, WriterParam which, std::int32_t value) {
    writeKeptRegister(applet, port, accessState(applet).simulatorChanges.at(static_cast<std::size_t>(port)),
                      idsOf(applet, port)[which], value, 2);
}

// --- the Bayer phase ------------------------------------------------------------------------

void applyBayerPhase(FgPxWrapperImpl& applet, int port, BayerPhaseWriter writer, std::int32_t pattern,
                     std::int32_t vantagePoint) {
    // Refused before a scope is opened, so no change list is touched.
    if (writer == nullptr) throw error::kNotSupported;
    AccessState& state = accessState(applet);
    // The scope works on the list that writeBayerPhaseRegister records into. A writer has to go
    // through that function for its changes to be reversible.
    WriteBackScope writes(applet, port, state.bayerPhaseChanges.at(static_cast<std::size_t>(port)));
    try {
        writer(applet, port, pattern, vantagePoint);
    } catch (int) {
        // The undo has to run while the scope is still alive, because its end clears the list.
        writes.undo("Bayer phase", "");
        throw;
    }
    // Stored only after the writer succeeded, so a failed change keeps the earlier pattern.
    state.bayerPattern.at(static_cast<std::size_t>(port)) = pattern;
}

// Looks the register up by name on each call instead of through WriterIds, and lets the caller
// choose the value type.
void writeBayerPhaseRegister(FgPxWrapperImpl& applet, int port, LiteralName name, std::int32_t value,
                             std::int32_t type) {
    writeKeptRegister(applet, port, accessState(applet).bayerPhaseChanges.at(static_cast<std::size_t>(port)),
                      designIndex(applet, port, name), value, type);
}

// Width and gap are each rounded up to the granule and written in units of it. The image width
// register gets the whole line including the gap, and the line gap register gets the width alone.
// With a granule of 8, width 1001 and gap 10 become 1008 and 16, and the registers get 128 and
// 126.
void writeCameraSimulatorWidth(FgPxWrapperImpl& applet, int port, std::uint32_t width,
                               std::uint32_t lineGap) {
    AccessState& state = accessState(applet);
    const std::uint64_t granule = static_cast<std::uint64_t>(state.constant("simulatorWidthGranule", 1));
    const auto roundUp = [granule](std::uint64_t v) { return (v + granule - 1) / granule * granule; };
    const std::uint64_t w = roundUp(width);
    const std::uint64_t gap = roundUp(lineGap);
    // The limit applies to the rounded values, and exactly 65536 still passes. With a granule of
    // 8, width 65530 and gap 1 round to 65536 + 8 and are refused.
    if (w + gap > 65536) throw error::kOutOfRange;
    simulatorSet(applet, port, [&] {
        writeSimulatorRegister(applet, port, kSimulatorImageWidth, static_cast<std::int32_t>((w + gap) / granule));
        writeSimulatorRegister(applet, port, kSimulatorLineGap, static_cast<std::int32_t>(w / granule));
        // In effect only once both writes succeeded.
        auto& geometry = state.simulator.at(static_cast<std::size_t>(port));
        // The rounded width is what is kept, so the appliedSimulatorWidth getter reports 1008
        // after a request for 1001.
        geometry.width = static_cast<std::uint32_t>(w);
        geometry.lineGap = static_cast<std::uint32_t>(gap);
    });
}

// Follows the pattern of the width writer without rounding: the image height register gets height
// plus gap, the frame gap register the height alone. Height 1000 with gap 24 writes 1024 and 1000.
void writeCameraSimulatorHeight(FgPxWrapperImpl& applet, int port, std::uint32_t height,
                                std::uint32_t frameGap) {
    const std::uint64_t sum = std::uint64_t{height} + frameGap;
    if (sum > 65536) throw error::kOutOfRange;
    simulatorSet(applet, port, [&] {
        writeSimulatorRegister(applet, port, kSimulatorImageHeight, static_cast<std::int32_t>(sum));
        writeSimulatorRegister(applet, port, kSimulatorFrameGap, static_cast<std::int32_t>(height));
        // Not reached if either write throws, so the kept gap then stays as it was.
        accessState(applet).simulator.at(static_cast<std::size_t>(port)).frameGap = frameGap;
    });
}

// A nonzero flag asks for the maximum, taken from the applet's constants without reading the
// design, or 0.0 if there is no such constant. With flag 0 the frequency is worked out from the
// register's present value.
double computeCameraSimulatorPixelFrequency(FgPxWrapperImpl& applet, int port, std::int32_t flag) {
    if (flag != 0) {
        const auto* c = accessState(applet).tableConstant("pixelFrequencyMaxMHz");
        return c == nullptr ? 0.0 : c->value.real;
    }
    std::uint32_t n = 0;
    readDesign(applet, idsOf(applet, port)[kSimulatorActivePixel], &n, static_cast<std::uint32_t>(port), 2);
    return simulatorPixelFrequencyOf(applet, n);
}

// With a factor of 1, an active count of 1000 gives 1000 / 2000 / 8e-9 / 1000000 = 62.5. The
// result is linear in the count.
double simulatorPixelFrequencyOf(FgPxWrapperImpl& applet, std::uint32_t active) {
    const auto factor = static_cast<double>(accessState(applet).constant("pixelFrequencyFactor", 1));
    return static_cast<double>(active) * factor / 2000.0 / 8e-9 / 1000000.0;
}

namespace {
// The public id of a parameter of the applet's catalogue (resolved once); -2070 without one.
std::int32_t parameterId(FgPxWrapperImpl& applet, LiteralName name) {
    // A missing name is passed through the lookup as this marker value and becomes an error only
    // afterwards, so the callable itself does not throw for it.
    constexpr std::intptr_t kAbsent = std::numeric_limits<std::intptr_t>::min();
    const std::intptr_t id = accessState(applet).names.get(NameCache::keyOf(NameCache::kCatalogueId, name.key()), [&] {
        const auto* e = applet.tables().findCatalogue(name.text());
        return e == nullptr ? kAbsent : std::intptr_t{e->id};
    });
    if (id == kAbsent) throw error::kInvalidArgument;
    return static_cast<std::int32_t>(id);
}
}  // namespace

// Recomputes the table from gain, gamma, offset and invert, but only while FG_LUT_TYPE is 3;
// otherwise it returns without an error. loadCustomLutFile acts only on type 0, so on this path
// the two do not overwrite each other's table. An applet with its own LutForm bypasses all of
// this.
void updateProcessingLut(FgPxWrapperImpl& applet, int port, bool changedOnly) {
    if (const LutForm* form = accessState(applet).lutForm) return form->update(applet, port, changedOnly);
    PortShadow& shadow = applet.portShadow(port);
    if (shadow.cell(parameterId(applet, "FG_LUT_TYPE")).integer != 3) return;
    AccessState& state = accessState(applet);
    // Needed because buildGammaLut returns silently for 0 bits, and the zero-filled vector would
    // then go on to writeLutTables.
    if (state.lutInBits == 0) throw error::kInternalFailure;  // an applet without a table
    auto& lut = state.lut.at(static_cast<std::size_t>(port));
    // The new table is built apart from the kept one and takes its size from it. That size must be
    // at least 2^lutInBits, as buildGammaLut writes that many entries.
    LutTableWrite write{lut, idsOf(applet, port)[kLutContent], std::vector<std::int32_t>(lut.size())};
    buildGammaLut(write.table.data(), state.lutInBits, state.lutOutBits,
                  shadow.cell(parameterId(applet, "FG_PROCESSING_GAIN")).real,
                  shadow.cell(parameterId(applet, "FG_PROCESSING_GAMMA")).real,
                  shadow.cell(parameterId(applet, "FG_PROCESSING_OFFSET")).real,
                  static_cast<std::int32_t>(
                      shadow.cell(parameterId(applet, "FG_PROCESSING_INVERT")).integer));
    writeLutTables(applet, port, {&write, 1}, changedOnly);
}

void loadCustomLutFile(FgPxWrapperImpl& applet, int port, const char* path) {
    if (const LutForm* form = accessState(applet).lutForm) return form->load(applet, port, path);
    PortShadow& shadow = applet.portShadow(port);
    if (shadow.cell(parameterId(applet, "FG_LUT_TYPE")).integer != 0) return;
    // No path means nothing to load, which is not an error.
    if (path == nullptr || *path == '\0') return;
    auto& lut = accessState(applet).lut.at(static_cast<std::size_t>(port));
    // Works on a copy of the table in use: an entry the section leaves alone keeps its value, and
    // an error while reading the file leaves the kept table unchanged.
    std::vector<std::int32_t> copy(lut.begin(), lut.end());
    readLutFile(applet, path, [&](LutFile& file) {
        return file.applyLutSection(path, "[gray]", copy, accessState(applet).lutMaximum());
    });
    LutTableWrite write{lut, idsOf(applet, port)[kLutContent], std::move(copy)};
    writeLutTables(applet, port, {&write, 1});
}

// The mode decides the window length: the image height, a design maximum, or the height held in
// FG_IMGTRIGGER_ASYNC_HEIGHT. An unknown mode throws before the first write.
void writeImageTriggerWindow(FgPxWrapperImpl& applet, int port, std::int32_t yOffset,
                             std::int32_t height, std::int32_t imageTriggerMode) {
    std::int32_t length = 0;
    switch (imageTriggerMode) {
    case 0:
    case 2:
    case 5: length = height; break;
    case 6:
    case 9:
        length = static_cast<std::int32_t>(accessState(applet).constant("imageTriggerWindowMaximum", 0xFFFFFF));
        break;
    case 8:
        length = static_cast<std::int32_t>(
            shadowOf(applet, port, parameterId(applet, "FG_IMGTRIGGER_ASYNC_HEIGHT")).integer);
        break;
    default: throw error::kOutOfRange;
    }
    const WriterIds& ids = idsOf(applet, port);
    // The offset goes to 0 before the length changes and gets its new value last, so the new
    // length is never paired with the old offset. Going from offset 900, length 100 to offset 0,
    // length 1000 would otherwise pass through 900 with 1000.
    writeInt(applet, port, ids[kTriggerYOffset], 0);
    writeInt(applet, port, ids[kTriggerYLength], length);
    writeInt(applet, port, ids[kTriggerYOffset], yOffset);
    writeInt(applet, port, ids[kImageHeight], height);
}

namespace {
// The shift of the window's unit: 1 (line pairs) at a single sampling rate.
std::uint32_t windowShift(FgPxWrapperImpl& applet, int port) {
    PortShadow& shadow = applet.portShadow(port);
    // Presence is tested first, so a port without a sampling rate parameter gets shift 0 and
    // counts in single lines.
    return shadow.has(ids::kSamplingRate) && shadow.cell(ids::kSamplingRate).integer == 1 ? 1 : 0;
}
// The value is shifted as unsigned, so no sign bit is carried in. With a shift of 1, a height of
// 1080 becomes 540, and so does 1081, as the odd line is dropped.
std::int32_t inWindowUnit(FgPxWrapperImpl& applet, int port, std::int32_t parameter) {
    const auto held = static_cast<std::uint32_t>(shadowOf(applet, port, parameter).integer);
    return static_cast<std::int32_t>(held >> windowShift(applet, port));
}
}  // namespace

// Gives the same offset that writePortImageTriggerWindow writes, unit conversion included.
std::int32_t imageTriggerWindowYOffset(FgPxWrapperImpl& applet, int port) {
    return inWindowUnit(applet, port, ids::kYOffset);
}

// Offset and height come from the port's shadow, so new values must be stored there before this
// call to take effect.
void writePortImageTriggerWindow(FgPxWrapperImpl& applet, int port, std::int32_t imageTriggerMode) {
    writeImageTriggerWindow(applet, port, inWindowUnit(applet, port, ids::kYOffset),
                            inWindowUnit(applet, port, ids::kHeight), imageTriggerMode);
}

// --- getters of the writers' state ------------------------------------------------------------

namespace {
void appliedSimulatorWidth(FgPxWrapperImpl& applet, std::int32_t, int port, void* out, int) {
    if (out == nullptr) throw error::kInvalidArgument;
    const auto width = static_cast<std::int32_t>(accessState(applet).simulator.at(static_cast<std::size_t>(port)).width);
    // Copies four bytes, so out needs room for a 32-bit integer but no particular alignment.
    std::memcpy(out, &width, sizeof width);
}
}  // namespace

void registerWriterGetters() { registerGetterBody("appliedSimulatorWidth", &appliedSimulatorWidth); }

}  // namespace vexa::access
