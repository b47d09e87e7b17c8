// The key engines over a small key list and a recording target, without an applet.
#include "ConfigKeys.h"
#include "Fg_ConfigFileParser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "TestFiles.h"

namespace {

using vexa::persist::ConfigValue;
using vexa::tables::ConfigKey;
using vexa::tables::ConfigLoadOrder;
using vexa::tables::ConfigRead;
using vexa::tables::ValueForm;

constexpr ConfigKey kKeys[] = {
    {"FG_A", 1, ValueForm::Int32, ConfigRead::Applied},
    {"FG_NOTE", 2, ValueForm::Int32, ConfigRead::NotRead},
    {"FG_FILE", 3, ValueForm::Text, ConfigRead::Stored},
    {"FG_RATE", 4, ValueForm::Double, ConfigRead::Applied},
    {"FG_DIFF", 5, ValueForm::Int64, ConfigRead::NotRead},
    {"FG_LAST", 6, ValueForm::Int32, ConfigRead::Applied},
};

// Values per (port, id); records every call in order as "<call> <port> <key>".
class Recorder : public vexa::persist::ConfigKeyTarget {
public:
    std::map<std::pair<int, int>, ConfigValue> values;
    std::set<std::pair<int, int>> failingGets;
    std::map<int, int> refusals;  // id -> code thrown by its setter
    std::set<int> outOfRange;     // ids whose range check refuses every value
    std::set<std::pair<int, int>> failingStores;  // (port, id) whose store throws
    std::vector<std::string> calls;
    std::vector<int32_t> membersAtApply;  // the key's member when its setter is called
    std::map<int, double> fitted;         // id -> the double its fit leaves
    std::vector<std::string> fits;        // "<port> <key>" of every fit
    std::vector<double> doublesApplied;   // the doubles handed to their setters
    std::vector<int> loadedPorts;         // the ports the load told took effect

