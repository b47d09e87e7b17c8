// The read side of the single line-scan applets through their exports: the get dispatch
// (the number of processes before the DMA index, unknown ids, the value forms of every
// listed id), the text copies of type 22 and their release, also while another thread
// gets, the LUT values in both forms and the per-applet constants.
#include <atomic>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "AppletFacts.h"
#include "AppletSession.h"
#include "LogCapture.h"
#include "RegistrationFixture.h"

namespace {
using namespace coretest;
using vexa::tables::ValueForm;

constexpr int kNrOfProcesses = 3070;
constexpr int kHapFile = 24108;
constexpr int kParamDescr = 24114;

class LineGet : public RegistrationFixture {
protected:
    // Opens the applet without its defaults; the log is captured from here on.
    VexaGrabber* open() {
        EXPECT_TRUE(log.available());
        grabber = std::make_unique<Grabber>(api, 1);
        EXPECT_TRUE(grabber->open());
        log.clear();
        return grabber->open() ? grabber->handle() : nullptr;
    }
    // A text copy handed out for `id` with type 22 (into the pointer-sized cell), or null.
    char* copyOf(VexaGrabber* h, int id, int dma, int expected = 0) {
        char cell[64] = "FG_TIMEOUT";  // FG_PARAM_DESCR reads a name from the cell
        EXPECT_EQ(api.Fg_getParameterWithType(h, id, cell, dma, 22), expected) << id;
        if (expected != 0) return nullptr;
        char* copy = nullptr;
        std::memcpy(&copy, cell, sizeof copy);
        return copy;
    }
    bool anyWarningWith(const std::string& part) const {
        for (const auto& r : log.records())
            if (r.text.find(part) != std::string::npos) return true;
        return false;
    }

    AppletApi api{appletPath(GetParam()->name)};
    LogCapture log;
    std::unique_ptr<Grabber> grabber;
};

// FG_NR_OF_PROCESSES is answered before the DMA index is looked at, with any type code;
// every other listed id on a DMA index that maps to no process is refused without a text.
TEST_P(LineGet, ProcessCountComesBeforeTheDmaIndex) {
    auto* h = open();
    ASSERT_NE(h, nullptr);
    for (int type : {2, 5, 22}) {
        std::int32_t processes[2] = {0, -1};
        EXPECT_EQ(api.Fg_getParameterWithType(h, kNrOfProcesses, processes, 5, type), 0) << type;
        EXPECT_EQ(processes[0], 1);
        EXPECT_EQ(processes[1], -1);  // 4 bytes written
    }
    for (const auto& row : applet().tables().dispatch) {
        if (row.id == kNrOfProcesses) continue;
        alignas(8) char value[64] = "FG_TIMEOUT";
        EXPECT_EQ(api.Fg_getParameterWithType(h, row.id, value, 5, 2), -2070) << row.name;
        EXPECT_EQ(grabber->lastError(), -2070) << row.name;
    }
    EXPECT_TRUE(log.records().empty());
}

// Every id of the applet's list reads on DMA index 0 in its own value form, without a
// warning: the read-only ones too.
TEST_P(LineGet, EveryListedIdReadsInItsForm) {
    auto* h = open();
    ASSERT_NE(h, nullptr);
    ASSERT_EQ(applet().tables().dispatch.size(), applet().count("dispatch"));
    for (const auto& row : applet().tables().dispatch) {
        SCOPED_TRACE(row.name);
        alignas(8) char value[1024] = "FG_TIMEOUT";
        int type = 2;
        switch (row.form) {
        case ValueForm::Int32: type = 2; break;
        case ValueForm::Double: type = 5; break;
        case ValueForm::Int64: type = 3; break;
        case ValueForm::Text: type = 6; break;
        case ValueForm::Array: {
            const IndexedValue element{-1, 3};
            std::memcpy(value, &element, sizeof element);
            type = 2;
            break;
        }
        }
        EXPECT_EQ(api.Fg_getParameterWithType(h, row.id, value, 0, type), 0);
    }
    EXPECT_TRUE(log.records().empty()) << log.records().front().text;
}

// Ids of other applets are unknown here, with their text; a read-only id reads although
// its set is refused.
TEST_P(LineGet, UnknownIdsAndReadOnlyIds) {
    auto* h = open();
    ASSERT_NE(h, nullptr);
    std::int32_t value = 77;
    const bool bayer = applet().is("colour", "bayer");
    EXPECT_EQ(api.Fg_getParameterWithType(h, 13020, &value, 0, 2), bayer ? 0 : -2070);  // FG_BAYERINIT
    EXPECT_EQ(anyWarningWith("trying to get unknown SDK parameter '13020' on process 0!"), !bayer);
    log.clear();
    for (int id : {200000, 110075 /* an area-scan id */, 12345}) {
        EXPECT_EQ(api.Fg_getParameterWithType(h, id, &value, 0, 2), -2070) << id;
        EXPECT_EQ(grabber->lastError(), -2070);
        EXPECT_TRUE(anyWarningWith("trying to get unknown SDK parameter '" + std::to_string(id) + "' on process 0!"));
    }
    std::int32_t status = 1;
    EXPECT_EQ(api.Fg_setParameterWithType(h, 2000, &status, 0, 2), -12);  // FG_CAMSTATUS
    EXPECT_EQ(api.Fg_getParameterWithType(h, 2000, &status, 0, 2), 0);
    EXPECT_EQ(grabber->lastError(), 0);
}

// Type 22 hands out a copy per get; a copy is released once, under any id of DMA index 0;
// an address never handed out, or a DMA index without a process, is refused (-2070, the
// last error) without touching the copies.
TEST_P(LineGet, TextCopiesAreReleasedOnce) {
    auto* h = open();
    ASSERT_NE(h, nullptr);
    const std::string hap = std::string(applet().name) + ".hap";
    char* first = copyOf(h, kHapFile, 0);
    char* second = copyOf(h, kHapFile, 0);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second);
    EXPECT_EQ(std::string(first), hap);

