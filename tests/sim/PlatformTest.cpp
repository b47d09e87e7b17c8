// The simulated platform as the applets see it: the host loaded by name at run time, the
// runtime and the board library linked.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <vexa/host_api.h>
#include <vexa/sim_control.h>

#include "DynamicLibrary.h"

using vexa::templates::platform::DynamicLibrary;

// GCC names AddressSanitizer with __SANITIZE_ADDRESS__, clang with __has_feature.
#if defined(__SANITIZE_ADDRESS__)
#define VEXA_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// The feature test stands in an inner #if because a preprocessor without __has_feature could not
// parse the call, even behind a defined() check in the same condition.
#define VEXA_TEST_ASAN 1
#endif
#endif

namespace {

// An unreadable file gives an empty string; SetUp turns that into a failure for the small design.
std::string designFile(const std::string& name) {
    std::ifstream in(SIM_TEST_DATA "/" + name);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The host functions, bound by name as an applet binds them.
struct Host {
    // Symbols are looked up through this object, so it must be open before get is called; SetUp
    // sees to that.
    DynamicLibrary lib;
    template <class T>
    T get(const char* name) {
        // A name the library lacks gives a null pointer. The cast checks nothing, so T must match
        // the real signature of the function.
        return reinterpret_cast<T>(lib.symbol(name));
    }
};

// Declares a local variable with the name of the function, of the type name_t from the headers.
// Calls written with the plain name then go through the pointer found in the loaded host. For
// example, BIND(host, Fg_saveConfig) looks up the text "Fg_saveConfig" and gives it the type
// Fg_saveConfig_t.
#define BIND(h, name) auto name = h.get<name##_t>(#name)

// Common ground for the tests that run a design through runtime and host. SetUp opens the host by
// name, clears the state of runtime, board library and host, and reads the small design. A test
// may then replace design before it calls open(), which loads that text as an applet and opens a
// grabber on it.
class SimPlatform : public ::testing::Test {
protected:
    void SetUp() override {
#if defined(VEXA_TEST_ASAN)
        // Under AddressSanitizer dlopen runs in the sanitizer's library, whose search path
        // does not hold lib/: load the host by path first, the search by name reuses it.
        ASSERT_NE(dlopen(SIM_LIB_DIR "/libgrabhost5.so", RTLD_NOW), nullptr) << dlerror();
#endif
        // The loader maps this name to libgrabhost5.so. The host must be open before the third
        // reset below, which is looked up in it.
        ASSERT_TRUE(host.lib.open("grabhost5.dll")) << host.lib.errorText();
        // Journals, presets, injected failures and loaded applets live in the libraries and not in
        // the fixture, so without the resets one test could see what another left behind.
        simrun_reset();
        simhw_reset();
        host.get<simhost_reset_t>("simhost_reset")();
        design = designFile("small.design");
        ASSERT_FALSE(design.empty());
    }

    // Loads whatever design holds at the time of the call, so changes to it must come first.
    // Failures are only recorded with EXPECT, because the function returns a value; callers
    // therefore assert that the grabber is not null before they use it.
    VexaGrabber* open() {
        applet = bitrun_loadAppletFromMemory(design.data(), static_cast<uint32_t>(design.size()), 1);
        EXPECT_GE(applet, 1) << simrun_lastError();
        BIND(host, Fg_InitHandleSlaveAware);
        return Fg_InitHandleSlaveAware("small.hap", 0, applet, 1);
    }

    // Ids of parameters start at 1; an unknown name or a null name gives zero or less.
    int32_t idOf(VexaGrabber* g, const char* name) {
        BIND(host, Fg_getParameterIdByName);
        return Fg_getParameterIdByName(g, name);
    }

    Host host;
    std::string design;
    // Loads return handles from 1 upwards and 0 on failure, so 0 stands for no applet.
    BitrunAppletHandle applet = 0;
};

TEST_F(SimPlatform, LoadsFromMemoryAndFromFileAndJournalsLoadsAndReleases) {
    auto dir = std::filesystem::temp_directory_path() / ("simrun_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    // The temporary stream closes at the end of the statement, so the whole design is on disk
    // before the runtime loads it.
    std::ofstream(dir / "small.hap") << design;
    auto previous = std::filesystem::current_path();
    // The journal records the file name as it was passed. Working inside the folder allows the
    // short name "small.hap" and keeps the expected entries free of a temporary path that changes
    // with each process.
    std::filesystem::current_path(dir);

    BitrunAppletHandle fromMemory = bitrun_loadAppletFromMemory(design.data(), static_cast<uint32_t>(design.size()), 1);
    BitrunAppletHandle fromFile = bitrun_loadAppletFromFile("small.hap", VEXA_BOARD_MODEL_CODE, 1);
    BitrunAppletHandle wrongBoard = bitrun_loadAppletFromFile("small.hap", 30016, 1);
    BitrunAppletHandle missing = bitrun_loadAppletFromFile("absent.hap", VEXA_BOARD_MODEL_CODE, 1);
    // The 14 bytes are the header line alone, including its line break. The required name line is
    // absent, so the load must be refused.
    BitrunAppletHandle broken = bitrun_loadAppletFromMemory("vexa-design 1\n", 14, 1);
    // The old folder is restored and the temporary one removed before the first check, so that a
    // failing assertion cannot leave the process in a deleted folder.
    std::filesystem::current_path(previous);
    std::filesystem::remove_all(dir);

    EXPECT_GE(fromMemory, 1);
    EXPECT_GT(fromFile, fromMemory);
    EXPECT_EQ(wrongBoard, 0);
    EXPECT_EQ(missing, 0);
    EXPECT_EQ(broken, 0);
    EXPECT_EQ(simrun_loadedCount(), 2);
    EXPECT_EQ(bitrun_releaseApplet(fromMemory), 0);
    // The second release finds no applet under this handle. It is refused and still gets an entry
    // in the journal.
    EXPECT_EQ(bitrun_releaseApplet(fromMemory), -1);
    EXPECT_EQ(bitrun_releaseApplet(fromFile), 0);
    EXPECT_EQ(simrun_loadedCount(), 0);

    struct Expected {
        int32_t what;
        BitrunAppletHandle handle;
        const char* source;
        int32_t result;
    } expected[] = {
        {SIMRUN_LOAD_MEMORY, fromMemory, "small_dual", 0}, {SIMRUN_LOAD_FILE, fromFile, "small.hap", 0},
        {SIMRUN_LOAD_FILE, 0, "small.hap", 0},             {SIMRUN_LOAD_FILE, 0, "absent.hap", 0},
        {SIMRUN_LOAD_MEMORY, 0, "", 0},                    {SIMRUN_RELEASE, fromMemory, "", 0},
        {SIMRUN_RELEASE, fromMemory, "", -1},              {SIMRUN_RELEASE, fromFile, "", 0},
    };
    // Five loads and three releases make eight entries, in the order of the calls. A load from
    // memory is listed under the name of its design, or an empty text if that could not be parsed;
    // a load from file is listed under the given file name. Failed loads show handle 0.
    ASSERT_EQ(simrun_journalCount(), static_cast<int32_t>(std::size(expected)));
    for (int i = 0; i < simrun_journalCount(); ++i) {
        SimRunEvent e;
        ASSERT_EQ(simrun_journalEntry(i, &e), 0);
        EXPECT_EQ(e.what, expected[i].what) << i;
        EXPECT_EQ(e.handle, expected[i].handle) << i;
        EXPECT_STREQ(e.source, expected[i].source) << i;
        EXPECT_EQ(e.result, expected[i].result) << i;
    }
}

TEST_F(SimPlatform, RuntimeAnswersRegisterAndEventQueries) {
    BitrunAppletHandle h = bitrun_loadAppletFromMemory(design.data(), static_cast<uint32_t>(design.size()), 1);
    ASSERT_GE(h, 1);
    // Registers are addressed in two ways: the name query takes a position that starts at 1, while
    // width and access queries take the id from the design. Here position 2 is "Status", whose id
    // is 7.
    EXPECT_EQ(bitrun_getRegisterCount(h), 2);
    EXPECT_STREQ(bitrun_getRegisterName(h, 1), "Control");
    EXPECT_STREQ(bitrun_getRegisterName(h, 2), "Status");
    EXPECT_EQ(bitrun_getRegisterName(h, 0), nullptr);
    EXPECT_EQ(bitrun_getRegisterName(h, 3), nullptr);
    EXPECT_EQ(bitrun_getRegisterIdByName(h, "Status"), 7);
    EXPECT_EQ(bitrun_getRegisterIdByName(h, "Nope"), -1);
    EXPECT_EQ(bitrun_getRegisterBitWidth(h, 7), 64);
    EXPECT_EQ(bitrun_getRegisterBitWidth(h, 4), 32);
    EXPECT_NE(bitrun_isRegisterWritable(h, 4), 0);
    EXPECT_EQ(bitrun_isRegisterWritable(h, 7), 0);
    const EventDescriptor* e0 = bitrun_getEventDescriptor(h, 0);
    ASSERT_NE(e0, nullptr);
    EXPECT_STREQ(e0->name, "Device1_Process0_Overflow_Overflow");
    EXPECT_EQ(e0->kind, 1);
    EXPECT_NE(bitrun_getEventDescriptor(h, 1), nullptr);
    // Events are numbered from 0, unlike the positions of registers, so with two events the index
    // 2 is already outside.
    EXPECT_EQ(bitrun_getEventDescriptor(h, 2), nullptr);
    EXPECT_EQ(bitrun_getEventDescriptor(h, -1), nullptr);
    bitrun_releaseApplet(h);
    // After the release the handle must be refused: counts give -1 and descriptors give null.
    EXPECT_EQ(bitrun_getRegisterCount(h), -1);
    EXPECT_EQ(bitrun_getEventDescriptor(h, 0), nullptr);
}

TEST_F(SimPlatform, ResolvesNamesAndSetsAndGetsEveryScalarType) {
    VexaGrabber* g = open();
    ASSERT_NE(g, nullptr);
    BIND(host, Fg_setParameterWithType);
    BIND(host, Fg_getParameterWithType);
    EXPECT_EQ(idOf(g, "Device1_Process0_Trigger_ExsyncPeriod"), 1);
    EXPECT_EQ(idOf(g, "Device1_Process0_Trigger_Offset"), 2);
    EXPECT_EQ(idOf(g, "Device1_Process1_Buffer_FillLevel"), 40);
    EXPECT_LE(idOf(g, "Device1_Process0_Unknown"), 0);
    EXPECT_LE(idOf(g, nullptr), 0);

    // value written, read back, in the parameter's declared width
    struct Case {
        const char* name;
        int32_t type;
        int64_t write;
        int64_t read;
    } cases[] = {
        {"Device1_Process0_Trigger_ExsyncPeriod", VEXA_VALUE_UINT32, 0x12345, 0x2345},
        {"Device1_Process0_Trigger_ExsyncPeriod", VEXA_VALUE_INT32, 77, 77},
        {"Device1_Process0_Trigger_Offset", VEXA_VALUE_INT32, -3, -3},
        {"Device1_Process0_Trigger_Offset", VEXA_VALUE_INT32, 200, -56},
        {"Device1_Process0_Counter_Difference", VEXA_VALUE_INT64, int64_t(1) << 32, -(int64_t(1) << 32)},
        {"Device1_Process0_Counter_Difference", VEXA_VALUE_UINT64, 12345678901, 12345678901 - (int64_t(1) << 33)},
    };
    // Each value is written with DMA index 0 and read with index 1, which must make no difference
    // for a parameter of the design. A 16-bit parameter keeps 0x2345 of 0x12345, and 200 in a
    // signed 8-bit one reads back as 200 - 256 = -56. In 33 signed bits, 2^32 is the sign bit
    // alone and comes back negative.
    for (const auto& c : cases) {
        int32_t id = idOf(g, c.name);
        bool wide = c.type == VEXA_VALUE_INT64 || c.type == VEXA_VALUE_UINT64;
        int64_t in = c.write;
        int32_t in32 = static_cast<int32_t>(c.write);
        // The host reads as many bytes as the type code says, so the 32-bit codes get a pointer to
        // a real 32-bit variable and the others one to 64 bits.
        EXPECT_EQ(Fg_setParameterWithType(g, id, wide ? static_cast<void*>(&in) : &in32, 0, c.type), 0) << c.name;
        // The pattern fills all eight bytes so that the check below can tell whether a 32-bit read
        // spilled into the upper half.
        int64_t out = 0x5a5a5a5a5a5a5a5a;
        ASSERT_EQ(Fg_getParameterWithType(g, id, &out, 1, c.type), 0) << c.name;
        if (wide) {
            EXPECT_EQ(out, c.read) << c.name;
        } else {
            int32_t low;
            std::memcpy(&low, &out, 4);
            EXPECT_EQ(low, static_cast<int32_t>(c.read)) << c.name;
            EXPECT_EQ(static_cast<uint64_t>(out) >> 32, 0x5a5a5a5au) << "wrote more than 4 bytes";
        }
    }

    uint64_t dna = 0;
    EXPECT_EQ(Fg_getParameterWithType(g, idOf(g, "Device1_Process0_Board_FpgaDNA"), &dna, 0, VEXA_VALUE_UINT64), 0);
    EXPECT_EQ(dna, 0x123456789u);
    double clock = 0;
    EXPECT_EQ(Fg_getParameterWithType(g, idOf(g, "Device1_Process0_Camera_PixelClock"), &clock, 0, VEXA_VALUE_DOUBLE), 0);
    EXPECT_EQ(clock, 85.5);

    // the DMA index does not select the process: port 1 reads Process0 and Process2 values
    host.get<simhost_presetValue_t>("simhost_presetValue")("Device1_Process2_Trigger_Inputs_Status", "5");
    uint32_t status = 0;
    EXPECT_EQ(Fg_getParameterWithType(g, 20, &status, 1, VEXA_VALUE_UINT32), 0);
    EXPECT_EQ(status, 5u);
}

TEST_F(SimPlatform, TextsArraysAndStringReleases) {
    VexaGrabber* g = open();
    ASSERT_NE(g, nullptr);
    BIND(host, Fg_setParameterWithType);
    BIND(host, Fg_getParameterWithType);
    BIND(host, Fg_freeParameterStringWithType);
    auto outstanding = host.get<simhost_outstandingStrings_t>("simhost_outstandingStrings");
    int32_t buildTime = idOf(g, "Device1_Process0_AppletProperties_BuildTime");

    // There are two ways to read a text: VEXA_VALUE_TEXT copies it into a buffer of the caller,
    // which must have this capacity, and VEXA_VALUE_STRING hands out a string of the host that the
    // caller has to give back.
    char text[VEXA_HOST_TEXT_CAPACITY];
    ASSERT_EQ(Fg_getParameterWithType(g, buildTime, text, 0, VEXA_VALUE_TEXT), 0);
    EXPECT_STREQ(text, "2018-07-18 11:55:38");
    char* copy = nullptr;
    ASSERT_EQ(Fg_getParameterWithType(g, buildTime, &copy, 0, VEXA_VALUE_STRING), 0);
    EXPECT_STREQ(copy, "2018-07-18 11:55:38");
    EXPECT_EQ(outstanding(), 1);
    // Only the type code that handed the string out may release it. The refused call must leave
    // the string outstanding, or the correct release on the next line would fail.
    EXPECT_EQ(Fg_freeParameterStringWithType(g, buildTime, copy, 0, VEXA_VALUE_TEXT), SIMHOST_E_INVALID_TYPE);
    EXPECT_EQ(Fg_freeParameterStringWithType(g, buildTime, copy, 0, VEXA_VALUE_STRING), 0);
    // The host keeps track of the strings it gave out, so a second release of the same pointer is
    // reported as an error.
    EXPECT_EQ(Fg_freeParameterStringWithType(g, buildTime, copy, 0, VEXA_VALUE_STRING), SIMHOST_E_STRING);
    EXPECT_EQ(outstanding(), 0);

    // a long text is cut to the documented capacity (a writable text of a design of its own)
    std::string d2 = "vexa-design 1\nname t\nparam Device1_Process0_Debug_File type=string\n";
    BitrunAppletHandle h2 = bitrun_loadAppletFromMemory(d2.data(), static_cast<uint32_t>(d2.size()), 1);
    VexaGrabber* g2 = host.get<Fg_InitHandle_t>("Fg_InitHandle")("t.hap", 0, h2);
    ASSERT_NE(g2, nullptr);
    std::string longText(1000, 'q');
    EXPECT_EQ(Fg_setParameterWithType(g2, 1, longText.c_str(), 0, VEXA_VALUE_TEXT), 0);
    ASSERT_EQ(Fg_getParameterWithType(g2, 1, text, 0, VEXA_VALUE_TEXT), 0);
    // One byte of the capacity goes to the terminating NUL, so a text of 1000 characters is cut to
    // the capacity minus one.
    EXPECT_EQ(std::strlen(text), VEXA_HOST_TEXT_CAPACITY - 1u);

    int32_t lut = idOf(g, "Device1_Process0_Lut_Values");
    int32_t in[3] = {1, 2, 0x1fff};
    // The fields are the element type, the first index, the number of elements and the data. This
    // block fills elements 2 to 4.
    FieldValueBlock put{VEXA_VALUE_UINT32, 2, 3, in};
    EXPECT_EQ(Fg_setParameterWithType(g, lut, &put, 0, VEXA_VALUE_FIELD_BLOCK), 0);
    // The value comes first and the index second, so this puts 9 into element 5.
    IndexedValue one{9, 5};
    EXPECT_EQ(Fg_setParameterWithType(g, lut, &one, 0, VEXA_VALUE_INDEXED), 0);
    int32_t all[8] = {};
    FieldValueBlock get{VEXA_VALUE_UINT32, 0, 8, all};
    ASSERT_EQ(Fg_getParameterWithType(g, lut, &get, 1, VEXA_VALUE_FIELD_BLOCK), 0);
    // The array starts out filled with 7. The block sets elements 2 to 4 to 1, 2 and 0x1fff, of
    // which 12 bits remain as 0xfff, and the single write sets element 5 to 9. The other elements
    // must stay as they were.
    EXPECT_EQ(std::vector<int32_t>(all, all + 8), (std::vector<int32_t>{7, 7, 1, 2, 0xfff, 9, 7, 7}));
    IndexedValue back{0, 4};
    ASSERT_EQ(Fg_getParameterWithType(g, lut, &back, 0, VEXA_VALUE_INDEXED), 0);
    EXPECT_EQ(back.value, 0xfff);

    // Blocks the host must refuse for an array of eight elements. Elements 6 to 8 run one past the
    // end, and a start at 8 is outside even with a count of 0. The largest count must not slip
    // through by way of a sum or a byte size that overflows.
    struct Bad {
        FieldValueBlock block;
        int32_t code;
    } bad[] = {
        {{VEXA_VALUE_UINT32, 6, 3, in}, SIMHOST_E_INDEX},
        {{VEXA_VALUE_UINT32, 8, 0, in}, SIMHOST_E_INDEX},
        {{VEXA_VALUE_UINT32, 0, 0xffffffffu, in}, SIMHOST_E_INDEX},
        {{VEXA_VALUE_INT64, 0, 1, in}, SIMHOST_E_INVALID_TYPE},
        {{VEXA_VALUE_UINT32, 0, 2, nullptr}, SIMHOST_E_NULL_VALUE},
    };
    for (auto& b : bad) EXPECT_EQ(Fg_setParameterWithType(g, lut, &b.block, 0, VEXA_VALUE_FIELD_BLOCK), b.code);
    // Index 8 is the first one behind the last element.
    IndexedValue outside{1, 8};
    EXPECT_EQ(Fg_setParameterWithType(g, lut, &outside, 0, VEXA_VALUE_INDEXED), SIMHOST_E_INDEX);
}

TEST_F(SimPlatform, RefusesUnknownIdsTypeMismatchesAndAccess) {
    VexaGrabber* g = open();
    ASSERT_NE(g, nullptr);
    BIND(host, Fg_setParameterWithType);
    BIND(host, Fg_getParameterWithType);
    BIND(host, Fg_getLastErrorNumber);
    // Eight bytes are enough for each scalar type in the table, so a call that went through by
    // mistake would still not read or write past the variable.
    int64_t value = 1;
    // The ids are those of small.design, apart from 3050, which belongs to the host itself. Id 1
    // is a 32-bit number, 40 can only be read and 9 can only be written.
    struct Case {
        bool set;
        int32_t id;
        int32_t type;
        int32_t code;
    } cases[] = {
        {true, 999, VEXA_VALUE_UINT32, SIMHOST_E_INVALID_PARAMETER},
        {false, 0, VEXA_VALUE_UINT32, SIMHOST_E_INVALID_PARAMETER},
        {true, -5, VEXA_VALUE_UINT32, SIMHOST_E_INVALID_PARAMETER},
        {false, 12, VEXA_VALUE_UINT32, SIMHOST_E_INVALID_PARAMETER},  // a gap between ids
        {true, 1, VEXA_VALUE_INT64, SIMHOST_E_INVALID_TYPE},
        {false, 1, VEXA_VALUE_DOUBLE, SIMHOST_E_INVALID_TYPE},
        {false, 1, VEXA_VALUE_FIELD_BLOCK, SIMHOST_E_INVALID_TYPE},
        {false, 3, VEXA_VALUE_UINT32, SIMHOST_E_INVALID_TYPE},      // 64-bit parameter
        {false, 5, VEXA_VALUE_INT32, SIMHOST_E_INVALID_TYPE},       // double parameter
        {false, 7, VEXA_VALUE_UINT32, SIMHOST_E_INVALID_TYPE},      // array parameter
        {true, 6, VEXA_VALUE_STRING, SIMHOST_E_INVALID_TYPE},
        {true, 1, 77, SIMHOST_E_INVALID_TYPE},
        {true, 40, VEXA_VALUE_UINT32, SIMHOST_E_READ_ONLY},
        {false, 9, VEXA_VALUE_UINT32, SIMHOST_E_WRITE_ONLY},
        {true, 3050, VEXA_VALUE_UINT32, SIMHOST_E_READ_ONLY},
    };
    for (const auto& c : cases) {
        int32_t r = c.set ? Fg_setParameterWithType(g, c.id, &value, 0, c.type)
                          : Fg_getParameterWithType(g, c.id, &value, 0, c.type);
        EXPECT_EQ(r, c.code) << c.id << " type " << c.type;
        // The grabber remembers the code of its last failed call, so the number must match what
        // the call just returned.
        EXPECT_EQ(Fg_getLastErrorNumber(g), c.code);
    }
    EXPECT_EQ(Fg_setParameterWithType(g, 1, nullptr, 0, VEXA_VALUE_UINT32), SIMHOST_E_NULL_VALUE);
    EXPECT_EQ(Fg_getParameterWithType(g, 1, nullptr, 0, VEXA_VALUE_UINT32), SIMHOST_E_NULL_VALUE);
    EXPECT_EQ(Fg_getParameterWithType(nullptr, 1, &value, 0, VEXA_VALUE_UINT32), SIMHOST_E_BAD_HANDLE);
    // The address of a local variable stands in for a grabber. The host has to recognise it as a
    // handle it never gave out instead of reading a grabber from it.
    EXPECT_EQ(Fg_getLastErrorNumber(reinterpret_cast<VexaGrabber*>(&value)), SIMHOST_E_BAD_HANDLE);
}

// A 64-bit parameter declared with cell=64 takes a whole 64-bit cell under the 32-bit type
// codes too, in both directions and in the journal; one without it refuses those codes.
TEST_F(SimPlatform, WholeCellParametersTakeSixtyFourBitsUnderThirtyTwoBitCodes) {
    // The design must be replaced before open() loads it. Without explicit ids the two parameters
    // get 1 and 2 in the order of their lines.
    design = "vexa-design 1\nname cells\n"
             "param Device1_Process2_Trigger_Period type=uint64 cell=64\n"
             "param Device1_Process2_Trigger_Plain type=uint64\n";
    VexaGrabber* g = open();
    ASSERT_NE(g, nullptr);
    BIND(host, Fg_setParameterWithType);
    BIND(host, Fg_getParameterWithType);
    BIND(host, simhost_journalEntry);
    // Cut to 32 bits this would read back as 4375000000 - 4294967296 = 80032704, so a lost upper
    // half shows at once.
    const uint64_t ticks = 4375000000;  // above 32 bits
    for (int32_t type : {VEXA_VALUE_INT32, VEXA_VALUE_UINT32}) {
        SCOPED_TRACE(type);
        // Emptying the journal in each round makes entry 0 the write of this round; otherwise the
        // second type would be checked against the entry of the first.
        host.get<simhost_clearJournal_t>("simhost_clearJournal")();
        EXPECT_EQ(Fg_setParameterWithType(g, 1, &ticks, 1, type), 0);
        uint64_t back = 0;
        EXPECT_EQ(Fg_getParameterWithType(g, 1, &back, 1, type), 0);
        EXPECT_EQ(back, ticks);
        SimHostWrite w{};
        ASSERT_EQ(simhost_journalEntry(0, &w), 0);
        EXPECT_STREQ(w.value, "4375000000");
        EXPECT_EQ(Fg_setParameterWithType(g, 2, &ticks, 1, type), SIMHOST_E_INVALID_TYPE);
        EXPECT_EQ(Fg_getParameterWithType(g, 2, &back, 1, type), SIMHOST_E_INVALID_TYPE);
    }
    // The plain parameter is refused only under the 32-bit codes; the matching 64-bit code works.
    EXPECT_EQ(Fg_setParameterWithType(g, 2, &ticks, 0, VEXA_VALUE_UINT64), 0);
}

// The trigger generators of generators.design on the host's test clock. Port p has its
// trigger at id 1 + 3p, its status at 2 + 3p and its period at 3 + 3p; a period of
// 1249991 ticks (+ 9 at 125 MHz) is 10 ms.
class SimGenerators : public SimPlatform {
protected:
    static constexpr int64_t kTenMs = 10000000;

    // The base class loads the small design into the member, so the other design has to be
    // assigned afterwards. It takes effect when open() is called.
    void SetUp() override {
        SimPlatform::SetUp();
        design = designFile("generators.design");
    }
    // The first call switches the host from the steady clock to a test clock that stands still
    // until the next call. A time of -1 switches back.
    void at(int64_t ns) { host.get<simhost_setClock_t>("simhost_setClock")(ns); }
    int32_t trigger(VexaGrabber* g, int port) {
        BIND(host, Fg_setParameterWithType);
        const uint32_t pulse = 2;
        // The port also serves as the DMA index, whereas the other helpers pass 0; parameters of
        // the design answer the same under either.
        return Fg_setParameterWithType(g, 1 + 3 * port, &pulse, static_cast<uint32_t>(port), VEXA_VALUE_UINT32);
    }
    void period(VexaGrabber* g, int port, uint64_t ticks) {
        BIND(host, Fg_setParameterWithType);
        // The period of port 0 takes the 64-bit code and the others the 32-bit code. The value
        // stays in a 64-bit variable, so the pointer covers the read at either width.
        ASSERT_EQ(Fg_setParameterWithType(g, 3 + 3 * port, &ticks, 0, port == 0 ? VEXA_VALUE_UINT64 : VEXA_VALUE_UINT32), 0);
    }
    uint32_t status(VexaGrabber* g, int port) {
        BIND(host, Fg_getParameterWithType);
        // Starts with a pattern that is neither 0 nor 1, so a read that reports success without
        // writing a value is noticed.
        uint32_t value = 0x5a5a5a5a;
        EXPECT_EQ(Fg_getParameterWithType(g, 2 + 3 * port, &value, 0, VEXA_VALUE_UINT32), 0);
        return value;
    }
    void preset(int port, const char* value) {
        // Presets go by name and not by id, and reach grabbers that are opened later as well.
        const std::string name = "Device1_Process2_Trigger_TriggerCam" + std::to_string(port) + "_MaximumReached_Status";
        ASSERT_EQ(host.get<simhost_presetValue_t>("simhost_presetValue")(name.c_str(), value), 0);
    }
};

// Idle (1) from the start, whatever the status's initial value; a trigger sets the port's
// generator to work (0) for exactly one period, as the period parameter held it at the
// trigger; the ports do not touch each other.
TEST_F(SimGenerators, AGeneratorWorksOnePeriodPerTriggerAndIsIdleOtherwise) {
    const int64_t start = 1000;
    // The test clock is set before the first trigger, because a change from the steady clock would
    // end a generator's work.
    at(start);
    VexaGrabber* g = open();
    ASSERT_NE(g, nullptr);
    period(g, 0, 1249991);
    period(g, 1, 2499991);  // 20 ms
    EXPECT_EQ(status(g, 0), 1u);
    EXPECT_EQ(status(g, 1), 1u);

    ASSERT_EQ(trigger(g, 0), 0);
    EXPECT_EQ(status(g, 0), 0u);
    EXPECT_EQ(status(g, 1), 1u);
    // The end of the running work was fixed at the trigger, so the short period must not cut it
    // off.
    period(g, 0, 10);  // 19 ticks, 152 ns: from the next trigger on
    // One nanosecond before the end the generator still works; at the end itself it is idle.
    // Checking both sides pins the limit down exactly.
    at(start + kTenMs - 1);
    EXPECT_EQ(status(g, 0), 0u);
    at(start + kTenMs);
    // The value is peeked before it is read through the grabber, so peeking has to follow the
    // clock by itself and cannot rely on an earlier read to update the status.
    EXPECT_STREQ(host.get<simhost_peekValue_t>("simhost_peekValue")(
                     "Device1_Process2_Trigger_TriggerCam0_MaximumReached_Status"), "1");
    EXPECT_EQ(status(g, 0), 1u);

    const int64_t second = start + kTenMs;
    ASSERT_EQ(trigger(g, 1), 0);
    ASSERT_EQ(trigger(g, 0), 0);
    // The new period of 10 ticks plus the offset of 9 makes 19 ticks of 8 ns, so port 0 works for
    // 152 ns. Port 1, triggered at the same moment with 20 ms, must still be at work afterwards.
    at(second + 151);
    EXPECT_EQ(status(g, 0), 0u);
    at(second + 152);
    EXPECT_EQ(status(g, 0), 1u);
    EXPECT_EQ(status(g, 1), 0u);

    // A trigger while the generator works: one period from that trigger.
    at(second + kTenMs);
    // Port 1 would have ended at second + 20 ms. The trigger at second + 10 ms moves the end to
    // second + 30 ms: the time starts anew and is not added to what was left, which would give 40
    // ms.
    ASSERT_EQ(trigger(g, 1), 0);
    at(second + 2 * kTenMs);
    EXPECT_EQ(status(g, 1), 0u);
    at(second + 3 * kTenMs - 1);
    EXPECT_EQ(status(g, 1), 0u);
    at(second + 3 * kTenMs);
    EXPECT_EQ(status(g, 1), 1u);
}

// A preset of the status forces either state, on open grabbers and on those opened later,
// and holds until the generator's next trigger; a refused trigger write starts nothing.
TEST_F(SimGenerators, APresetHoldsUntilTheNextTrigger) {
    // Set before a grabber exists, so the one opened below must start with this state instead of
    // idle.
    preset(1, "0");
    at(0);
    VexaGrabber* g = open();
    ASSERT_NE(g, nullptr);
    period(g, 0, 1249991);
    period(g, 1, 1249991);
    EXPECT_EQ(status(g, 0), 1u);
    EXPECT_EQ(status(g, 1), 0u);
    // Ten seconds on, far beyond the 10 ms period.
    at(1000 * kTenMs);
    EXPECT_EQ(status(g, 1), 0u);  // no period ends a preset

    ASSERT_EQ(trigger(g, 1), 0);  // the model takes over
    // The trigger came at 1000 periods on the clock, so exactly one period later the generator is
    // idle again and the preset 0 no longer counts.
    at(1001 * kTenMs);
    EXPECT_EQ(status(g, 1), 1u);

    ASSERT_EQ(trigger(g, 0), 0);
    preset(0, "1");  // idle at once, and after the period
    EXPECT_EQ(status(g, 0), 1u);
    // This is past the end the trigger had set, so neither the old work nor its end may change the
    // preset state.
    at(1002 * kTenMs);
    EXPECT_EQ(status(g, 0), 1u);

    BIND(host, simhost_failParameter);
    // From here on writes to the trigger of port 0 fail with -5. Such a write must leave the
    // status alone.
    simhost_failParameter("Device1_Process2_Trigger_TriggerCam0_SoftwareTrigger_Mode", -5, SIMHOST_FAIL_SET);
    EXPECT_EQ(trigger(g, 0), -5);
    EXPECT_EQ(status(g, 0), 1u);
}

// A change between the steady clock and a test clock, either way (simhost_reset goes back
// to the steady clock), ends every generator's work; moving the test clock does not.
TEST_F(SimGenerators, AChangeOfClockEndsTheWork) {
    VexaGrabber* g = open();
    ASSERT_NE(g, nullptr);
    // With the offset this makes 2^32 ticks of 8 ns, about 34 s. The generator runs on real time
    // at first, so the work has to outlast the test by a wide margin.
    period(g, 0, 4294967287);  // 34 s on the steady clock
    ASSERT_EQ(trigger(g, 0), 0);
    EXPECT_EQ(status(g, 0), 0u);
    at(0);
    EXPECT_EQ(status(g, 0), 1u);

    ASSERT_EQ(trigger(g, 0), 0);
    // Moving the test clock by 10 ms is no change of clock, and the period is far from over, so
    // the generator goes on working.
    at(kTenMs);
    EXPECT_EQ(status(g, 0), 0u);
    at(-1);
    EXPECT_EQ(status(g, 0), 1u);

    at(0);
    ASSERT_EQ(trigger(g, 0), 0);
    // The grabber stays open across this reset, which is why its status can still be read below.
    host.get<simhost_reset_t>("simhost_reset")();
    EXPECT_EQ(status(g, 0), 1u);
}

TEST_F(SimPlatform, HostPublicIdsAnswerPerDmaIndex) {
    VexaGrabber* g = open();
    ASSERT_NE(g, nullptr);
    BIND(host, Fg_setParameterWithType);
    BIND(host, Fg_getParameterWithType);
    BIND(host, Fg_freeParameterStringWithType);
    struct Case {
        int32_t id;
        uint32_t dma;
        int32_t expected;
    } cases[] = {{3050, 0, 2}, {3060, 1, 2}, {3080, 1, 1}, {3090, 0, 0}, {5210, 1, 0}, {24092, 0, 0}};
    // Parameters that belong to the host and not to the design. The result starts at -1, so an
    // expected 0 has to be written by the call.
    for (const auto& c : cases) {
        int32_t v = -1;
        ASSERT_EQ(Fg_getParameterWithType(g, c.id, &v, c.dma, VEXA_VALUE_UINT32), 0) << c.id;
        EXPECT_EQ(v, c.expected) << c.id;
    }
    int32_t timeout = 42, back = 0;
    EXPECT_EQ(Fg_setParameterWithType(g, 600, &timeout, 1, VEXA_VALUE_UINT32), 0);
    EXPECT_EQ(Fg_getParameterWithType(g, 600, &back, 1, VEXA_VALUE_UINT32), 0);
    EXPECT_EQ(back, 42);
    // For these ids the DMA index matters, and the count itself is the first index that is out of
    // range.
    EXPECT_EQ(Fg_getParameterWithType(g, 600, &back, SIMHOST_DMA_COUNT, VEXA_VALUE_UINT32), SIMHOST_E_INVALID_PARAMETER);

    // The arguments are the id, the DMA index and the value; the read below uses the same index.
    ASSERT_EQ(host.get<simhost_presetHostValue_t>("simhost_presetHostValue")(2050, 1, 0x21), 0);
    EXPECT_EQ(Fg_getParameterWithType(g, 2050, &back, 1, VEXA_VALUE_UINT32), 0);
    EXPECT_EQ(back, 0x21);

    char* text = nullptr;
    // The number that id 3060 gives as an integer can also be fetched as a string. Like a text of
    // the design, it belongs to the host and must be released.
    ASSERT_EQ(Fg_getParameterWithType(g, 3060, &text, 0, VEXA_VALUE_STRING), 0);
    EXPECT_STREQ(text, "2");
    EXPECT_EQ(Fg_freeParameterStringWithType(g, 3060, text, 0, VEXA_VALUE_STRING), 0);
}

TEST_F(SimPlatform, JournalAndInjectedFailures) {
    VexaGrabber* g = open();
    ASSERT_NE(g, nullptr);
    BIND(host, Fg_setParameterWithType);
    BIND(host, Fg_getParameterWithType);
    BIND(host, Fg_getLastErrorNumber);
    BIND(host, simhost_journalCount);
    BIND(host, simhost_journalEntry);
    BIND(host, simhost_failParameter);
    BIND(host, simhost_failNthWrite);
    BIND(host, simhost_failHostId);
    BIND(host, simhost_peekValue);

    uint32_t period = 250;
    double notRead = 1.0;
    int32_t lutIn[2] = {3, 4};
    FieldValueBlock block{VEXA_VALUE_UINT32, 1, 2, lutIn};
    int32_t timeout = 9;
    // The results of these four writes are not checked here, since the journal is expected to hold
    // them.
    Fg_setParameterWithType(g, 1, &period, 1, VEXA_VALUE_UINT32);
    Fg_setParameterWithType(g, 7, &block, 0, VEXA_VALUE_FIELD_BLOCK);
    Fg_setParameterWithType(g, 600, &timeout, 0, VEXA_VALUE_INT32);
    // A double does not fit an integer parameter. The refused write is still journaled, with its
    // error code and an empty value.
    Fg_setParameterWithType(g, 1, &notRead, 0, VEXA_VALUE_DOUBLE);
    struct Expected {
        const char* name;
        int32_t id;
        const char* value;
        uint32_t dma;
        int32_t type;
        int32_t result;
    } expected[] = {
        {"Device1_Process0_Trigger_ExsyncPeriod", 1, "250", 1, VEXA_VALUE_UINT32, 0},
        {"Device1_Process0_Lut_Values", 7, "[1]3,4", 0, VEXA_VALUE_FIELD_BLOCK, 0},
        {"FG_TIMEOUT", 600, "9", 0, VEXA_VALUE_INT32, 0},
        {"Device1_Process0_Trigger_ExsyncPeriod", 1, "", 0, VEXA_VALUE_DOUBLE, SIMHOST_E_INVALID_TYPE},
    };
    ASSERT_EQ(simhost_journalCount(), 4);
    for (int i = 0; i < 4; ++i) {
        SimHostWrite w;
        ASSERT_EQ(simhost_journalEntry(i, &w), 0);
        EXPECT_STREQ(w.name, expected[i].name) << i;
        EXPECT_EQ(w.id, expected[i].id) << i;
        EXPECT_STREQ(w.value, expected[i].value) << i;
        EXPECT_EQ(w.dma, expected[i].dma) << i;
        EXPECT_EQ(w.type, expected[i].type) << i;
        EXPECT_EQ(w.result, expected[i].result) << i;
    }
    SimHostWrite none;
    EXPECT_EQ(simhost_journalEntry(4, &none), -1);

    // a named parameter fails with a chosen code, positive ones included; the value stays
    simhost_failParameter("Device1_Process0_Trigger_ExsyncPeriod", 7, SIMHOST_FAIL_SET);
    uint32_t other = 300, read = 0;
    EXPECT_EQ(Fg_setParameterWithType(g, 1, &other, 0, VEXA_VALUE_UINT32), 7);
    EXPECT_EQ(Fg_getLastErrorNumber(g), 7);
    EXPECT_EQ(Fg_getParameterWithType(g, 1, &read, 0, VEXA_VALUE_UINT32), 0);
    EXPECT_EQ(read, 250u);
    EXPECT_STREQ(simhost_peekValue("Device1_Process0_Trigger_ExsyncPeriod"), "250");
    // This replaces the earlier setting of the same parameter: the next write succeeds again and
    // only the read fails.
    simhost_failParameter("Device1_Process0_Trigger_ExsyncPeriod", -44, SIMHOST_FAIL_GET);
    EXPECT_EQ(Fg_setParameterWithType(g, 1, &other, 0, VEXA_VALUE_UINT32), 0);
    EXPECT_EQ(Fg_getParameterWithType(g, 1, &read, 0, VEXA_VALUE_UINT32), -44);
    simhost_failParameter("Device1_Process0_Trigger_ExsyncPeriod", 0, SIMHOST_FAIL_GET);

    // the n-th write from now fails once
    simhost_failNthWrite(2, -33);
    EXPECT_EQ(Fg_setParameterWithType(g, 1, &other, 0, VEXA_VALUE_UINT32), 0);
    EXPECT_EQ(Fg_setParameterWithType(g, 1, &other, 0, VEXA_VALUE_UINT32), -33);
    EXPECT_EQ(Fg_setParameterWithType(g, 1, &other, 0, VEXA_VALUE_UINT32), 0);

    // Parameters of the host have their own function for injected failures, which takes the id
    // instead of a name.
    simhost_failHostId(24092, -5, SIMHOST_FAIL_GET);
    EXPECT_EQ(Fg_getParameterWithType(g, 24092, &read, 0, VEXA_VALUE_UINT32), -5);
}

TEST_F(SimPlatform, ParameterTreeHasGroupsChildrenAndSiblings) {
    VexaGrabber* g = open();
    ASSERT_NE(g, nullptr);
    BIND(host, Fg_getParameterInfo);
    const HostParameterInfoNode* root = Fg_getParameterInfo(g, 0);
    ASSERT_NE(root, nullptr);
    // The same pointer, not just equal content, must come back for another port.
    EXPECT_EQ(Fg_getParameterInfo(g, 1), root);  // one tree of the design for every port

    // top level: the group of ungrouped parameters, then Device1
    EXPECT_EQ(root->kind, VEXA_NODE_GROUP);
    EXPECT_STREQ(root->description, "small_dual");
    ASSERT_EQ(root->value.category.childCount, 1);
    EXPECT_STREQ(root->value.category.children[0]->name, "Device1_Process1_Buffer_FillLevel");
    // Groups on the top level are linked through next and previous, while the contents of a group
    // are reached through its array of children.
    const HostParameterInfoNode* device = root->next;
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(device->next, nullptr);
    EXPECT_EQ(device->previous, root);
    EXPECT_STREQ(device->description, "Device 1");
    ASSERT_EQ(device->value.category.childCount, 2);
    const HostParameterInfoNode* p0 = device->value.category.children[0];
    EXPECT_EQ(p0->kind, VEXA_NODE_GROUP);
    EXPECT_EQ(p0->depth, 1);
    EXPECT_STREQ(p0->parentName, "Device 1");
    EXPECT_STREQ(p0->name, "Device1_Process0");
    EXPECT_EQ(device->value.category.children[1]->indexInParent, 1);
    ASSERT_EQ(p0->value.category.childCount, 9);

    // every parameter once, found by walking groups depth-first
    std::vector<const HostParameterInfoNode*> params;
    std::vector<const HostParameterInfoNode*> stack{root};
    // Only groups go onto the stack, because value.category is read from each node that is taken
    // off it. The walk follows next as well as the children, so a child group that was also linked
    // to its sibling through next would be visited twice and raise the total.
    while (!stack.empty()) {
        const HostParameterInfoNode* n = stack.back();
        stack.pop_back();
        if (n->next) stack.push_back(n->next);
        for (int i = 0; i < n->value.category.childCount; ++i) {
            const HostParameterInfoNode* c = n->value.category.children[i];
            EXPECT_EQ(c->indexInParent, i);
            if (c->kind == VEXA_NODE_GROUP) stack.push_back(c);
            else params.push_back(c);
        }
    }
    // One parameter without a group, nine in Process0 and one in the second group of the device.
    EXPECT_EQ(params.size(), 11u);

    struct Kind {
        int index;
        int32_t kind;
        // Bit 1 stands for reading and the remaining 6 for writing: 7 allows both, 1 is read-only
        // and 6 is write-only.
        int32_t access;
    } kinds[] = {{0, VEXA_NODE_UINT32, 7}, {1, VEXA_NODE_INT32, 7}, {2, VEXA_NODE_UINT64, 1},
                 {3, VEXA_NODE_INT64, 7},  {4, VEXA_NODE_DOUBLE, 1}, {5, VEXA_NODE_STRING, 1},
                 {6, VEXA_NODE_INT_FIELD, 7}, {7, VEXA_NODE_ENUM, 7}, {8, VEXA_NODE_UINT32, 6}};
    for (const auto& k : kinds) {
        // Children keep the order of the design, so the index picks out one known parameter.
        const HostParameterInfoNode* n = p0->value.category.children[k.index];
        EXPECT_EQ(n->kind, k.kind) << n->name;
        EXPECT_EQ(n->accessMode, k.access) << n->name;
    }
    const HostParameterInfoNode* period = p0->value.category.children[0];
    EXPECT_EQ(period->id, 1);
    EXPECT_EQ(period->value.u32.min, 1u);
    // The upper limit is the largest number of its 16 bits, and the 4095 of the array below is
    // that of 12 bits.
    EXPECT_EQ(period->value.u32.max, 65535u);
    EXPECT_STREQ(period->unit, "us");
    const HostParameterInfoNode* clock = p0->value.category.children[4];
    EXPECT_EQ(clock->value.dbl.max, 100.0);
    EXPECT_EQ(clock->value.dbl.inc, 0.5);
    const HostParameterInfoNode* lut = p0->value.category.children[6];
    EXPECT_EQ(lut->value.intField.count, 8);
    EXPECT_EQ(lut->value.intField.max, 4095);
    const HostParameterInfoNode* mode = p0->value.category.children[7];
    ASSERT_EQ(mode->value.enumeration.count, 3);
    EXPECT_STREQ(mode->value.enumeration.names[2], "Software trigger");
    EXPECT_EQ(mode->value.enumeration.values[1], 1);
    // A parameter without a unit has a null pointer here and not an empty text, so readers must
    // check it before use.
    EXPECT_EQ(p0->value.category.children[1]->unit, nullptr);
}

TEST_F(SimPlatform, AcquisitionCountersStatusAndPassThroughFailures) {
    VexaGrabber* g = open();
    ASSERT_NE(g, nullptr);
    BIND(host, Fg_AcquireEx);
    BIND(host, Fg_stopAcquireEx);
    BIND(host, Fg_getLastPicNumberEx);
    BIND(host, Fg_getLastPicNumberBlockingEx);
    BIND(host, Fg_getStatusEx);
    BIND(host, Fg_getLastErrorNumber);
    EXPECT_EQ(Fg_getLastPicNumberEx(g, 0, nullptr), 0);
    // Starts port 0 for three frames. No real time passes: asking for the last picture moves the
    // counter forward by one, so the next two calls give 1 and 2.
    EXPECT_EQ(Fg_AcquireEx(g, 0, 3, 0, nullptr), 0);
    EXPECT_EQ(Fg_getLastPicNumberEx(g, 0, nullptr), 1);
    EXPECT_EQ(Fg_getLastPicNumberEx(g, 0, nullptr), 2);
    EXPECT_EQ(Fg_getLastPicNumberBlockingEx(g, 3, 0, 1, nullptr), 3);
    // Frame 4 will never come after three were ordered, so the wait ends in a timeout. The counter
    // stays at 3, as the following line checks.
    EXPECT_EQ(Fg_getLastPicNumberBlockingEx(g, 4, 0, 1, nullptr), SIMHOST_E_TIMEOUT);
    EXPECT_EQ(Fg_getLastPicNumberEx(g, 0, nullptr), 3);
    EXPECT_EQ(Fg_getLastPicNumberEx(g, 1, nullptr), 0);  // the other port did not start
    EXPECT_EQ(Fg_stopAcquireEx(g, 0, nullptr, 0), 0);
    // The first stop ended the acquisition, so the second has nothing to stop, and its code also
    // becomes the last error of the grabber.
    EXPECT_EQ(Fg_stopAcquireEx(g, 0, nullptr, 0), SIMHOST_E_NOT_ACQUIRING);
    EXPECT_EQ(Fg_getLastErrorNumber(g), SIMHOST_E_NOT_ACQUIRING);
    EXPECT_EQ(Fg_AcquireEx(g, SIMHOST_DMA_COUNT, 1, 0, nullptr), SIMHOST_E_INVALID_PARAMETER);

    host.get<simhost_presetStatus_t>("simhost_presetStatus")(11, 1234);
    EXPECT_EQ(Fg_getStatusEx(g, 11, 0, 0, nullptr), 1234);
    EXPECT_EQ(Fg_getLastErrorNumber(g), 0);
    // The two numbers are separate: the call returns -5, while the last error reads -77. Callers
    // that pass both on must not mix them up.
    host.get<simhost_failCall_t>("simhost_failCall")("Fg_getStatusEx", -5, -77);
    EXPECT_EQ(Fg_getStatusEx(g, 11, 0, 0, nullptr), -5);
    EXPECT_EQ(Fg_getLastErrorNumber(g), -77);
}

TEST_F(SimPlatform, OpenFailuresFreeAndConfigurationSave) {
    BIND(host, Fg_InitHandleSlaveAware);
    BIND(host, Fg_InitHandle);
    BIND(host, Fg_getLastErrorNumber);
    BIND(host, Fg_FreeGrabber);
    BIND(host, Fg_saveConfig);
    BIND(host, simhost_failOpen);
    // Loaded here directly, because the helper open() would also open a grabber, and this test
    // needs that step to fail first.
    applet = bitrun_loadAppletFromMemory(design.data(), static_cast<uint32_t>(design.size()), 1);

    // A failed open may leave any of these codes, even 0 or a positive one, so the null pointer is
    // the sign of failure and not the error number.
    for (int32_t code : {0, -2222, 17}) {
        simhost_failOpen(1, code);
        EXPECT_EQ(Fg_InitHandleSlaveAware("small.hap", 0, applet, 0), nullptr);
        // Without a grabber there is no object to ask, so the error of the last open is read with
        // a null handle.
        EXPECT_EQ(Fg_getLastErrorNumber(nullptr), code);
    }
    simhost_failOpen(0, 0);
    // The runtime never gave out this handle, so the host finds no design behind it.
    EXPECT_EQ(Fg_InitHandle("small.hap", 0, applet + 100), nullptr);
    EXPECT_EQ(Fg_getLastErrorNumber(nullptr), SIMHOST_E_NO_DESIGN);

    VexaGrabber* g = Fg_InitHandle("small.hap", 3, applet);
    ASSERT_NE(g, nullptr);
    // Fg_InitHandle has no parameter for flags; the host records -1 to tell such an open from one
    // with flags.
    EXPECT_EQ(host.get<simhost_lastOpenFlags_t>("simhost_lastOpenFlags")(), -1);
    EXPECT_STREQ(host.get<simhost_lastOpenName_t>("simhost_lastOpenName")(), "small.hap");

    // The process id in the name keeps test runs side by side from writing to the same file.
    auto file = std::filesystem::temp_directory_path() / ("simhost_" + std::to_string(getpid()) + ".cfg");
    EXPECT_EQ(Fg_saveConfig(g, file.c_str()), 0);
    std::ifstream in(file);
    std::stringstream content;
    content << in.rdbuf();
    // Each number is saved as the parameter's name, a blank and its value; texts are put in
    // quotes. The period still has its initial value of 100, since nothing was written.
    EXPECT_NE(content.str().find("Device1_Process0_Trigger_ExsyncPeriod 100\n"), std::string::npos);
    EXPECT_NE(content.str().find("\"2018-07-18 11:55:38\""), std::string::npos);
    std::filesystem::remove(file);
    EXPECT_EQ(Fg_saveConfig(g, nullptr), SIMHOST_E_FILE);
    EXPECT_EQ(Fg_saveConfig(g, "/nonexistent-dir/x.cfg"), SIMHOST_E_FILE);

    EXPECT_EQ(host.get<simhost_openGrabberCount_t>("simhost_openGrabberCount")(), 1);
    EXPECT_EQ(Fg_FreeGrabber(g), 0);
    // The pointer is stale after the first call. The host has to check it against its open
    // grabbers and refuse it.
    EXPECT_EQ(Fg_FreeGrabber(g), SIMHOST_E_BAD_HANDLE);
    EXPECT_EQ(host.get<simhost_openGrabberCount_t>("simhost_openGrabberCount")(), 0);
}

TEST_F(SimPlatform, ChosenDesignAndFailedLoads) {
    const char* tiny = "vexa-design 1\nname tiny\nregister R id=1 bits=8\n";
    // From now on a load gives this design whatever bytes the applet holds, so the register found
    // below is "R" although the small design is passed in.
    ASSERT_EQ(simrun_useDesign(tiny), 0);
    // A text that does not parse is refused and leaves the earlier choice in force.
    EXPECT_EQ(simrun_useDesign("not a design"), -1);
    BitrunAppletHandle h = bitrun_loadAppletFromMemory(design.data(), static_cast<uint32_t>(design.size()), 1);
    ASSERT_GE(h, 1);
    EXPECT_STREQ(bitrun_getRegisterName(h, 1), "R");
    simrun_failLoads(1);
    EXPECT_EQ(bitrun_loadAppletFromMemory(design.data(), static_cast<uint32_t>(design.size()), 1), 0);
}

TEST_F(SimPlatform, BoardRegistersOf32And64BitsWithFailures) {
    // The value is given as two halves, the low 32 bits first. On board 1 the halves 0x1 and 0x2
    // therefore read back as 0x200000001.
    EXPECT_EQ(vexa_hw_writeRegister(0, 4, 0xdeadbeef, 0), 0);
    EXPECT_EQ(vexa_hw_writeRegister(1, 4, 0x1, 0x2), 0);  // another board, same register
    uint64_t v = 0;
    EXPECT_EQ(vexa_hw_readRegister(0, 4, &v), 0);
    EXPECT_EQ(v, 0xdeadbeefu);
    EXPECT_EQ(vexa_hw_readRegister(1, 4, &v), 0);
    EXPECT_EQ(v, 0x200000001u);
    // A register that was never written reads as 0 without an error.
    EXPECT_EQ(vexa_hw_readRegister(0, 99, &v), 0);
    EXPECT_EQ(v, 0u);

    // Only reads of register 4 fail now, so the write of 5 below still goes through.
    simhw_failRegister(4, -321, SIMHOST_FAIL_GET);
    v = 0x77;
    EXPECT_EQ(vexa_hw_readRegister(0, 4, &v), -321);
    EXPECT_EQ(v, 0x77u);  // a failed read leaves the value untouched
    EXPECT_EQ(vexa_hw_writeRegister(0, 4, 5, 0), 0);
    simhw_failRegister(4, 9, SIMHOST_FAIL_SET);
    EXPECT_EQ(vexa_hw_writeRegister(0, 4, 6, 0), 9);
    // Looks at the stored value directly, without the read call. It must still be 5, because the
    // write of 6 was refused.
    ASSERT_EQ(simhw_peek(0, 4, &v), 0);
    EXPECT_EQ(v, 5u);
    EXPECT_EQ(vexa_hw_readRegister(-1, 4, &v), SIMHW_E_BAD_BOARD);
    // The refused write counts too: three that went through and the one that returned 9.
    EXPECT_EQ(simhw_writeCount(), 4);
}

// A variant is picked by loading it first: the loader then reuses the soname when the
// applet (here: the platform loader) opens "libgrabhost5.so" by name.
TEST(SimHostVariants, VariantWithoutStatusExYieldsANullSymbolThroughTheLoader) {
    // RTLD_NOLOAD loads nothing and only tells whether a library of this name is present. If an
    // earlier test in the same process left the host loaded, the variant could not take its place,
    // so the test is skipped.
    if (dlopen("libgrabhost5.so", RTLD_NOW | RTLD_NOLOAD)) GTEST_SKIP() << "a host is already loaded";
    std::string path = std::string(SIM_LIB_DIR) + "/hostvariants/no_status_ex/libgrabhost5.so";
    void* variant = dlopen(path.c_str(), RTLD_NOW | RTLD_GLOBAL);
    ASSERT_NE(variant, nullptr) << dlerror();
    DynamicLibrary lib;
    ASSERT_TRUE(lib.open("grabhost5.dll")) << lib.errorText();
    // Equal handles prove that the loader reused the variant and did not find the regular host on
    // its search path.
    EXPECT_EQ(lib.handle(), variant);
    EXPECT_EQ(lib.symbol("Fg_getStatusEx"), nullptr);
    EXPECT_NE(lib.symbol("Fg_setParameterWithType"), nullptr);
}

TEST(SimHostVariants, EachVariantLacksExactlyItsFunctions) {
    const std::vector<std::string> all = {"Fg_InitHandleSlaveAware", "Fg_InitHandle", "Fg_getLastErrorNumber",
                                          "Fg_getStatusEx", "Fg_getParameterInfo"};
    struct Case {
        const char* variant;
        std::vector<std::string> missing;
    } cases[] = {
        {"no_slave_aware", {"Fg_InitHandleSlaveAware"}},
        {"no_open", {"Fg_InitHandleSlaveAware", "Fg_InitHandle"}},
        {"no_last_error", {"Fg_getLastErrorNumber"}},
        {"no_status_ex", {"Fg_getStatusEx"}},
        {"no_parameter_info", {"Fg_getParameterInfo"}},
    };
    for (const auto& c : cases) {
        std::string path = std::string(SIM_LIB_DIR) + "/hostvariants/" + c.variant + "/libgrabhost5.so";
        // The variants share one file name, so each is loaded by its full path, and symbols are
        // asked from its own handle to keep other loaded hosts out of the answer.
        void* h = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(h, nullptr) << dlerror();
        for (const auto& name : all) {
            bool expectMissing = std::find(c.missing.begin(), c.missing.end(), name) != c.missing.end();
            // Checks both directions: the listed functions must be absent and the rest of the five
            // must be present.
            EXPECT_EQ(dlsym(h, name.c_str()) == nullptr, expectMissing) << c.variant << " " << name;
        }
        // Released before the next round, so a variant does not stay loaded while the next one is
        // examined.
        dlclose(h);
    }
}

} // namespace
