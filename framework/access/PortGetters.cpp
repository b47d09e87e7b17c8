// The port getters that answer something other than a shadow value or a plain design
// read: applet constants, design texts, the host's own parameters and the composed status
// values; and the helpers the bespoke setters and getters share.
#include <algorithm>
#include <string>

#include "DebugPoints.h"
#include "ErrorCodes.h"
#include "FgPxWrapperImpl.h"
#include "ParameterInfoTable.h"
#include "PortParameters.h"

namespace vexa::access {

namespace error = vexa::core::error;

// --- shared helpers ---------------------------------------------------------------------------

std::int32_t accessModeOf(FgPxWrapperImpl& applet, int port, std::int32_t id) {
    const auto process = applet.parameterInfoByProcess.find(port);
    if (process == applet.parameterInfoByProcess.end()) return 0;
    const auto node = process->second.find(id);
    if (node == process->second.end() || node->second == nullptr) return 0;
    return ParameterInfoTable::accessMode(node->second);
}

void copyTextOut(void* out, const char* text) {
    if (out == nullptr) throw error::kInvalidArgument;
    const std::size_t length =
        text == nullptr ? 0 : strnlen(text, FgPxWrapperImpl::kStringBufferSize + 1);
    // A text the string gets cannot hand back whole is refused, never cut.
    if (length > FgPxWrapperImpl::kStringBufferSize) throw error::kOutOfRange;
    if (length > 0) std::memcpy(out, text, length);
    static_cast<char*>(out)[length] = '\0';
}

HostParameterInfoNode* findParameterInfoNode(HostParameterInfoNode* node, std::int32_t designId) {
    // Iterative along the next links, recursive into the children.
    for (; node != nullptr; node = node->next) {
        if (node->kind != VEXA_NODE_GROUP) {
            if (node->id == designId) return node;
            continue;
        }
        const auto& group = node->value.category;
        for (std::int32_t i = 0; i < group.childCount && group.children != nullptr; ++i) {
            HostParameterInfoNode* child = group.children[i];
            if (child == nullptr) continue;
            if (child->kind != VEXA_NODE_GROUP && child->id == designId) return child;
            if (HostParameterInfoNode* found = findParameterInfoNode(child, designId)) return found;
        }
    }
    return nullptr;
}

namespace {

const vexa::tables::GetterRow& rowOf(FgPxWrapperImpl& applet, std::int32_t id) {
    const auto& getters = accessState(applet).rows.getters;
    const auto it = std::lower_bound(getters.begin(), getters.end(), id,
                                     [](const auto& r, std::int32_t v) { return r.id < v; });
    if (it == getters.end() || it->id != id) throw error::kInvalidArgument;
    return *it;
}

std::uint32_t dmaOf(int port) { return static_cast<std::uint32_t>(port); }

// A 32-bit design value of the port's process (or of process 0 for board-wide
// parameters), read with the port's DMA index.
std::uint32_t readWord(FgPxWrapperImpl& applet, std::int32_t index, int port) {
    std::uint32_t word = 0;
    readDesign(applet, index, &word, dmaOf(port), 2);
    return word;
}
std::uint32_t readWord(FgPxWrapperImpl& applet, int process, LiteralName name, int port) {
    return readWord(applet, designIndex(applet, process, name), port);
}

// --- getter bodies ----------------------------------------------------------------------------

// A per-applet constant named after the parameter, else the row's fixed value.
void appletConstant(FgPxWrapperImpl& applet, std::int32_t id, int, void* out, int) {
    if (out == nullptr) throw error::kInvalidArgument;
    const auto& row = rowOf(applet, id);
    putOut(out, static_cast<std::int32_t>(accessState(applet).publishedConstant(id, row.name, row.fixed)));
}

// A text design parameter, read into a buffer of the host's text capacity.
void designText(FgPxWrapperImpl& applet, std::int32_t id, int port, void* out, int) {
    if (out == nullptr) throw error::kInvalidArgument;
    const auto& row = rowOf(applet, id);
    char text[VEXA_HOST_TEXT_CAPACITY + 1] = {};
    readDesign(applet, row.design[port == 0 ? 0 : 1], text, dmaOf(port), VEXA_VALUE_TEXT);
    text[VEXA_HOST_TEXT_CAPACITY] = '\0';
    copyTextOut(out, text);
}

void hapFile(FgPxWrapperImpl& applet, std::int32_t, int, void* out, int) {
    if (out == nullptr) throw error::kInvalidArgument;
    copyTextOut(out, (std::string(applet.getAppletName()) + ".hap").c_str());
}

// One of the host's own parameters, asked with the public id and the port's DMA index.
void hostParameter(FgPxWrapperImpl& applet, std::int32_t id, int port, void* out, int) {
    if (out == nullptr) throw error::kInvalidArgument;
    const int r = applet.hostGetParameterWithType(id, out, port, VEXA_VALUE_UINT32);
    if (r != 0) throw r;
}

// The port's buffer fill level into `out`: 100 after an overflow (no bank is read then),
// else the fullest of the frame buffer's banks (access constant frameBufferBanks, 1 by
// default), bank 0 first. `out` holds the level of the banks read so far, so a failed read
// of a later bank is thrown with the earlier banks' level in place.
void readFillLevel(FgPxWrapperImpl& applet, int port, void* out) {
    if (out == nullptr) throw error::kInvalidArgument;
    if (readWord(applet, port, "Overflow_OverflowOccurred", port) == 1) {
        putOut(out, std::uint32_t{100});
        return;
    }
    std::uint32_t level = readWord(applet, port, "Buffer_0_DRAM_A_0_FillLevel", port);
    putOut(out, level);
    const std::int64_t banks = accessState(applet).constant("frameBufferBanks", 1);
    for (std::int64_t bank = 1; bank < banks; ++bank) {
        const std::int32_t index = designIndexOf(applet, port, "bank fill level", static_cast<std::uint64_t>(bank), [&] {
            return "Buffer_0_DRAM_A_0_DRAM_A_" + std::to_string(bank) + "_FillLevel";
        });
        level = std::max(level, readWord(applet, index, port));
        putOut(out, level);
    }
}

void fillLevel(FgPxWrapperImpl& applet, std::int32_t, int port, void* out, int) {
    readFillLevel(applet, port, out);
}

std::uint32_t camStatusExtendedOf(FgPxWrapperImpl& applet, int port) {
    std::uint32_t fill = 0;
    readFillLevel(applet, port, &fill);
    const std::uint32_t overflow = readWord(applet, port, "Overflow_OverflowOccurred", port);
    std::uint32_t host = 0;
    const int r = applet.hostGetParameterWithType(2050, &host, port, VEXA_VALUE_UINT32);
    if (r != 0) throw r;
    if (shadowInt(applet, port, id::kSimulatorEnable) == 1) host |= 1u;
    const std::uint32_t fillClass = fill < 25 ? 0u : fill < 50 ? 1u : fill < 75 ? 2u : 3u;
    return (host & ~0xE0u) | (fillClass << 6) | ((overflow & 1u) << 5);
}

void camStatusExtended(FgPxWrapperImpl& applet, std::int32_t, int port, void* out, int) {
    if (out == nullptr) throw error::kInvalidArgument;
    putOut(out, camStatusExtendedOf(applet, port));
}

void camStatus(FgPxWrapperImpl& applet, std::int32_t, int port, void* out, int) {
    if (out == nullptr) throw error::kInvalidArgument;
    putOut(out, camStatusExtendedOf(applet, port) & 1u);
}

void alternativeBoardDetection(FgPxWrapperImpl& applet, std::int32_t, int port, void* out, int) {
    if (out == nullptr) throw error::kInvalidArgument;
    const std::uint32_t v = readWord(applet, 0, "BoardStatus_AlternativeBoardDetection", port);
    putOut(out, std::int32_t{0});
    if (v > 1) throw error::kBindFailed;
    putOut(out, static_cast<std::int32_t>(v == 0 ? 1 : 0));
}

// The trigger process's 33-bit two's-complement difference, sign-extended from bit 32.
void pulseCountDifference(FgPxWrapperImpl& applet, std::int32_t, int port, void* out, int) {
    if (out == nullptr) throw error::kInvalidArgument;
    std::uint64_t word = 0;
    const int process = applet.tables().triggerProcess;
    readDesign(applet, designIndex(applet, process, "Trigger_Analyzer_Difference_Status"), &word,
               dmaOf(port), VEXA_VALUE_INT64);
    if ((word & (std::uint64_t{1} << 32)) != 0) word |= 0xFFFFFFFF00000000ull;
    putOut(out, static_cast<std::int64_t>(word));
}

}  // namespace

void registerPortGetters() {
    registerGetterBody("appletConstant", &appletConstant);
    registerGetterBody("designText", &designText);
    registerGetterBody("hapFile", &hapFile);
    registerGetterBody("hostParameter", &hostParameter);
    registerGetterBody("fillLevel", &fillLevel);
    registerGetterBody("camStatusExtended", &camStatusExtended);
    registerGetterBody("camStatus", &camStatus);
    registerGetterBody("alternativeBoardDetection", &alternativeBoardDetection);
    registerGetterBody("pulseCountDifference", &pulseCountDifference);
}

}  // namespace vexa::access
