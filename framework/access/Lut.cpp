// The processing LUT parameters, the LUT values in element and block form, the LUT file
// names and the LUT save file. The LUT copy of each port (AccessState::lut) is the table
// the design holds: an element or block write that the design refuses is taken back from
// it, and a processing rebuild or a LUT file load (updateProcessingLut, loadCustomLutFile)
// puts its new table in only once the design took it (writeLutTables).
#include <algorithm>
#include <cerrno>
#include <vector>

#include "ConfigSlots.h"
#include "ErrorCodes.h"
#include "FgPxWrapperImpl.h"
#include "Logging.h"
#include "LutFile.h"
#include "PortParameters.h"

namespace vexa::access {

namespace error = vexa::core::error;
using vexa::core::SetValue;
using vexa::tables::SetterRow;

namespace {

std::vector<std::int32_t>& lutOf(FgPxWrapperImpl& applet, int port) {
    return accessState(applet).lut.at(static_cast<std::size_t>(port));
}

// The gray applets' one table of a port.
LutChannel grayChannel(FgPxWrapperImpl& applet, int port) {
    AccessState& state = accessState(applet);
    return {lutOf(applet, port), state.writerIds.at(static_cast<std::size_t>(port))[kLutContent],
            state.lutMaximum()};
}

// A range [first, first + count) inside a table of `size` entries, computed without wrapping.
bool rangeFits(std::uint32_t first, std::uint32_t count, std::size_t size) {
    const auto n = static_cast<std::uint32_t>(size);
    return first < n && count <= n && first <= n - count;
}

void processing(FgPxWrapperImpl& applet, const SetterRow& row, int port, const SetValue& value) {
    storeAndApply(shadowOf(applet, port, row.id), value, [&] { updateProcessingLut(applet, port); });
}

void lutElement(FgPxWrapperImpl& applet, const LutChannel& channel, int port,
                const IndexedValue* element) {
    if (element == nullptr || element->index >= channel.table.size() ||
        static_cast<std::uint32_t>(element->value) > channel.maximum)
        throw error::kOutOfRange;
    std::int32_t& entry = channel.table[element->index];
    const std::int32_t kept = entry;
    entry = element->value;
    try {
        writeDesign(applet, channel.design, element, static_cast<std::uint32_t>(port),
                    VEXA_VALUE_INDEXED);
    } catch (int) {
        entry = kept;
        throw;
    }
}

void lutBlock(FgPxWrapperImpl& applet, const LutChannel& channel, int port,
              const FieldValueBlock* block) {
    if (block == nullptr || !rangeFits(block->firstIndex, block->count, channel.table.size()))
        throw error::kOutOfRange;
    // Element types 1 and 2 are 32-bit values; a block of type 4098 is taken with the
    // same 32-bit elements, so that the copy follows what the design was given.
    if (block->valueType != 1 && block->valueType != 2 && block->valueType != VEXA_VALUE_INDEXED)
        throw error::kInvalidArgument;
    if (block->values == nullptr && block->count != 0) throw error::kInvalidArgument;
    const auto* values = static_cast<const std::int32_t*>(block->values);
    for (std::uint32_t i = 0; i < block->count; ++i)
        if (static_cast<std::uint32_t>(values[i]) > channel.maximum) throw error::kOutOfRange;
    const auto first = channel.table.begin() + block->firstIndex;
    std::vector<std::int32_t> undo(first, first + block->count);
    std::copy(values, values + block->count, first);
    try {
        writeDesign(applet, channel.design, block, static_cast<std::uint32_t>(port),
                    VEXA_VALUE_FIELD_BLOCK);
    } catch (int) {
        std::copy(undo.begin(), undo.end(), first);
        throw;
    }
}

void lutValue(FgPxWrapperImpl& applet, const SetterRow&, int port, const SetValue& value) {
    setLutValue(applet, grayChannel(applet, port), port, value);
}

void lutValueGetter(FgPxWrapperImpl& applet, std::int32_t, int port, void* out, int type) {
    getLutValue(grayChannel(applet, port), out, type);
}

// A text kept per port (the file names of the file-path parameters).
void shadowText(FgPxWrapperImpl& applet, std::int32_t id, int port, void* out, int) {
    if (out == nullptr) throw error::kInvalidArgument;
    copyTextOut(out, shadowOf(applet, port, id).text.c_str());
}

}  // namespace

void setLutValue(FgPxWrapperImpl& applet, const LutChannel& channel, int port, const SetValue& value) {
    if (value.type == VEXA_VALUE_FIELD_BLOCK)
        lutBlock(applet, channel, port, static_cast<const FieldValueBlock*>(value.array));
    else lutElement(applet, channel, port, static_cast<const IndexedValue*>(value.array));
}

void getLutValue(const LutChannel& channel, void* out, int type) {
    if (out == nullptr) throw error::kInvalidArgument;
    if (type == VEXA_VALUE_FIELD_BLOCK) {
        auto* block = static_cast<FieldValueBlock*>(out);
        if (!rangeFits(block->firstIndex, block->count, channel.table.size()) ||
            (block->valueType != 1 && block->valueType != 2) ||
            (block->values == nullptr && block->count != 0))
            throw error::kInvalidArgument;
        std::copy_n(channel.table.begin() + block->firstIndex, block->count,
                    static_cast<std::int32_t*>(block->values));
        return;
    }
    auto* element = static_cast<IndexedValue*>(out);
    if (element->index >= channel.table.size()) throw error::kInvalidArgument;
    element->value = channel.table[element->index];
}

void writeLutTables(FgPxWrapperImpl& applet, int port, std::span<LutTableWrite> writes, bool changedOnly) {
    const auto write = [&](LutTableWrite& w, bool throwOnError) {
        return writeBlock(applet, port, w.design, w.table.data(), static_cast<std::uint32_t>(w.table.size()), 2,
                          throwOnError);
    };
    std::vector<LutTableWrite*> pending;
    for (LutTableWrite& w : writes)
        if (!changedOnly || w.table != w.copy) pending.push_back(&w);
    std::size_t written = 0;
    try {
        for (; written < pending.size(); ++written) {
            write(*pending[written], true);
            pending[written]->copy.swap(pending[written]->table);  // the table now holds the earlier one
        }
    } catch (int) {
        while (written > 0) {
            LutTableWrite& w = *pending[--written];
            int r = 0;
            try {
                r = write(w, false);
            } catch (int code) {
                r = code;
            }
            if (r == 0) {
                w.copy.swap(w.table);
                continue;
            }
            vexa::tools::logging::logIf(applet.getLogger(), vexa::tools::logging::LevelUnresolved, [&] {
                return "lookup table of port " + std::to_string(port) + ": writing back " +
                       applet.tables().designParameterNames[static_cast<std::size_t>(w.design)] +
                       " failed (" + std::to_string(r) + "); the new table stays in effect";
            });
        }
        throw;
    }
}

void finishConfigLoad(FgPxWrapperImpl& applet, int port) {
    if (accessState(applet).lutInBits == 0) return;  // an applet without a table
    PortShadow& shadow = applet.portShadow(port);
    if (!shadow.has(id::kLutType) || shadow.cell(id::kLutType).integer != 3) return;
    try {
        updateProcessingLut(applet, port, true);
    } catch (int code) {
        applet.reportLoadWriteFailure(code);
    }
}

// Writes the port's LUT copy as a gray LUT data file; nothing for a null or empty path,
// -5001 when the file cannot be written.
void saveLutFile(FgPxWrapperImpl& applet, int port, const char* path) {
    if (const LutForm* form = accessState(applet).lutForm) return form->save(applet, port, path);
    if (path == nullptr || *path == '\0') return;
    const auto& lut = lutOf(applet, port);
    LutTable table;
    table.values.assign(lut.begin(), lut.end());
    table.id = 3;
    table.nrOfElements = static_cast<std::uint32_t>(lut.size());
    table.format = 0;
    table.number = 0;
    writeLutFile(applet, path, [&](LutFile& file) { return file.writeGrayLut(path, table); });
}

void readLutFile(FgPxWrapperImpl& applet, const char* path, const std::function<int(LutFile&)>& read) {
    errno = 0;  // a file that is there but no regular file logs no system reason
    if (!LutFile::exists(path)) {
        applet.logFileFailure("LUT file", path, "read", errno);
        throw error::kFileType;
    }
    LutFile file(vexa::core::longestFileLine(applet));
    if (const int rc = read(file)) throw rc == -1 ? error::kFileType : error::kFileWrite;
}

void writeLutFile(FgPxWrapperImpl& applet, const char* path, const std::function<int(LutFile&)>& write) {
    LutFile file;
    errno = 0;  // a path refused without a system reason logs none
    if (write(file) != 0) {
        applet.logFileFailure("LUT file", path, "written", errno);
        throw error::kFileWrite;
    }
}

void registerLutBodies() {
    registerSetterBody("processing", &processing);
    registerSetterBody("lutValue", &lutValue);
    registerGetterBody("lutValue", &lutValueGetter);
    registerGetterBody("shadowText", &shadowText);
}

}  // namespace vexa::access
