/*
 * Sends log records from per-handle Logger objects to a dispatcher library loaded at run time, and
 * finds the installation folder that library is loaded from. The first Logging::instance() call
 * creates the singleton, opens the library and passes it callbacks; the library fills in one
 * function that registers logger names and one that takes records. getLogger() keeps one Logger
 * per handle, and its records go through dispatchLogRecord() back to the singleton. The published
 * descriptor is the switch: while it is null, getLogger() gives the default logger and records are
 * dropped.
 */
#include "Logging.h"

#include "OsServices.h"

#include <array>
#include <mutex>

namespace vexa::tools::logging {

namespace platform = vexa::templates::platform;

// ---- Logger -----------------------------------------------------------------------

Logger::Logger(std::uint32_t handle, std::uint32_t threshold)
    : state_(std::make_unique<LoggerState>()) {
    state_->handle = handle;
    state_->threshold.store(threshold);
}

Logger::~Logger() = default;

// A level equal to the threshold passes: with threshold 3, level 2 is refused and level 3 goes on
// to the mute check. The threshold is read first so that a refused level costs no lock.
bool Logger::isEnabled(std::uint32_t level) const {
    if (level < state_->threshold.load(std::memory_order_relaxed))
        return false;
    platform::RecursiveMutexGuard guard(&state_->mutex);
    return state_->mutedThreads.count(platform::currentThreadId()) == 0;
}

// Neither the threshold nor the mute is looked at here; a caller that wants them honoured asks
// isEnabled() first.
void Logger::log(std::uint32_t level, const char* text, std::int32_t value1,
                 std::int32_t value2) const {
    dispatchLogRecord(state_->handle, level, text != nullptr ? text : "", value1, value2);
}

void Logger::setLevel(std::uint32_t level) { state_->threshold.store(level); }

// Acts for the calling thread only and returns its earlier state, so the caller can put it back.
// The ids form a set, not a count: one enable undoes several disables.
bool Logger::setThreadEnabled(bool enabled) {
    platform::RecursiveMutexGuard guard(&state_->mutex);
    const std::uint32_t self = platform::currentThreadId();
    const bool wasEnabled = state_->mutedThreads.count(self) == 0;
    if (enabled)
        state_->mutedThreads.erase(self);
    else
        state_->mutedThreads.insert(self);
    return wasEnabled;
}

std::uint32_t Logger::handle() const { return state_->handle; }
std::uint32_t Logger::level() const { return state_->threshold.load(); }

Logger* createLogger(std::uint32_t handle, std::uint32_t level) { return new Logger(handle, level); }

void destroyLogger(Logger* logger) { delete logger; }

std::string threadIdPrefix() { return "thread-id=" + platform::currentThreadIdText() + "|"; }

std::string withThreadId(std::string_view words) {
    std::string text = threadIdPrefix();
    text.append(words);
    return text;
}

// ---- Logging singleton --------------------------------------------------------------

namespace {

// Constant-initialised, valid before any constructor of the library runs.
constinit std::atomic<std::uint32_t> instanceLockWord{0};
// Lets a callback that runs during attach call instance() again on the creating thread without
// spinning on its own lock.
constinit std::atomic<std::uint32_t> instanceOwnerWord{0};
constinit std::atomic<Logging*> instanceCell{nullptr};

} // namespace

// The default logger is not in the registry, so onLoggerLevelChanged() does not reach it, even for
// handle 0.
LoggingState::LoggingState() : defaultLogger(std::make_unique<Logger>(0, ThresholdOff)) {}

// The registry owns its loggers through raw pointers; what getLogger() handed out is valid until
// here and must not be deleted by callers.
LoggingState::~LoggingState() {
    for (auto& [handle, logger] : registry)
        destroyLogger(logger);
}

Logging::Logging() : state_(std::make_unique<LoggingState>()) {}

Logging::~Logging() {
    // The descriptor is taken out before the call, so records arriving during detach are dropped,
    // and a dispatcher that has already detached itself is not called again.
    if (const auto* descriptor = state_->descriptor.exchange(nullptr);
        descriptor != nullptr && descriptor->detach != nullptr)
        descriptor->detach(this);
}

// Other threads spin here until onCreate() has returned, so they do not get an instance that is
// still attaching.
Logging& Logging::instance() {
    platform::SpinLockVariableGuard guard(instanceLockWord, &instanceOwnerWord);
    Logging* logging = instanceCell.load(std::memory_order_acquire);
    if (logging == nullptr) {
        logging = new Logging();
        // Stored before onCreate so that callbacks of the dispatcher arriving during
        // attach on this thread reach the instance.
        instanceCell.store(logging, std::memory_order_release);
        logging->onCreate();
    }
    return *logging;
}

// Takes no lock, so it does not wait for a creation in progress: the result may be null, or an
// instance whose attach is still running.
Logging* Logging::existingInstance() { return instanceCell.load(std::memory_order_acquire); }

void Logging::onCreate() {
    auto library = openSdkLibrary(DispatcherLibraryName);
    if (!library)
        return; // logging stays off
    const auto* descriptor = static_cast<const LoggingDispatcherDescriptor*>(
        library->symbol(LOGGING_DISPATCHER_DESCRIPTOR_SYMBOL));
    if (descriptor == nullptr || descriptor->attach == nullptr)
        return; // the library stays loaded (unload-on-destroy is off); logging stays off
    state_->dispatcherLibrary = std::move(library);
    descriptor->attach(this, &onDispatcherDetach, &onLoggerLevelChanged,
                       &state_->registerFunction, &state_->recordFunction);
    // Published only once attach has filled both functions: a dispatcher that left
    // either empty is not used.
    if (state_->registerFunction != nullptr && state_->recordFunction != nullptr)
        state_->descriptor.store(descriptor, std::memory_order_release);
}

Logger* Logging::getLogger(const std::string& name) {
    if (state_->descriptor.load(std::memory_order_acquire) == nullptr)
        return state_->defaultLogger.get();
    std::uint32_t handle = 0;
    std::uint32_t level = 0;
    // Called before the registry lock is taken: that lock is not re-entrant, so a dispatcher
    // answering with onLoggerLevelChanged() on this thread would otherwise block forever.
    state_->registerFunction(name.c_str(), &handle, &level);
    platform::ReadWriteLockGuard guard(&state_->registryLock, platform::ReadWriteLockGuard::Exclusive);
    // Names that are given the same handle share one Logger; the level just reported is used only
    // when the handle is new.
    auto [it, inserted] = state_->registry.try_emplace(handle, nullptr);
    if (inserted)
        it->second = createLogger(handle, level);
    return it->second;
}

Logger* Logging::defaultLogger() const { return state_->defaultLogger.get(); }

bool Logging::isAttached() const { return state_->descriptor.load() != nullptr; }

void Logging::dispatch(std::uint32_t handle, std::uint32_t level, const char* text,
                       std::int32_t value1, std::int32_t value2) const {
    if (state_->descriptor.load(std::memory_order_acquire) != nullptr)
        state_->recordFunction(handle, level, text, value1, value2);
}

void dispatchLogRecord(std::uint32_t handle, std::uint32_t level, const char* text,
                       std::int32_t value1, std::int32_t value2) {
    if (const Logging* logging = Logging::existingInstance())
        logging->dispatch(handle, level, text, value1, value2);
}

// Loggers already handed out stay valid, but their records are dropped from now on.
void onDispatcherDetach(void*) {
    if (Logging* logging = Logging::existingInstance())
        logging->state_->descriptor.store(nullptr, std::memory_order_release);
}

void onLoggerLevelChanged(std::uint32_t handle, std::uint32_t level) {
    Logging* logging = Logging::existingInstance();
    if (logging == nullptr)
        return;
    LoggingState& state = *logging->state_;
    // A shared hold is enough: the map is only read, and the threshold is atomic.
    platform::ReadWriteLockGuard guard(&state.registryLock, platform::ReadWriteLockGuard::Shared);
    if (auto it = state.registry.find(handle); it != state.registry.end())
        it->second->setLevel(level);
}

// ---- Installation folder ------------------------------------------------------------

namespace {

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i]))
            return false;
    }
    return true;
}

