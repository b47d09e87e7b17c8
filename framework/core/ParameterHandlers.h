#pragma once
// The seam through which a family's access layer provides the setter and getter of each
// public parameter. One handler serves every port: it receives the port (the process of
// the call) as an argument. The applet glue fills one registry per applet; the dispatch
// of the applet object looks the id up here. A dispatch row whose handler is missing is
// answered with error::kNotSupported (-2130): nothing pretends success.
#include <cstdint>
#include <map>

#include "AppletTables.h"

class FgPxWrapperImpl;

namespace vexa::core {

// The value of one set, read from the caller's buffer in the parameter's form.
struct SetValue {
    vexa::tables::ValueForm form = vexa::tables::ValueForm::Int32;
    std::int32_t int32 = 0;       // Int32 form
    std::int64_t int64 = 0;       // Int64 form (low word first in the buffer)
    double real = 0.0;            // Double form
    const char* text = nullptr;   // Text form: the buffer as zero-terminated text
    const void* array = nullptr;  // Array form: IndexedValue*, or FieldValueBlock* for type 4096
    int type = 0;                 // the call's type code
};

// Both receive the public id, so that one body may serve several parameters.
// A setter validates, keeps the old shadow value, stores and writes; it throws its int
// code when throwOnError is true, else returns after restoring the shadow value.
using Setter = void (*)(FgPxWrapperImpl& applet, std::int32_t id, int port,
                        const SetValue& value, bool throwOnError);
// A getter writes the value into `out` in the parameter's form (text forms: a
// zero-terminated text; array forms: the IndexedValue or FieldValueBlock, by `type`).
// Failures are thrown as int codes.
using Getter = void (*)(FgPxWrapperImpl& applet, std::int32_t id, int port, void* out,
                        int type);
// What a checker holds a value to: what the setter refuses whatever the other values are
// (a limit that depends on them in its widest form), or what it refuses with the values
// in effect.
enum class CheckForm : std::uint8_t { Widest, InEffect };
// A checker throws the int code with which the setter refuses `value` in the given form;
// it stores and writes nothing. The configuration load holds the values it stores without
// a setter to it to the widest form, and the doubles it stores for a setter to the form in
// effect, to take the value a file holds at an end of what the setter accepts.
using Checker = void (*)(FgPxWrapperImpl& applet, std::int32_t id, int port, const SetValue& value,
                         CheckForm form);

// Run by a load, at the turn of the key's setter, when the load refused the key's value as
// it read it: the setter does not run, and what it would have taken into effect from the
// values stored before it goes back to what is in effect.
using Refusal = void (*)(FgPxWrapperImpl& applet, std::int32_t id, int port);

struct ParameterHandler {
    Setter set = nullptr;
    Getter get = nullptr;
    Checker check = nullptr;
    Refusal refused = nullptr;
};

class ParameterHandlers {
public:
    void addSetter(std::int32_t id, Setter setter) { byId_[id].set = setter; }
    void addGetter(std::int32_t id, Getter getter) { byId_[id].get = getter; }
    void addChecker(std::int32_t id, Checker checker) { byId_[id].check = checker; }
    void addRefusal(std::int32_t id, Refusal refusal) { byId_[id].refused = refusal; }
    void add(std::int32_t id, Setter setter, Getter getter) {
        byId_[id].set = setter;
        byId_[id].get = getter;
    }

    Setter setter(std::int32_t id) const {
        const auto it = byId_.find(id);
        return it == byId_.end() ? nullptr : it->second.set;
    }
    Getter getter(std::int32_t id) const {
        const auto it = byId_.find(id);
        return it == byId_.end() ? nullptr : it->second.get;
    }
    Checker checker(std::int32_t id) const {
        const auto it = byId_.find(id);
        return it == byId_.end() ? nullptr : it->second.check;
    }
    Refusal refusal(std::int32_t id) const {
        const auto it = byId_.find(id);
        return it == byId_.end() ? nullptr : it->second.refused;
    }

private:
    std::map<std::int32_t, ParameterHandler> byId_;
};

// Registers, for every public parameter with a current shadow value in the start-value
// table and no getter yet, the cached getter that answers the port's shadow value.
void addShadowGetters(ParameterHandlers& handlers, const vexa::tables::AppletTables& tables);

}  // namespace vexa::core
