#include "DualLineDescriptions.h"

#include "DescriptionBitrun.h"
#include "DescriptionBuilder.h"
#include "FgPxWrapperImpl.h"

namespace vexa::dual_line {

void buildParameterDescriptions(FgPxWrapperImpl& applet) {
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
        // The line-scan family searches the host tree level by level, and a register
        // of 64 bits and more is described with all 64 bits set.
        sources.options.search = vexa::persist::HostTreeSearch::BreadthFirst;
        vexa::persist::buildPortDescriptions(*table, port, sources,
                                             applet.parameterInfoByProcess[port]);
    }
}

}  // namespace vexa::dual_line
