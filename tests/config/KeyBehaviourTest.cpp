// Configuration keys whose behaviour is their own, over every applet whose key list has
// them (with their setter or getter rows where the case needs them), through the exports on the simulated host: the signed 64-bit pulse-count
// difference, the software trigger and the analyzer clear that every load applies again,
// and the Bayer start pattern applied before the sampling rate; text values that hold a
// section name.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "AppletFacts.h"
#include "AppletSession.h"
#include "ParameterValues.h"
#include "TestFiles.h"

namespace {

using namespace coretest;
using vexa::facts::AppletFacts;
using vexa::tables::ConfigKey;
using vexa::tables::ConfigRead;

const ConfigKey* keyOf(const AppletFacts& a, const char* name) {
    for (const ConfigKey& key : a.tables().configKeys)
        if (std::strcmp(key.name, name) == 0) return &key;
    return nullptr;
}

// The applets whose key list has every one of `names`, each as `keep` accepts it.
template <typename Keep>
std::vector<const AppletFacts*> appletsWithKeys(std::vector<const char*> names, Keep keep) {
    std::vector<const AppletFacts*> out;
    for (const AppletFacts& a : vexa::facts::applets())
        if (std::all_of(names.begin(), names.end(), [&](const char* n) {
                const ConfigKey* key = keyOf(a, n);
                return key != nullptr && keep(*key, a);
            }))
            out.push_back(&a);
    return out;
}
bool anyMark(const ConfigKey&, const AppletFacts&) { return true; }
bool applied(const ConfigKey& key) { return key.read == ConfigRead::Applied || key.read == ConfigRead::AppliedOnly; }

// A key whose parameter has its setter row, or its getter row, in the applet's data.
bool appliedBySetterRow(const ConfigKey& key, const AppletFacts& a) {
    const auto rows = a.accessRows().setters;
    return applied(key) && std::any_of(rows.begin(), rows.end(), [&](const auto& r) { return r.id == key.id; });
}
bool readByGetterRow(const ConfigKey& key, const AppletFacts& a) {
    const auto rows = a.accessRows().getters;
    return std::any_of(rows.begin(), rows.end(), [&](const auto& r) { return r.id == key.id; });
}

// The lines of the keys of a saved file's first port section, by key name, in order.
std::vector<std::string> keyNamesOfPortA(const std::string& text) {
    std::vector<std::string> out;
    const size_t from = text.find("[Port A]\r\n");
    const size_t to = text.find("[Port B]");
    for (size_t at = text.find("\r\n", from) + 2; at < std::min(to, text.size()); at = text.find("\r\n", at) + 2) {
        const size_t eq = text.find('=', at);
        if (eq == std::string::npos || text.compare(at, 2, "\r\n") == 0) break;
        out.push_back(text.substr(at, eq - at));
    }
    return out;
}

class KeyBehaviour : public ::testing::TestWithParam<const AppletFacts*> {
protected:
    void SetUp() override { prepareStandIns(); }
    std::string file(const std::string& name) const { return scratch.file(name); }
    TempDir scratch;
    AppletApi api{appletPath(GetParam()->name)};
};

class PulseCountDifference : public KeyBehaviour {};

// The difference of the two analyzers' pulse counts is a signed 64-bit number (the
// design's 33-bit difference, bit 32 its sign): a negative one is saved with its minus sign.
TEST_P(PulseCountDifference, NegativeDifferenceIsSavedWithItsSign) {
    const struct {
        const char* design;  // the 33-bit difference as the design holds it
        const char* saved;
    } cases[] = {{"8589934587", "-5"}, {"7", "7"}, {"4294967296", "-4294967296"}};
    const std::string design = prefix(GetParam()->triggerProcess) + "Trigger_Analyzer_Difference_Status";
    Grabber g(api, 0);
    ASSERT_TRUE(g.open());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.design);
        presetValue(design, c.design);
        const Answer got = getKey(api, g, 200439, vexa::tables::ValueForm::Int64, 0);
        EXPECT_EQ(got, (Answer{0, c.saved}));
        ASSERT_EQ(api.Fg_saveConfig(g.handle(), file("s.mcf").c_str()), 0);
        const std::string line = "\r\nFG_SIGNAL_ANALYZER_PULSE_COUNT_DIFFERENCE=" + std::string(c.saved) + ";\r\n";
        EXPECT_NE(readFile(file("s.mcf")).find(line), std::string::npos);
    }
}

class AppliedOnEveryLoad : public KeyBehaviour {};

// The software trigger and the analyzer clear are applied like every other key: each
// load of the same file writes what their setters write with the file's values, again.
TEST_P(AppliedOnEveryLoad, SoftwareTriggerAndAnalyzerClearReachTheDesignOnEachLoad) {
    Grabber saver(api, 0), loader(api, 0);
    ASSERT_TRUE(saver.open() && loader.open());
    ASSERT_EQ(api.Fg_saveConfig(saver.handle(), file("s.mcf").c_str()), 0);
    const std::string saved = readFile(file("s.mcf"));
    for (const char* name : {"FG_SETSOFTWARETRIGGER", "FG_SIGNAL_ANALYZER_CLEAR"}) {
        SCOPED_TRACE(name);
        const ConfigKey* key = keyOf(*GetParam(), name);
        ASSERT_NE(key, nullptr);
        const size_t at = saved.find("\r\n" + std::string(name) + "=");
        ASSERT_NE(at, std::string::npos);
        const int32_t value = std::stoi(saved.substr(at + 3 + std::strlen(name)));
        // What the setter writes with the file's value, called on its own.
        {
            Grabber direct(api, 0);
            ASSERT_TRUE(direct.open());
            clearJournal();
            ASSERT_EQ(api.Fg_setParameterWithType(direct.handle(), key->id, &value, 0, 2), 0);
        }
        const std::vector<Write> own = readJournal();
        ASSERT_FALSE(own.empty());
        for (int load = 0; load < 2; ++load) {
            clearJournal();
            ASSERT_EQ(api.Fg_loadConfig(loader.handle(), file("s.mcf").c_str()), 0);
            const std::vector<Write> loaded = readJournal();
            EXPECT_NE(std::search(loaded.begin(), loaded.end(), own.begin(), own.end()), loaded.end())
                << "load " << load;
        }
    }
}

