// Filling of the parameter catalogue at start-up: public names and ids in registration
// order, register and direct design-parameter entries, descriptions and events.
#include <algorithm>
#include <deque>
#include <limits>
#include <set>

#include "FgPxWrapperImpl.h"
#include "Logging.h"
#include "OsServices.h"

namespace {

bool isDirectAccessKind(std::int32_t kind) {
    switch (kind) {
    case 1: case 3: case 5: case 6: case 9: case 11: case 12: return true;
    default: return false;
    }
}

// The number of leading non-null entries of the design's event list, at most 64.
int eventCount(BitrunAppletHandle hap) {
    int count = 0;
    while (count < 64 && bitrun_getEventDescriptor(hap, count) != nullptr) ++count;
    return count;
}

}  // namespace

void FgPxWrapperImpl::registerParameters() {
    const auto& t = tables();

    // 1. VEXA_ENABLE_DPXA switches on every design parameter of the host's tree, walked
    //    breadth-first from the root group (each group visited once).
    if (vexa::templates::platform::environmentSwitchOn("VEXA_ENABLE_DPXA")) {
        std::deque<const HostParameterInfoNode*> queue;
        std::set<const HostParameterInfoNode*> seen;
        if (const HostParameterInfoNode* root = hostGetParameterInfo()) queue.push_back(root);
        while (!queue.empty()) {
            const HostParameterInfoNode* node = queue.front();
            queue.pop_front();
            if (node->kind != 0 || !seen.insert(node).second) continue;
            for (std::int32_t i = 0; i < node->value.category.childCount; ++i) {
                const HostParameterInfoNode* child =
                    node->value.category.children != nullptr ? node->value.category.children[i]
                                                             : nullptr;
                if (child == nullptr) continue;
                if (child->kind == 0) {
                    queue.push_back(child);
                } else if (isDirectAccessKind(child->kind) && child->name != nullptr) {
                    settings.setValue(settingsSection + "::" + child->name, "On");
                }
            }
            if (node->next != nullptr && node->next->kind == 0) queue.push_back(node->next);
        }
    }

    // 2. DMA index n serves process n.
    for (int process = 0; process < processCount(); ++process) processByDma[process] = process;

    // 3. and 4. Public names, then register entries when raw register access is on.
    for (const auto& entry : t.catalogue) parameterIdByName[entry.name] = entry.id;
    const BitrunAppletHandle hap = getHapHandle();
    if (registerAccessEnabled) {
        const int registers = bitrun_getRegisterCount(hap);
        for (int i = 1; i <= registers; ++i) {
            const char* name = bitrun_getRegisterName(hap, i);
            if (name == nullptr) continue;
            parameterIdByName[std::string("DRA_") + name] =
                bitrun_getRegisterIdByName(hap, name) + 1000000;
        }
    }

    // 5. Direct design-parameter entries from the settings section: a value that is on
    //    and a host id of 1 or more.
    std::vector<std::string> directKeys;
    for (const auto& key : settings.getSectionKeys(settingsSection)) {
        if (!vexa::core::isSwitchValueOn(settings.getValue(settingsSection + "::" + key))) continue;
        const int id = getPxParameterIdByName(key.c_str());
        if (id < 1 || id > std::numeric_limits<std::int32_t>::max() - 2000000) continue;
        directPxIdByName["DPXA_" + key] = id + 2000000;
        directKeys.push_back(key);
    }

    // 6. to 8. Enumeration: public names, register entries, direct entries.
    int index = 0;
    for (const auto& entry : t.catalogue) parameterNameByIndex[index++] = entry.name;
    if (registerAccessEnabled) {
        const int registers = bitrun_getRegisterCount(hap);
        for (int i = 1; i <= registers; ++i) {
            const char* name = bitrun_getRegisterName(hap, i);
            if (name != nullptr) parameterNameByIndex[index++] = std::string("DRA_") + name;
        }
    }
    for (const auto& key : directKeys) parameterNameByIndex[index++] = "DPXA_" + key;

    // 9. The same description texts for every process.
    for (auto& descriptions : descriptionByName) {
        for (const auto& entry : t.catalogue) descriptions[entry.name] = entry.description;
    }

    // 10. Events, in registration passes: each pass numbers the runtime's own names of kind
    //     1, then binds its rows of design events to public names. The tables say how many
    //     passes there are (one past the highest pass of a row): the line-scan family binds
    //     each port in a pass of its own, the area-scan family binds all rows in one pass.
    const int count = eventCount(hap);
    int passes = 1;
    for (const auto& binding : t.eventBindings) passes = std::max(passes, binding.process + 1);
    for (int pass = 0; pass < passes; ++pass) {
        for (int j = 0; j < count; ++j) {
            const EventDescriptor* d = bitrun_getEventDescriptor(hap, j);
            if (d != nullptr && d->kind == 1 && d->name != nullptr) {
                eventMaskByName[d->name] = std::uint64_t{1} << j;
                eventNameByMask[std::uint64_t{1} << j] = d->name;
            }
        }
        for (const auto& binding : t.eventBindings) {
            if (binding.process != pass) continue;
            int found = -1;
            for (int j = 0; j < count && found < 0; ++j) {
                const EventDescriptor* d = bitrun_getEventDescriptor(hap, j);
                if (d != nullptr && d->name != nullptr &&
                    std::string_view(d->name) == binding.designEvent) {
                    found = j;
                }
            }
            if (found < 0) {
                vexa::tools::logging::logIf(
                    getLogger(), vexa::tools::logging::LevelUnresolved, [&] {
                        return std::string("cannot retrieve event id for internal event: '") +
                               binding.designEvent + "'";
                    });
                continue;
            }
            eventMaskByName[binding.publicEvent] = std::uint64_t{1} << found;
            eventNameByMask[std::uint64_t{1} << found] = binding.publicEvent;
        }
    }
}
