#pragma once
// The public parameters of an open applet: enumeration order, ids and names from the
// catalogue exports, and, where the applet describes them, kind, access mode, limits and
// allowed values from the parameter description tree of a port.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <vexa/host_api.h>

namespace grabctl {

struct EnumEntry {
    std::string text;    // readable text ("Free Run")
    int32_t value = 0;
    std::string symbol;  // symbolic name ("FREE_RUN"), may be empty
};

// A copy of one description node (the applet may rewrite its limits later); its texts
// are the applet's Latin-1 turned into UTF-8.
struct Description {
    std::string name;  // the node's parameter name; empty where it has none
    int kind = 0;
    int access = 0;
    std::string label;
    std::string unit;
    // limits as the kind stores them; doubles for kind 6, integers otherwise
    int64_t minInt = 0, maxInt = 0, incInt = 0;
    uint64_t maxUInt = 0;  // kinds 1 and 9: the maximum without sign
    double minDouble = 0, maxDouble = 0, incDouble = 0;
    int32_t elementCount = 0;  // kind 7
    std::vector<EnumEntry> entries;
};

struct Parameter {
    int index = 0;
    int id = 0;
    std::string name;
    std::optional<Description> description;
};

// Copies the parameter descriptions of one port tree, keyed by id. Walks every top-level
// group (both directions of the chain from the node given) and every child, refusing
// cycles and absurd child counts, so a damaged tree cannot crash the walk.
std::map<int, Description> readDescriptions(const HostParameterInfoNode* root);

// Value range or allowed values as one line of text; "-" without a description.
std::string rangeText(const Description* description);
// "rw", "ro", "wo" from the access bits; "-" without a description.
std::string accessText(const Description* description);
// Kind as a word ("uint32", "enum", ...).
const char* kindName(int kind);

}  // namespace grabctl
