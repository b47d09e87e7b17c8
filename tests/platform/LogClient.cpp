// A tiny applet-like library for the end-to-end logging test: it links the platform layer
// and logs through the logger "vexa.wrapper.x".
#include "Logging.h"

#include <cstddef>
#include <cstring>

#define X_EXPORT extern "C" __attribute__((visibility("default")))

namespace logging = vexa::tools::logging;

// Logs the words at level 6; answers 1 when the logger passed the level, else 0.
X_EXPORT int x_log_at_6(const char* words) {
    logging::Logger* logger = logging::Logging::instance().getLogger("vexa.wrapper.x");
    if (!logger->isEnabled(6))
        return 0;
    logger->log(6, logging::withThreadId(words != nullptr ? words : ""));
    return 1;
}

// Copies the installation folder into the buffer; answers 1 when found, else 0.
X_EXPORT int x_install_directory(char* buffer, std::size_t size) {
    const auto folder = logging::findInstallDirectory();
    if (!folder || buffer == nullptr || size <= folder->size())
        return 0;
    std::memcpy(buffer, folder->c_str(), folder->size() + 1);
    return 1;
}