    void get(int port, const ConfigKey& key, ConfigValue& value) override {
        if (failingGets.count({port, key.id})) throw -2031;
        value = values[{port, key.id}];
    }
    ConfigValue kept(int port, const ConfigKey& key) override { return values[{port, key.id}]; }
    void store(int port, const ConfigKey& key, const ConfigValue& value) override {
        if (failingStores.count({port, key.id})) throw -2070;
        calls.push_back("store " + std::to_string(port) + " " + key.name);
        values[{port, key.id}] = value;
    }
    void apply(int port, const ConfigKey& key, const ConfigValue& value) override {
        calls.push_back("apply " + std::to_string(port) + " " + key.name);
        membersAtApply.push_back(values[{port, key.id}].int32);
        if (key.form == ValueForm::Double) doublesApplied.push_back(value.real);
        if (refusals.count(key.id)) throw refusals[key.id];
    }
    void check(int, const ConfigKey& key, ConfigValue&) override {
        if (outOfRange.count(key.id)) throw -6000;
    }
    void fit(int port, const ConfigKey& key, ConfigValue& value) override {
        fits.push_back(std::to_string(port) + " " + key.name);
        if (fitted.count(key.id)) value.real = fitted[key.id];
    }
    void restored(int port, const ConfigKey& key, int code) override {
        calls.push_back("restored " + std::to_string(port) + " " + key.name + " " +
                        std::to_string(code));
    }
    void loaded(int port) override { loadedPorts.push_back(port); }
};

ConfigValue intValue(int32_t v) {
    ConfigValue c;
    c.int32 = v;
    return c;
}

Recorder filled() {
    Recorder r;
    for (int port = 0; port < 2; ++port) {
        r.values[{port, 1}] = intValue(10 + port);
        r.values[{port, 2}] = intValue(-7);
        r.values[{port, 3}].form = ValueForm::Text;
        r.values[{port, 3}].text = port == 0 ? "C:\\luts\\a.lut" : "";
        r.values[{port, 4}].form = ValueForm::Double;
        r.values[{port, 4}].real = port == 0 ? 0.1 + 0.2 : 1e-7;
        r.values[{port, 5}].form = ValueForm::Int64;
        r.values[{port, 5}].int64 = -(int64_t{1} << 40);
        r.values[{port, 6}] = intValue(600 + port);
    }
    return r;
}

constexpr ConfigLoadOrder kOrders[] = {ConfigLoadOrder::ReadAllFirst, ConfigLoadOrder::ReadAppliedAtSetter};

std::string save(const std::string& path, Recorder& r, int& keysResult) {
    Fg_ConfigFileParser p(nullptr, nullptr, 0);
    EXPECT_TRUE(p.setSaveFile(path.c_str()));
    keysResult = vexa::persist::writeConfigKeys(p, kKeys, 2, r);
    return std::to_string(p.commitSaveFile());
}

TEST(ConfigKeys, WritesEverySectionInListOrderInEachForm) {
    TempDir dir;
    Recorder r = filled();
    int keys = 1;
    EXPECT_EQ(save(dir.file("k.mcf"), r, keys), "0");
    EXPECT_EQ(keys, 0);
    EXPECT_EQ(readFile(dir.file("k.mcf")),
              "\r\n[Port A]\r\nFG_A=10;\r\nFG_NOTE=-7;\r\nFG_FILE='C:\\luts\\a.lut';\r\n"
              "FG_RATE=0.3;\r\nFG_DIFF=-1099511627776;\r\nFG_LAST=600;\r\n"
              "\r\n[Port B]\r\nFG_A=11;\r\nFG_NOTE=-7;\r\nFG_FILE='';\r\n"
              "FG_RATE=1e-07;\r\nFG_DIFF=-1099511627776;\r\nFG_LAST=601;\r\n");
}

// A key the load does not read may be left out; one it reads may not.
TEST(ConfigKeys, UnwritableKeys) {
    struct Case {
        const char* what;
        std::pair<int, int> failingGet;  // (port, id); id 0: none
        std::string text;                // FG_FILE of port 1
        int result;
    } cases[] = {
        {"getter of a key the load ignores fails", {1, 2}, "", 0},
        {"getter of an applied key fails", {1, 6}, "", -5001},
        {"getter of a stored key fails", {0, 3}, "", -5001},
        {"text value with a line break", {0, 0}, "a\r\n[Port C]", -5001},
    };
    for (const Case& c : cases) {
        TempDir dir;
        const std::string path = dir.file("u.mcf");
        writeFile(path, "old");
        Recorder r = filled();
        r.failingGets.insert(c.failingGet);
        r.values[{1, 3}].text = c.text;
        int keys = 1;
        EXPECT_EQ(save(path, r, keys), std::to_string(c.result)) << c.what;
        EXPECT_EQ(keys, c.result) << c.what;
        const std::string text = readFile(path);
        if (c.result == 0) {
            // Only the failing key of port B is left out.
            EXPECT_NE(text.find("[Port A]\r\nFG_A=10;\r\nFG_NOTE=-7;\r\nFG_FILE"), std::string::npos);
            EXPECT_NE(text.find("[Port B]\r\nFG_A=11;\r\nFG_FILE=''"), std::string::npos);
        } else {
            EXPECT_EQ(text, "old") << c.what;  // the target keeps what it had
        }
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path), {}), 1) << c.what;
    }
}

std::string write(const TempDir& dir, const std::string& body) {
    const std::string path = dir.file("r.mcf");
    writeFile(path, body);
    return path;
}

const char* const kFile =
    "[Port A]\nFG_A=1;\nFG_FILE='x.lut';\nFG_RATE=2.5;\nFG_LAST=3;\n"
    "[Port B]\r\nFG_A=4;\r\nFG_FILE='';\r\nFG_RATE=1.5e+020;\r\nFG_LAST=6;\r\n";

