#pragma once
// What the parts of a session share: a value in the forms the table and the JSON document
// show it, and the port as messages name it.
#include <string>

#include <nlohmann/json.hpp>

#include "Session.h"

namespace grabctl {

// Objects keep their keys in the order they are set: a parameter's index, id, name and
// value come first.
using Json = nlohmann::ordered_json;

struct Session::ValueText {
    std::string plain;  // the table's text
    Json json;          // the JSON document's value; null where there is none
};

inline std::string portText(int port) { return " on port " + std::to_string(port); }

}  // namespace grabctl
