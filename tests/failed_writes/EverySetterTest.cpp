// Every writable parameter of every applet of the manifest, on each of its ports: a value of
// its range or table other than the one in force is set once to count the set's design
// writes, then for each of those writes in turn the host refuses that write. The set then
// answers the host's code, and what the applet reports is as before the set: the parameter's
// own getter, every other getter of every port, the access mode and range of every
// description record, and every line a configuration save writes. Design writes the set made
// before the refused one stay in the design (only the camera simulator and the Bayer phase
// write their values back), yet no getter reports them: the getters that read the design read
// registers that a refused set leaves as they were. A set that re-applies what the port holds
// (FG_WIDTH set to the width in force) then writes what it wrote before the refused set: held
// state that the geometry re-applies (the Bayer pattern, the sorter's inputs) carries nothing
// of the refused value. The exceptions are the setters that call other setters
// (kAppliedStays), and the codes some setters answer in place of the host's (kTranslated).
#include <algorithm>
#include <cstring>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "AppletSession.h"
#include "ParameterValues.h"
#include "TestFiles.h"

using namespace coretest;

namespace {

constexpr int kHostCode = -4711;
constexpr int kBindFailed = -2031;
constexpr int kWidth = 100;

// The setters whose refused design writes answer -2031 rather than the host's code: the
// debug-point members, and the output format for its select registers (its later writes
// pass the host's code on).
const std::set<std::string> kTranslated = {"FG_DEBUGINENABLE",  "FG_DEBUGOUTENABLE", "FG_DEBUGINSERT",
                                           "FG_DEBUGWRITEFLAG", "FG_DEBUGWRITEPIXEL", "FG_DEBUGFILE",
                                           "FG_FORMAT", "FG_BITALIGNMENT", "FG_CUSTOM_BIT_SHIFT_RIGHT"};

// A value of a parameter in the form of its description record.
struct Value {
    int type = 0;
    std::int64_t integer = 0;
    double real = 0;
    std::string text{};
    bool operator==(const Value&) const = default;
};

std::string show(const Value& v) {
    std::ostringstream out;
    if (v.type == VEXA_VALUE_DOUBLE) out << v.real;
    else if (v.type == VEXA_VALUE_TEXT) out << "'" << v.text << "'";
    else out << v.integer;
    return out.str();
}

int typeOf(const HostParameterInfoNode& n) {
    switch (n.kind) {
    case VEXA_NODE_ENUM:
    case VEXA_NODE_UINT32: return VEXA_VALUE_UINT32;
    case VEXA_NODE_INT32: return VEXA_VALUE_INT32;
    case VEXA_NODE_UINT64: return VEXA_VALUE_UINT64;
    case VEXA_NODE_INT64: return VEXA_VALUE_INT64;
    case VEXA_NODE_DOUBLE: return VEXA_VALUE_DOUBLE;
    case VEXA_NODE_STRING: return VEXA_VALUE_TEXT;
    case VEXA_NODE_INT_FIELD: return VEXA_VALUE_INDEXED;
    default: return 0;
    }
}

int setValue(AppletApi& api, VexaGrabber* h, int id, int port, const Value& v) {
    switch (v.type) {
    case VEXA_VALUE_INT32:
    case VEXA_VALUE_UINT32: {
        auto x = static_cast<std::int32_t>(v.integer);
        return api.Fg_setParameterWithType(h, id, &x, port, v.type);
    }
    case VEXA_VALUE_INT64:
    case VEXA_VALUE_UINT64: {
        std::int64_t x = v.integer;
        return api.Fg_setParameterWithType(h, id, &x, port, v.type);
    }
    case VEXA_VALUE_DOUBLE: {
        double x = v.real;
        return api.Fg_setParameterWithType(h, id, &x, port, v.type);
    }
    case VEXA_VALUE_TEXT: return api.Fg_setParameterWithType(h, id, v.text.c_str(), port, v.type);
    case VEXA_VALUE_INDEXED: {
        IndexedValue x{static_cast<std::int32_t>(v.integer), 0};
        return api.Fg_setParameterWithType(h, id, &x, port, v.type);
    }
    default: return -1;
    }
}

// The value in force, read in the record's form (an array: its element 0); false when the
// getter refuses.
bool getValue(AppletApi& api, VexaGrabber* h, int id, int port, int type, Value& v) {
    v = Value{.type = type};
    int rc = -1;
    switch (type) {
    case VEXA_VALUE_INT32:
    case VEXA_VALUE_UINT32: {
        std::int32_t x = 0;
        rc = api.Fg_getParameterWithType(h, id, &x, port, type);
        v.integer = type == VEXA_VALUE_UINT32 ? static_cast<std::int64_t>(static_cast<std::uint32_t>(x)) : x;
        break;
    }
    case VEXA_VALUE_INT64:
    case VEXA_VALUE_UINT64: rc = api.Fg_getParameterWithType(h, id, &v.integer, port, type); break;
    case VEXA_VALUE_DOUBLE: rc = api.Fg_getParameterWithType(h, id, &v.real, port, type); break;
    case VEXA_VALUE_TEXT: {
        char buffer[VEXA_HOST_TEXT_CAPACITY] = {};
        rc = api.Fg_getParameterWithType(h, id, buffer, port, type);
        v.text = buffer;
        break;
    }
    case VEXA_VALUE_INDEXED: {
        IndexedValue x{0, 0};
        rc = api.Fg_getParameterWithType(h, id, &x, port, type);
        v.integer = x.value;
        break;
    }
    }
    return rc == 0;
}

// Values of the record's range or table other than `current`, nearest first; texts are
// names of files in `folder` (some name files the applet writes or reads).
std::vector<Value> otherValues(const HostParameterInfoNode& n, const Value& current, const TempDir& folder) {
    std::vector<Value> out;
    auto add = [&](Value v) {
        if (!(v == current)) out.push_back(v);
    };
    const int type = current.type;
    auto integers = [&](auto min, auto max, auto inc) {
        using T = decltype(min);
        const T step = inc > 0 ? inc : 1;
        const T v = static_cast<T>(current.integer);
        const bool inRange = v >= min && v <= max;
        if (inRange && v <= max - step) add({.type = type, .integer = static_cast<std::int64_t>(v + step)});
        if (inRange && v >= min + step) add({.type = type, .integer = static_cast<std::int64_t>(v - step)});
        add({.type = type, .integer = static_cast<std::int64_t>(min)});
        add({.type = type, .integer = static_cast<std::int64_t>(max)});
    };
    switch (n.kind) {
    case VEXA_NODE_ENUM:
        for (int i = 0; i < n.value.enumeration.count; ++i) add({.type = type, .integer = n.value.enumeration.values[i]});
        break;
    case VEXA_NODE_UINT32: integers(n.value.u32.min, n.value.u32.max, n.value.u32.inc); break;
    case VEXA_NODE_INT32: integers(n.value.i32.min, n.value.i32.max, n.value.i32.inc); break;
    case VEXA_NODE_UINT64: integers(n.value.u64.min, n.value.u64.max, n.value.u64.inc); break;
    case VEXA_NODE_INT64: integers(n.value.i64.min, n.value.i64.max, n.value.i64.inc); break;
    case VEXA_NODE_INT_FIELD: integers(n.value.intField.min, n.value.intField.max, std::int32_t{1}); break;
    case VEXA_NODE_DOUBLE: {
        const double min = n.value.dbl.min, max = n.value.dbl.max;
        add({.type = type, .real = min + (max - min) / 1024});
        add({.type = type, .real = min});
        add({.type = type, .real = max});
        break;
    }
    case VEXA_NODE_STRING:
        add({.type = type, .text = folder.file("x")});
        add({.type = type, .text = folder.file("y")});
        break;
    }
    return out;
}

// Everything the applet reports, keyed by what it is ("get <name> port <p>", "record
// <name> port <p>", "save <key>").
using Report = std::map<std::string, std::string>;

std::string describeRecord(const HostParameterInfoNode& n) {
    std::ostringstream out;
    out << "mode " << n.accessMode << " range ";
    switch (n.kind) {
    case VEXA_NODE_ENUM:
        for (int i = 0; i < n.value.enumeration.count; ++i) out << n.value.enumeration.values[i] << ",";
        break;
    case VEXA_NODE_UINT32: out << n.value.u32.min << ".." << n.value.u32.max << "/" << n.value.u32.inc; break;
    case VEXA_NODE_INT32: out << n.value.i32.min << ".." << n.value.i32.max << "/" << n.value.i32.inc; break;
    case VEXA_NODE_UINT64: out << n.value.u64.min << ".." << n.value.u64.max << "/" << n.value.u64.inc; break;
    case VEXA_NODE_INT64: out << n.value.i64.min << ".." << n.value.i64.max << "/" << n.value.i64.inc; break;
    case VEXA_NODE_DOUBLE: out << n.value.dbl.min << ".." << n.value.dbl.max << "/" << n.value.dbl.inc; break;
    case VEXA_NODE_INT_FIELD:
        out << n.value.intField.min << ".." << n.value.intField.max << " x" << n.value.intField.count;
        break;
    }
    return out.str();
}

// The setters that set other parameters through their setters, one after the other: a
// nested set that succeeded before the refused write stays applied, and these parameters,
// whose getters (and saved lines) read what is applied, then report it. A CCSEL code sets
// its CC line's source, then its polarity, and reads back from both; the digital output
// sets the GPO 3 source, then the GPO 7 one, and reads back from both (on either port, as
// the GPO sources are shared).
const std::map<std::string, std::set<std::string>> kAppliedStays = {
    {"FG_CCSEL0", {"FG_CCSEL0", "FG_CC1_SOURCE"}},
    {"FG_CCSEL1", {"FG_CCSEL1", "FG_CC2_SOURCE"}},
    {"FG_CCSEL2", {"FG_CCSEL2", "FG_CC3_SOURCE"}},
    {"FG_CCSEL3", {"FG_CCSEL3", "FG_CC4_SOURCE"}},
    {"FG_DIGIO_OUTPUT", {"FG_DIGIO_OUTPUT", "FG_TRIGGEROUT_GPO_3_SOURCE"}},
};

// True when `what` (a report entry) may show the set of `setter`
// applied in part.
bool appliedInPart(const std::string& setter, const std::string& what) {
    const auto it = kAppliedStays.find(setter);
    if (it == kAppliedStays.end() || what.starts_with("record ")) return false;
    const std::size_t from = what.find(' ') + 1;
    return it->second.contains(what.substr(from, what.find_first_of(" ", from) - from));
}

class EverySetter : public AppletSession, public ::testing::WithParamInterface<const vexa::facts::AppletFacts*> {
protected:
    EverySetter() : AppletSession({.applet = GetParam()->name, .initFlags = 0}) {}