// Without keys applied only, both orders read every key in the store pass.
TEST(ConfigKeys, ReadsStoreAllThenApplyInOrderPortByPort) {
    for (ConfigLoadOrder order : kOrders) {
        SCOPED_TRACE(static_cast<int>(order));
        TempDir dir;
        Fg_ConfigFileParser p(nullptr, write(dir, kFile).c_str(), 1);
        Recorder r = filled();
        ASSERT_TRUE(vexa::persist::readConfigKeys(p, kKeys, 2, order, r));
        const std::vector<std::string> expected = {
            "store 0 FG_A", "store 0 FG_FILE", "store 0 FG_RATE", "store 0 FG_LAST",
            "apply 0 FG_A", "apply 0 FG_RATE", "apply 0 FG_LAST",
            "store 1 FG_A", "store 1 FG_FILE", "store 1 FG_RATE", "store 1 FG_LAST",
            "apply 1 FG_A", "apply 1 FG_RATE", "apply 1 FG_LAST"};
        EXPECT_EQ(r.calls, expected);
        EXPECT_EQ(r.loadedPorts, (std::vector<int>{0, 1}));
        EXPECT_EQ((r.values[{0, 1}].int32), 1);
        EXPECT_EQ((r.values[{0, 3}].text), "x.lut");
        EXPECT_EQ((r.values[{1, 4}].real), 1.5e20);
        EXPECT_EQ((r.values[{1, 6}].int32), 6);
        EXPECT_EQ((r.values[{0, 2}].int32), -7);  // not read: untouched
    }
}

TEST(ConfigKeys, RefusedValueGetsItsEarlierValueBackAndTheLoadGoesOn) {
    TempDir dir;
    Fg_ConfigFileParser p(nullptr, write(dir, kFile).c_str(), 1);
    Recorder r = filled();
    r.refusals[1] = -6000;
    ASSERT_TRUE(vexa::persist::readConfigKeys(p, kKeys, 2, ConfigLoadOrder::ReadAllFirst, r));
    EXPECT_EQ((r.values[{0, 1}].int32), 10);
    EXPECT_EQ((r.values[{1, 1}].int32), 11);
    EXPECT_EQ((r.values[{1, 6}].int32), 6);  // the keys after it are applied
    const std::vector<std::string> port0 = {
        "store 0 FG_A", "store 0 FG_FILE", "store 0 FG_RATE", "store 0 FG_LAST",
        "apply 0 FG_A", "apply 0 FG_RATE", "apply 0 FG_LAST", "store 0 FG_A",
        "restored 0 FG_A -6000"};
    EXPECT_EQ(std::vector<std::string>(r.calls.begin(), r.calls.begin() + 9), port0);
}

// Every value is checked when it is read, before it is stored or applied, whatever the key:
// one no state takes keeps the member's value, reaches no setter (a setter after it never
// meets it in the member), the target is told at once, and the other keys load. In both
// orders; a key applied only is checked where it is read.
TEST(ConfigKeys, ValuesNoStateTakesAreRefusedAloneWhenRead) {
    constexpr ConfigKey keys[] = {
        {"FG_A", 1, ValueForm::Int32, ConfigRead::Applied},
        {"FG_FILE", 3, ValueForm::Text, ConfigRead::Stored},
        {"FG_RATE", 4, ValueForm::Double, ConfigRead::Applied},
        {"FG_MODE", 9, ValueForm::Int32, ConfigRead::AppliedOnly},
        {"FG_LAST", 6, ValueForm::Int32, ConfigRead::Applied},
    };
    const std::string body = "[Port A]\nFG_A=1;\nFG_FILE='x.lut';\nFG_RATE=2.5;\nFG_MODE=2;\nFG_LAST=3;\n"
                             "[Port B]\nFG_A=4;\nFG_FILE='';\nFG_RATE=1.5;\nFG_MODE=5;\nFG_LAST=6;\n";
    struct Case {
        ConfigLoadOrder order;
        std::vector<std::string> port0;
    } cases[] = {
        {ConfigLoadOrder::ReadAllFirst,
         {"restored 0 FG_A -6000", "restored 0 FG_FILE -6000", "store 0 FG_RATE", "restored 0 FG_MODE -6000",
          "store 0 FG_LAST", "apply 0 FG_RATE", "apply 0 FG_LAST"}},
        {ConfigLoadOrder::ReadAppliedAtSetter,
         {"restored 0 FG_A -6000", "restored 0 FG_FILE -6000", "store 0 FG_RATE", "store 0 FG_LAST",
          "apply 0 FG_RATE", "restored 0 FG_MODE -6000", "apply 0 FG_LAST"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.order));
        TempDir dir;
        Fg_ConfigFileParser p(nullptr, write(dir, body).c_str(), 1);
        Recorder r = filled();
        r.values[{0, 9}] = intValue(7);
        r.values[{1, 9}] = intValue(7);
        r.outOfRange = {1, 3, 9};
        ASSERT_TRUE(vexa::persist::readConfigKeys(p, keys, 2, c.order, r));
        EXPECT_EQ(std::vector<std::string>(r.calls.begin(), r.calls.begin() + 7), c.port0);
        EXPECT_EQ((r.values[{0, 1}].int32), 10);
        EXPECT_EQ((r.values[{0, 3}].text), "C:\\luts\\a.lut");
        EXPECT_EQ((r.values[{0, 9}].int32), 7);
        EXPECT_EQ((r.values[{0, 4}].real), 2.5);
        EXPECT_EQ((r.values[{0, 6}].int32), 3);
        EXPECT_EQ(r.membersAtApply, (std::vector<int32_t>{0, 3, 0, 6}));  // FG_RATE's int32 is 0
    }
}

