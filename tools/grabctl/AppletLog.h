#pragma once
// The applet's log records, taken from the logging dispatcher the applet logs through (the
// stand-in dispatcher keeps them on request). grabctl prints those of the level --log asks
// for, prints a load's warnings, and gives a refusal's records as its reasons.
#include <cstdint>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace grabctl {

// Records of this level and above are warnings (4) and errors (5, 6).
inline constexpr std::uint32_t kWarningLevel = 4;

class AppletLog {
public:
    // Reaches the dispatcher that the applet library at `appletPath` will find (the "bin"
    // folder of its installation folder) and sets the level it hands out; made before the
    // applet opens. Records of the level `shown` and above are printed on `err` as the
    // dispatcher prints them; without `shown`, a TRACE_FANOUT_HUB_LEVEL already set says
    // the level, else none is printed. Where no dispatcher is reached, or one without a
    // record list, it shows the records itself and none is taken.
    AppletLog(const std::string& appletPath, std::optional<std::uint32_t> shown, std::ostream& err);
    // Prints what is left to print (the records of the applet's close).
    ~AppletLog();
    AppletLog(const AppletLog&) = delete;
    AppletLog& operator=(const AppletLog&) = delete;

    // The records logged since the last call: prints those of the shown level and above,
    // and answers the texts of the warnings and errors among them (without the thread-id
    // prefix), in the order they were logged.
    std::vector<std::string> take();

private:
    struct Dispatcher;
    std::unique_ptr<Dispatcher> dispatcher_;  // null when no record list is reached
    std::optional<std::uint32_t> printed_;    // the level grabctl prints from
    std::ostream& err_;
};

}  // namespace grabctl
