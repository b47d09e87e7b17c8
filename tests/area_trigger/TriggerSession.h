#pragma once
// One area-scan applet opened through its exports against the host stand-in (defaults not
// applied), for every applet of the family under test, with the names of its trigger
// block: the journal holds the design writes the host took.
#include <string>
#include <vector>

#include "AppletFacts.h"
#include "AppletSession.h"

namespace triggertest {

using coretest::Write;
using vexa::facts::AppletFacts;
using coretest::clearJournal;

// The area-scan applets whose trigger unit the tests drive: every dual area-scan applet and
// every single area-scan applet (one port, its trigger unit in the trigger process).
inline std::vector<const AppletFacts*> areaApplets() { return vexa::facts::appletsOf("dual_area"); }
inline std::vector<const AppletFacts*> singleAreaApplets() { return vexa::facts::appletsOf("single_area"); }

// Public ids.
inline constexpr int kFrameRate = 90, kInputSource = 8110, kSoftwareTrigger = 8800, kFillLevel = 8802;
inline constexpr int kBusy = 110075, kMode = 300200, kState = 300201, kExceeded = 300202;
inline constexpr int kExceededClear = 300203, kDebounce = 300204, kDownscale = 300205, kPhase = 300206;
inline constexpr int kMultiply = 300213, kQueueMode = 300214, kQueueFillLevel = 300215;
inline constexpr int kGenerator0 = 300216;  // + 4n: downscale, phase, delay, width of generator n
inline constexpr int kMissingFrame = 300248;
// Modes and states.
inline constexpr int kGen = 1, kExt = 2, kSync = 3, kSoft = 4, kActive = 0, kAsyncStop = 1, kSyncStop = 2;

class TriggerSession : public coretest::AppletSession, public ::testing::WithParamInterface<const AppletFacts*> {
protected:
    TriggerSession()
        : AppletSession({.applet = GetParam()->name, .initFlags = 1, .successfulWritesOnly = true}) {}

    const AppletFacts& applet() const { return *GetParam(); }
    // "Device1_Process<t>_Trigger_" of the applet's trigger process.
    std::string trigger() const { return coretest::prefix(applet().triggerProcess) + "Trigger_"; }
    // The trigger block of a port.
    std::string cam(int port) const { return trigger() + "TriggerCam" + std::to_string(port) + "_"; }
    static std::uint32_t dma(int port) { return static_cast<std::uint32_t>(port); }
    // The applet's ports.
    std::vector<int> ports() const {
        std::vector<int> out;
        for (int port = 0; port < applet().ports; ++port) out.push_back(port);
        return out;
    }

    // Brings the port to the pair (mode, state) through the setters, stopping first.
    void reach(int port, int mode, int state) {
        ASSERT_EQ(set(kState, kSyncStop, port), 0);
        ASSERT_EQ(set(kMode, mode, port), 0);
        ASSERT_EQ(set(kState, state, port), 0);
    }
};

}  // namespace triggertest