    EXPECT_EQ(api.Fg_freeParameterStringWithType(h, kHapFile, first, 0, 22), 0);
    EXPECT_EQ(grabber->lastError(), 0);
    EXPECT_EQ(api.Fg_freeParameterStringWithType(h, kHapFile, first, 0, 22), -2070);
    EXPECT_EQ(grabber->lastError(), -2070);

    char never[8] = {};
    std::int32_t timeout = 0;
    ASSERT_EQ(api.Fg_getParameterWithType(h, 600, &timeout, 0, 2), 0);  // last error 0
    EXPECT_EQ(api.Fg_freeParameterStringWithType(h, kHapFile, never, 1, 22), -2070);
    EXPECT_EQ(grabber->lastError(), -2070);
    EXPECT_EQ(api.Fg_freeParameterStringWithType(h, kHapFile, second, 1, 22), -2070);  // no process 1
    EXPECT_EQ(std::string(second), hap);
    EXPECT_EQ(api.Fg_freeParameterStringWithType(h, 600, second, 0, 22), 0);  // any id

    char* description = copyOf(h, kParamDescr, 0);
    ASSERT_NE(description, nullptr);
    EXPECT_EQ(std::string(description),
              "Internal framegrabber image timeout. This is independend of the runtime timeout value.");
    EXPECT_EQ(api.Fg_freeParameterStringWithType(h, kParamDescr, description, 0, 22), 0);

    // With any other type code the text goes into the caller's buffer.
    char buffer[256] = {};
    EXPECT_EQ(api.Fg_getParameterWithType(h, kHapFile, buffer, 0, 6), 0);
    EXPECT_EQ(std::string(buffer), hap);
}

// Ids above 2000000 are the host's: a design text copied by the host is released by the
// host, and the host's answer to an address it never handed out is the result and the
// last error.
TEST_P(LineGet, DirectCopiesAreTheHosts) {
    auto* h = open();
    ASSERT_NE(h, nullptr);
    auto outstanding = hostFunction<int (*)()>("simhost_outstandingStrings");
    ASSERT_NE(outstanding, nullptr);
    const auto& names = applet().tables().designParameterNames;
    std::size_t uid = 0;
    while (uid < names.size() && std::strcmp(names[uid], "Device1_Process0_AppletProperties_AppletUid") != 0) ++uid;
    ASSERT_LT(uid, names.size());
    const int direct = 2000000 + static_cast<int>(uid) + 1;  // the design's ids run 1..N in list order
    const int before = outstanding();
    char* copy = copyOf(h, direct, 0);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(outstanding(), before + 1);
    EXPECT_EQ(std::string(copy), applet().text("hardwareAppletId"));
    EXPECT_EQ(api.Fg_freeParameterStringWithType(h, direct, copy, 0, 22), 0);
    EXPECT_EQ(outstanding(), before);

    char* own = copyOf(h, kHapFile, 0);
    EXPECT_EQ(api.Fg_freeParameterStringWithType(h, direct, own, 0, 22), SIMHOST_E_STRING);
    EXPECT_EQ(grabber->lastError(), SIMHOST_E_STRING);
    EXPECT_EQ(api.Fg_freeParameterStringWithType(h, kHapFile, own, 0, 22), 0);  // still the applet's
}

