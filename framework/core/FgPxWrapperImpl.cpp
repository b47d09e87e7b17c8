/*
 * Implements the applet object from a definition made of tables, setter and getter handlers and
 * optional family steps. The constructor prepares settings, dispatch rows, ports and family state;
 * later calls either run a step of the definition or look something up in the catalogue maps. A
 * step that is null is skipped, except that applyParameterDefaults then falls back to a general
 * loop. Catalogue queries record their outcome as the last error, 0 on success, so a query
 * overwrites the code of an earlier failure.
 */
#include "FgPxWrapperImpl.h"

#include <stdexcept>

#include "ErrorCodes.h"
#include "Locks.h"
#include "Logging.h"
#include "OsServices.h"

namespace error = vexa::core::error;
namespace platform = vexa::templates::platform;

namespace {
// An address inside this library, to find the library's own file.
void moduleAnchor() {}
}  // namespace

// Dispatch rows are kept by address, so the definition's dispatch table has to outlive this
// object.
FgPxWrapperImpl::FgPxWrapperImpl(const vexa::core::AppletDefinition& definition,
                                 int processCount)
    : FgPxWrapper(processCount),
      definition_(definition),
      processCount_(processCount),
      lock_(new platform::CriticalSection) {
    settings.setCaseSensitive(true);
    descriptionByName.resize(static_cast<std::size_t>(processCount));

    registerAccessEnabled = platform::environmentSwitchOn("VEXA_ENABLE_DRA");

    // The settings section is the library's base name; inspect.conf lies beside it.
    const std::string path = platform::modulePathOf(reinterpret_cast<const void*>(&moduleAnchor));
    // Both separators are accepted. For "/opt/lib/libabc.so" the folder is "/opt/lib" and the
    // section "libabc". Only the last extension is cut, so "libabc.so.1" gives "libabc.so".
    // Without a separator, or with an empty folder or base name, no settings are loaded.
    const std::size_t slash = path.find_last_of("/\\");
    if (slash != std::string::npos) {
        const std::string folder = path.substr(0, slash);
        const std::string file = path.substr(slash + 1);
        const std::string base = file.substr(0, file.rfind('.'));
        if (!folder.empty() && !base.empty()) {
            settingsSection = base;
            // A missing file, or one that cannot be read (a fifo, a device, a folder), leaves
            // the store empty; it is no error.
            settings.load(folder + "/inspect.conf", true, true);
        }
    }

    // Of several dispatch rows with one id the first counts.
    std::vector<std::int32_t> dispatchIds;
    dispatchIds.reserve(definition.tables.dispatch.size());
    dispatch_.reserve(definition.tables.dispatch.size());
    for (const auto& row : definition.tables.dispatch) {
        // Both lists grow in step, so a position among the ids is also the position of the row in
        // dispatch_. Keep the two pushes together.
        dispatchIds.push_back(row.id);
        dispatch_.push_back({row.id, &row, definition.handlers.setter(row.id),
                             definition.handlers.getter(row.id)});
    }
    dispatchIndex_ = IdIndex(dispatchIds);

    // 0 marks a design parameter without an id, the same value getPxParameterIdByName gives for
    // one it cannot look up.
    pxParameterIds.assign(definition.tables.designParameterNames.size(), 0);
    for (int port = 0; port < processCount; ++port) {
        ports_.emplace_back(definition.tables.startValues, port);
    }
    // This comes last because the family's factory receives the object itself and may use whatever
    // was set up above.
    if (definition.steps.makeState != nullptr) familyState_ = definition.steps.makeState(*this);
}

// Family state goes while the lock and the host binding still exist, so its clean-up can still
// reach them.
FgPxWrapperImpl::~FgPxWrapperImpl() {
    returnedStrings_.clear();
    eventMaskByName.clear();
    eventNameByMask.clear();
    descriptionByName.clear();
    parameterIdByName.clear();
    directPxIdByName.clear();
    parameterNameByIndex.clear();
    processByDma.clear();
    familyState_.reset();
    // An exception leaving a destructor would end the program. A logic_error from deleting the
    // lock is therefore logged, and a failure of the logging itself is swallowed.
    try {
        delete lock_;
    } catch (const std::logic_error& e) {
        try {
            vexa::tools::logging::logIf(getLogger(), vexa::tools::logging::LevelHostMissing,
                                        [&] { return std::string(e.what()); });
        } catch (...) {
        }
    }
    // The base part then destroys the host binding: host library, design, tables.
}

