#pragma once
// What the tests know of every applet, generated from the applet manifest and the data
// (applets/tables/generator/facts.py into the build tree, library vexa_applet_facts):
// the manifest line, the counts the applet's data states, and what the family's
// expected.json states for the family and for the applet (its colour, the answers a test
// expects, ...). Tests take their applet lists and the applets they need from here, by
// family and fact, never by name.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <ostream>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "AccessRows.h"
#include "AppletTables.h"

namespace vexa::facts {

// One stated fact: a number, or a text.
struct Fact {
    const char* key;
    bool isText;
    std::int64_t number;
    const char* text;
};

struct AppletFacts {
    const char* name;
    const char* family;
    std::int32_t ports;
    std::int32_t triggerProcess;
    const char* reference;
    const vexa::tables::AppletTables& (*tables)();
    const vexa::tables::AccessRows& (*accessRows)();
    std::span<const Fact> facts;

    const Fact* find(const char* key) const {
        for (const Fact& f : facts)
            if (std::strcmp(f.key, key) == 0) return &f;
        return nullptr;
    }
    // A stated number or text; std::out_of_range when the data states none of that form.
    std::int64_t number(const char* key) const {
        const Fact* f = find(key);
        if (f == nullptr || f->isText) throw std::out_of_range(std::string(name) + ": no number " + key);
        return f->number;
    }
    std::size_t count(const char* key) const { return static_cast<std::size_t>(number(key)); }
    std::string text(const char* key) const {
        const Fact* f = find(key);
        if (f == nullptr || !f->isText) throw std::out_of_range(std::string(name) + ": no text " + key);
        return f->text;
    }
    // True when the applet states `key` as the text `value`.
    bool is(const char* key, const char* value) const {
        const Fact* f = find(key);
        return f != nullptr && f->isText && std::strcmp(f->text, value) == 0;
    }
    bool isReference() const { return std::strcmp(name, reference) == 0; }
};

// Test parameters print as the applet's name.
inline void PrintTo(const AppletFacts* applet, std::ostream* out) { *out << applet->name; }

// Every applet of the manifest, in its order.
std::span<const AppletFacts> applets();

// The applets of a family that pass `keep` (all of the family without one), in manifest order.
template <typename Keep>
std::vector<const AppletFacts*> appletsOf(const char* family, Keep keep) {
    std::vector<const AppletFacts*> out;
    for (const AppletFacts& a : applets())
        if (std::strcmp(a.family, family) == 0 && keep(a)) out.push_back(&a);
    return out;
}
inline std::vector<const AppletFacts*> appletsOf(const char* family) {
    return appletsOf(family, [](const AppletFacts&) { return true; });
}

// The one applet of a family whose fact `key` is the text `value`, such as the gray
// applet of the dual line-scan family; std::out_of_range unless there is exactly one.
inline const AppletFacts& appletWith(const char* family, const char* key, const char* value) {
    const auto found = appletsOf(family, [&](const AppletFacts& a) { return a.is(key, value); });
    if (found.size() != 1)
        throw std::out_of_range(std::string(family) + ": " + std::to_string(found.size()) + " applets with " +
                                key + " " + value);
    return *found.front();
}
// The applet of a family in the given colour ("gray", "rgb", "bayer").
inline const AppletFacts& appletOfColour(const char* family, const char* colour) {
    return appletWith(family, "colour", colour);
}

// The name of a parameterised test case: the applet's name.
struct AppletName {
    template <typename Info>
    std::string operator()(const Info& info) const {
        return info.param->name;
    }
};

}  // namespace vexa::facts