// A release on one thread while another thread gets copies: every copy is released once,
// and the set of copies stays whole (the release takes the object's lock).
TEST_P(LineGet, ReleasesRacingGetsLoseNoCopy) {
    auto* h = open();
    ASSERT_NE(h, nullptr);
    constexpr int kCopies = 2000;
    std::mutex lock;
    std::deque<char*> handedOut;
    std::atomic<bool> done{false};
    std::atomic<int> released{0}, refused{0};
    std::thread getter([&] {
        for (int i = 0; i < kCopies; ++i) {
            char cell[sizeof(char*)] = {};
            if (api.Fg_getParameterWithType(h, kHapFile, cell, 0, 22) != 0) continue;
            char* copy = nullptr;
            std::memcpy(&copy, cell, sizeof copy);
            std::lock_guard guard(lock);
            handedOut.push_back(copy);
        }
        done = true;
    });
    std::thread releaser([&] {
        for (;;) {
            char* copy = nullptr;
            {
                std::lock_guard guard(lock);
                if (!handedOut.empty()) {
                    copy = handedOut.front();
                    handedOut.pop_front();
                }
            }
            if (copy == nullptr) {
                if (done) break;
                std::this_thread::yield();
                continue;
            }
            (api.Fg_freeParameterStringWithType(h, kHapFile, copy, 0, 22) == 0 ? released : refused)++;
        }
    });
    getter.join();
    releaser.join();
    EXPECT_EQ(released.load(), kCopies);
    EXPECT_EQ(refused.load(), 0);
}

// The LUT values of the applet's channels: the block form for type code 4096, the element
// form for any other code; both read the applet's copy (all 0 before any write).
TEST_P(LineGet, LutValuesInBothForms) {
    auto* h = open();
    ASSERT_NE(h, nullptr);
    const bool gray = applet().is("colour", "gray");
    const std::vector<int> channels = gray ? std::vector<int>{300001} : std::vector<int>{300009, 300010, 300011};
    for (int id : channels) {
        SCOPED_TRACE(id);
        std::vector<std::int32_t> values(8, 0x5555);
        FieldValueBlock block{2, 4, static_cast<std::uint32_t>(values.size()), values.data()};
        EXPECT_EQ(api.Fg_getParameterWithType(h, id, &block, 0, 4096), 0);
        EXPECT_EQ(values, std::vector<std::int32_t>(8, 0));
        for (int type : {2, 1, 5}) {
            IndexedValue element{0x5555, 7};
            EXPECT_EQ(api.Fg_getParameterWithType(h, id, &element, 0, type), 0) << type;
            EXPECT_EQ(element.value, 0);
            EXPECT_EQ(element.index, 7u);
        }
    }
    // the other family members' channels are unknown here
    for (int id : gray ? std::vector<int>{300009} : std::vector<int>{300001}) {
        IndexedValue element{0, 0};
        EXPECT_EQ(api.Fg_getParameterWithType(h, id, &element, 0, 2), -2070) << id;
    }
}

// The constants of the applet: pixel depth, LUT widths, version and revision.
TEST_P(LineGet, AppletConstants) {
    auto* h = open();
    ASSERT_NE(h, nullptr);
    const struct {
        int id;
        std::int64_t value;
    } cases[] = {
        {4000, applet().number("pixelDepth")},   {300007, applet().number("lutInBits")},
        {300008, applet().number("lutOutBits")}, {300006, 0},  // FG_LUT_IMPLEMENTATION_TYPE
        {24020, 2},                              {24030, 1},   // FG_APPLET_VERSION, FG_APPLET_REVISION
    };
    for (const auto& c : cases) EXPECT_EQ(readAs<std::int32_t>(api, h, c.id, 0, 2, 0, -12345), c.value) << c.id;
}

INSTANTIATE_TEST_SUITE_P(SingleLine, LineGet, ::testing::ValuesIn(vexa::facts::appletsOf("single_line")),
                         vexa::facts::AppletName());

}  // namespace
