#include "ConfigKeys.h"

#include <vector>

#include "Fg_ConfigFileParser.h"

using vexa::tables::ConfigKey;
using vexa::tables::ConfigRead;
using vexa::tables::ValueForm;

namespace vexa::persist {

namespace {

constexpr int kWriteFailed = Fg_ConfigFileParser::kWriteFailed;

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

// Reads one key of the port's section in its form: 0, or non-zero when it is missing.
int readKey(Fg_ConfigFileParser& parser, int port, const ConfigKey& key, ConfigValue& value) {
    value = ConfigValue{};
    value.form = key.form;
    switch (key.form) {
    case ValueForm::Int32: return parser.parsePortIntKey(port, key.name, &value.int32);
    case ValueForm::Int64: return parser.parsePortIntKey(port, key.name, &value.int64);
    case ValueForm::Double: return parser.parsePortDoubleKey(port, key.name, &value.real);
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

bool readConfigKeys(Fg_ConfigFileParser& parser, std::span<const ConfigKey> keys, int portCount,
                    ConfigKeyTarget& target) {
    try {
        for (int port = 0; port < portCount; ++port) {
            struct Read {
                const ConfigKey* key;
                ConfigValue value;
                ConfigValue before;
            };
            std::vector<Read> read;
            read.reserve(keys.size());
            // Pass 1: every key the load reads, straight into the kept members (a key
            // applied only is read, so that a missing one ends the load before any setter).
            for (const ConfigKey& key : keys) {
                if (key.read == ConfigRead::NotRead) continue;
                Read r{&key, {}, target.kept(port, key)};
                if (readKey(parser, port, key, r.value) != 0) return false;
                if (key.read != ConfigRead::AppliedOnly) target.store(port, key, r.value);
                read.push_back(std::move(r));
            }
            // Pass 2: the applied keys through their setters, in list order.
            std::vector<std::pair<const Read*, int>> refused;
            for (const Read& r : read) {
                if (r.key->read == ConfigRead::Stored) continue;
                try {
                    target.apply(port, *r.key, r.value);
                } catch (int code) {
                    refused.emplace_back(&r, code);
                }
            }
            // A refused value never stays: the key gets back what it had before the load.
            for (const auto& [r, code] : refused) {
                target.store(port, *r->key, r->before);
                target.restored(port, *r->key, code);
            }
        }
    } catch (int) {
        return false;
    }
    return true;
}

}  // namespace vexa::persist
