#pragma once
// The host stand-in's controls as plain functions (journal, failures, preset values, reset)
// and a fixture that opens one applet through its exports against it, with typed set and
// get helpers and the port's description records. The applet, the init flags, whether the
// fixture opens it in SetUp and whether the journal keeps failed writes are options.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "AppletFacts.h"
#include "AppletHarness.h"

namespace coretest {

// The gray applet of the dual line-scan family, which most sessions open.
inline const vexa::facts::AppletFacts& grayApplet() { return vexa::facts::appletOfColour("dual_line", "gray"); }

// The name of a port's design parameters begins with this.
inline std::string prefix(int port) { return "Device1_Process" + std::to_string(port) + "_"; }

// --- the host stand-in ------------------------------------------------------------------

// One design write of the host's journal.
struct Write {
    std::string name;
    std::string value;
    std::uint32_t dma;
    bool operator==(const Write&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const Write& w) {
    return os << w.name << "=" << w.value << "@" << w.dma;
}

// The raw journal entries, in order; with `successfulOnly` those whose write the host took.
inline std::vector<SimHostWrite> journalEntries(bool successfulOnly = false) {
    std::vector<SimHostWrite> out;
    const auto count = hostFunction<simhost_journalCount_t>("simhost_journalCount")();
    const auto entry = hostFunction<simhost_journalEntry_t>("simhost_journalEntry");
    for (int i = 0; i < count; ++i) {
        SimHostWrite w{};
        entry(i, &w);
        if (!successfulOnly || w.result == 0) out.push_back(w);
    }
    return out;
}

inline std::vector<Write> readJournal(bool successfulOnly = false) {
    std::vector<Write> out;
    for (const SimHostWrite& w : journalEntries(successfulOnly)) out.push_back({w.name, w.value, w.dma});
    return out;
}

// The type codes of the successful writes of one design parameter, in order.
inline std::vector<int> journalTypes(const std::string& name) {
    std::vector<int> out;
    for (const SimHostWrite& w : journalEntries(true))
        if (name == w.name) out.push_back(w.type);
    return out;
}

inline void clearJournal() { hostFunction<simhost_clearJournal_t>("simhost_clearJournal")(); }

// Resets the host stand-in when one is loaded.
inline void resetHost() {
    if (auto reset = hostFunction<simhost_reset_t>("simhost_reset")) reset();
}

// Loads the default host and resets it and the design runtime and hardware stand-ins
// (the test then links bitrun and vexa_hw).
inline void prepareStandIns() {
    ASSERT_NE(preloadHost(), nullptr);
    simrun_reset();
    simhw_reset();
    resetHost();
}

// The host answers `code` to the next sets (or gets) of a design parameter.
inline void failParameter(const std::string& name, int code, int which = SIMHOST_FAIL_SET) {
    hostFunction<simhost_failParameter_t>("simhost_failParameter")(name.c_str(), code, which);
}

inline void presetValue(const std::string& name, const std::string& value) {
    ASSERT_EQ(hostFunction<simhost_presetValue_t>("simhost_presetValue")(name.c_str(), value.c_str()), 0)
        << name;
}

// The host's clock, which times the simulated trigger generators: `nanoseconds` from now on,
// or the steady clock again for a negative value.
inline void setHostClock(std::int64_t nanoseconds) {
    hostFunction<simhost_setClock_t>("simhost_setClock")(nanoseconds);
}

// The value the host holds for a design parameter, "<none>" without one.
inline std::string peekValue(const std::string& name) {
    const char* v = hostFunction<simhost_peekValue_t>("simhost_peekValue")(name.c_str());
    return v == nullptr ? "<none>" : v;
}

// --- description records ----------------------------------------------------------------

// The description record of a public id in a port's tree, or null.
inline const HostParameterInfoNode* findRecord(const HostParameterInfoNode* node, int id) {
    for (; node != nullptr; node = node->next) {
        if (node->kind != VEXA_NODE_GROUP) {
            if (node->id == id) return node;
            continue;
        }
        for (int i = 0; i < node->value.category.childCount; ++i)
            if (const auto* hit = findRecord(node->value.category.children[i], id)) return hit;
    }
    return nullptr;
}

// --- typed access through the exports ---------------------------------------------------

// The value of `id` read with `type`, expecting the getter to answer `expected`; `untouched`
// is what comes back when the getter writes nothing.
template <typename T>
T readAs(AppletApi& api, VexaGrabber* grabber, int id, int port, int type, int expected = 0, T untouched = T{}) {
    T v = untouched;
    EXPECT_EQ(api.Fg_getParameterWithType(grabber, id, &v, port, type), expected) << id;
    return v;
}

// --- the fixture ------------------------------------------------------------------------

struct SessionOptions {
    std::string applet = grayApplet().name;
    int initFlags = 1;                  // 1: defaults not applied
    bool openInSetUp = true;            // else the test calls open() itself
    bool successfulWritesOnly = false;  // journal() leaves out the writes the host refused
};

class AppletSession : public ::testing::Test {
protected:
    explicit AppletSession(SessionOptions options = {}) : options_(std::move(options)) {}