class BayerBeforeSamplingRate : public KeyBehaviour {};

// The Bayer start pattern is saved, stored and applied right before the sampling rate,
// both after the white balance's scaling factors: the sampling rate's setter re-applies
// the geometry with the pattern in force.
TEST_P(BayerBeforeSamplingRate, KeysStandInTheirOrderInTheFile) {
    Grabber g(api, 0);
    ASSERT_TRUE(g.open());
    ASSERT_EQ(api.Fg_saveConfig(g.handle(), file("s.mcf").c_str()), 0);
    const std::vector<std::string> names = keyNamesOfPortA(readFile(file("s.mcf")));
    const auto bayer = std::find(names.begin(), names.end(), "FG_BAYERINIT");
    ASSERT_NE(bayer, names.end());
    ASSERT_NE(bayer + 1, names.end());
    EXPECT_EQ(*(bayer + 1), "FG_SAMPLING_RATE");
    const auto green = std::find(names.begin(), names.end(), "FG_SCALINGFACTOR_GREEN");
    EXPECT_LT(green, bayer);
    EXPECT_TRUE(applied(*keyOf(*GetParam(), "FG_BAYERINIT")));
    EXPECT_TRUE(applied(*keyOf(*GetParam(), "FG_SAMPLING_RATE")));
}

class SectionNamesInTexts : public KeyBehaviour {};

// A text value that holds a section name, the header's included, starts no section: the
// file saved with such texts on every port loads, and every text comes back to its port.
TEST_P(SectionNamesInTexts, FileSavedWithThemLoadsEveryTextBack) {
    const vexa::tables::ValueForm text = vexa::tables::ValueForm::Text;
    const int ids[] = {keyOf(*GetParam(), "FG_DEBUGFILE")->id, keyOf(*GetParam(), "FG_LUT_CUSTOM_FILE")->id};
    for (const std::string section : {"[Port A]", "[Port B]", "[Kamerasektion]"}) {
        SCOPED_TRACE(section);
        auto textOf = [&](int id, int port) {
            const std::string p = std::to_string(port);
            return id == ids[0] ? "p" + p + "/dbg" + section + ".txt" : "luts/" + section + "/ramp" + p + ".lut";
        };
        Grabber saver(api, 0);
        ASSERT_TRUE(saver.open());
        for (int port = 0; port < GetParam()->ports; ++port)
            for (const int id : ids)
                ASSERT_EQ(api.Fg_setParameterWithType(saver.handle(), id, textOf(id, port).c_str(), port, 6), 0);
        ASSERT_EQ(api.Fg_saveConfig(saver.handle(), file("s.mcf").c_str()), 0);
        Grabber loader(api, 0);
        ASSERT_TRUE(loader.open());
        EXPECT_EQ(api.Fg_loadConfig(loader.handle(), file("s.mcf").c_str()), 0);
        for (int port = 0; port < GetParam()->ports; ++port)
            for (const int id : ids)
                EXPECT_EQ(getKey(api, loader, id, text, port), (Answer{0, textOf(id, port)})) << id << " port " << port;
    }
}

// The reference applet of each port count among those whose key list has both texts.
std::vector<const AppletFacts*> oneOfEachPortCount() {
    std::vector<const AppletFacts*> out;
    for (const AppletFacts* a : appletsWithKeys({"FG_DEBUGFILE", "FG_LUT_CUSTOM_FILE"},
                                                [](const ConfigKey&, const AppletFacts& a) { return a.isReference(); }))
        if (std::none_of(out.begin(), out.end(), [&](const AppletFacts* o) { return o->ports == a->ports; }))
            out.push_back(a);
    return out;
}

}  // namespace

INSTANTIATE_TEST_SUITE_P(Keys, SectionNamesInTexts, ::testing::ValuesIn(oneOfEachPortCount()), vexa::facts::AppletName());
INSTANTIATE_TEST_SUITE_P(Keys, PulseCountDifference,
                         ::testing::ValuesIn(appletsWithKeys({"FG_SIGNAL_ANALYZER_PULSE_COUNT_DIFFERENCE"}, readByGetterRow)),
                         vexa::facts::AppletName());
INSTANTIATE_TEST_SUITE_P(Keys, AppliedOnEveryLoad,
                         ::testing::ValuesIn(appletsWithKeys({"FG_SETSOFTWARETRIGGER", "FG_SIGNAL_ANALYZER_CLEAR"}, appliedBySetterRow)),
                         vexa::facts::AppletName());
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(BayerBeforeSamplingRate);
INSTANTIATE_TEST_SUITE_P(Keys, BayerBeforeSamplingRate,
                         ::testing::ValuesIn(appletsWithKeys({"FG_BAYERINIT", "FG_SAMPLING_RATE"}, anyMark)),
                         vexa::facts::AppletName());
