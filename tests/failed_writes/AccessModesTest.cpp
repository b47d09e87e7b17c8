// Every setter that switches access modes, in every dual and single line-scan applet and on each
// of its ports:
// when the host refuses one of its writes (or, for the debug source, the read it depends on)
// the set answers the failure, the value is restored and the access modes stay as they were,
// in the description records and in the XML; the same set without the failure switches them.
#include <string>
#include <utility>
#include <vector>

#include "AppletSession.h"

using namespace coretest;

namespace {

constexpr int kHostCode = -4711;
constexpr int kRW = 7, kRO = 1;

struct Step {
    int id;
    std::int32_t value;
};

struct ModeSwitch {
    const char* what;
    int setter;
    std::vector<Step> setup;  // set before `from` (in an applet that has the parameter)
    std::int32_t from, to;
    // The port's design parameter (name after the port prefix) that the host refuses, or
    // null for the first write of the set, whatever its name.
    const char* failing;
    int which;   // SIMHOST_FAIL_SET, or SIMHOST_FAIL_GET
    int answer;  // of the set when the host answers kHostCode
    std::vector<std::pair<int, std::int32_t>> switched;  // access modes after `to` succeeded
};

const ModeSwitch kSwitches[] = {
    {"line trigger mode", 8102, {}, 1, 2, "Trigger_Trigger_LineTriggerMode", SIMHOST_FAIL_SET, kHostCode,
     {{8112, kRW}, {8115, kRW}, {110063, kRW}, {24040, kRW}, {24050, kRW}, {9110, kRW}}},
    {"shaft encoder on", 9110, {{8102, 2}}, 0, 1, "Trigger_Trigger_EncoderABMode", SIMHOST_FAIL_SET, kHostCode,
     {{110065, kRW}, {9100, kRW}, {9120, kRW}, {200370, kRW}, {200371, kRW}}},
    {"image trigger mode", 8104, {}, 9, 8, "Trigger_Trigger_ImgTriggerMode", SIMHOST_FAIL_SET, kHostCode,
     {{8113, kRW}, {8116, kRW}, {8118, kRW}, {110064, kRW}, {110067, kRW}}},
    // The LUT switch, in an applet with one, on: the processing parameters follow the type.
    {"LUT type", 110017, {{12030, 1}}, 0, 3, nullptr, SIMHOST_FAIL_SET, kHostCode,
     {{300000, kRO}, {300002, kRW}, {300003, kRW}, {300004, kRW}, {300005, kRW}}},
    {"simulator select mode", 200328, {}, 2, 0, "CameraSimulator_ControlPixelClock_Mode", SIMHOST_FAIL_SET,
     kHostCode, {{30106, kRW}, {200329, kRO}, {200352, kRO}, {30105, kRW}, {200325, kRW}}},
    // The debug source writes nothing: the read of the point count is its host call.
    {"debug source", 900001, {}, 1, 0, "Debug_Entries", SIMHOST_FAIL_GET, -2031, {{900004, kRW}}},
};

// The text of the <AccessMode> of a feature's register in the XML ("" when it is missing).
std::string xmlAccessMode(const std::string& doc, const std::string& name) {
    std::size_t at = doc.find("Name=\"" + name + "_Reg\"");
    if (at == std::string::npos) at = doc.find("<StringReg Name=\"" + name + "\"");
    if (at == std::string::npos) return "";
    const std::size_t open = doc.find("<AccessMode>", at);
    const std::size_t close = doc.find("</AccessMode>", open);
    if (open == std::string::npos || close == std::string::npos) return "";
    return doc.substr(open + 12, close - open - 12);
}

class AccessModesOnFailure : public AppletSession, public ::testing::WithParamInterface<const vexa::facts::AppletFacts*> {
protected:
    AccessModesOnFailure() : AppletSession({.applet = GetParam()->name, .initFlags = 0}) {}

    // The access modes of the ids in the port's records and, as "RW"/"RO", in its XML.
    struct Modes {
        std::vector<std::int32_t> records;
        std::vector<std::string> xml;
        bool operator==(const Modes&) const = default;
        friend void PrintTo(const Modes& m, std::ostream* out) {
            for (std::size_t i = 0; i < m.records.size(); ++i) *out << m.records[i] << "/" << m.xml[i] << " ";
        }
    };
    Modes modes(const std::vector<std::pair<int, std::int32_t>>& ids, int port) {
        unsigned length = 0;
        EXPECT_EQ(api->Fg_getParameterInfoXML(grabber->handle(), port, nullptr, &length), 0);
        std::string doc(length, '\0');
        EXPECT_EQ(api->Fg_getParameterInfoXML(grabber->handle(), port, doc.data(), &length), 0);
        Modes m;
        for (const auto& [id, mode] : ids) {
            const HostParameterInfoNode* node = findNode(id, port);
            m.records.push_back(node == nullptr ? 0 : node->accessMode);
            m.xml.push_back(node == nullptr ? "" : xmlAccessMode(doc, node->name));
        }
        return m;
    }
    static Modes expected(const std::vector<std::pair<int, std::int32_t>>& ids) {
        Modes m;
        for (const auto& [id, mode] : ids) {
            m.records.push_back(mode);
            m.xml.push_back(mode == kRW ? "RW" : "RO");
        }
        return m;
    }
};

}  // namespace

TEST_P(AccessModesOnFailure, FailedHostCallLeavesAccessModesAndSuccessSwitchesThem) {
    const auto failNth = hostFunction<simhost_failNthWrite_t>("simhost_failNthWrite");
    ASSERT_NE(failNth, nullptr);
    const int ports = GetParam()->ports;
    for (int port = 0; port < ports; ++port) {
        for (const ModeSwitch& s : kSwitches) {
            SCOPED_TRACE(std::string(s.what) + " port " + std::to_string(port));
            for (const Step& step : s.setup) {
                if (GetParam()->tables().findDispatch(step.id) != nullptr) {
                    ASSERT_EQ(set(step.id, step.value, port), 0);
                }
            }
            ASSERT_EQ(set(s.setter, s.from, port), 0);
            const Modes before = modes(s.switched, port);
            const Modes switched = expected(s.switched);
            ASSERT_NE(before.records, switched.records) << "the switch would show nothing";
            const Modes otherPort = ports == 2 ? modes(s.switched, 1 - port) : Modes{};

            if (s.failing != nullptr) fail(prefix(port) + s.failing, kHostCode, s.which);
            else failNth(1, kHostCode);
            EXPECT_EQ(set(s.setter, s.to, port), s.answer);
            if (s.failing != nullptr) fail(prefix(port) + s.failing, 0, s.which);
            EXPECT_EQ(get(s.setter, port), s.from);
            EXPECT_EQ(modes(s.switched, port), before);

            EXPECT_EQ(set(s.setter, s.to, port), 0);
            EXPECT_EQ(get(s.setter, port), s.to);
            EXPECT_EQ(modes(s.switched, port), switched);
            if (ports == 2) {
                EXPECT_EQ(modes(s.switched, 1 - port), otherPort);
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(DualLine, AccessModesOnFailure,
                         ::testing::ValuesIn(vexa::facts::appletsOf("dual_line")),
                         vexa::facts::AppletName());
INSTANTIATE_TEST_SUITE_P(SingleLine, AccessModesOnFailure,
                         ::testing::ValuesIn(vexa::facts::appletsOf("single_line")),
                         vexa::facts::AppletName());
