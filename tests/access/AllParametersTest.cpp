// Every writable public parameter of each applet, on each of its ports, is set to a
// value of its range or table (the first allowed value; for numbers the value in force, or the
// description's minimum when it cannot be read) and read back through the exports: none
// is left without its setter or getter.
#include <set>
#include <sstream>

#include "OpenedApplet.h"

using namespace coretest;

namespace {

void collect(const HostParameterInfoNode* node, std::vector<const HostParameterInfoNode*>& out) {
    for (; node != nullptr; node = node->next) {
        if (node->kind != VEXA_NODE_GROUP) {
            out.push_back(node);
            continue;
        }
        for (int i = 0; i < node->value.category.childCount; ++i) collect(node->value.category.children[i], out);
    }
}

// The software trigger's setter refuses a pulse outside the software mode (-2140) and while
// the trigger is not active (-2141): it is there, and the value was of its range.
bool refusedByTheTriggerState(int result) { return result == -2140 || result == -2141; }

class AllParameters : public OpenedApplet,
                             public ::testing::WithParamInterface<const vexa::facts::AppletFacts*> {
protected:
    AllParameters() : OpenedApplet(GetParam()->name, 0) {}  // defaults applied, as an application sees it

    // The value in force when the getter answers and it lies in the description's range
    // (a simulator rate, for one, may have drifted below its settable minimum), else the
    // range's minimum.
    template <typename T>
    T current(int id, int port, int type, T minimum, T maximum) {
        T v{};
        const bool read = api->Fg_getParameterWithType(grabber->handle(), id, &v, port, type) == 0;
        return read && v >= minimum && v <= maximum ? v : minimum;
    }

    // Sets the parameter to a value of its range or table; the applet's answer.
    int setFromDescription(const HostParameterInfoNode& n, int port) {
        switch (n.kind) {
        case VEXA_NODE_ENUM: return set(n.id, n.value.enumeration.values[0], port);
        case VEXA_NODE_UINT32: return setAs(n.id, current(n.id, port, 2, n.value.u32.min, n.value.u32.max), port, 2);
        case VEXA_NODE_INT32: return setAs(n.id, current(n.id, port, 1, n.value.i32.min, n.value.i32.max), port, 1);
        case VEXA_NODE_UINT64: return setAs(n.id, current(n.id, port, 4, n.value.u64.min, n.value.u64.max), port, 4);
        case VEXA_NODE_INT64: return setAs(n.id, current(n.id, port, 3, n.value.i64.min, n.value.i64.max), port, 3);
        case VEXA_NODE_DOUBLE: return setAs(n.id, current(n.id, port, 5, n.value.dbl.min, n.value.dbl.max), port, 5);
        case VEXA_NODE_STRING: return setText(n.id, "", port);
        case VEXA_NODE_INT_FIELD: {
            IndexedValue v{n.value.intField.min, 0};
            return api->Fg_setParameterWithType(grabber->handle(), n.id, &v, port, 4098);
        }
        default: return -1;
        }
    }
    int getAny(const HostParameterInfoNode& n, int port) {
        char buffer[2048] = {};
        IndexedValue element{0, 0};
        void* out = n.kind == VEXA_NODE_INT_FIELD ? static_cast<void*>(&element) : buffer;
        const int type = n.kind == VEXA_NODE_STRING ? 6 : n.kind == VEXA_NODE_INT_FIELD ? 4098
                         : n.kind == VEXA_NODE_DOUBLE ? 5 : 2;
        return api->Fg_getParameterWithType(grabber->handle(), n.id, out, port, type);
    }
};

}  // namespace

TEST_P(AllParameters, EveryWritableParameterHasItsSetterAndGetterOnEachPort) {
    std::set<std::string> missing;
    std::ostringstream refused;
    int written = 0, writable = 0;
    for (int port = 0; port < GetParam()->ports; ++port) {
        std::vector<const HostParameterInfoNode*> nodes;
        collect(api->Fg_getParameterInfo(grabber->handle(), port), nodes);
        ASSERT_GT(nodes.size(), 100u);
        for (const HostParameterInfoNode* n : nodes) {
            if (n->id <= 0 || n->id >= 1000000) continue;  // direct design and register access
            if (n->id == 900013) continue;  // a configuration save, checked on its own
            const vexa::tables::DispatchRow* row = GetParam()->tables().findDispatch(n->id);
            ASSERT_NE(row, nullptr) << n->name;
            writable += !row->readOnly;
            const int s = setFromDescription(*n, port);
            if (s == -12) continue;  // read-only
            if (s == -2130) missing.insert(std::string(n->name) + " (set)");
            else if (s == 0 || refusedByTheTriggerState(s)) ++written;
            else refused << n->name << " port " << port << ": " << s << "\n";
            if (getAny(*n, port) == -2130) missing.insert(std::string(n->name) + " (get)");
        }
    }
    std::ostringstream list;
    for (const auto& m : missing) list << m << "\n";
    EXPECT_TRUE(missing.empty()) << "without setter or getter:\n" << list.str();
    EXPECT_TRUE(refused.str().empty()) << "refused a value of their description:\n" << refused.str();
    EXPECT_EQ(written, writable);
    // Most of an applet's parameters are writable: none of them was passed over.
    EXPECT_GT(written, static_cast<int>(GetParam()->count("catalogue")) / 2 * GetParam()->ports);
}

INSTANTIATE_TEST_SUITE_P(DualLine, AllParameters, ::testing::ValuesIn(vexa::facts::appletsOf("dual_line")),
                         vexa::facts::AppletName());
INSTANTIATE_TEST_SUITE_P(DualArea, AllParameters, ::testing::ValuesIn(vexa::facts::appletsOf("dual_area")),
                         vexa::facts::AppletName());
INSTANTIATE_TEST_SUITE_P(SingleLine, AllParameters, ::testing::ValuesIn(vexa::facts::appletsOf("single_line")),
                         vexa::facts::AppletName());
INSTANTIATE_TEST_SUITE_P(SingleArea, AllParameters, ::testing::ValuesIn(vexa::facts::appletsOf("single_area")),
                         vexa::facts::AppletName());
