#pragma once
// One opened gray applet (defaults not applied) against the host stand-in, with typed get
// and set helpers, the journal of design writes and the port's description nodes.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "AppletHarness.h"

namespace access3test {

using namespace coretest;

struct Write {
    std::string name;
    std::string value;
    std::uint32_t dma;
    bool operator==(const Write&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const Write& w) {
    return os << w.name << "=" << w.value << "@" << w.dma;
}

inline const std::string kP[3] = {"Device1_Process0_", "Device1_Process1_", "Device1_Process2_"};

class Access3 : public ::testing::Test {
protected:
    void SetUp() override {
        if (hostLoaded()) GTEST_SKIP() << "a host is already loaded in this process";
        ASSERT_NE(preloadHost(), nullptr);
        api = std::make_unique<AppletApi>(appletPath(applet()));
        grabber = std::make_unique<Grabber>(*api, initFlags());
        ASSERT_TRUE(grabber->open());
        clearJournal();
    }
    void TearDown() override {
        grabber.reset();
        if (auto reset = hostFunction<simhost_reset_t>("simhost_reset")) reset();
    }
    virtual std::string applet() const { return "grab_dual_base_line_gray"; }
    virtual int initFlags() const { return 1; }

    void clearJournal() { hostFunction<simhost_clearJournal_t>("simhost_clearJournal")(); }
    std::vector<Write> journal() {
        std::vector<Write> out;
        const auto count = hostFunction<simhost_journalCount_t>("simhost_journalCount")();
        const auto entry = hostFunction<simhost_journalEntry_t>("simhost_journalEntry");
        for (int i = 0; i < count; ++i) {
            SimHostWrite w{};
            entry(i, &w);
            if (w.result == 0) out.push_back({w.name, w.value, w.dma});
        }
        return out;
    }
    void fail(const std::string& name, int code, int which = SIMHOST_FAIL_SET) {
        hostFunction<simhost_failParameter_t>("simhost_failParameter")(name.c_str(), code, which);
    }
    void preset(const std::string& name, const std::string& value) {
        ASSERT_EQ(hostFunction<simhost_presetValue_t>("simhost_presetValue")(name.c_str(), value.c_str()), 0)
            << name;
    }
    std::string peek(const std::string& name) {
        const char* v = hostFunction<simhost_peekValue_t>("simhost_peekValue")(name.c_str());
        return v == nullptr ? "<none>" : v;
    }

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
    T getAs(int id, int port, int type, int expected = 0) {
        T v{};
        EXPECT_EQ(api->Fg_getParameterWithType(grabber->handle(), id, &v, port, type), expected) << id;
        return v;
    }
    std::int32_t get(int id, int port) { return getAs<std::int32_t>(id, port, 2); }
    double getDouble(int id, int port) { return getAs<double>(id, port, 5); }
    std::string getText(int id, int port) {
        char buffer[1024] = "<untouched>";
        EXPECT_EQ(api->Fg_getParameterWithType(grabber->handle(), id, buffer, port, 6), 0) << id;
        return buffer;
    }

    // The access mode of a parameter in the port's description (0 without a node).
    std::int32_t accessMode(int id, int port) {
        const HostParameterInfoNode* node = find(api->Fg_getParameterInfo(grabber->handle(), port), id);
        return node == nullptr ? 0 : node->accessMode;
    }

    std::unique_ptr<AppletApi> api;
    std::unique_ptr<Grabber> grabber;

private:
    static const HostParameterInfoNode* find(const HostParameterInfoNode* node, int id) {
        for (; node != nullptr; node = node->next) {
            if (node->kind != VEXA_NODE_GROUP) {
                if (node->id == id) return node;
                continue;
            }
            for (int i = 0; i < node->value.category.childCount; ++i)
                if (const auto* f = find(node->value.category.children[i], id)) return f;
        }
        return nullptr;
    }
};

}  // namespace access3test
