#pragma once
// Reading and setting public parameters through the exports by what the applet publishes:
// the parameters of a port's description tree, a value of each one's range or table, a
// get in the form of its dispatch row, and what every getter answers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <map>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "AppletFacts.h"
#include "AppletHarness.h"

namespace coretest {

// The longest line the applet writes into a file: a text key line ("key='text';") of its
// longest key with the longest text its getters hand back. Its readers refuse a file with
// a longer line.
inline size_t longestFileLine(const vexa::tables::AppletTables& tables) {
    size_t key = 0;
    for (const vexa::tables::ConfigKey& k : tables.configKeys) key = std::max(key, std::string(k.name).size());
    return key + std::string("='';").size() + 655360;
}

// The parameter records of a description tree (categories walked, not listed), in tree order.
inline void collectParameters(const HostParameterInfoNode* node, std::vector<const HostParameterInfoNode*>& out) {
    for (; node != nullptr; node = node->next) {
        if (node->kind != VEXA_NODE_GROUP) {
            out.push_back(node);
            continue;
        }
        for (int i = 0; i < node->value.category.childCount; ++i)
            collectParameters(node->value.category.children[i], out);
    }
}
inline std::vector<const HostParameterInfoNode*> describedParameters(AppletApi& api, VexaGrabber* h, int port) {
    std::vector<const HostParameterInfoNode*> out;
    collectParameters(api.Fg_getParameterInfo(h, port), out);
    return out;
}

// The value in force when the getter answers and it lies in the description's range (a
// simulator rate, for one, may have drifted below its settable minimum), else the range's
// minimum.
template <typename T>
T valueInRange(AppletApi& api, VexaGrabber* h, int id, int port, int type, T minimum, T maximum) {
    T v{};
    const bool read = api.Fg_getParameterWithType(h, id, &v, port, type) == 0;
    return read && v >= minimum && v <= maximum ? v : minimum;
}

template <typename T>
int setAsType(AppletApi& api, VexaGrabber* h, int id, T value, int port, int type) {
    return api.Fg_setParameterWithType(h, id, &value, port, type);
}

// Which allowed value an enumeration takes: the table's first, or the value in force when
// the getter answers one of the table (else the first).
enum class EnumValue { First, InForce };

inline std::int32_t enumValue(AppletApi& api, VexaGrabber* h, const HostParameterInfoNode& n, int port, EnumValue which) {
    const auto& table = n.value.enumeration;
    std::int32_t v = 0;
    if (which == EnumValue::InForce && api.Fg_getParameterWithType(h, n.id, &v, port, 2) == 0)
        for (int i = 0; i < table.count; ++i)
            if (table.values[i] == v) return v;
    return table.values[0];
}

// Sets a described parameter to a value of its range or table (an enumeration's value as
// `which` says; numbers the value in force or the minimum, see valueInRange; texts `text`,
// the empty text by default; arrays their minimum at index 0); the applet's answer.
inline int setFromDescription(AppletApi& api, VexaGrabber* h, const HostParameterInfoNode& n, int port,
                              const char* text = "", EnumValue which = EnumValue::First) {
    switch (n.kind) {
    case VEXA_NODE_ENUM: return setAsType(api, h, n.id, enumValue(api, h, n, port, which), port, 2);
    case VEXA_NODE_UINT32:
        return setAsType(api, h, n.id, valueInRange(api, h, n.id, port, 2, n.value.u32.min, n.value.u32.max), port, 2);
    case VEXA_NODE_INT32:
        return setAsType(api, h, n.id, valueInRange(api, h, n.id, port, 1, n.value.i32.min, n.value.i32.max), port, 1);
    case VEXA_NODE_UINT64:
        return setAsType(api, h, n.id, valueInRange(api, h, n.id, port, 4, n.value.u64.min, n.value.u64.max), port, 4);
    case VEXA_NODE_INT64:
        return setAsType(api, h, n.id, valueInRange(api, h, n.id, port, 3, n.value.i64.min, n.value.i64.max), port, 3);
    case VEXA_NODE_DOUBLE:
        return setAsType(api, h, n.id, valueInRange(api, h, n.id, port, 5, n.value.dbl.min, n.value.dbl.max), port, 5);
    case VEXA_NODE_STRING: return api.Fg_setParameterWithType(h, n.id, text, port, VEXA_VALUE_TEXT);
    case VEXA_NODE_INT_FIELD: {
        IndexedValue v{n.value.intField.min, 0};
        return api.Fg_setParameterWithType(h, n.id, &v, port, VEXA_VALUE_INDEXED);
    }
    default: return -1;
    }
}

// The software trigger's setter refuses a pulse outside the software mode (-2140) and while
// the trigger is not active (-2141): it is there, and the value was of its range.
inline bool refusedByTheTriggerState(int result) { return result == -2140 || result == -2141; }

// A camera-simulator rate that the select mode derives from the others (read-only in its
// record while that mode is selected) refuses a value of its range whose sequence would
// take another rate the getters report outside its range.
inline bool refusedAsADerivedSimulatorRate(const HostParameterInfoNode& n, int result) {
    return result == -6000 && n.accessMode == 1 && n.kind == VEXA_NODE_DOUBLE &&
           std::string_view(n.name).starts_with("FG_CAMERASIMULATOR_");
}

// A get of a described parameter in its record's form; the applet's answer.
inline int getFromDescription(AppletApi& api, VexaGrabber* h, const HostParameterInfoNode& n, int port) {
    char buffer[2048] = {};
    IndexedValue element{0, 0};
    void* out = n.kind == VEXA_NODE_INT_FIELD ? static_cast<void*>(&element) : buffer;
    const int type = n.kind == VEXA_NODE_STRING      ? VEXA_VALUE_TEXT
                     : n.kind == VEXA_NODE_INT_FIELD ? VEXA_VALUE_INDEXED
                     : n.kind == VEXA_NODE_DOUBLE    ? VEXA_VALUE_DOUBLE
                                                     : VEXA_VALUE_UINT32;
    return api.Fg_getParameterWithType(h, n.id, out, port, type);
}

// A get's result and value as text, in the value's form.
struct Answer {
    int rc;
    std::string value;
    bool operator==(const Answer&) const = default;
};
inline void PrintTo(const Answer& a, std::ostream* out) { *out << a.rc << " '" << a.value << "'"; }

inline Answer getKey(AppletApi& api, Grabber& g, int id, vexa::tables::ValueForm form, int port) {
    using vexa::tables::ValueForm;
    switch (form) {
    case ValueForm::Int32: {
        int32_t v = 0;
        const int rc = api.Fg_getParameterWithType(g.handle(), id, &v, port, 2);
        return {rc, rc == 0 ? std::to_string(v) : ""};
    }
    case ValueForm::Int64: {
        int64_t v = 0;
        const int rc = api.Fg_getParameterWithType(g.handle(), id, &v, port, 3);
        return {rc, rc == 0 ? std::to_string(v) : ""};
    }
    case ValueForm::Double: {
        double v = 0;
        const int rc = api.Fg_getParameterWithType(g.handle(), id, &v, port, 5);
        char text[64];
        std::snprintf(text, sizeof text, "%.17g", v);
        return {rc, rc == 0 ? text : ""};
    }
    case ValueForm::Text: {
        char* text = nullptr;
        const int rc = api.Fg_getParameterWithType(g.handle(), id, &text, port, 22);
        Answer a{rc, rc == 0 && text != nullptr ? text : ""};
        if (rc == 0) {
            EXPECT_EQ(api.Fg_freeParameterStringWithType(g.handle(), id, text, port, 22), 0);
        }
        return a;
    }
    case ValueForm::Array: break;
    }
    return {-1, ""};
}

// What every getter of the dispatch answers on a port (LUT arrays and descriptions aside).
inline std::map<std::string, Answer> getterAnswers(AppletApi& api, Grabber& g, const vexa::tables::AppletTables& tables,
                                                   int port) {
    std::map<std::string, Answer> out;
    for (const auto& row : tables.dispatch)
        if (row.form != vexa::tables::ValueForm::Array && row.get != vexa::tables::GetAction::Description)
            out[row.name] = getKey(api, g, row.id, row.form, port);
    return out;
}

}  // namespace coretest