// A number beyond its form's range, and a double that is not finite, is refused as no
// state takes it, in both orders and whatever the key: it is neither stored nor handed to a
// setter, the key keeps its value and the target is told. Numbers below the double range
// and at the ends of 32 bits are read.
TEST(ConfigKeys, NumbersBeyondTheirTypeAreRefusedWithoutStoreOrSetter) {
    constexpr ConfigKey keys[] = {
        {"FG_A", 1, ValueForm::Int32, ConfigRead::Applied},
        {"FG_GAIN", 8, ValueForm::Double, ConfigRead::Stored},
        {"FG_RATE", 4, ValueForm::Double, ConfigRead::Applied},
        {"FG_WIDE", 10, ValueForm::Double, ConfigRead::Applied},
        {"FG_ODD", 11, ValueForm::Double, ConfigRead::Stored},
        {"FG_MODE", 9, ValueForm::Int32, ConfigRead::AppliedOnly},
    };
    for (ConfigLoadOrder order : kOrders) {
        SCOPED_TRACE(static_cast<int>(order));
        TempDir dir;
        Fg_ConfigFileParser p(nullptr,
                              write(dir, "[Port A]\nFG_A=99999999999;\nFG_GAIN=-1e999;\nFG_RATE=2e308;\nFG_MODE=-2147483649;\n"
                                         "FG_WIDE=inf;\nFG_ODD=nan;\n"
                                         "[Port B]\nFG_A=2147483647;\nFG_GAIN=1e-999;\nFG_RATE=1.5;\nFG_MODE=-2147483648;\n"
                                         "FG_WIDE=-inf;\nFG_ODD=1e308;\n").c_str(), 1);
        Recorder r = filled();
        r.values[{0, 8}].real = 3;
        r.values[{0, 9}] = intValue(5);
        for (int port = 0; port < 2; ++port) r.values[{port, 10}].real = r.values[{port, 11}].real = 4;
        ASSERT_TRUE(vexa::persist::readConfigKeys(p, keys, 2, order, r));
        EXPECT_EQ((r.values[{0, 1}].int32), 10);
        EXPECT_EQ((r.values[{0, 8}].real), 3);
        EXPECT_EQ((r.values[{0, 4}].real), 0.1 + 0.2);
        EXPECT_EQ((r.values[{0, 9}].int32), 5);
        EXPECT_EQ((r.values[{0, 10}].real), 4);
        EXPECT_EQ((r.values[{0, 11}].real), 4);
        EXPECT_EQ((r.values[{1, 1}].int32), 2147483647);
        EXPECT_EQ((r.values[{1, 8}].real), 0.0);
        EXPECT_EQ((r.values[{1, 4}].real), 1.5);
        EXPECT_EQ((r.values[{1, 10}].real), 4);
        EXPECT_EQ((r.values[{1, 11}].real), 1e308);
        const std::vector<std::string> port0 = {"restored 0 FG_A -6000",    "restored 0 FG_GAIN -6000",
                                                "restored 0 FG_RATE -6000", "restored 0 FG_WIDE -6000",
                                                "restored 0 FG_ODD -6000",  "restored 0 FG_MODE -6000"};
        EXPECT_EQ(std::vector<std::string>(r.calls.begin(), r.calls.begin() + 6), port0);
        EXPECT_EQ(std::count(r.calls.begin(), r.calls.end(), "apply 1 FG_MODE"), 1);
        EXPECT_EQ(std::count(r.calls.begin(), r.calls.end(), "apply 1 FG_WIDE"), 0);
    }
}

