// The exported C interface with a small applet of its own whose handlers and start-up
// step throw exceptions other than int codes: none crosses the interface; each becomes
// the internal-failure code (also the last error) and is logged at level 6.
#include <cstdlib>
#include <new>
#include <stdexcept>

#include "AppletHarness.h"
#include "ErrorCodes.h"
#include "FgPxWrapperImpl.h"
#include "LogCapture.h"

namespace {
using namespace coretest;
namespace tables = vexa::tables;

constexpr int kThrowing = 4242;
constexpr char kDesign[] = "vexa-design 1\nname boundary_applet\nparam Device1_Process0_Dummy id=1\n";

// Set by a test before Std_entry: the id-binding step then throws.
bool failStartUp = false;

const tables::DispatchRow kDispatch[] = {
    {kThrowing, "FG_THROWING", tables::ValueForm::Int32, false, tables::GetAction::Getter},
};

const tables::AppletTables kTables = [] {
    tables::AppletTables t{};
    t.family = tables::Family::DualLine;
    t.info.appletName = "boundary_applet";
    t.info.loggerName = "vexa.wrapper.boundary_applet";
    t.info.manufacturer = "Korvanne";
    t.info.configVersion = "1.0";
    t.info.portCount = 2;
    t.info.boardModel = 30017;
    t.info.design = {reinterpret_cast<const std::uint8_t*>(kDesign), sizeof kDesign - 1};
    t.dispatch = kDispatch;
    return t;
}();

const vexa::core::ParameterHandlers kHandlers = [] {
    vexa::core::ParameterHandlers h;
    h.add(
        kThrowing,
        [](FgPxWrapperImpl&, std::int32_t, int, const vexa::core::SetValue&, bool) {
            throw std::runtime_error("setter failed");
        },
        [](FgPxWrapperImpl&, std::int32_t, int, void*, int) { throw std::bad_alloc(); });
    return h;
}();

}  // namespace

const vexa::core::AppletDefinition& vexa::core::appletDefinition() {
    static const AppletDefinition definition{
        kTables, kHandlers, {.retrievePxParameterIds = [](FgPxWrapperImpl&) {
            if (failStartUp) throw std::runtime_error("id binding failed");
        }}};
    return definition;
}

namespace {

class Boundary : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(preloadHost(), nullptr);
        simrun_reset();
        // This program lies outside an installation tree: the variable leads its logging
        // to the dispatcher stand-in of the build tree.
        setenv("VEXADIR5", buildDir().c_str(), 1);
    }
    void TearDown() override { unsetenv("VEXADIR5"); }
    LogCapture log;
};

TEST_F(Boundary, ForeignExceptionsOfTheRoadBecomeTheInternalFailureCode) {
    ASSERT_TRUE(log.available());
    int error = 1;
    void* cell = Std_entry(0, &error, 1);
    ASSERT_NE(cell, nullptr);
    auto* h = reinterpret_cast<VexaGrabber*>(&cell);
    int32_t value = 1;
    EXPECT_EQ(Fg_setParameterWithType(h, kThrowing, &value, 0, 2),
              vexa::core::error::kInternalFailure);
    EXPECT_EQ(Fg_getLastErrorNumber(h), vexa::core::error::kInternalFailure);
    EXPECT_TRUE(log.contains(6, "exception at the applet interface: setter failed"));

    EXPECT_EQ(Fg_getParameterName(h, 0), nullptr);  // a failed lookup: last error -2070
    EXPECT_EQ(Fg_getParameterWithType(h, kThrowing, &value, 1, 2),
              vexa::core::error::kInternalFailure);
    EXPECT_EQ(Fg_getLastErrorNumber(h), vexa::core::error::kInternalFailure);
    // the object still serves calls afterwards: its lock was released
    EXPECT_EQ(Fg_getParameterWithType(h, 3070, &value, 0, 2), 0);
    EXPECT_EQ(value, 2);
    EXPECT_EQ(Fg_FreeGrabber(h), 0);
}

TEST_F(Boundary, ForeignExceptionAtStartUpReleasesTheDesign) {
    ASSERT_TRUE(log.available());
    failStartUp = true;
    int error = 1;
    EXPECT_EQ(Std_entry(0, &error, 1), nullptr);
    failStartUp = false;
    EXPECT_EQ(error, vexa::core::error::kInternalFailure);
    EXPECT_EQ(simrun_journalCount(), 2);  // loaded, then released
    EXPECT_EQ(simrun_loadedCount(), 0);
    EXPECT_TRUE(log.contains(6, "Std_entry failed: id binding failed"));
}

}  // namespace