    void SetUp() override {
        if (hostLoaded()) GTEST_SKIP() << "a host is already loaded in this process";
        ASSERT_NE(preloadHost(), nullptr);
        if (!options_.openInSetUp) return;
        open(options_.initFlags);
        if (HasFatalFailure()) return;
        clearJournal();
    }
    void TearDown() override {
        grabber.reset();
        api.reset();
        resetHost();
    }

    // Opens the applet (again) with the given init flags; the journal keeps the start-up writes.
    void open(int initFlags) {
        grabber.reset();
        api = std::make_unique<AppletApi>(appletPath(options_.applet));
        grabber = std::make_unique<Grabber>(*api, initFlags);
        ASSERT_TRUE(grabber->open());
        ASSERT_EQ(grabber->error(), 0);
    }
    void open() { open(options_.initFlags); }

    std::vector<Write> journal() { return readJournal(options_.successfulWritesOnly); }
    // The journal's writes whose name holds `part`.
    std::vector<Write> journalOf(const std::string& part) {
        std::vector<Write> out;
        for (const auto& w : journal())
            if (w.name.find(part) != std::string::npos) out.push_back(w);
        return out;
    }
    void fail(const std::string& name, int code, int which = SIMHOST_FAIL_SET) { failParameter(name, code, which); }
    void preset(const std::string& name, const std::string& value) { presetValue(name, value); }
    std::string peek(const std::string& name) { return peekValue(name); }

    template <typename T>
    int setAs(int id, T value, int port, int type) {
        return api->Fg_setParameterWithType(grabber->handle(), id, &value, port, type);
    }
    int set(int id, std::int32_t value, int port) { return setAs(id, value, port, 2); }
    int setDouble(int id, double value, int port) { return setAs(id, value, port, 5); }
    int setText(int id, const char* text, int port) {
        return api->Fg_setParameterWithType(grabber->handle(), id, text, port, 6);
    }

    template <typename T>
    T getAs(int id, int port, int type, int expected = 0, T untouched = T{}) {
        return readAs(*api, grabber->handle(), id, port, type, expected, untouched);
    }
    std::int32_t get(int id, int port) { return getAs<std::int32_t>(id, port, 2, 0, -12345); }
    double getDouble(int id, int port) { return getAs<double>(id, port, 5, 0, -1.0); }
    std::string getText(int id, int port) {
        char buffer[1024] = "<untouched>";
        EXPECT_EQ(api->Fg_getParameterWithType(grabber->handle(), id, buffer, port, 6), 0) << id;
        return buffer;
    }

    // Sets `value` expecting `result`: the value then reads back, or the old one after a refusal.
    void expectSet(int id, std::int32_t value, int port, int result) {
        const std::int32_t before = get(id, port);
        EXPECT_EQ(set(id, value, port), result) << id << "=" << value;
        EXPECT_EQ(get(id, port), result == 0 ? value : before) << id << "=" << value;
    }

    // The port's description record of a public id, or null.
    const HostParameterInfoNode* findNode(int id, int port) {
        return findRecord(api->Fg_getParameterInfo(grabber->handle(), port), id);
    }
    // The access mode of a parameter in the port's description (0 without a record).
    std::int32_t accessMode(int id, int port) {
        const HostParameterInfoNode* node = findNode(id, port);
        return node == nullptr ? 0 : node->accessMode;
    }
    // The same record, for a test that changes it to show what a set rewrites (the
    // applet's setters rewrite this very record); fails the test when there is none.
    HostParameterInfoNode& liveRecord(int id, int port) {
        const HostParameterInfoNode* node = findNode(id, port);
        EXPECT_NE(node, nullptr) << id << " on port " << port;
        static HostParameterInfoNode none{};
        return node == nullptr ? none : *const_cast<HostParameterInfoNode*>(node);
    }

    std::unique_ptr<AppletApi> api;
    std::unique_ptr<Grabber> grabber;

private:
    SessionOptions options_;
};

}  // namespace coretest
