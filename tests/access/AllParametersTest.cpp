// Every writable public parameter of each applet, on each of its ports, is set to a
// value of its range or table (the first allowed value; for numbers the value in force, or the
// description's minimum when it cannot be read) and read back through the exports: none
// is left without its setter or getter.
#include <set>
#include <sstream>

#include "OpenedApplet.h"
#include "ParameterValues.h"

using namespace coretest;

namespace {

class AllParameters : public OpenedApplet,
                             public ::testing::WithParamInterface<const vexa::facts::AppletFacts*> {
protected:
    AllParameters() : OpenedApplet(GetParam()->name, 0) {}  // defaults applied, as an application sees it
};

}  // namespace

TEST_P(AllParameters, EveryWritableParameterHasItsSetterAndGetterOnEachPort) {
    std::set<std::string> missing;
    std::ostringstream refused;
    int written = 0, writable = 0;
    for (int port = 0; port < GetParam()->ports; ++port) {
        const auto nodes = describedParameters(*api, grabber->handle(), port);
        ASSERT_GT(nodes.size(), 100u);
        for (const HostParameterInfoNode* n : nodes) {
            if (n->id <= 0 || n->id >= 1000000) continue;  // direct design and register access
            if (n->id == 900013) continue;  // a configuration save, checked on its own
            const vexa::tables::DispatchRow* row = GetParam()->tables().findDispatch(n->id);
            ASSERT_NE(row, nullptr) << n->name;
            writable += !row->readOnly;
            const int s = setFromDescription(*api, grabber->handle(), *n, port);
            if (s == -12) continue;  // read-only
            if (s == -2130) missing.insert(std::string(n->name) + " (set)");
            else if (s == 0 || refusedByTheTriggerState(s) || refusedAsADerivedSimulatorRate(*n, s)) ++written;
            else refused << n->name << " port " << port << ": " << s << "\n";
            if (getFromDescription(*api, grabber->handle(), *n, port) == -2130) missing.insert(std::string(n->name) + " (get)");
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
