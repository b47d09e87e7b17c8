#pragma once
// The applet object of one applet: catalogue, typed get and set road with its dispatch,
// port shadow values, returned strings, settings and the family's per-object state. The
// same class serves every family; what differs comes from the AppletDefinition.
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "AppletDefinition.h"
#include "FgPxWrapper.h"
#include "IdIndex.h"
#include "IniSettings.h"
#include "PortShadow.h"

namespace vexa::templates::platform {
class CriticalSection;
}

class FgPxWrapperImpl : public FgPxWrapper {
public:
    // Room of the scratch text buffer of string gets (a terminator byte follows it).
    static constexpr std::size_t kStringBufferSize = 655360;

    FgPxWrapperImpl(const vexa::core::AppletDefinition& definition, int processCount);
    ~FgPxWrapperImpl() override;

    Logger* getLogger() override;
    bool readConfigFileKeys(Fg_ConfigFileParser* parser) override;
    void writeConfigFileKeys(Fg_ConfigFileParser* parser) override;
    int processChannelToDma(int, int) override;
    int mapDmaToFormat(int, int) override;
    int setDmaAlignment(int, int) override;
    int getDmaAlignment(int) override;
    void buildParameterDescriptions() override;
    // Renders under the object's lock, so a concurrent set never tears a document.
    int getParameterInfoXML(VexaGrabber* ignored, int port, char* buffer,
                            unsigned int* length) override;
    int setParameterWithType(int id, const void* value, int dmaIndex, int type) override;
    int getParameterWithType(int id, void* value, int dmaIndex, int type) override;
    int freeParameterStringWithType(int id, void* value, int dmaIndex, int type) override;
    int getParameterIdByName(const char* name) override;
    const char* getParameterName(int index) override;
    int getParameterId(int index) override;
    int getNrOfParameter() override;
    std::uint64_t getEventMask(const char* name) override;
    const char* getEventName(std::uint64_t mask) override;
    const char* getManufacturerName() override;
    const char* getAppletName() override;
    const char* getConfigVersion() override;
    int getLoadAppletId() override;
    // Save and load hold the object's lock around the base class's file frame.
    int saveConfig(VexaGrabber* hostHandle, const char* file) override;
    int loadConfig(VexaGrabber* hostHandle, const char* file) override;

    // --- start-up steps, in the order Std_entry runs them ---
    void registerParameters();
    void retrievePxParameterIds();
    void readDesignMetadata();
    void applyParameterDefaults();

    // The process of a DMA index; an unmapped index throws -2070.
    int processForDma(int dmaIndex) const;
    // The public dispatch: returns on success, throws the int code otherwise.
    void setSdkParameter(int id, const void* value, int dmaIndex, int type);
    void getSdkParameter(int id, void* value, int dmaIndex, int type);

    // --- what the family's access layer works with ---
    const vexa::tables::AppletTables& tables() const { return definition_.tables; }
    const vexa::core::ParameterHandlers& handlers() const { return definition_.handlers; }
    int processCount() const { return processCount_; }
    PortShadow& portShadow(int port) { return ports_.at(static_cast<std::size_t>(port)); }
    vexa::core::FamilyState* familyState() { return familyState_.get(); }
    // True while a configuration load reads its keys and hands them to their setters: a
    // setter that brings stored values into effect then takes the file's values rather than
    // what the object derived for itself.
    bool loadingConfiguration() const { return loadingConfiguration_; }
    // Runs the family's finishing step of a configuration load on a port the load took
    // effect on (FamilySteps::finishConfigLoad).
    void finishConfigLoad(int port);
    std::size_t returnedStringCount() const { return returnedStrings_.size(); }

    // Design-parameter id table, in the order of the tables' design-parameter names.
    std::vector<std::int32_t> pxParameterIds;

    // --- catalogue, filled once by registerParameters ---
    std::map<int, int> processByDma;
    std::map<std::string, int> parameterIdByName;
    std::map<std::string, int> directPxIdByName;
    std::map<int, std::string> parameterNameByIndex;
    std::vector<std::map<std::string, std::string>> descriptionByName;  // one per process
    std::map<std::string, std::uint64_t> eventMaskByName;
    std::map<std::uint64_t, std::string> eventNameByMask;

    IniSettings settings{true, false};
    std::string settingsSection = "none";

private:
    // One public id of the dispatch with its row and handlers, found without a search of
    // the tables or the registry on every call.
    struct DispatchEntry {
        std::int32_t id;
        const vexa::tables::DispatchRow* row;
        vexa::core::Setter set;
        vexa::core::Getter get;
    };
    const DispatchEntry* dispatchEntry(int id) const {
        const std::uint32_t position = dispatchIndex_.find(id);
        return position == IdIndex::kAbsent ? nullptr : &dispatch_[position];
    }

    int routeSet(int id, const void* value, int dmaIndex, int type);
    int routeGet(int id, void* value, int dmaIndex, int type);
    void handOutText(void* value, const char* text);

    const vexa::core::AppletDefinition& definition_;
    const int processCount_;
    std::atomic<Logger*> appletLogger_{nullptr};
    vexa::templates::platform::CriticalSection* lock_;  // owned; its destruction may throw
    std::map<const void*, std::unique_ptr<char[]>> returnedStrings_;
    std::vector<DispatchEntry> dispatch_;  // the tables' dispatch order
    IdIndex dispatchIndex_;
    std::unique_ptr<char[]> stringBuffer_;  // made at the first text get
    std::vector<PortShadow> ports_;
    std::unique_ptr<vexa::core::FamilyState> familyState_;
    bool loadingConfiguration_ = false;
};