// A double stored for its setter is fitted before it is stored, in both orders: the member
// (which a setter before the key's own may read) and the key's setter get the fitted value.
// Keys stored only (checked instead) and integers are not fitted.
TEST(ConfigKeys, DoublesStoredForTheirSettersAreFittedFirst) {
    constexpr ConfigKey keys[] = {
        {"FG_A", 1, ValueForm::Int32, ConfigRead::Applied},
        {"FG_GAIN", 8, ValueForm::Double, ConfigRead::Stored},
        {"FG_RATE", 4, ValueForm::Double, ConfigRead::Applied},
    };
    for (ConfigLoadOrder order : kOrders) {
        SCOPED_TRACE(static_cast<int>(order));
        TempDir dir;
        Fg_ConfigFileParser p(nullptr,
                              write(dir, "[Port A]\nFG_A=1;\nFG_GAIN=0.5;\nFG_RATE=2.5;\n"
                                         "[Port B]\nFG_A=4;\nFG_GAIN=0.25;\nFG_RATE=1.5;\n").c_str(), 1);
        Recorder r = filled();
        r.fitted[4] = 2.25;
        ASSERT_TRUE(vexa::persist::readConfigKeys(p, keys, 2, order, r));
        EXPECT_EQ(r.fits, (std::vector<std::string>{"0 FG_RATE", "1 FG_RATE"}));
        EXPECT_EQ(r.doublesApplied, (std::vector<double>{2.25, 2.25}));
        EXPECT_EQ((r.values[{0, 4}].real), 2.25);
        EXPECT_EQ((r.values[{1, 4}].real), 2.25);
        EXPECT_EQ((r.values[{1, 8}].real), 0.25);
    }
}

// A missing key (or a code the target throws) ends the load; the port it is in gets back
// the values it stored, since no setter of that port ran, and is not told loaded. A port
// finished before stays as loaded.
TEST(ConfigKeys, MissingKeyStopsTheLoadAndRestoresWhatItStored) {
    constexpr std::pair<int, int> kNone{-1, 0};
    struct Case {
        const char* what;
        std::pair<int, int> failingStore;
        std::string body;
        size_t calls;                       // calls made before the stop
        std::vector<std::string> restores;  // the calls after it
        int32_t portAA, portBA;             // FG_A after the load (10 and 11 before it)
        std::vector<int> loaded;
    } cases[] = {
        {"last key missing from port B", kNone,
         "[Port A]\nFG_A=1;\nFG_FILE='';\nFG_RATE=2;\nFG_LAST=3;\n[Port B]\nFG_A=4;\nFG_FILE='';\nFG_RATE=5;\n",
         10, {"store 1 FG_A", "store 1 FG_FILE", "store 1 FG_RATE"}, 1, 11, {0}},
        {"key of port A only in port B's section", kNone,
         "[Port A]\nFG_A=1;\nFG_FILE='';\nFG_RATE=2;\n[Port B]\nFG_LAST=3;\nFG_A=4;\nFG_FILE='';\nFG_RATE=5;\n",
         3, {"store 0 FG_A", "store 0 FG_FILE", "store 0 FG_RATE"}, 10, 11, {}},
        {"no port sections", kNone, "[Kamerasektion]\nFG_A=1;\n", 0, {}, 10, 11, {}},
        {"a store of port B throws", {1, 4}, kFile, 9, {"store 1 FG_A", "store 1 FG_FILE"}, 1, 11, {0}},
    };
    for (ConfigLoadOrder order : kOrders) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + " order " + std::to_string(static_cast<int>(order)));
            TempDir dir;
            Fg_ConfigFileParser p(nullptr, write(dir, c.body).c_str(), 1);
            Recorder r = filled();
            r.failingStores.insert(c.failingStore);
            EXPECT_FALSE(vexa::persist::readConfigKeys(p, kKeys, 2, order, r));
            ASSERT_EQ(r.calls.size(), c.calls + c.restores.size());
            EXPECT_EQ(std::vector<std::string>(r.calls.begin() + static_cast<std::ptrdiff_t>(c.calls), r.calls.end()),
                      c.restores);
            EXPECT_EQ((r.values[{0, 1}].int32), c.portAA);
            EXPECT_EQ((r.values[{1, 1}].int32), c.portBA);
            EXPECT_EQ(r.loadedPorts, c.loaded);
            EXPECT_EQ((r.values[{1, 4}].real), 1e-7);
            EXPECT_EQ((r.values[{1, 3}].text), "");
        }
    }
}

