#include "TableDescriptions.h"

#include "DescriptionBitrun.h"
#include "DescriptionBuilder.h"
#include "FgPxWrapperImpl.h"

namespace vexa::core {

void buildTableDescriptions(FgPxWrapperImpl& applet) {
    ParameterInfoTable* table = applet.getParameterInfoTable();
    if (table == nullptr) return;
    vexa::persist::BitrunRegisterList registers(applet.getHapHandle());
    const HostParameterInfoNode* hostTree =
        applet.directPxIdByName.empty() ? nullptr : applet.hostGetParameterInfo();
    for (int port = 0; port < applet.processCount(); ++port) {
        vexa::persist::DescriptionSources sources;
        sources.rows = applet.tables().descriptions;
        sources.valueTables = applet.tables().valueTables;
        sources.registers = applet.registerAccessEnabled ? &registers : nullptr;
        sources.directDesignIds = &applet.directPxIdByName;
        sources.hostTree = hostTree;
        sources.options = applet.tables().descriptionOptions;
        vexa::persist::buildPortDescriptions(*table, port, sources, applet.parameterInfoByProcess[port]);
    }
}

}  // namespace vexa::core
