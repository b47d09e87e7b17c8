#include "ConfigKeys.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "Fg_ConfigFileParser.h"

using vexa::tables::ConfigKey;
using vexa::tables::ConfigLoadOrder;
using vexa::tables::ConfigRead;
using vexa::tables::ValueForm;

namespace vexa::persist {

namespace {

constexpr int kWriteFailed = Fg_ConfigFileParser::kWriteFailed;
// The code a number beyond its form's range, or a double that is not finite, is refused
// with: a check's out-of-range code.
constexpr int kBeyondItsType = -6000;

// A text with a line break would split its key line and corrupt the section.
bool writable(const ConfigValue& value) {
    return value.form != ValueForm::Text || value.text.find_first_of("\r\n") == std::string::npos;
}

int writeKey(Fg_ConfigFileParser& parser, const ConfigKey& key, const ConfigValue& value) {
    switch (key.form) {
    case ValueForm::Int32: return parser.writeConfigFileIntKey(key.name, value.int32);
    case ValueForm::Int64: return parser.writeConfigFileUInt64Key(key.name, value.int64);
    case ValueForm::Double: return parser.wrtiteConfigFileDoubleKey(key.name, value.real);
    case ValueForm::Text: return parser.writeConfigFile(key.name, value.text.c_str());
    case ValueForm::Array: break;
    }
    return kWriteFailed;
}

// Reads one key of the port's section in its form: 0, or non-zero when it is missing. A
// number beyond its form's range (an int32 beyond 32 bits, a double above the double
// range) is marked (ConfigValue::beyondType).
int readKey(Fg_ConfigFileParser& parser, int port, const ConfigKey& key, ConfigValue& value) {
    value = ConfigValue{};
    value.form = key.form;
    const auto number = [&](auto convert) {
        std::string text;
        const int rc = parser.parseKey(Fg_ConfigFileParser::makePortSectionName(port), key.name, text);
        if (!Fg_ConfigFileParser::numberTextFound(rc, text)) return -1;  // as the typed readers
        convert(text);
        return 0;
    };
    switch (key.form) {
    case ValueForm::Int32:
        return number([&](const std::string& t) { value.int32 = persist_detail::textToInt32(t, &value.beyondType); });
    case ValueForm::Int64: return parser.parsePortIntKey(port, key.name, &value.int64);
    case ValueForm::Double:
        return number([&](const std::string& t) { value.real = persist_detail::textToDouble(t, &value.beyondType); });
    case ValueForm::Text:
        return parser.parseKey(Fg_ConfigFileParser::makePortSectionName(port), key.name,
                               value.text);
    case ValueForm::Array: break;
    }
    return -1;
}

}  // namespace

int writeConfigKeys(Fg_ConfigFileParser& parser, std::span<const ConfigKey> keys, int portCount,
                    ConfigKeyTarget& target) {
    int result = 0;
    for (int port = 0; port < portCount && result == 0; ++port) {
        if (parser.writePortSection(port) != 0) result = kWriteFailed;
        for (const ConfigKey& key : keys) {
            if (result != 0) break;
            ConfigValue value;
            value.form = key.form;
            bool have = true;
            try {
                target.get(port, key, value);
            } catch (int) {
                have = false;
            }
            if (!have || !writable(value)) {
                // Left out; fatal only when the load would miss it.
                if (key.read != ConfigRead::NotRead) result = kWriteFailed;
                continue;
            }
            if (writeKey(parser, key, value) != 0) result = kWriteFailed;
        }
    }
    if (result != 0) parser.markWriteFailed();
    return result;
}

namespace {

// The code of a value no state of its key's setter takes: a number beyond its form's range
// or a double that is not finite, or one the target's check refuses. 0 for any other.
int refusal(int port, const ConfigKey& key, ConfigValue& value, ConfigKeyTarget& target) {
    if (value.beyondType || (key.form == ValueForm::Double && !std::isfinite(value.real))) return kBeyondItsType;
    try {
        target.check(port, key, value);
    } catch (int code) {
        return code;
    }
    return 0;
}

// One port's keys: the store pass, then the apply pass (see ConfigKeys.h). false at a
// missing key or an int code thrown by the target.
bool readPortKeys(Fg_ConfigFileParser& parser, std::span<const ConfigKey> keys, int port,
                  ConfigLoadOrder order, ConfigKeyTarget& target) {
    struct Read {
        const ConfigKey* key;
        ConfigValue before;  // the member's value from before the load
        ConfigValue value;
        bool found = false;
        bool refusedWhenRead = false;  // no state takes the value: neither stored nor applied
        bool stored = false;   // the file's value is in the member
        bool applied = false;  // the setter was called with it
    };
    std::vector<Read> read;
    std::vector<std::pair<const Read*, int>> refused;
    // Reads the key: false when it is missing. A value no state takes is refused alone,
    // at once: the key keeps its value and the other keys load as they would without it.
    const auto take = [&](Read& r) {
        if (readKey(parser, port, *r.key, r.value) != 0) {
            target.missing(port, *r.key);
            return false;
        }
        r.found = true;
        if (const int code = refusal(port, *r.key, r.value, target); code != 0) {
            r.refusedWhenRead = true;
            target.restored(port, *r.key, code);
        }
        return true;
    };
    bool complete = false;
    try {
        read.reserve(keys.size());
        for (const ConfigKey& key : keys)
            if (key.read != ConfigRead::NotRead) read.push_back({&key, target.kept(port, key), {}});
        complete = [&] {
            // Store pass: straight into the kept members (no setter, no design write). A key
            // applied only is read here too when every key comes before the setters. A
            // double for a setter is fitted to it.
            for (Read& r : read) {
                const bool stored = r.key->read != ConfigRead::AppliedOnly;
                if (!stored && order == ConfigLoadOrder::ReadAppliedAtSetter) continue;
                if (!take(r)) return false;
                if (!stored || r.refusedWhenRead) continue;
                if (r.key->read != ConfigRead::Stored && r.key->form == ValueForm::Double)
                    target.fit(port, *r.key, r.value);
                target.store(port, *r.key, r.value);
                r.stored = true;
            }
            // Apply pass: the applied keys through their setters, in list order.
            for (Read& r : read) {
                if (r.key->read == ConfigRead::Stored) continue;
                if (!r.found && !take(r)) return false;
                if (r.refusedWhenRead) {
                    target.passedOver(port, *r.key);
                    continue;
                }
                r.applied = true;
                try {
                    target.apply(port, *r.key, r.value);
                } catch (int code) {
                    refused.emplace_back(&r, code);
                }
            }
            return true;
        }();
    } catch (int) {
        complete = false;
    }
    const bool settersRan = std::any_of(read.begin(), read.end(), [](const Read& r) { return r.applied; });
    try {
        // A value its setter refused never stays, also when the load ended after it: the key
        // gets back what it had before the load.
        for (const auto& [r, code] : refused) {
            target.store(port, *r->key, r->before);
            target.restored(port, *r->key, code);
        }
        // A load that ended early leaves in the members only what is in effect: a key
        // whose setter ran keeps the file's value; a key stored for a setter that never
        // ran gets its value back. A key without a setter of its own takes effect through
        // the setters after the stores (the simulator's select mode, the LUT type): it
        // keeps the file's value once the port's setters have begun, and gets its value
        // back when none ran.
        if (!complete) {
            for (const Read& r : read) {
                if (!r.stored || r.applied) continue;
                if (r.key->read == ConfigRead::Stored && settersRan) continue;
                target.store(port, *r.key, r.before);
            }
        }
        // A port whose keys were read whole, or whose setters had begun, took the file's
        // values; one that ended before any setter is as it was.
        if (complete || settersRan) target.loaded(port);
    } catch (int) {
        return false;
    }
    return complete;
}

}  // namespace

bool readConfigKeys(Fg_ConfigFileParser& parser, std::span<const ConfigKey> keys, int portCount,
                    ConfigLoadOrder order, ConfigKeyTarget& target) {
    for (int port = 0; port < portCount; ++port)
        if (!readPortKeys(parser, keys, port, order, target)) return false;
    return true;
}

}  // namespace vexa::persist
