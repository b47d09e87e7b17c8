// Configuration save and load: the frame of the .mcf file (header, identity keys) around
// the per-port keys, and the table-driven key steps that connect the key engines of the
// persistence layer to the applet's getters, port shadows and setters.
#include "ConfigSlots.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "ConfigKeys.h"
#include "ErrorCodes.h"
#include "FgPxWrapperImpl.h"
#include "Fg_ConfigFileParser.h"
#include "Locks.h"
#include "Logging.h"
#include "TableDescriptions.h"

namespace error = vexa::core::error;
using vexa::persist::ConfigValue;
using vexa::tables::ConfigKey;
using vexa::tables::ValueForm;

// --- the frame, the same for every applet --------------------------------------------------

namespace {

constexpr const char* kConfigFile = "configuration file";

// The record of a load refused with -5000: what the file lacks, or holds in place of what
// the applet looks for.
void logMismatch(FgPxWrapper& applet, const std::string& what) {
    vexa::tools::logging::logIf(applet.getLogger(), vexa::tools::logging::LevelUnresolved,
                                [&] { return "configuration file does not match the applet: " + what; });
}

}  // namespace

int FgPxWrapper::saveConfig(VexaGrabber*, const char* file) {
    Fg_ConfigFileParser parser(nullptr, nullptr, 0);
    // errno is cleared before each step that may fail for the path or the disk, so that a
    // failure for another reason (a name without ".mcf", a key not written) logs none.
    errno = 0;
    if (!parser.setSaveFile(file)) {
        logFileFailure(kConfigFile, file, "written", errno);
        setLastError(error::kFileWrite);
        return error::kFileWrite;
    }
    parser.writeConfigFileHeader();
    parser.writeConfigFile("Hersteller", getManufacturerName());
    parser.writeConfigFile("Typ", getAppletName());
    parser.writeConfigFile("Version", getConfigVersion());
    parser.writeConfigFileIntKey("LoadAppletId", getLoadAppletId());
    parser.writeConfigFileIntKey("AktivePort", 0);
    writeConfigFileKeys(&parser);
    // The file reaches the target only when every key was written (see FileWriter).
    errno = 0;
    const int result = parser.commitSaveFile();
    if (result != 0) logFileFailure(kConfigFile, file, "written", errno);
    setLastError(result);
    return result;
}

int FgPxWrapper::loadConfig(VexaGrabber*, const char* file) {
    return loadConfigFile(file, persist_detail::kLongestLine);
}

int FgPxWrapper::loadConfigFile(const char* file, std::size_t longestLine) {
    // A missing file, one that is no regular file (a fifo, a device) or holds a line longer
    // than any the applet writes is one the load cannot read; nothing is applied.
    Fg_ConfigFileParser parser(nullptr, file, 1, longestLine);
    if (!Fg_ConfigFileParser::checkFileType(file) || !parser.hasFile()) {
        setLastError(error::kFileType);
        return error::kFileType;
    }
    char value[260];
    std::int32_t activePort = 0;
    // What the file lacks, in the order the identity is checked; empty when it is this applet's.
    const auto lacking = [](const char* key) { return std::string("header key '") + key + "' not found"; };
    const std::string mismatch = [&]() -> std::string {
        if (parser.parseKeyFromLine("Hersteller", value, sizeof value) != 0) return lacking("Hersteller");
        if (parser.parseKeyFromLine("Typ", value, sizeof value) != 0) return lacking("Typ");
        if (std::strcmp(value, getAppletName()) != 0)
            return std::string("header key 'Typ' names the applet '") + value + "'";
        if (parser.parseIntKeyFromHeader("AktivePort", &activePort) != 0) return lacking("AktivePort");
        return {};
    }();
    if (!mismatch.empty()) logMismatch(*this, mismatch);
    const bool identified = mismatch.empty();
    loadWriteFailure_ = 0;
    // A key whose design write failed is not in effect on the board: the load answers that
    // write's code (the other keys are applied). A value the setter refused loads leniently.
    const int result = !identified || !readConfigFileKeys(&parser) ? error::kConfigMismatch
                                                                   : loadWriteFailure_;
    setLastError(result);
    return result;
}

// The applet object holds its lock for a whole save or load: the getters and setters they
// call take none of their own, and a concurrent typed set waits.
int FgPxWrapperImpl::saveConfig(VexaGrabber* hostHandle, const char* file) {
    vexa::templates::platform::CriticalSectionGuard guard(lock_);
    return FgPxWrapper::saveConfig(hostHandle, file);
}