constexpr std::array<std::string_view, 5> installMarkers = {"bin", "dll", "Hardware Applets", "lib",
                                                            "lib64"};

constinit std::atomic<std::uint32_t> folderLockWord{0};
constinit std::atomic<bool> folderFound{false};

// Never destroyed: a library may still log while the process ends.
std::string& folderBuffer() {
    static std::string* buffer = new std::string;
    return *buffer;
}

} // namespace

// Tests the folders from the innermost outwards, leaving out the file name, and returns what
// precedes the first marker. "/opt/app/bin/linux/x.so" fails on "linux", matches "bin" and gives
// "/opt/app"; "/opt/app/bin/lib64/x.so" stops at "lib64" and gives "/opt/app/bin".
std::optional<std::string> installDirectoryFromModulePath(std::string_view path) {
    auto slash = path.find_last_of('/');
    if (slash == std::string_view::npos || slash == 0)
        return std::nullopt;
    // end: one past the last character of the folder under test.
    std::size_t end = slash;
    while (end > 0) {
        while (end > 0 && path[end - 1] == '/') // a run of separators counts as one
            --end;
        if (end == 0)
            break;
        const auto before = path.find_last_of('/', end - 1);
        const std::size_t start = before == std::string_view::npos ? 0 : before + 1;
        const std::string_view folder = path.substr(start, end - start);
        for (std::string_view marker : installMarkers) {
            if (equalsIgnoringCase(folder, marker)) {
                // For "/bin/x.so" the cut reaches 0 and the result is an empty string, which still
                // counts as found: openSdkLibrary() then builds a path starting with "/bin/".
                std::size_t cut = start;
                while (cut > 0 && path[cut - 1] == '/')
                    --cut;
                return std::string(path.substr(0, cut));
            }
        }
        end = start;
    }
    return std::nullopt;
}

