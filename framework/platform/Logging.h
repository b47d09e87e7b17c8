// Named loggers and the process-wide Logging singleton that binds them to the logging
// dispatcher library "trace-fanout-hub" found in the bin folder of the installation folder.
//
// A call site tests the level before it builds any text:
//   if (logger->isEnabled(6)) logger->log(6, withThreadId("cannot resolve ..."));
// or, with the text built lazily: logIf(logger, 6, [&] { return "cannot ..." + name; });
#pragma once

#include "DynamicLibrary.h"
#include "Locks.h"
#include "LoggingDispatcher.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace vexa::tools::logging {

// Levels the system emits; a larger number is more severe. Threshold 7 passes none.
constexpr std::uint32_t LevelUnresolved = 4;
constexpr std::uint32_t LevelBoardOpenFailed = 5;
constexpr std::uint32_t LevelHostMissing = 6;
constexpr std::uint32_t ThresholdOff = 7;

struct LoggerState {
    std::uint32_t handle = 0; // the dispatcher's number for this logger; 0 for the default
    templates::platform::RecursiveMutex mutex; // guards mutedThreads
    std::set<std::uint32_t> mutedThreads;
    std::atomic<std::uint32_t> threshold{ThresholdOff};
};

class Logger {
public:
    Logger(std::uint32_t handle, std::uint32_t threshold);
    Logger(const Logger&) = delete;
    Logger& operator=(const Logger&) = delete;
    virtual ~Logger();

    // False below the threshold (no lock taken); otherwise true unless the calling
    // thread is muted.
    bool isEnabled(std::uint32_t level) const;
    // Hands the record to the dispatcher (dropped when none is attached). Does not test
    // the level.
    void log(std::uint32_t level, const char* text, std::int32_t value1 = 0,
             std::int32_t value2 = 0) const;
    void log(std::uint32_t level, const std::string& text) const { log(level, text.c_str()); }
    void setLevel(std::uint32_t level);
    // Unmutes (true) or mutes (false) the calling thread; answers whether it was enabled.
    bool setThreadEnabled(bool enabled);

    std::uint32_t handle() const;
    std::uint32_t level() const;

private:
    std::unique_ptr<LoggerState> state_;
};

Logger* createLogger(std::uint32_t handle, std::uint32_t level);
void destroyLogger(Logger* logger); // null is ignored

// "thread-id=<calling thread's id>|"
std::string threadIdPrefix();
// threadIdPrefix() followed by the words.
std::string withThreadId(std::string_view words);

// Logs withThreadId(makeWords()) at the level when the logger passes it; makeWords runs
// only then. A null logger logs nothing.
template <typename MakeWords>
void logIf(const Logger* logger, std::uint32_t level, MakeWords&& makeWords) {
    if (logger != nullptr && logger->isEnabled(level))
        logger->log(level, withThreadId(makeWords()));
}

struct LoggingState {
    LoggingState();
    ~LoggingState();

    LoggingDispatcherRegisterFunction registerFunction = nullptr; // filled by attach
    LoggingDispatcherRecordFunction recordFunction = nullptr;     // filled by attach
    // Published only after attach has filled both functions; cleared on detach.
    std::atomic<const LoggingDispatcherDescriptor*> descriptor{nullptr};
    std::map<std::uint32_t, Logger*> registry; // owns the loggers
    std::unique_ptr<templates::platform::DynamicLibrary> dispatcherLibrary;
    templates::platform::ReadWriteLock registryLock;
    std::unique_ptr<Logger> defaultLogger; // handle 0, threshold 7
};

class Logging {
public:
    // The process-wide instance, created (and the dispatcher loaded) on first use under
    // a spin lock that the creating thread passes through again. Never destroyed.
    static Logging& instance();
    // The instance when it exists, else null; creates nothing.
    static Logging* existingInstance();

    // The default logger when no dispatcher is attached; otherwise the logger of the
    // handle the dispatcher assigns to the name (two names may share one). The logger
    // belongs to the singleton.
    Logger* getLogger(const std::string& name);
    Logger* defaultLogger() const;
    bool isAttached() const;

    void dispatch(std::uint32_t handle, std::uint32_t level, const char* text,
                  std::int32_t value1, std::int32_t value2) const;

    Logging(const Logging&) = delete;
    Logging& operator=(const Logging&) = delete;

private:
    friend void onDispatcherDetach(void*);
    friend void onLoggerLevelChanged(std::uint32_t, std::uint32_t);
    Logging();
    ~Logging();
    void onCreate();

    std::unique_ptr<LoggingState> state_;
};

// Record path of Logger::log: drops the record when no dispatcher is attached.
void dispatchLogRecord(std::uint32_t handle, std::uint32_t level, const char* text,
                       std::int32_t value1, std::int32_t value2);

// Callbacks handed to the dispatcher.
void onDispatcherDetach(void* instance);
void onLoggerLevelChanged(std::uint32_t handle, std::uint32_t level);

// Installation folder: walk up from the folder of the module file, one folder at a time;
// the first folder named "bin", "dll", "Hardware Applets", "lib" or "lib64" (any case)
// ends the walk and the folder's parent is the answer ("" for the root). nullopt when no
// folder matches or the path has no folder.
std::optional<std::string> installDirectoryFromModulePath(std::string_view modulePath);
// VEXADIR5_32, else VEXADIR5 (an empty value counts as unset), trailing '/' removed.
std::optional<std::string> installDirectoryFromEnvironment();
// The module walk from the library that holds this code (pinning it), else the
// environment; cached once found, looked up again on the next call while not found.
std::optional<std::string> findInstallDirectory();

// Loads "<folder>/bin/lib<name>.so" (the folder defaults to findInstallDirectory());
// the library stays loaded when the object ends. Null when it cannot be loaded.
std::unique_ptr<templates::platform::DynamicLibrary>
openSdkLibrary(const std::string& name, const std::optional<std::string>& folder = std::nullopt);

constexpr const char* DispatcherLibraryName = "trace-fanout-hub";

} // namespace vexa::tools::logging
