#include "AppletLog.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

#include "DynamicLibrary.h"
#include "Logging.h"
#include "Text.h"
#include "TraceFanoutHub.h"
#include "Values.h"

namespace grabctl {

namespace {

constexpr const char* kLevelVariable = "TRACE_FANOUT_HUB_LEVEL";
constexpr const char* kFileVariable = "TRACE_FANOUT_HUB_FILE";
constexpr std::uint32_t kNone = std::numeric_limits<std::uint32_t>::max();
constexpr const char* kThreadPrefix = "thread-id=";
// A record's text is taken up to this length, which holds any the applet logs (its longest
// is a sentence around a text parameter's value); a longer one is marked where it was cut.
constexpr std::size_t kLongestText = std::size_t{1} << 20;
constexpr std::size_t kLongestName = 256;
// A warning is shown whole up to a few hundred bytes, else with its start and its end,
// where the reason stands.
constexpr std::size_t kWarningEnd = 100;

void setVariable(const char* name, const std::string& value) { setenv(name, value.c_str(), 1); }

// The text without the "thread-id=<id>|" the applet's records begin with.
std::string withoutThreadId(const std::string& text) {
    if (text.rfind(kThreadPrefix, 0) != 0) return text;
    const std::size_t bar = text.find('|');
    return bar == std::string::npos ? text : text.substr(bar + 1);
}

}  // namespace

struct AppletLog::Dispatcher {
    std::unique_ptr<vexa::templates::platform::DynamicLibrary> library;
    decltype(&::tfh_capture) capture = nullptr;
    decltype(&::tfh_captured_count) count = nullptr;
    decltype(&::tfh_captured_record) record = nullptr;
    decltype(&::tfh_clear) clear = nullptr;

    // The dispatcher the applet at `appletPath` loads, when it keeps records.
    static std::unique_ptr<Dispatcher> of(const std::string& appletPath) {
        namespace logging = vexa::tools::logging;
        auto folder = logging::installDirectoryFromModulePath(appletPath);
        if (!folder) folder = logging::installDirectoryFromEnvironment();
        if (!folder) return nullptr;
        auto d = std::make_unique<Dispatcher>();
        d->library = logging::openSdkLibrary(logging::DispatcherLibraryName, folder);
        if (!d->library) return nullptr;
        const auto& lib = *d->library;
        d->capture = reinterpret_cast<decltype(capture)>(lib.symbol("tfh_capture"));
        d->count = reinterpret_cast<decltype(count)>(lib.symbol("tfh_captured_count"));
        d->record = reinterpret_cast<decltype(record)>(lib.symbol("tfh_captured_record"));
        d->clear = reinterpret_cast<decltype(clear)>(lib.symbol("tfh_clear"));
        if (!d->capture || !d->count || !d->record || !d->clear) return nullptr;
        return d;
    }
};

AppletLog::AppletLog(const std::string& appletPath, std::optional<std::uint32_t> shown,
                     std::ostream& err)
    : dispatcher_(Dispatcher::of(appletPath)), err_(err) {
    if (!shown)
        if (const char* preset = std::getenv(kLevelVariable))
            shown = parseUInt32(preset).value_or(0);  // as the dispatcher reads it
    if (!dispatcher_) {
        // the dispatcher, if any, shows what --log asks for by itself
        setVariable(kLevelVariable, std::to_string(shown.value_or(kNone)));
        return;
    }
    // Every warning reaches the record list; the dispatcher's own lines go nowhere and
    // grabctl prints those asked for, unless they are to go to a file of the user's.
    dispatcher_->capture(1);
    setVariable(kLevelVariable, std::to_string(std::min(shown.value_or(kNone), kWarningLevel)));
    const char* file = std::getenv(kFileVariable);
    if (file == nullptr || *file == '\0') {
        setVariable(kFileVariable, "/dev/null");
        printed_ = shown;
    }
}

AppletLog::~AppletLog() {
    try {
        take();
    } catch (...) {
        // the records of the close are lost, nothing else
    }
}

std::vector<std::string> AppletLog::take() {
    std::vector<std::string> warnings;
    if (!dispatcher_) return warnings;
    const std::size_t count = dispatcher_->count();
    if (count == 0) return warnings;
    std::string name(kLongestName, '\0'), text(kLongestText + 1, '\0');
    for (std::size_t i = 0; i < count; ++i) {
        std::uint32_t level = 0;
        if (dispatcher_->record(i, &level, name.data(), name.size(), text.data(), text.size()) != 0)
            break;
        std::string line = text.c_str();
        if (line.size() == kLongestText) line += "...";
        if (printed_ && level >= *printed_)
            err_ << level << ' ' << name.c_str() << ' ' << line << '\n';
        if (level >= kWarningLevel)
            warnings.push_back(shortened(withoutThreadId(line), kWarningEnd));
    }
    dispatcher_->clear();
    err_.flush();
    return warnings;
}

}  // namespace grabctl