// Overrides the base logger, so base methods such as initHostHandle also log under the applet's
// own name. It has a cache of its own, separate from the base one.
FgPxWrapper::Logger* FgPxWrapperImpl::getLogger() {
    Logger* logger = appletLogger_.load();
    if (logger == nullptr) {
        logger = vexa::tools::logging::Logging::instance().getLogger(tables().info.loggerName);
        appletLogger_.store(logger);
    }
    return logger;
}

bool FgPxWrapperImpl::readConfigFileKeys(Fg_ConfigFileParser* parser) {
    const auto step = definition_.steps.readConfigFileKeys;
    // The flag is true just while the step runs, and the guard clears it even when the step
    // throws. Copying is barred because a copy's destructor would clear the flag too early. It is
    // set to false, not to its former value, so a nested load would end the outer one's marking.
    struct Loading {
        bool& flag;
        explicit Loading(bool& f) : flag(f) { flag = true; }
        ~Loading() { flag = false; }
        Loading(const Loading&) = delete;
        Loading& operator=(const Loading&) = delete;
    } loading(loadingConfiguration_);
    return step != nullptr && step(*this, parser);
}

void FgPxWrapperImpl::finishConfigLoad(int port) {
    if (definition_.steps.finishConfigLoad != nullptr) definition_.steps.finishConfigLoad(*this, port);
}

void FgPxWrapperImpl::writeConfigFileKeys(Fg_ConfigFileParser* parser) {
    if (definition_.steps.writeConfigFileKeys != nullptr) {
        definition_.steps.writeConfigFileKeys(*this, parser);
    }
}

// This and the next three operations have no result to give and throw std::runtime_error, so a
// caller has to be ready to catch it.
int FgPxWrapperImpl::processChannelToDma(int, int) {
    throw std::runtime_error("processChannelToDma() is not implemented.");
}
int FgPxWrapperImpl::mapDmaToFormat(int, int) {
    throw std::runtime_error("mapDmaToFormat() is not implemented.");
}
int FgPxWrapperImpl::setDmaAlignment(int, int) {
    throw std::runtime_error("setDmaAlignment() is not implemented.");
}
int FgPxWrapperImpl::getDmaAlignment(int) {
    throw std::runtime_error("getDmaAlignment() is not implemented.");
}

void FgPxWrapperImpl::buildParameterDescriptions() {
    if (definition_.steps.buildParameterDescriptions != nullptr) {
        definition_.steps.buildParameterDescriptions(*this);
    }
}

int FgPxWrapperImpl::getParameterInfoXML(VexaGrabber* ignored, int port, char* buffer,
                                         unsigned int* length) {
    // The lock is held until the base method has built the document and set the last error.
    vexa::templates::platform::CriticalSectionGuard guard(lock_);
    return FgPxWrapper::getParameterInfoXML(ignored, port, buffer, length);
}

void FgPxWrapperImpl::retrievePxParameterIds() {
    if (definition_.steps.retrievePxParameterIds != nullptr) {
        definition_.steps.retrievePxParameterIds(*this);
    }
}

void FgPxWrapperImpl::readDesignMetadata() {
    if (definition_.steps.readDesignMetadata != nullptr) {
        definition_.steps.readDesignMetadata(*this);
    }
}

