#pragma once
// Fills one port's slot of a ParameterInfoTable: the generated block of an applet's
// description rows, then the optional "Direct Register Access" block (one node per
// register of the hardware design) and the optional "Direct PX Access" block (copies of
// design parameters from the host's parameter tree, under mirrored categories). The same
// engine serves every applet family; a family only chooses its options.
#include <cstdint>
#include <limits>
#include <map>
#include <span>
#include <string>

#include "AppletTables.h"
#include "ParameterInfoTable.h"
#include "vexa/host_api.h"

namespace vexa::persist {

// Public id -> description node of one port (the nodes belong to the table).
using DescriptionNodes = std::map<int, ParameterInfoNode*>;

inline constexpr const char* kRegisterCategory = "Direct Register Access";
inline constexpr const char* kDirectDesignCategory = "Direct PX Access";
inline constexpr int kRegisterIdOffset = 1000000;
inline constexpr int kDirectDesignIdOffset = 2000000;

// The register list of the loaded hardware design, numbered 1 to count().
class RegisterList {
public:
    virtual ~RegisterList() = default;
    virtual std::int32_t count() = 0;
    virtual const char* name(std::int32_t number) = 0;  // null when the number has none
    virtual std::int32_t idByName(const char* name) = 0;
    virtual std::int32_t bitWidth(std::int32_t registerId) = 0;
    virtual bool writable(std::int32_t registerId) = 0;
};

// The host-tree search order and the register maximum: the family's options, as its
// tables carry them.
using vexa::tables::DescriptionOptions;
using vexa::tables::HostTreeSearch;

// Everything one port's tree is built from. A null register list switches the register
// block off; an empty direct-id map switches the direct design-parameter block off.
struct DescriptionSources {
    std::span<const vexa::tables::DescriptionRow> rows;
    std::span<const vexa::tables::ValueTable> valueTables;
    RegisterList* registers = nullptr;
    const std::map<std::string, int>* directDesignIds = nullptr;  // "DPXA_<name>" -> id + 2000000
    const HostParameterInfoNode* hostTree = nullptr;
    DescriptionOptions options;
};

// Block 1: every row made on port `slot` (the rows of every port and those of that port)
// in creation order, with slot `slot`. Enumerations take the rows of their allowed-value
// table as entries (display text cut to 255 bytes). Every parameter node is entered in
// `nodes` under its id.
void addGeneratedDescriptions(ParameterInfoTable& table, int slot,
                              std::span<const vexa::tables::DescriptionRow> rows,
                              std::span<const vexa::tables::ValueTable> valueTables,
                              DescriptionNodes& nodes);

// Block 2: the category "Direct Register Access" and, below it, one unsigned node per
// register ("DRA_<name>", id = register id + 1000000): 32-bit up to a width of 32,
// 64-bit above. A register without a name is left out, as the catalogue leaves it out.
void addRegisterDescriptions(ParameterInfoTable& table, int slot, RegisterList& registers,
                             const DescriptionOptions& options, DescriptionNodes& nodes);

// Block 3: the category "Direct PX Access" and, for each direct id in key order, a copy
// of the host's node of that design id ("DPXA_<name>", id = the direct id) under copies
// of its groups, each group copied once per port. Entries missing from the host tree or
// of a kind the tree cannot hold are skipped.
void addDirectDesignDescriptions(ParameterInfoTable& table, int slot,
                                 const std::map<std::string, int>& directDesignIds,
                                 const HostParameterInfoNode* hostTree,
                                 const DescriptionOptions& options, DescriptionNodes& nodes);

// The three blocks of one port, in order.
void buildPortDescriptions(ParameterInfoTable& table, int slot, const DescriptionSources& sources,
                           DescriptionNodes& nodes);

// The largest value of a register of the given width, capped.
std::uint64_t registerMaximum(int bitWidth, std::uint64_t cap);

}  // namespace vexa::persist
