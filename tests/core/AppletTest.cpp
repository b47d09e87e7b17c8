// An applet library opened through its C interface on the default host stand-in.
#include <cstring>
#include <set>

#include "AppletSession.h"
#include "LogCapture.h"

namespace {
using namespace coretest;

// Read-only id: a set answers -12, and a get gives 2 on whatever DMA index the tests pass.
constexpr int kNrOfProcesses = 3070;
constexpr int kTimeout = 600;

class GrayApplet : public ::testing::Test {
protected:
    void SetUp() override {
        // An ASSERT inside this helper returns from the helper only, but gtest skips the test body
        // once SetUp has recorded a fatal failure.
        prepareStandIns();
    }
    AppletApi api{appletPath(grayApplet().name)};
};

// The parameter is a pointer into the applet facts. The library path depends on it, so the test
// loads the applet itself instead of sharing the gray fixture.
class EveryApplet : public ::testing::TestWithParam<const vexa::facts::AppletFacts*> {};

// Works on a bare cell instead of a Grabber, whose destructor would call Fg_FreeGrabber by itself.
// Here both the first and the second free have to be explicit so that their results can be
// compared.
TEST_P(EveryApplet, OpensLoadsOneDesignAndFreesTwice) {
    ASSERT_NE(preloadHost(), nullptr);
    // The exact event count further down holds only if the runtime journal starts empty.
    simrun_reset();
    AppletApi api{appletPath(GetParam()->name)};
    void* cell = nullptr;
    // A start value that is no result code, so the 0 expected below must have been written by
    // Std_entry.
    int error = 12345;
    cell = api.Std_entry(0, &error, 1);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(error, 0);
    // The handle is the address of the cell, not the object pointer in it. That lets
    // Fg_FreeGrabber null the cell, and the second free recognises the dead handle by that null
    // instead of touching a destroyed object.
    auto* handle = reinterpret_cast<VexaGrabber*>(&cell);
    EXPECT_EQ(api.Fg_getNrOfParameter(handle), GetParam()->number("catalogue"));

    EXPECT_EQ(api.Fg_FreeGrabber(handle), 0);
    EXPECT_EQ(cell, nullptr);
    EXPECT_EQ(api.Fg_FreeGrabber(handle), -2001);

    // One load and one release: the refused second free must not reach the runtime. The count is
    // asserted before entries 0 and 1 are read.
    ASSERT_EQ(simrun_journalCount(), 2);
    SimRunEvent load{}, release{};
    simrun_journalEntry(0, &load);
    simrun_journalEntry(1, &release);
    EXPECT_EQ(load.what, SIMRUN_LOAD_MEMORY);
    EXPECT_NE(load.handle, 0);
    EXPECT_EQ(release.what, SIMRUN_RELEASE);
    // The release has to name the handle that the load produced, otherwise the design would stay
    // loaded.
    EXPECT_EQ(release.handle, load.handle);
    EXPECT_EQ(simrun_loadedCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(CoreDualLine, EveryApplet, ::testing::ValuesIn(vexa::facts::appletsOf("dual_line")),
                         vexa::facts::AppletName());
INSTANTIATE_TEST_SUITE_P(CoreDualArea, EveryApplet, ::testing::ValuesIn(vexa::facts::appletsOf("dual_area")),
                         vexa::facts::AppletName());

// Covers both forms of a dead handle: a null handle, and a valid address whose cell is null, which
// is the state after a free. Calls that return a code answer -2001, while pointer and mask results
// come back as null or 0.
TEST_F(GrayApplet, BadHandlesTouchNothing) {
    void* empty = nullptr;
    for (VexaGrabber* handle : {static_cast<VexaGrabber*>(nullptr),
                                reinterpret_cast<VexaGrabber*>(&empty)}) {
        int32_t value = 1;
        EXPECT_EQ(api.Fg_setParameterWithType(handle, kTimeout, &value, 0, 1), -2001);
        EXPECT_EQ(api.Fg_getParameterName(handle, 0), nullptr);
        EXPECT_EQ(api.Fg_getEventMask(handle, "FG_OVERFLOW_CAM0"), 0u);
        // There is no object to hold a last error here, so the query answers with the bad-handle
        // code itself.
        EXPECT_EQ(api.Fg_getLastErrorNumber(handle), -2001);
        EXPECT_EQ(api.Fg_FreeGrabber(handle), -2001);
        EXPECT_EQ(api.Fg_AllocShading(handle, 0, 0), nullptr);
    }
}

// Index and id are different keys: index 50 is FG_WIDTH with id 100, and index 0 is FG_TIMEOUT
// with id 600. Indices run from 0 to count - 1.
TEST_F(GrayApplet, CatalogueQueries) {
    Grabber g(api);
    ASSERT_TRUE(g.open());
    auto* h = g.handle();
    EXPECT_STREQ(api.Fg_getParameterName(h, 50), "FG_WIDTH");
    EXPECT_EQ(api.Fg_getParameterId(h, 50), 100);
    EXPECT_EQ(api.Fg_getParameterIdByName(h, "FG_WIDTH"), 100);
    EXPECT_STREQ(api.Fg_getParameterName(h, 0), "FG_TIMEOUT");
    const int count = static_cast<int>(grayApplet().number("catalogue"));
    EXPECT_STREQ(api.Fg_getParameterName(h, count - 1), "FG_CUSTOM_SIGNAL_EVENT_1_POLARITY");
    // The first index past the end and the one below the start, to pin both bounds.
    for (int index : {count, -1}) {
        EXPECT_EQ(api.Fg_getParameterName(h, index), nullptr);
        EXPECT_EQ(g.lastError(), -2070);
    }
    // The lookup is an exact match: other case, a trailing blank or an empty name all miss.
    // FG_PARAM_DESCR misses as well, although its id can be read through Fg_getParameterWithType.
    for (const char* name : {"fg_width", "FG_WIDTH ", "", "FG_PARAM_DESCR"}) {
        EXPECT_EQ(api.Fg_getParameterIdByName(h, name), -2070) << name;
    }
    EXPECT_EQ(api.Fg_getParameterIdByName(h, nullptr), -2070);
    EXPECT_EQ(api.Fg_getParameterId(h, 0), 600);
    EXPECT_EQ(g.lastError(), 0);  // a successful query clears the last error
}

TEST_F(GrayApplet, EventsOfTheDesign) {
    Grabber g(api);
    ASSERT_TRUE(g.open());
    auto* h = g.handle();
    const uint64_t mask = api.Fg_getEventMask(h, "FG_OVERFLOW_CAM1");
    // An event mask is a single bit, which is what makes the way back from mask to name
    // unambiguous.
    EXPECT_EQ(__builtin_popcountll(mask), 1);
    EXPECT_STREQ(api.Fg_getEventName(h, mask), "FG_OVERFLOW_CAM1");
    // The public event name and the design's own name for the same event must resolve to the same
    // bit.
    EXPECT_EQ(api.Fg_getEventMask(h, "FG_START_OF_FRAME_CAM_PORT_0"),
              api.Fg_getEventMask(h, (prefix(grayApplet().triggerProcess) +
                                      "Trigger_Events_Events_LVAL_FVAL_Cam0FrameStart").c_str()));
    // 0 has no bit set and 3 has two, so neither stands for one event.
    for (uint64_t bad : {uint64_t{0}, uint64_t{3}}) {
        EXPECT_EQ(api.Fg_getEventName(h, bad), nullptr);
        EXPECT_EQ(g.lastError(), -2070);
    }
    EXPECT_EQ(api.Fg_getEventMask(h, nullptr), 0u);
}

// Separates the refusals: -12 for a known but read-only id, -2070 for an unknown id, a DMA index
// outside the two ports or a null buffer. Read-only and unknown ids are also logged with the
// process index, whereas the bad DMA index is refused silently.
TEST_F(GrayApplet, DispatchRefusals) {
    LogCapture log;
    ASSERT_TRUE(log.available());
    Grabber g(api);
    ASSERT_TRUE(g.open());
    auto* h = g.handle();
    int32_t value = 0;
    struct Case {
        int id;
        int dma;
        int result;
        const char* text;  // level-4 text, or null for none
    } cases[] = {
        {kTimeout, 2, -2070, nullptr},
        {kNrOfProcesses, 0, -12,
         "trying to set read-only SDK parameter 'FG_NR_OF_PROCESSES' on process 0!"},
        {24020, 1, -12, "trying to set read-only SDK parameter 'FG_APPLET_VERSION' on process 1!"},
        {4711, 1, -2070, "trying to set unknown SDK parameter '4711' on process 1!"},
        {-5, 0, -2070, "trying to set unknown SDK parameter '-5' on process 0!"},
        {1500000, 0, -2070, "trying to set unknown SDK parameter '1500000' on process 0!"},
        // without register access, the top of the register range is a public id too
        {2000000, 0, -2070, "trying to set unknown SDK parameter '2000000' on process 0!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        // Without this, the text of an earlier case could satisfy the next one, and the silent
        // case could not expect an empty log.
        log.clear();
        EXPECT_EQ(api.Fg_setParameterWithType(h, c.id, &value, c.dma, 1), c.result);
        EXPECT_EQ(g.lastError(), c.result);
        if (log.available()) {
            if (c.text != nullptr) {
                EXPECT_TRUE(log.contains(4, c.text));
            } else {
                EXPECT_TRUE(log.records().empty());
            }
        }
    }
    log.clear();
    EXPECT_EQ(api.Fg_getParameterWithType(h, 4711, &value, 0, 1), -2070);
    if (log.available()) {
        EXPECT_TRUE(log.contains(4, "trying to get unknown SDK parameter '4711' on process 0!"));
    }
    EXPECT_EQ(api.Fg_getParameterWithType(h, kTimeout, &value, 2, 1), -2070);
    EXPECT_EQ(api.Fg_setParameterWithType(h, kTimeout, nullptr, 0, 1), -2070);
    EXPECT_EQ(api.Fg_getParameterWithType(h, kTimeout, nullptr, 0, 4), -2070);
}

// Unlike FG_TIMEOUT, which refuses DMA index 2, this id accepts indices beyond the two ports and
// gives the same count for each.
TEST_F(GrayApplet, NumberOfProcessesOnAnyDma) {
    Grabber g(api);
    ASSERT_TRUE(g.open());
    for (int dma : {0, 1, 2, 7}) {
        int32_t count = 0;
        EXPECT_EQ(api.Fg_getParameterWithType(g.handle(), kNrOfProcesses, &count, dma, 22), 0);
        EXPECT_EQ(count, 2);
    }
}

TEST_F(GrayApplet, ShadowValuesPerPort) {
    Grabber g(api);  // defaults not applied: start values
    ASSERT_TRUE(g.open());
    double period = 0;
    EXPECT_EQ(api.Fg_getParameterWithType(g.handle(), 96, &period, 1, 5), 0);
    EXPECT_EQ(period, 200.0);
    // Each port has its own start value for this id, 2000 on port 0 and 2010 on port 1, so a
    // mix-up of ports would show.
    for (const auto& [dma, source] : {std::pair{0, 2000}, std::pair{1, 2010}}) {
        int32_t value = 0;
        EXPECT_EQ(api.Fg_getParameterWithType(g.handle(), 14041, &value, dma, 2), 0);
        EXPECT_EQ(value, source);
    }
    // a 64-bit type code clears the 8 bytes before a 32-bit getter writes 4 of them
    int64_t wide = -1;
    // The -1 sets all 8 bytes beforehand. If the upper 4 were left alone, the result would be
    // 0xFFFFFFFF000F4240, a negative number, instead of 1000000 (0xF4240).
    EXPECT_EQ(api.Fg_getParameterWithType(g.handle(), kTimeout, &wide, 0, 4), 0);
    EXPECT_EQ(wide, 1000000);
}

// FG_PARAM_DESCR reads a name from the buffer; with type 22 it hands out a copy.
TEST_F(GrayApplet, StringCopiesAndTheirRelease) {
    Grabber g(api);
    ASSERT_TRUE(g.open());
    auto* h = g.handle();
    constexpr int kParamDescr = 24114;
    // The buffer serves both ways: the parameter name goes in, and a pointer to the description
    // overwrites its first bytes. memcpy takes the pointer out because a char array need not be
    // aligned for one.
    auto describe = [&](int dma) {
        char buffer[32] = "FG_TIMEOUT";
        EXPECT_EQ(api.Fg_getParameterWithType(h, kParamDescr, buffer, dma, 22), 0);
        char* copy = nullptr;
        std::memcpy(&copy, buffer, sizeof copy);
        return copy;
    };
    char* first = describe(0);
    char* second = describe(1);
    ASSERT_NE(first, nullptr);
    EXPECT_NE(first, second);
    EXPECT_STREQ(first,
                 "Internal framegrabber image timeout. This is independend of the runtime timeout value.");

    // The refusal leaves the copy handed out, which is why the release with type 22 succeeds next.
    // Repeating that release then fails, because the object no longer knows the pointer.
    EXPECT_EQ(api.Fg_freeParameterStringWithType(h, kParamDescr, first, 0, 5), -2078);
    EXPECT_EQ(api.Fg_freeParameterStringWithType(h, kParamDescr, first, 0, 22), 0);
    EXPECT_EQ(api.Fg_freeParameterStringWithType(h, kParamDescr, first, 0, 22), -2070);
    EXPECT_EQ(g.lastError(), -2070);
    // A valid copy is still refused when the DMA index is out of range.
    EXPECT_EQ(api.Fg_freeParameterStringWithType(h, kParamDescr, second, 2, 22), -2070);
    // a release with another type than 22 is refused before the object sees it
    EXPECT_EQ(api.Fg_freeParameterStringWithType(h, kParamDescr, second, 0, 5), -2078);
    EXPECT_EQ(g.lastError(), -2070);
    // "second" stays handed out: the object frees it when it is destroyed

    char buffer[32] = "FG_NO_SUCH_NAME";
    // With type 6 the text itself is written into the buffer. An unknown name is no error: the
    // call answers 0 and the description is "-".
    ASSERT_EQ(api.Fg_getParameterWithType(h, kParamDescr, buffer, 1, 6), 0);
    EXPECT_STREQ(buffer, "-");
}

// Ids above 2000000 address design parameters directly. The host receives the offset, here 2000001
// - 2000000 = 1. The set's own result is not checked, only that exactly one write arrived.
TEST_F(GrayApplet, DirectDesignIdsReachTheHost) {
    Grabber g(api);
    ASSERT_TRUE(g.open());
    auto count = hostFunction<simhost_journalCount_t>("simhost_journalCount");
    auto entry = hostFunction<simhost_journalEntry_t>("simhost_journalEntry");
    auto clear = hostFunction<simhost_clearJournal_t>("simhost_clearJournal");
    ASSERT_TRUE(count && entry && clear);
    clear();
    int32_t value = 5;
    api.Fg_setParameterWithType(g.handle(), 2000001, &value, 0, 2);
    ASSERT_EQ(count(), 1);
    SimHostWrite write{};
    entry(0, &write);
    EXPECT_EQ(write.id, 1);
}

TEST_F(GrayApplet, ForwardedCallsAndTheLastError) {
    Grabber g(api);
    ASSERT_TRUE(g.open());
    auto* h = g.handle();
    auto failCall = hostFunction<simhost_failCall_t>("simhost_failCall");
    ASSERT_NE(failCall, nullptr);
    // The two codes differ on purpose: -5 must come back as the return value, while the last error
    // must be the host's own -77 and not a copy of the result.
    failCall("Fg_getStatusEx", -5, -77);
    EXPECT_EQ(api.Fg_getStatusEx(h, 0, 0, 0, nullptr), -5);
    EXPECT_EQ(g.lastError(), -77);
    // Zero codes end the forced failure, and the next good call also clears the last error.
    failCall("Fg_getStatusEx", 0, 0);
    EXPECT_GE(api.Fg_getStatusEx(h, 0, 0, 0, nullptr), 0);
    EXPECT_EQ(g.lastError(), 0);

    EXPECT_EQ(api.Fg_AllocShading(h, 0, 0), nullptr);
    EXPECT_EQ(g.lastError(), -1);
    EXPECT_EQ(api.Fg_FreeShading(h, nullptr), -2130);
    EXPECT_EQ(g.lastError(), -2130);
}

// Host rows hand the caller's buffer, DMA index and type to the host with the public id;
// their strings are the host's, so a release of such an id goes to the host as well.
TEST_F(GrayApplet, HostRowsForwardGetAndRelease) {
    Grabber g(api);
    ASSERT_TRUE(g.open());
    auto* h = g.handle();
    constexpr int kNrOfDmas = 3050;
    auto preset = hostFunction<simhost_presetHostValue_t>("simhost_presetHostValue");
    auto failHostId = hostFunction<simhost_failHostId_t>("simhost_failHostId");
    ASSERT_TRUE(preset && failHostId);
    // The value is preset for DMA index 1 only, so reading 7 shows that the index was passed on.
    ASSERT_EQ(preset(kNrOfDmas, 1, 7), 0);
    int32_t value = 0;
    EXPECT_EQ(api.Fg_getParameterWithType(h, kNrOfDmas, &value, 1, 2), 0);
    EXPECT_EQ(value, 7);
    failHostId(kNrOfDmas, -12, SIMHOST_FAIL_GET);
    EXPECT_EQ(api.Fg_getParameterWithType(h, kNrOfDmas, &value, 1, 2), -12);
    EXPECT_EQ(g.lastError(), -12);
    failHostId(kNrOfDmas, 0, SIMHOST_FAIL_GET);

    // A copy that the applet handed out is unknown to the host: releasing it under id
    // 3070 gets the host's answer, leaves the last error alone and keeps the copy.
    char buffer[32] = "FG_TIMEOUT";
    ASSERT_EQ(api.Fg_getParameterWithType(h, 24114, buffer, 0, 22), 0);
    char* copy = nullptr;
    std::memcpy(&copy, buffer, sizeof copy);
    // Plants a known last error, so that the check after the forwarded release can tell "left
    // alone" from "cleared".
    EXPECT_EQ(api.Fg_getParameterName(h, 999), nullptr);  // last error -2070
    EXPECT_EQ(api.Fg_freeParameterStringWithType(h, kNrOfProcesses, copy, 0, 22),
              SIMHOST_E_STRING);
    EXPECT_EQ(g.lastError(), -2070);
    // Success under the id that handed the copy out proves that the forwarded release did not free
    // it.
    EXPECT_EQ(api.Fg_freeParameterStringWithType(h, 24114, copy, 0, 22), 0);
}

// The type code does not choose the value form: a 32-bit parameter set with the double
// code reads 4 bytes, and a get with the string code writes the number, not a pointer.
TEST_F(GrayApplet, TypeCodeDoesNotChangeTheValueForm) {
    Grabber g(api);
    ASSERT_TRUE(g.open());
    auto* h = g.handle();
    // Read as an 8-byte double, this pair would be a NaN (0x7FFFFFFF00001388), so 5000 can only
    // come back if the setter took the first 4 bytes.
    const int32_t written[2] = {5000, 0x7FFFFFFF};
    ASSERT_EQ(api.Fg_setParameterWithType(h, kTimeout, written, 0, 5), 0);
    // The -1 is a guard: an 8-byte write, such as a pointer, would overwrite it.
    int32_t read[2] = {0, -1};
    ASSERT_EQ(api.Fg_getParameterWithType(h, kTimeout, read, 0, 22), 0);
    EXPECT_EQ(read[0], 5000);
    EXPECT_EQ(read[1], -1);  // 4 bytes written
}

// Bit 0 of the init flags skips the defaults: the object opens without a design write.
TEST_F(GrayApplet, InitFlagBit0LeavesTheDesignUnwritten) {
    auto count = hostFunction<simhost_journalCount_t>("simhost_journalCount");
    auto clear = hostFunction<simhost_clearJournal_t>("simhost_clearJournal");
    ASSERT_TRUE(count && clear);
    // Flag 3 shows that a further bit does not bring the defaults back. Flag 0 is the
    // counter-check that the journal does record start-up writes.
    for (const auto& [flags, writes] : {std::pair{1, false}, std::pair{3, false}, std::pair{0, true}}) {
        SCOPED_TRACE(flags);
        // The host and its journal outlive each Grabber, so writes from the previous round must go
        // before the next open.
        clear();
        Grabber g(api, flags);
        ASSERT_TRUE(g.open());
        EXPECT_EQ(count() > 0, writes);
    }
}

}  // namespace
