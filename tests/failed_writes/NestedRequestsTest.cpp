// Access-mode requests inside the test process, on an applet object whose setter rows have
// bodies of this test: a request takes effect only when its own setter call succeeds, a
// setter called from a body has requests of its own, and outside a setter call a request
// is refused.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "AccessLayer.h"
#include "AppletSession.h"
#include "FgPxWrapperImpl.h"
#include "StartUp.h"
#include "vexa/sim_control.h"

using namespace vexa::access;
using vexa::core::SetValue;
using vexa::tables::SetterRow;

namespace {

constexpr std::int32_t kOuter = 8102, kInner = 9110;                 // the two setter rows
constexpr std::int32_t kBefore = 8112, kAfter = 8115, kOfInner = 110065;  // records they open
constexpr int kOuterFails = 2, kInnerFails = 3;  // values that make a body throw

// Asks for its record, then calls the inner setter with the same value, asks for another
// record and fails last when the value says so.
void outerBody(FgPxWrapperImpl& applet, const SetterRow&, int port, const SetValue& value) {
    requestAccessMode(applet, port, kBefore, 7);
    callSetter(applet, kInner, port, value.int32, true);
    requestAccessMode(applet, port, kAfter, 7);
    if (value.int32 == kOuterFails) throw -77;
}

void innerBody(FgPxWrapperImpl& applet, const SetterRow&, int port, const SetValue& value) {
    requestAccessMode(applet, port, kOfInner, 7);
    if (value.int32 == kInnerFails) throw -78;
}

// The int code a call throws, 0 when it returns.
int codeOf(auto&& call) {
    try {
        call();
    } catch (int code) {
        return code;
    }
    return 0;
}

constexpr SetterRow row(const char* body, std::int32_t id) {
    return {body, id, vexa::tables::ValueForm::Int32, vexa::tables::CheckKind::None, 0, 0, 0.0, 0.0, {-1, -1},
            body, {}, {}, false, {}};
}
const SetterRow kRows[] = {row("nestedOuter", kOuter), row("nestedInner", kInner)};
const vexa::tables::AccessRows kAccessRows{kRows, {}, {}, {}};

const vexa::core::ParameterHandlers& handlers() {
    static const vexa::core::ParameterHandlers h = [] {
        registerSetterBody("nestedOuter", &outerBody);
        registerSetterBody("nestedInner", &innerBody);
        vexa::core::ParameterHandlers r;
        registerAccessLayer(r, kAccessRows);
        return r;
    }();
    return h;
}

class NestedRequests : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("VEXADIR5", VEXA_BUILD_DIR, 1);
        vexa::core::FamilySteps steps;
        steps.makeState = &makeAccessState;
        definition = std::make_unique<vexa::core::AppletDefinition>(
            vexa::core::AppletDefinition{tables, handlers(), steps});
        int error = 1;
        object.reset(vexa::core::startApplet(*definition, 0, &error, 1));
        ASSERT_EQ(error, 0);
        applet = dynamic_cast<FgPxWrapperImpl*>(object.get());
        ASSERT_NE(applet, nullptr);
        // Read-only records of this test stand for the port's description.
        for (ParameterInfoNode& n : nodes) n.accessMode = 1;
        applet->parameterInfoByProcess[0] = {{kBefore, &nodes[0]}, {kAfter, &nodes[1]}, {kOfInner, &nodes[2]}};
    }
    void TearDown() override {
        object.reset();
        simhost_reset();
    }

    int set(std::int32_t value) {
        SetValue v;
        v.int32 = value;
        return codeOf([&] { handlers().setter(kOuter)(*applet, kOuter, 0, v, true); });
    }
    std::vector<std::int32_t> modes() const { return {nodes[0].accessMode, nodes[1].accessMode, nodes[2].accessMode}; }

    vexa::tables::AppletTables tables = coretest::grayApplet().tables();
    std::unique_ptr<vexa::core::AppletDefinition> definition;
    std::unique_ptr<FgPxWrapper> object;
    FgPxWrapperImpl* applet = nullptr;
    ParameterInfoNode nodes[3]{};
};

}  // namespace

TEST_F(NestedRequests, EachCallAppliesItsOwnRequestsWhenItSucceeds) {
    struct Case {
        const char* what;
        std::int32_t value;
        int answer;
        std::vector<std::int32_t> modes;  // of the outer's two records and the inner's one
    } const cases[] = {
        {"inner fails: neither applies", kInnerFails, -78, {1, 1, 1}},
        {"outer fails after the inner succeeded: only the inner's", kOuterFails, -77, {1, 1, 7}},
        {"both succeed: all", 1, 0, {7, 7, 7}},
    };
    for (const Case& c : cases) {
        for (ParameterInfoNode& n : nodes) n.accessMode = 1;
        EXPECT_EQ(set(c.value), c.answer) << c.what;
        EXPECT_EQ(modes(), c.modes) << c.what;
    }
}

TEST_F(NestedRequests, RequestOutsideASetterCallIsRefused) {
    const auto request = [&] { requestAccessMode(*applet, 0, kBefore, 7); };
    EXPECT_EQ(codeOf(request), -2090);
    EXPECT_EQ(nodes[0].accessMode, 1);
    // Calls that failed and that succeeded leave no frame behind.
    EXPECT_EQ(set(kOuterFails), -77);
    EXPECT_EQ(codeOf(request), -2090);
    EXPECT_EQ(set(1), 0);
    EXPECT_EQ(codeOf(request), -2090);
}