// A key applied only is not stored first: its setter meets the value in force before the
// load. The order decides where a missing one ends the load: before any setter of its port,
// or at its own setter with the setters before it applied. Either way a key stored for a
// setter that did not run gets its earlier value back (a refused one too), and a key stored
// only keeps the file's value once the port's setters have begun: the load took effect
// there, and the port is told loaded.
TEST(ConfigKeys, KeysAppliedOnlyAreNotStoredFirst) {
    constexpr ConfigKey keys[] = {
        {"FG_A", 1, ValueForm::Int32, ConfigRead::Applied},
        {"FG_FILE", 3, ValueForm::Text, ConfigRead::Stored},
        {"FG_MODE", 7, ValueForm::Int32, ConfigRead::AppliedOnly},
        {"FG_LAST", 6, ValueForm::Int32, ConfigRead::Applied},
    };
    const std::vector<std::string> port0 = {"store 0 FG_A",  "store 0 FG_FILE", "store 0 FG_LAST",
                                            "apply 0 FG_A",  "apply 0 FG_MODE", "apply 0 FG_LAST"};
    auto then = [&](std::vector<std::string> more) {
        std::vector<std::string> all = port0;
        all.insert(all.end(), more.begin(), more.end());
        return all;
    };
    struct Case {
        const char* what;
        ConfigLoadOrder order;
        bool refuseA;
        std::vector<std::string> calls;
        std::vector<int32_t> membersAtApply;
        int32_t portBA;         // FG_A of port B after the load (11 before it)
        std::string portBFile;  // FG_FILE of port B ("" before it)
        std::vector<int> loaded;
    } cases[] = {
        {"every key first", ConfigLoadOrder::ReadAllFirst, false,
         then({"store 1 FG_A", "store 1 FG_FILE", "store 1 FG_A", "store 1 FG_FILE"}), {1, 9, 3}, 11, "", {0}},
        {"applied keys at their setters", ConfigLoadOrder::ReadAppliedAtSetter, false,
         then({"store 1 FG_A", "store 1 FG_FILE", "store 1 FG_LAST", "apply 1 FG_A", "store 1 FG_LAST"}),
         {1, 9, 3, 4}, 4, "b.lut", {0, 1}},
        {"a refused key before the missing one", ConfigLoadOrder::ReadAppliedAtSetter, true,
         {"store 0 FG_A", "store 0 FG_FILE", "store 0 FG_LAST", "apply 0 FG_A", "apply 0 FG_MODE",
          "apply 0 FG_LAST", "store 0 FG_A", "restored 0 FG_A -6000", "store 1 FG_A", "store 1 FG_FILE",
          "store 1 FG_LAST", "apply 1 FG_A", "store 1 FG_A", "restored 1 FG_A -6000", "store 1 FG_LAST"},
         {1, 9, 3, 4}, 11, "b.lut", {0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        Fg_ConfigFileParser p(nullptr,
                              write(dir, "[Port A]\nFG_A=1;\nFG_FILE='a.lut';\nFG_MODE=2;\nFG_LAST=3;\n"
                                         "[Port B]\nFG_A=4;\nFG_FILE='b.lut';\nFG_LAST=6;\n").c_str(), 1);
        Recorder r = filled();
        r.values[{0, 7}] = intValue(9);
        if (c.refuseA) r.refusals[1] = -6000;
        EXPECT_FALSE(vexa::persist::readConfigKeys(p, keys, 2, c.order, r));
        EXPECT_EQ(r.calls, c.calls);
        EXPECT_EQ(r.membersAtApply, c.membersAtApply);
        EXPECT_EQ((r.values[{1, 1}].int32), c.portBA);
        EXPECT_EQ((r.values[{1, 3}].text), c.portBFile);
        EXPECT_EQ(r.loadedPorts, c.loaded);
        EXPECT_EQ((r.values[{1, 6}].int32), 601);  // stored, its setter never ran
        EXPECT_EQ((r.values[{0, 3}].text), "a.lut");
    }
}

}  // namespace