int FgPxWrapperImpl::loadConfig(VexaGrabber*, const char* file) {
    vexa::templates::platform::CriticalSectionGuard guard(lock_);
    return loadConfigFile(file, vexa::core::longestFileLine(*this));
}

// --- the table-driven key steps -------------------------------------------------------------

namespace {

constexpr int kStringType = 22;

int typeCode(ValueForm form) {
    switch (form) {
    case ValueForm::Int32: return 2;
    case ValueForm::Int64: return 3;
    case ValueForm::Double: return 5;
    case ValueForm::Text: return kStringType;
    case ValueForm::Array: break;
    }
    return 0;
}

// The file's value as a set through the key's setter passes it.
vexa::core::SetValue setValue(const ConfigKey& key, const ConfigValue& value) {
    vexa::core::SetValue v;
    v.form = key.form;
    v.int32 = value.int32;
    v.int64 = value.int64;
    v.real = value.real;
    v.text = value.text.c_str();
    v.type = typeCode(key.form);
    return v;
}

ConfigValue fromCell(const ShadowCell& cell, ValueForm form) {
    ConfigValue value;
    value.form = form;
    value.int32 = static_cast<std::int32_t>(cell.integer);
    value.int64 = cell.integer;
    value.real = cell.real;
    value.text = cell.text;
    return value;
}

class AppletKeys final : public vexa::persist::ConfigKeyTarget {
public:
    AppletKeys(FgPxWrapperImpl& applet, const Fg_ConfigFileParser& parser)
        : applet_(applet), parser_(parser) {}

    void get(int port, const ConfigKey& key, ConfigValue& value) override {
        const vexa::core::Getter getter = applet_.handlers().getter(key.id);
        if (getter == nullptr) {
            // Until the access layer gives the key a getter, the member the load stores
            // into is what the applet holds for it.
            const ShadowCell* cell = member(port, key);
            if (cell == nullptr) throw error::kNotSupported;
            value = fromCell(*cell, key.form);
            return;
        }
        switch (key.form) {
        case ValueForm::Int32: getter(applet_, key.id, port, &value.int32, typeCode(key.form)); return;
        case ValueForm::Int64: getter(applet_, key.id, port, &value.int64, typeCode(key.form)); return;
        case ValueForm::Double: getter(applet_, key.id, port, &value.real, typeCode(key.form)); return;
        case ValueForm::Text: {
            std::vector<char> buffer(FgPxWrapperImpl::kStringBufferSize + 1, '\0');
            getter(applet_, key.id, port, buffer.data(), kStringType);
            buffer.back() = '\0';
            value.text = buffer.data();
            return;
        }
        case ValueForm::Array: break;
        }
        throw error::kNotSupported;
    }

    ConfigValue kept(int port, const ConfigKey& key) override {
        const ShadowCell* cell = member(port, key);
        if (cell != nullptr) return fromCell(*cell, key.form);
        ConfigValue none;
        none.form = key.form;
        return none;
    }

    void store(int port, const ConfigKey& key, const ConfigValue& value) override {
        ShadowCell* cell = member(port, key);
        if (cell == nullptr) return;
        cell->integer = key.form == ValueForm::Int64 ? value.int64 : value.int32;
        cell->real = value.real;
        cell->text = value.text;
    }

    void apply(int port, const ConfigKey& key, const ConfigValue& value) override {
        const vexa::core::Setter setter = applet_.handlers().setter(key.id);
        if (setter == nullptr) throw error::kNotSupported;
        vexa::core::SetValue v = setValue(key, value);
        // The throw flag is set only to learn of a refusal; the setter restores its
        // shadow value in either case. A write that failed under it tells a failed design
        // write from a value the setter's checks refused.
        const auto set = [&] {
            const std::uint32_t failedBefore = applet_.failedWrites().count;
            try {
                setter(applet_, key.id, port, v, true);
            } catch (int) {
                const auto failed = applet_.failedWrites();
                if (failed.count != failedBefore) applet_.reportLoadWriteFailure(failed.lastCode);
                throw;
            }
        };
        onFilePrecision(key, value, v, set);
    }

    // What the key's setter refuses whatever the other values are (its row's range and
    // allowed values, the limits that depend on other values in their widest form, and the
    // range of its description where neither states one): a value the setter accepted and
    // the save wrote comes back. A key without a setter is held to its description.
    void check(int port, const ConfigKey& key, ConfigValue& value) override {
        if (applet_.handlers().checker(key.id) == nullptr)
            vexa::core::checkDescribedRange(applet_.tables(), key.id, port, setValue(key, value));
        else holdToChecker(port, key, value, vexa::core::CheckForm::Widest);
    }