    Report report() {
        Report out;
        for (int port = 0; port < GetParam()->ports; ++port) {
            const std::string at = " port " + std::to_string(port);
            for (const auto& [name, answer] : getterAnswers(*api, *grabber, GetParam()->tables(), port))
                out["get " + name + at] = std::to_string(answer.rc) + " " + answer.value;
            for (const HostParameterInfoNode* n : describedParameters(*api, grabber->handle(), port))
                out["record " + std::string(n->name) + at] = describeRecord(*n);
        }
        const std::string path = scratch.file("saved.mcf");
        EXPECT_EQ(api->Fg_saveConfig(grabber->handle(), path.c_str()), 0);
        std::ifstream in(path);
        std::string line;
        for (int i = 0; std::getline(in, line); ++i) {
            const std::size_t space = line.find_first_of(" =");
            out["save " + (space == std::string::npos ? std::to_string(i) : line.substr(0, space))] = line;
        }
        return out;
    }

    // A set that re-applies what the port holds: FG_WIDTH set to the width in force. Its
    // design writes, or a line with its answer when it fails.
    std::vector<Write> reapplyHeld(int port) {
        std::int32_t width = 0;
        int rc = api->Fg_getParameterWithType(grabber->handle(), kWidth, &width, port, VEXA_VALUE_UINT32);
        if (rc == 0) {
            clearJournal();
            rc = api->Fg_setParameterWithType(grabber->handle(), kWidth, &width, port, VEXA_VALUE_UINT32);
        }
        if (rc != 0) return {{"FG_WIDTH answers " + std::to_string(rc), "", 0}};
        return readJournal();
    }

