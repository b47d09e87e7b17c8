// The sweep: every applet of the manifest whose family states "swept", through its exports
// on the simulated host, as an application meets it. Opened without and with the start-up
// defaults, every registered id answers its get on every port; every writable parameter
// takes a value of its published range or table (the value in force where it lies there,
// else the range's minimum or the table's first value: values that depend on each other,
// such as a CC line's source, polarity and CCSEL code, stay a state the applet reached
// itself); every port's GenApi XML is exported; a save loads into a fresh object that
// then answers every key the load reads as the saver does; the objects are freed (the
// sanitizer build checks that nothing leaks).
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "AppletFacts.h"
#include "AppletSession.h"
#include "ParameterValues.h"
#include "TestFiles.h"

namespace {

using namespace coretest;
using vexa::facts::AppletFacts;
using vexa::tables::ConfigRead;
using vexa::tables::GetAction;
using vexa::tables::ValueForm;

// The applets of every family that the sweep takes.
std::vector<const AppletFacts*> sweptApplets() {
    std::vector<const AppletFacts*> out;
    for (const AppletFacts& a : vexa::facts::applets()) {
        const vexa::facts::Fact* swept = a.find("swept");
        if (swept != nullptr && !swept->isText && swept->number == 1) out.push_back(&a);
    }
    return out;
}

// Gets `id` on `port` in the form of its dispatch row; the applet's answer.
int getRegistered(AppletApi& api, Grabber& g, const vexa::tables::DispatchRow& row, int port) {
    if (row.get == GetAction::Description) {
        std::vector<char> buffer(1 << 16, '\0');
        std::strcpy(buffer.data(), "FG_WIDTH");
        return api.Fg_getParameterWithType(g.handle(), row.id, buffer.data(), port, VEXA_VALUE_TEXT);
    }
    if (row.form == ValueForm::Array) {
        IndexedValue element{0, 0};
        return api.Fg_getParameterWithType(g.handle(), row.id, &element, port, VEXA_VALUE_INDEXED);
    }
    return getKey(api, g, row.id, row.form, port).rc;
}

// Every id the catalogue registers answers its get on every port of the applet.
void expectEveryRegisteredIdAnswers(AppletApi& api, Grabber& g, const AppletFacts& applet) {
    const int count = api.Fg_getNrOfParameter(g.handle());
    ASSERT_EQ(count, static_cast<int>(applet.count("catalogue")));
    std::ostringstream failed;
    for (int index = 0; index < count; ++index) {
        const int id = api.Fg_getParameterId(g.handle(), index);
        const vexa::tables::DispatchRow* row = applet.tables().findDispatch(id);
        ASSERT_NE(row, nullptr) << "index " << index << " id " << id;
        for (int port = 0; port < applet.ports; ++port) {
            const int rc = getRegistered(api, g, *row, port);
            if (rc != 0) failed << row->name << " port " << port << ": " << rc << "\n";
        }
    }
    EXPECT_TRUE(failed.str().empty()) << failed.str();
}

std::string xmlDocument(AppletApi& api, Grabber& g, int port) {
    unsigned length = 0;
    EXPECT_EQ(api.Fg_getParameterInfoXML(g.handle(), port, nullptr, &length), 0);
    std::string doc(length, '\0');
    EXPECT_EQ(api.Fg_getParameterInfoXML(g.handle(), port, doc.data(), &length), 0);
    doc.resize(doc.empty() ? 0 : doc.size() - 1);
    return doc;
}

class Sweep : public ::testing::TestWithParam<const AppletFacts*> {
protected:
    void SetUp() override { prepareStandIns(); }
    std::string file(const std::string& name) const { return scratch.file(name); }
    TempDir scratch;
};

}  // namespace

TEST_P(Sweep, OpensGetsSetsDescribesSavesAndLoadsEveryParameter) {
    const AppletFacts& applet = *GetParam();
    AppletApi api{appletPath(applet.name)};
    ASSERT_NE(api.library, nullptr);

    for (int initFlags : {1, 0}) {
        SCOPED_TRACE("init flags " + std::to_string(initFlags));
        Grabber g(api, initFlags);
        ASSERT_TRUE(g.open());
        EXPECT_EQ(g.error(), 0);
        expectEveryRegisteredIdAnswers(api, g, applet);
    }

    Grabber saver(api, 0);
    ASSERT_TRUE(saver.open());
    std::ostringstream refused;
    int written = 0, writable = 0;
    for (int port = 0; port < applet.ports; ++port) {
        const auto nodes = describedParameters(api, saver.handle(), port);
        ASSERT_FALSE(nodes.empty()) << "port " << port;
        for (const HostParameterInfoNode* n : nodes) {
            if (n->id <= 0 || n->id >= 1000000) continue;  // direct design and register access
            const vexa::tables::DispatchRow* row = applet.tables().findDispatch(n->id);
            ASSERT_NE(row, nullptr) << n->name;
            // A text naming a configuration file is a save of the host's: it gets a file.
            const bool configFile = n->kind == VEXA_NODE_STRING && n->value.string.initial != nullptr &&
                                    std::strcmp(n->value.string.initial, "*.mcf") == 0;
            const std::string text = configFile ? file(std::string(n->name) + std::to_string(port) + ".mcf") : "";
            const int s = setFromDescription(api, saver.handle(), *n, port, text.c_str(), EnumValue::InForce);
            if (row->readOnly) {
                EXPECT_EQ(s, -12) << n->name;
                continue;
            }
            ++writable;
            if (s == 0 || refusedByTheTriggerState(s) || refusedAsADerivedSimulatorRate(*n, s)) ++written;
            else refused << n->name << " port " << port << ": " << s << "\n";
            EXPECT_EQ(getFromDescription(api, saver.handle(), *n, port), 0) << n->name << " port " << port;
        }
    }
    EXPECT_TRUE(refused.str().empty()) << "refused a value of their description:\n" << refused.str();
    EXPECT_EQ(written, writable);
    EXPECT_GT(written, 0);

    for (int port = 0; port < applet.ports; ++port) {
        const std::string doc = xmlDocument(api, saver, port);
        EXPECT_TRUE(doc.starts_with("<?xml")) << "port " << port;
        EXPECT_NE(doc.find("</RegisterDescription>"), std::string::npos) << "port " << port;
    }

    const std::string path = file("sweep.mcf");
    ASSERT_EQ(api.Fg_saveConfig(saver.handle(), path.c_str()), 0);
    Grabber loader(api, 1);
    ASSERT_TRUE(loader.open());
    ASSERT_EQ(api.Fg_loadConfig(loader.handle(), path.c_str()), 0);
    EXPECT_EQ(loader.lastError(), 0);
    // Every key the load reads answers as the saver does: a key passed to its setter, and
    // a key only stored, which takes effect through the setters that read it.
    int compared = 0;
    for (int port = 0; port < applet.ports; ++port)
        for (const vexa::tables::ConfigKey& key : applet.tables().configKeys) {
            if (key.read == ConfigRead::NotRead) continue;
            EXPECT_EQ(getKey(api, loader, key.id, key.form, port), getKey(api, saver, key.id, key.form, port))
                << key.name << " port " << port;
            ++compared;
        }
    EXPECT_GT(compared, 0);
}

INSTANTIATE_TEST_SUITE_P(Manifest, Sweep, ::testing::ValuesIn(sweptApplets()), vexa::facts::AppletName());