    // A double stored for its setter is held to what the setter refuses with the values in
    // effect, so that a setter before it which reads the stored member (the trigger state
    // writes the frame rate again) meets the value the file stands for. A value refused
    // beyond the file's last digit is left to its setter.
    void fit(int port, const ConfigKey& key, ConfigValue& value) override {
        try {
            holdToChecker(port, key, value, vexa::core::CheckForm::InEffect);
        } catch (int) {
            // stored as read: its setter refuses it
        }
    }

    void passedOver(int port, const ConfigKey& key) override {
        if (const vexa::core::Refusal refused = applet_.handlers().refusal(key.id)) refused(applet_, key.id, port);
    }

    void missing(int port, const ConfigKey& key) override {
        const std::string section = Fg_ConfigFileParser::makePortSectionName(port);
        logMismatch(applet_, parser_.hasSection(section)
                                 ? "key '" + std::string(key.name) + "' not found in section " + section
                                 : "section " + section + " not found");
    }

    // What the port's loaded values imply beyond their own setters (the processing table).
    void loaded(int port) override { applet_.finishConfigLoad(port); }

    void restored(int port, const ConfigKey& key, int code) override {
        vexa::tools::logging::logIf(applet_.getLogger(), vexa::tools::logging::LevelUnresolved, [&] {
            return std::string("configuration key '") + key.name + "' refused on process " +
                   std::to_string(port) + " (" + std::to_string(code) +
                   "): the value from before the load is kept!";
        });
    }

private:
    // Runs `step` with the file's value in `v`. The file holds a double to 12 significant
    // digits, so an end of a range it was saved at may come back just beyond the end: when
    // the value is refused as out of range (or as a period a generator would not fit), a
    // value the file writes alike (just inside its last digit, on either side) stands for
    // it, and `v` keeps the one that passed.
    static bool refusedValue(int code) { return code == error::kOutOfRange || code == error::kGeneratorFit; }

    template <typename Step>
    static void onFilePrecision(const ConfigKey& key, const ConfigValue& value, vexa::core::SetValue& v, Step step) {
        try {
            step();
        } catch (int code) {
            if (!refusedValue(code) || key.form != ValueForm::Double) throw;
            for (const double alike : Fg_ConfigFileParser::sameInFile(value.real)) {
                if (alike == value.real) continue;
                v.real = alike;
                try {
                    step();
                    return;
                } catch (int again) {
                    if (!refusedValue(again)) throw;
                }
            }
            v.real = value.real;
            throw;
        }
    }

    // Runs the key's checker in `form` on the file's value, taken at the file's precision;
    // `value` keeps the double that passed. A key without a checker passes.
    void holdToChecker(int port, const ConfigKey& key, ConfigValue& value, vexa::core::CheckForm form) {
        const vexa::core::Checker checker = applet_.handlers().checker(key.id);
        if (checker == nullptr) return;
        vexa::core::SetValue v = setValue(key, value);
        onFilePrecision(key, value, v, [&] { checker(applet_, key.id, port, v, form); });
        value.real = v.real;
    }

    // The member the load stores a key into: the requested member when the parameter
    // keeps one, else its current shadow value; null when the port keeps neither.
    ShadowCell* member(int port, const ConfigKey& key) {
        PortShadow& shadow = applet_.portShadow(port);
        if (shadow.hasRequested(key.id)) return &shadow.requested(key.id);
        if (shadow.has(key.id)) return &shadow.cell(key.id);
        return nullptr;
    }

    FgPxWrapperImpl& applet_;
    const Fg_ConfigFileParser& parser_;
};

}  // namespace

namespace vexa::core {

std::size_t longestFileLine(const FgPxWrapperImpl& applet) {
    std::size_t key = 0;
    for (const ConfigKey& k : applet.tables().configKeys) key = std::max(key, std::strlen(k.name));
    return key + std::strlen("='';") + FgPxWrapperImpl::kStringBufferSize;
}

bool readTableConfigKeys(FgPxWrapperImpl& applet, Fg_ConfigFileParser* parser) {
    if (parser == nullptr) return false;
    AppletKeys keys(applet, *parser);
    return vexa::persist::readConfigKeys(*parser, applet.tables().configKeys, applet.processCount(),
                                         applet.tables().configLoadOrder, keys);
}

void writeTableConfigKeys(FgPxWrapperImpl& applet, Fg_ConfigFileParser* parser) {
    if (parser == nullptr) return;
    AppletKeys keys(applet, *parser);
    vexa::persist::writeConfigKeys(*parser, applet.tables().configKeys, applet.processCount(), keys);
}

}  // namespace vexa::core