    TempDir scratch;
};

// The first write where `after` differs from `before`, as "<before> -> <after>".
std::string firstDifference(const std::vector<Write>& before, const std::vector<Write>& after) {
    std::ostringstream out;
    const std::size_t common = std::min(before.size(), after.size());
    std::size_t i = 0;
    while (i < common && before[i] == after[i]) ++i;
    if (i < before.size()) out << before[i];
    else out << "<end>";
    out << " -> ";
    if (i < after.size()) out << after[i];
    else out << "<end>";
    return out.str();
}

}  // namespace

TEST_P(EverySetter, RefusedDesignWriteLeavesEverythingReportedAsBefore) {
    const auto failNth = hostFunction<simhost_failNthWrite_t>("simhost_failNthWrite");
    ASSERT_NE(failNth, nullptr);
    VexaGrabber* h = grabber->handle();
    std::ostringstream faults, unset;
    int checked = 0, refusals = 0, writable = 0;
    for (int port = 0; port < GetParam()->ports; ++port) {
        for (const HostParameterInfoNode* n : describedParameters(*api, h, port)) {
            if (n->id <= 0 || n->id >= 1000000) continue;  // direct design and register access
            const vexa::tables::DispatchRow* row = GetParam()->tables().findDispatch(n->id);
            ASSERT_NE(row, nullptr) << n->name;
            if (row->readOnly) continue;
            // A text naming a configuration file is a save, not a value the applet keeps.
            if (n->kind == VEXA_NODE_STRING && n->value.string.initial != nullptr &&
                std::strcmp(n->value.string.initial, "*.mcf") == 0)
                continue;
            ++writable;
            const std::string name = n->name;
            const int id = n->id;
            Value current;
            if (!getValue(*api, h, id, port, typeOf(*n), current)) {
                unset << name << " port " << port << ": no value in force\n";
                continue;
            }
            // Two values the set takes (the one in force first, when it takes it), and the
            // design writes of the set from the first to the second.
            std::vector<Value> candidates{current};
            for (const Value& v : otherValues(*n, current, scratch)) candidates.push_back(v);
            Value old, value;
            int writes = -1, taken = 0;
            for (const Value& candidate : candidates) {
                clearJournal();
                if (setValue(*api, h, id, port, candidate) != 0) continue;
                if (taken++ == 0) {
                    old = candidate;
                    continue;
                }
                value = candidate;
                writes = static_cast<int>(journalEntries().size());
                break;
            }
            // A parameter that takes one value only (a pulse, a gap its partner leaves no
            // room for) is set to that value again.
            if (writes < 0 && taken == 1) {
                clearJournal();
                ASSERT_EQ(setValue(*api, h, id, port, old), 0) << name;
                value = old;
                writes = static_cast<int>(journalEntries().size());
            }
            if (writes <= 0) {
                unset << name << " port " << port << (taken == 0 ? ": takes no value\n" : ": writes nothing\n");
                continue;
            }
            ++checked;
            for (int k = 1; k <= writes; ++k) {
                SCOPED_TRACE(name + " port " + std::to_string(port) + " = " + show(value) + ", write " +
                             std::to_string(k) + " of " + std::to_string(writes) + " refused");
                ASSERT_EQ(setValue(*api, h, id, port, old), 0) << show(old);
                const Report before = report();
                const std::vector<Write> reapplied = reapplyHeld(port);
                Value answered, now;
                ASSERT_TRUE(getValue(*api, h, id, port, old.type, answered));
                failNth(k, kHostCode);
                const int rc = setValue(*api, h, id, port, value);
                failNth(0, 0);
                EXPECT_EQ(rc, kTranslated.contains(name) && rc == kBindFailed ? kBindFailed : kHostCode);
                ++refusals;
                EXPECT_TRUE(getValue(*api, h, id, port, old.type, now));
                if (!appliedInPart(name, "get " + name)) {
                    EXPECT_EQ(show(now), show(answered));
                }
                const Report after = report();
                for (const auto& [what, answer] : before) {
                    const auto it = after.find(what);
                    const std::string reported = it == after.end() ? "<missing>" : it->second;
                    if (reported == answer) continue;
                    if (appliedInPart(name, what)) continue;
                    faults << name << " port " << port << " write " << k << "/" << writes << ": " << what << ": '"
                           << answer << "' -> '" << reported << "'\n";
                }
                // Nothing the refused set tried reaches the design through held state.
                const std::vector<Write> again = reapplyHeld(port);
                if (again != reapplied)
                    faults << name << " port " << port << " write " << k << "/" << writes
                           << ": FG_WIDTH re-applied: " << firstDifference(reapplied, again) << "\n";
                // The design back to the old value for the next refusal.
                ASSERT_EQ(setValue(*api, h, id, port, value), 0);
            }
            // Back to the first value the set took (the one in force, where it took that).
            ASSERT_EQ(setValue(*api, h, id, port, old), 0) << name << " port " << port;
        }
    }
    EXPECT_TRUE(faults.str().empty()) << faults.str();
    // Most writable parameters were checked; those passed over, for the record.
    EXPECT_GT(checked, writable * 3 / 4);
    EXPECT_GT(refusals, checked);
    std::cout << GetParam()->name << ": " << checked << " parameters, " << refusals << " refusals; passed over:\n"
              << unset.str();
}

INSTANTIATE_TEST_SUITE_P(DualLine, EverySetter, ::testing::ValuesIn(vexa::facts::appletsOf("dual_line")),
                         vexa::facts::AppletName());
INSTANTIATE_TEST_SUITE_P(DualArea, EverySetter, ::testing::ValuesIn(vexa::facts::appletsOf("dual_area")),
                         vexa::facts::AppletName());
INSTANTIATE_TEST_SUITE_P(SingleLine, EverySetter, ::testing::ValuesIn(vexa::facts::appletsOf("single_line")),
                         vexa::facts::AppletName());
INSTANTIATE_TEST_SUITE_P(SingleArea, EverySetter, ::testing::ValuesIn(vexa::facts::appletsOf("single_area")),
                         vexa::facts::AppletName());