// Writes every default through its setter with the throw flag clear, port by port;
// failures are silent and a parameter without a setter is passed over.
void FgPxWrapperImpl::applyParameterDefaults() {
    // A family's own step replaces the general loop below entirely; the two are not combined.
    if (definition_.steps.applyParameterDefaults != nullptr) {
        definition_.steps.applyParameterDefaults(*this);
        return;
    }
    for (int port = 0; port < processCount_; ++port) {
        for (const auto& row : tables().defaults) {
            const vexa::core::Setter setter = definition_.handlers.setter(row.id);
            if (setter == nullptr) continue;
            // Each row holds two sets of defaults: entry 0 for port 0 and entry 1 shared by the
            // others, so ports 1, 2 and 3 get the same values.
            const auto& v = row.port[port == 0 ? 0 : 1];
            vexa::core::SetValue value;
            // The value is offered in every representation, and form tells the setter which one
            // counts. An integer beyond 32 bits is whole only in int64.
            value.form = row.form;
            value.int32 = static_cast<std::int32_t>(v.integer);
            value.int64 = v.integer;
            value.real = v.real;
            value.text = v.text;
            try {
                // The setter's result is ignored and a thrown int code is dropped, so one refused
                // default does not stop the rest. Exceptions of other types still leave the
                // method.
                setter(*this, row.id, port, value, false);
            } catch (int) {
            }
        }
    }
}

// --- catalogue queries ---

int FgPxWrapperImpl::getParameterIdByName(const char* name) {
    // The null test has to come first, as building the map's key from a null pointer would be
    // undefined. An empty name is refused without a lookup.
    if (name != nullptr && *name != '\0') {
        const auto it = parameterIdByName.find(name);
        if (it != parameterIdByName.end()) {
            setLastError(0);
            return it->second;
        }
    }
    setLastError(error::kInvalidArgument);
    return error::kInvalidArgument;
}

const char* FgPxWrapperImpl::getParameterName(int index) {
    const auto it = parameterNameByIndex.find(index);
    if (it == parameterNameByIndex.end()) {
        setLastError(error::kInvalidArgument);
        return nullptr;
    }
    setLastError(0);
    // The pointer refers to the string inside the map; it is valid only until that entry is
    // changed or removed, at the latest when the object is destroyed.
    return it->second.c_str();
}

// Goes from index to name and from name to id through two maps. An index whose name is missing
// from the second map fails like an unknown index.
int FgPxWrapperImpl::getParameterId(int index) {
    const auto name = parameterNameByIndex.find(index);
    if (name != parameterNameByIndex.end()) {
        const auto id = parameterIdByName.find(name->second);
        if (id != parameterIdByName.end()) {
            setLastError(0);
            return id->second;
        }
    }
    setLastError(error::kInvalidArgument);
    return error::kInvalidArgument;
}

int FgPxWrapperImpl::getNrOfParameter() { return static_cast<int>(parameterNameByIndex.size()); }

// Replaces the base search through the design's descriptors with a map lookup. Unlike the base
// version it sets the last error.
std::uint64_t FgPxWrapperImpl::getEventMask(const char* name) {
    if (name != nullptr) {
        const auto it = eventMaskByName.find(name);
        if (it != eventMaskByName.end()) {
            setLastError(0);
            return it->second;
        }
    }
    setLastError(error::kInvalidArgument);
    return 0;
}

// The mask has to equal a stored key; a combination of several events is not split into its bits.
const char* FgPxWrapperImpl::getEventName(std::uint64_t mask) {
    const auto it = eventNameByMask.find(mask);
    if (it == eventNameByMask.end()) {
        setLastError(error::kInvalidArgument);
        return nullptr;
    }
    setLastError(0);
    return it->second.c_str();
}

int FgPxWrapperImpl::processForDma(int dmaIndex) const {
    const auto it = processByDma.find(dmaIndex);
    // Throws the plain int code, not a std::exception, so a caller needs catch (int). The last
    // error is not set here.
    if (it == processByDma.end()) throw error::kInvalidArgument;
    return it->second;
}

const char* FgPxWrapperImpl::getManufacturerName() { return tables().info.manufacturer; }
const char* FgPxWrapperImpl::getAppletName() { return tables().info.appletName; }
const char* FgPxWrapperImpl::getConfigVersion() { return tables().info.configVersion; }
int FgPxWrapperImpl::getLoadAppletId() { return 0; }