// The first name with a non-empty value wins. Trailing separators go because callers append
// "/bin/" themselves.
std::optional<std::string> installDirectoryFromEnvironment() {
    for (const char* name : {"VEXADIR5_32", "VEXADIR5"}) {
        auto value = platform::environmentValue(name);
        if (!value || value->empty())
            continue; // an empty value counts as unset
        while (!value->empty() && value->back() == '/')
            value->pop_back();
        return value;
    }
    return std::nullopt;
}

std::optional<std::string> findInstallDirectory() {
    // There is no owner word, so a nested call on the same thread would spin forever. instance()
    // takes this lock while holding its own, so nothing run under it may call instance().
    platform::SpinLockVariableGuard guard(folderLockWord);
    if (folderFound.load())
        return folderBuffer();
    // The function's own address identifies the module whose path is searched.
    const void* self = reinterpret_cast<const void*>(&findInstallDirectory);
    // The library that holds this code stays loaded until the process ends.
    platform::pinModuleOf(self);
    auto folder = installDirectoryFromModulePath(platform::modulePathOf(self));
    if (!folder)
        folder = installDirectoryFromEnvironment();
    if (!folder)
        return std::nullopt; // the next call tries again
    folderBuffer() = *folder;
    folderFound.store(true);
    return folder;
}

// A given folder is used as it is, without a search. Null means that no folder was found or the
// library did not open.
std::unique_ptr<platform::DynamicLibrary> openSdkLibrary(const std::string& name,
                                                         const std::optional<std::string>& folder) {
    const auto base = folder ? folder : findInstallDirectory();
    if (!base)
        return nullptr;
    auto library = std::make_unique<platform::DynamicLibrary>();
    // Lets the caller drop the returned object, as onCreate() does when the descriptor is
    // unusable, without unloading the library.
    library->setUnloadOnDestroy(false);
    if (!library->open(platform::DynamicLibrary::nativeName(*base + "/bin/" + name)))
        return nullptr;
    return library;
}

} // namespace vexa::tools::logging
