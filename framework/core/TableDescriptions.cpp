/*
 * Uses the generated description rows twice: to judge a value against a row's limits, and to build
 * the description trees of the ports. The check reads only the tables and its arguments, so it
 * does not depend on the trees having been built. The builder gathers the sources for each port
 * and leaves the construction to buildPortDescriptions.
 */
#include "TableDescriptions.h"

#include "DescriptionBitrun.h"
#include "DescriptionBuilder.h"
#include "ErrorCodes.h"
#include "FgPxWrapperImpl.h"

namespace vexa::core {

void checkDescribedRange(const vexa::tables::AppletTables& tables, std::int32_t id, int port, const SetValue& value) {
    using vexa::tables::NodeKind;
    using vexa::tables::ValueForm;
    for (const vexa::tables::DescriptionRow& row : tables.descriptions) {
        // The first row with this id that exists on the port decides alone; each path below
        // returns or throws.
        if (row.id != id || !row.madeOn(port)) continue;
        if (row.kind == NodeKind::Double && value.form == ValueForm::Double) {
            // Written so that NaN fails too.
            if (!(value.real >= row.minimumReal && value.real <= row.maximumReal)) throw error::kOutOfRange;
            return;
        }
        const bool integer = row.kind == NodeKind::UInt32 || row.kind == NodeKind::Int32 ||
                             row.kind == NodeKind::UInt64 || row.kind == NodeKind::Int64;
        // A form that does not fit the row's kind passes unchecked, for example an integer value
        // on a Double row.
        if (!integer || (value.form != ValueForm::Int32 && value.form != ValueForm::Int64)) return;
        // A 32-bit value is read in the row's sign: an unsigned row never takes a negative one.
        const std::int64_t v = value.form == ValueForm::Int64 ? value.int64
                               : row.kind == NodeKind::UInt32 ? std::int64_t{static_cast<std::uint32_t>(value.int32)}
                                                              : std::int64_t{value.int32};
        // Both limits are allowed values. With a maximum of 100, an int32 of -1 on a UInt32 row is
        // compared as 4294967295 and refused.
        if (v < row.minimum || v > row.maximum) throw error::kOutOfRange;
        return;
    }
}

void buildTableDescriptions(FgPxWrapperImpl& applet) {
    ParameterInfoTable* table = applet.getParameterInfoTable();
    if (table == nullptr) return;
    vexa::persist::BitrunRegisterList registers(applet.getHapHandle());
    // Fetched once for all ports, and only when the design has direct parameters to describe.
    const HostParameterInfoNode* hostTree =
        applet.directPxIdByName.empty() ? nullptr : applet.hostGetParameterInfo();
    for (int port = 0; port < applet.processCount(); ++port) {
        vexa::persist::DescriptionSources sources;
        sources.rows = applet.tables().descriptions;
        sources.valueTables = applet.tables().valueTables;
        // A null pointer here leaves the raw registers out of the tree.
        sources.registers = applet.registerAccessEnabled ? &registers : nullptr;
        sources.directDesignIds = &applet.directPxIdByName;
        sources.hostTree = hostTree;
        sources.options = applet.tables().descriptionOptions;
        vexa::persist::buildPortDescriptions(*table, port, sources, applet.parameterInfoByProcess[port]);
    }
}

}  // namespace vexa::core
