// Id binding, accessors and the setter and getter engine over the generated rows.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>

#include "AccessLayer.h"
#include "AccessWriters.h"
#include "ErrorCodes.h"
#include "FgPxWrapperImpl.h"
#include "IdIndex.h"
#include "ImageAccess.h"
#include "Logging.h"
#include "ParameterInfoTable.h"
#include "PortParameters.h"
#include "TableDescriptions.h"

namespace vexa::access {

namespace error = vexa::core::error;
using vexa::core::SetValue;
using vexa::tables::CheckKind;
using vexa::tables::Conversion;
using vexa::tables::SetterRow;
using vexa::tables::ValueForm;

// The engine's frame of one setter call: the access-mode changes its body asked for. It is
// the object's innermost frame while the call runs; a setter called from the body opens
// its own above it.
class SetterFrame {
public:
    explicit SetterFrame(AccessState& state) : state_(state), outer_(state.frame_) {
        state.frame_ = this;
    }
    ~SetterFrame() { state_.frame_ = outer_; }
    SetterFrame(const SetterFrame&) = delete;
    SetterFrame& operator=(const SetterFrame&) = delete;

    void request(int port, std::int32_t id, std::int32_t mode) { requests_.push_back({port, id, mode}); }

    // Run once the call has succeeded: the only place that changes an access mode.
    void applyAccessModes(FgPxWrapperImpl& applet) const {
        for (const Request& r : requests_) {
            const auto process = applet.parameterInfoByProcess.find(r.port);
            if (process == applet.parameterInfoByProcess.end()) continue;
            const auto node = process->second.find(r.id);
            if (node != process->second.end() && node->second != nullptr)
                ParameterInfoTable::setAccessMode(node->second, r.mode);
        }
    }

private:
    struct Request {
        int port;
        std::int32_t id;
        std::int32_t mode;
    };
    AccessState& state_;
    SetterFrame* const outer_;
    std::vector<Request> requests_;
};

void requestAccessMode(FgPxWrapperImpl& applet, int port, std::int32_t id, std::int32_t mode) {
    SetterFrame* frame = accessState(applet).frame_;
    if (frame == nullptr) throw error::kInternalFailure;  // only a setter body asks
    frame->request(port, id, mode);
}

namespace {

// Registries of one applet library, filled while its handlers are built (once, before
// any applet object exists) and only read afterwards.
struct Registry {
    struct Body {
        SetterBody body = nullptr;
        BodyCheck widest = nullptr;
        BodyCheck inEffect = nullptr;
        LoadedInEffect loaded = nullptr;
        RefusedInLoad refused = nullptr;
    };
    std::map<std::string, Body> bodies;
    std::map<std::string, vexa::core::Getter> getterBodies;
    std::map<std::string, Updater> updaters;
    std::map<std::string, TapSorterWriter> tapSorters;
    std::map<std::string, LutForm> lutForms;
    std::map<std::string, BayerPhaseWriter> bayerPhases;
    const vexa::tables::AccessRows* rows = nullptr;
    // Per setter row (same order as rows->setters): its body and resolved updaters, found
    // by id through the index (of several rows with one id the first counts).
    struct RowSetter {
        SetterBody body = nullptr;
        BodyCheck widest = nullptr;
        BodyCheck inEffect = nullptr;
        LoadedInEffect loaded = nullptr;
        RefusedInLoad refused = nullptr;
        std::vector<Updater> updaters;
    };
    std::vector<RowSetter> rowSetters;
    IdIndex setterIndex;
};

Registry& registry() {
    static Registry r;
    return r;
}

const vexa::tables::GetterRow& getterRow(const vexa::tables::AccessRows& rows, std::int32_t id) {
    const auto it = std::lower_bound(
        rows.getters.begin(), rows.getters.end(), id,
        [](const vexa::tables::GetterRow& r, std::int32_t v) { return r.id < v; });
    if (it == rows.getters.end() || it->id != id) throw error::kInvalidArgument;
    return *it;
}

// The row's check: -6000 when the value does not pass; nothing has changed then. A text
// longer than the text getters hand back is refused whatever the row: the configuration
// save, which writes what the getter answers, would keep it cut.
void checkValue(FgPxWrapperImpl& applet, const SetterRow& row, int port, const SetValue& value) {
    if (value.form == ValueForm::Text && value.text != nullptr &&
        strnlen(value.text, FgPxWrapperImpl::kStringBufferSize + 1) > FgPxWrapperImpl::kStringBufferSize)
        throw error::kOutOfRange;
    switch (row.check) {
    case CheckKind::None: return;
    case CheckKind::Range: {
        // A range from 0 or more compares as unsigned 32-bit numbers, so that a negative
        // value never passes it; a range with a negative minimum compares signed.
        if (row.minimum < 0) {
            if (value.int32 < row.minimum || value.int32 > row.maximum) throw error::kOutOfRange;
            return;
        }
        const auto v = static_cast<std::uint32_t>(value.int32);
        if (v < static_cast<std::uint32_t>(row.minimum) || v > static_cast<std::uint32_t>(row.maximum))
            throw error::kOutOfRange;
        return;
    }
    case CheckKind::RealRange:
        // Written so that NaN fails too.
        if (!(value.real >= row.minimumReal && value.real <= row.maximumReal)) throw error::kOutOfRange;
        return;
    case CheckKind::List: {
        const auto& tables = applet.tables().valueTables;
        const std::int32_t table = row.valueTable[port == 0 ? 0 : 1];
        if (table < 0 || static_cast<std::size_t>(table) >= tables.size() ||
            !vexa::tables::contains(tables[static_cast<std::size_t>(table)].entries, value.int32))
            throw error::kOutOfRange;
        return;
    }
    }
}

std::int32_t inputIndex(std::int32_t code, std::int32_t failure) {
    if (code >= 0 && code <= 7) return code;
    if (code >= 16 && code <= 19) return code - 8;
    if (code == -1) return 0;  // software trigger: no input
    throw failure;
}

std::int32_t mapped(const vexa::tables::DesignWrite& w, std::int32_t v) {
    const vexa::tables::MapEntry* fallback = nullptr;
    for (const auto& e : w.map) {
        if (e.isDefault) fallback = &e;
        else if (e.from == v) return e.to;
    }
    if (fallback != nullptr) return fallback->to;
    throw w.failure;
}

}  // namespace

void writeSetterWrite(FgPxWrapperImpl& applet, const vexa::tables::DesignWrite& w, int port,
                      const SetValue& value) {
    const auto dma = static_cast<std::uint32_t>(port);
    std::int32_t integer = 0;
    switch (w.conversion) {
    case Conversion::Real: {
        const double real = value.real;
        if (w.design[0] < 0) {
            const int r = applet.hostSetParameterWithType(w.hostId, &real, port, 5);
            if (r != 0) throw r;
            return;
        }
        writeDesign(applet, w.design[port == 0 ? 0 : 1], &real, dma, 5);
        return;
    }
    case Conversion::Value: integer = value.int32; break;
    case Conversion::Constant: integer = w.constant; break;
    case Conversion::Map: integer = mapped(w, value.int32); break;
    case Conversion::InputIndex: integer = inputIndex(value.int32, w.failure); break;
    case Conversion::Prescale:
        integer = static_cast<std::int32_t>(value.real * 125.0 / 3.0 + 0.5);
        break;
    }
    if (w.design[0] < 0) {
        // The host's own parameter, not a design parameter.
        const int r = applet.hostSetParameterWithType(w.hostId, &integer, port, 2);
        if (r != 0) throw r;
        return;
    }
    writeDesign(applet, w.design[port == 0 ? 0 : 1], &integer, dma, 2);
}

namespace {

void storeValue(ShadowCell& cell, const SetValue& value) {
    switch (value.form) {
    case ValueForm::Double: cell.real = value.real; break;
    case ValueForm::Int64: cell.integer = value.int64; break;
    default: cell.integer = value.int32; break;
    }
}

// The plain body: keep, store, write the row's design parameters in order, restore on a
// thrown code (writes already made stay).
void plainBody(FgPxWrapperImpl& applet, const SetterRow& row, int port, const SetValue& value) {
    ShadowCell& cell = shadowOf(applet, port, row.id);
    const std::int64_t keptInteger = cell.integer;
    const double keptReal = cell.real;
    storeValue(cell, value);
    try {
        for (const auto& w : row.writes) writeSetterWrite(applet, w, port, value);
    } catch (int) {
        cell.integer = keptInteger;
        cell.real = keptReal;
        throw;
    }
}

// An updater never fails outward: whatever it throws is dropped and the limit it would
// have published stays as it was.
void runUpdater(Updater updater, FgPxWrapperImpl& applet, int port) {
    try {
        updater(applet, port);
    } catch (...) {
        // The record keeps its limit.
    }
}

// The row of a row-driven id and its resolved body.
std::pair<const SetterRow&, const Registry::RowSetter&> rowOf(FgPxWrapperImpl& applet, std::int32_t id) {
    const Registry& reg = registry();
    const std::uint32_t index = reg.setterIndex.find(id);
    if (index == IdIndex::kAbsent) throw error::kInvalidArgument;
    return {accessState(applet).rows.setters[index], reg.rowSetters[index]};
}

}  // namespace

const SetterRow& setterRow(FgPxWrapperImpl& applet, std::int32_t id) { return rowOf(applet, id).first; }

namespace {

// What the setter of a row-driven id refuses in the given form: the row's check, then the
// body's own checks in that form (their widest where the body has none in effect). Where
// neither the row nor the body states a range, the parameter's description does: a body
// that takes more than its description registers its widest form. A value a load finds in
// effect already passes, as its setter takes it then.
void rowCheck(FgPxWrapperImpl& applet, std::int32_t id, int port, const SetValue& value,
              vexa::core::CheckForm form) {
    const auto [row, setter] = rowOf(applet, id);
    if (setter.loaded != nullptr && applet.loadingConfiguration() && setter.loaded(applet, row, port, value)) return;
    checkValue(applet, row, port, value);
    const BodyCheck check =
        form == vexa::core::CheckForm::InEffect && setter.inEffect != nullptr ? setter.inEffect : setter.widest;
    if (check != nullptr) check(applet, row, port, value);
    else if (row.check == CheckKind::None) vexa::core::checkDescribedRange(applet.tables(), id, port, value);
}

// A load refused the value of the row's key when it read it: the body that takes stored
// values into effect hears of it as of a refusal by its setter.
void rowRefused(FgPxWrapperImpl& applet, std::int32_t id, int port) {
    const Registry::RowSetter& setter = rowOf(applet, id).second;
    if (setter.refused != nullptr) setter.refused(applet, port);
}

// The one setter of every row-driven id: finds the row, checks, runs the body, then the
// updaters, then applies the access modes the body asked for; a failure drops them and is
// rethrown or swallowed by the flag.
void rowSetter(FgPxWrapperImpl& applet, std::int32_t id, int port, const SetValue& value,
               bool throwOnError) {
    const Registry::RowSetter* refusedIn = nullptr;
    try {
        AccessState& state = accessState(applet);
        const auto [row, setter] = rowOf(applet, id);
        // A key whose value the load already put into effect through other keys; a body
        // that takes stored values into effect hears of its refusal in a load.
        if (applet.loadingConfiguration()) {
            if (setter.loaded != nullptr && setter.loaded(applet, row, port, value)) return;
            refusedIn = &setter;
        }
        checkValue(applet, row, port, value);
        if (setter.body == nullptr) throw error::kNotSupported;  // a partner without a body
        SetterFrame frame(state);
        setter.body(applet, row, port, value);
        for (const Updater u : setter.updaters) runUpdater(u, applet, port);
        frame.applyAccessModes(applet);
    } catch (int) {
        if (refusedIn != nullptr && refusedIn->refused != nullptr) refusedIn->refused(applet, port);
        if (throwOnError) throw;
    }
}

template <typename T>
void put(void* out, T v) {
    std::memcpy(out, &v, sizeof v);
}

void sharedGetter(FgPxWrapperImpl& applet, std::int32_t id, int, void* out, int) {
    if (out == nullptr) throw error::kInvalidArgument;
    put(out, accessState(applet).shared(id));
}

void fixedGetter(FgPxWrapperImpl& applet, std::int32_t id, int, void* out, int) {
    if (out == nullptr) throw error::kInvalidArgument;
    const auto& row = getterRow(accessState(applet).rows, id);
    if (row.form == ValueForm::Int64) put(out, static_cast<std::int64_t>(row.fixed));
    else put(out, static_cast<std::int32_t>(row.fixed));
}

void designGetter(FgPxWrapperImpl& applet, std::int32_t id, int port, void* out, int) {
    if (out == nullptr) throw error::kInvalidArgument;
    const auto& row = getterRow(accessState(applet).rows, id);
    readDesign(applet, row.design[port == 0 ? 0 : 1], out, static_cast<std::uint32_t>(port), row.type);
}

}  // namespace

// --- state ----------------------------------------------------------------------------

AccessState::AccessState(FgPxWrapperImpl& applet, const vexa::tables::AccessRows& accessRows)
    : rows(accessRows), applet_(applet) {
    // Shared values start at port 0's construction value of the parameter.
    const auto addShared = [&](std::int32_t id) {
        for (const auto& s : shared_)
            if (s.id == id) return;
        std::int32_t start = 0;
        for (const auto& s : applet.tables().startValues)
            if (s.id == id) start = static_cast<std::int32_t>(s.port[0].integer);
        shared_.push_back({id, start, start});
    };
    for (const auto& row : rows.setters)
        if (row.shared) addShared(row.id);
    for (const auto& row : rows.getters)
        if (row.kind == vexa::tables::GetterKind::Shared) addShared(row.id);
    std::sort(shared_.begin(), shared_.end(), [](const auto& a, const auto& b) { return a.id < b.id; });
    // Every value the design-metadata reader sets has its start value from here on.
    const double clock = simulatorClockHz(applet);
    const std::uint32_t width = simulatorStartWidth(applet);
    for (auto& s : simulator) {
        s.clock = clock;
        s.width = width;
    }
    if (const auto* c = applet.tables().findConstant("bayerPatternStart"))
        bayerPattern.fill(static_cast<std::int32_t>(c->value.integer));
    for (int port = 0; port < 2 && port < applet.processCount(); ++port)
        resolveWriterIds(applet, port, writerIds[static_cast<std::size_t>(port)]);
    // The lookup tables follow the widths the applet publishes.
    const std::int64_t inBits = publishedConstant("FG_LUT_IN_BITS", 0);
    const std::int64_t outBits = publishedConstant("FG_LUT_OUT_BITS", 0);
    if (inBits >= 1 && inBits <= 16 && outBits >= 1 && outBits <= 16) {
        lutInBits = static_cast<std::int32_t>(inBits);
        lutOutBits = static_cast<std::int32_t>(outBits);
        for (auto& table : lut) table.assign(std::size_t{1} << lutInBits, 0);
    }
    // The applet's variants; a name that nothing registered leaves this layer's form.
    const auto variant = [&](const char* name) -> const char* {
        const auto* c = rows.findConstant(name);
        return c != nullptr && c->form == ValueForm::Text ? c->value.text : nullptr;
    };
    const Registry& reg = registry();
    if (const char* name = variant("tapSorter")) {
        const auto it = reg.tapSorters.find(name);
        if (it != reg.tapSorters.end()) tapSorter = it->second;
    }
    if (const char* name = variant("lutForm")) {
        const auto it = reg.lutForms.find(name);
        if (it != reg.lutForms.end()) lutForm = &it->second;
    }
    if (const char* name = variant("bayerPhase")) {
        const auto it = reg.bayerPhases.find(name);
        if (it != reg.bayerPhases.end()) bayerPhase = it->second;
    }
}

namespace {
template <typename Values>
auto& sharedSlot(Values& values, std::int32_t id) {
    const auto it = std::lower_bound(values.begin(), values.end(), id,
                                     [](const auto& s, std::int32_t v) { return s.id < v; });
    if (it == values.end() || it->id != id) throw error::kInvalidArgument;
    return *it;
}
}  // namespace

std::int32_t AccessState::shared(std::int32_t id) const { return sharedSlot(shared_, id).value; }

void AccessState::setShared(std::int32_t id, std::int32_t value) { sharedSlot(shared_, id).value = value; }

void AccessState::resetShared() {
    for (auto& s : shared_) s.value = s.start;
}

double AccessState::simulatorClockHz(const FgPxWrapperImpl& applet) const {
    if (const auto* c = tableConstant("simulatorClockHz")) return c->value.real;
    const std::int64_t k = constant("pixelFrequencyFactor", 1);
    return static_cast<double>(k < 1 ? 1 : k) / 8e-9;
}

std::uint32_t AccessState::simulatorStartWidth(const FgPxWrapperImpl& applet) {
    for (const auto& s : applet.tables().startValues)
        if (s.id == ids::kSimWidth && s.port[0].integer > 0 && s.port[0].integer <= INT32_MAX)
            return static_cast<std::uint32_t>(s.port[0].integer);
    return 1024;
}

const vexa::tables::NamedConstant* AccessState::accessConstant(LiteralName name) const {
    return reinterpret_cast<const vexa::tables::NamedConstant*>(
        names.get(NameCache::keyOf(NameCache::kAccessConstant, name.key()),
                  [&] { return reinterpret_cast<std::intptr_t>(rows.findConstant(name.text())); }));
}

const vexa::tables::NamedConstant* AccessState::tableConstant(LiteralName name) const {
    return reinterpret_cast<const vexa::tables::NamedConstant*>(
        names.get(NameCache::keyOf(NameCache::kTableConstant, name.key()),
                  [&] { return reinterpret_cast<std::intptr_t>(applet_.tables().findConstant(name.text())); }));
}

std::int64_t AccessState::constant(LiteralName name, std::int64_t fallback) const {
    const auto* c = accessConstant(name);
    return c == nullptr ? fallback : c->value.integer;
}

std::int64_t AccessState::publishedConstant(std::int32_t id, const char* parameter, std::int64_t fallback) const {
    // The answer is fixed for the object: kept by id.
    return static_cast<std::int64_t>(
        names.get(NameCache::keyOf(NameCache::kPublishedConstant, static_cast<std::uint64_t>(id)),
                  [&] { return static_cast<std::intptr_t>(publishedConstant(parameter, fallback)); }));
}

std::int64_t AccessState::publishedConstant(const char* parameter, std::int64_t fallback) const {
    if (const auto* c = rows.findConstant(parameter)) return c->value.integer;
    for (const auto& row : rows.getters)
        if (std::strcmp(row.name, parameter) == 0) return row.fixed;
    return fallback;
}

AccessState& accessState(FgPxWrapperImpl& applet) {
    // Every family's state is an AccessState (makeAccessState and the states derived from it).
    auto* state = static_cast<AccessState*>(applet.familyState());
    if (state == nullptr) throw error::kInternalFailure;
    return *state;
}

ShadowCell& shadowOf(FgPxWrapperImpl& applet, int port, std::int32_t id) {
    PortShadow& shadow = applet.portShadow(port);
    ShadowCell* current = shadow.find(id);
    return current != nullptr ? *current : shadow.requested(id);
}

// --- binding and accessors -------------------------------------------------------------

void retrievePxParameterIds(FgPxWrapperImpl& applet) {
    const auto& names = applet.tables().designParameterNames;
    for (std::size_t i = 0; i < names.size() && i < applet.pxParameterIds.size(); ++i) {
        const int id = applet.getPxParameterIdByName(names[i]);
        applet.pxParameterIds[i] = id;
        if (id >= 1) continue;
        vexa::tools::logging::logIf(applet.getLogger(), vexa::tools::logging::LevelUnresolved, [&] {
            return std::string("cannot retrieve PX id for PX parameter: '") + names[i] + "'";
        });
    }
}

namespace {
std::int32_t idAt(FgPxWrapperImpl& applet, std::int32_t index) {
    if (index < 0 || static_cast<std::size_t>(index) >= applet.pxParameterIds.size())
        throw error::kBindFailed;  // the applet's list lacks the design parameter
    return applet.pxParameterIds[static_cast<std::size_t>(index)];
}
}  // namespace

int writeDesign(FgPxWrapperImpl& applet, std::int32_t index, const void* value,
                std::uint32_t dmaIndex, std::int32_t type, bool throwOnError) {
    if (value == nullptr) {
        if (throwOnError) throw error::kInvalidArgument;
        return error::kInvalidArgument;
    }
    const int r = applet.hostSetParameterWithType(idAt(applet, index), value,
                                                  static_cast<int>(dmaIndex), type);
    if (r != 0 && throwOnError) throw r;
    return r;
}

int readDesign(FgPxWrapperImpl& applet, std::int32_t index, void* value, std::uint32_t dmaIndex,
               std::int32_t type, bool throwOnError) {
    if (value == nullptr) {
        if (throwOnError) throw error::kInvalidArgument;
        return error::kInvalidArgument;
    }
    const int r = applet.hostGetParameterWithType(idAt(applet, index), value,
                                                  static_cast<int>(dmaIndex), type);
    if (r != 0 && throwOnError) throw r;
    return r;
}

int writeBlock(FgPxWrapperImpl& applet, int port, std::int32_t index, std::int32_t* values,
               std::uint32_t count, std::int32_t elementType, bool throwOnError) {
    FieldValueBlock block{};
    block.valueType = elementType;
    block.firstIndex = 0;
    block.count = count;
    block.values = values;
    return writeDesign(applet, index, &block, static_cast<std::uint32_t>(port), VEXA_VALUE_FIELD_BLOCK,
                       throwOnError);
}

std::int32_t resolveDesignIndex(FgPxWrapperImpl& applet, int process, std::string_view name) {
    std::string full = "Device1_Process" + std::to_string(process) + "_";
    full += name;
    return applet.tables().designParameterIndex(full.c_str());
}

std::int32_t designIndexOf(FgPxWrapperImpl& applet, int process, LiteralName kind, std::uint64_t variant,
                           std::string (*name)(const void*), const void* context) {
    AccessState& state = accessState(applet);
    return static_cast<std::int32_t>(state.names.get(
        NameCache::keyOf(NameCache::kBuiltDesignParameter, kind.key() ^ (variant * 0xff51afd7ed558ccdull), process),
        [&] { return static_cast<std::intptr_t>(resolveDesignIndex(applet, process, name(context))); }));
}

std::int32_t designIndex(FgPxWrapperImpl& applet, int process, LiteralName name) {
    // Before the object has its state (while the state itself is built) nothing is kept.
    auto* state = static_cast<AccessState*>(applet.familyState());
    if (state == nullptr) return resolveDesignIndex(applet, process, name.text());
    return static_cast<std::int32_t>(state->names.get(
        NameCache::keyOf(NameCache::kDesignParameter, name.key(), process),
        [&] { return static_cast<std::intptr_t>(resolveDesignIndex(applet, process, name.text())); }));
}

// --- registration ------------------------------------------------------------------------

void registerSetterBody(const char* name, SetterBody body, BodyCheck widest, BodyCheck inEffect) {
    auto& entry = registry().bodies[name];
    entry.body = body;
    entry.widest = widest;
    entry.inEffect = inEffect;
}
void registerLoadedInEffect(const char* name, LoadedInEffect test) { registry().bodies[name].loaded = test; }
void registerRefusedInLoad(const char* name, RefusedInLoad restore) { registry().bodies[name].refused = restore; }
void registerGetterBody(const char* name, vexa::core::Getter getter) {
    registry().getterBodies[name] = getter;
}
void registerUpdater(const char* name, Updater updater) { registry().updaters[name] = updater; }
void registerTapSorter(const char* name, TapSorterWriter writer) {
    registry().tapSorters[name] = writer;
}
void registerLutForm(const char* name, const LutForm& form) { registry().lutForms[name] = form; }
void registerBayerPhase(const char* name, BayerPhaseWriter writer) { registry().bayerPhases[name] = writer; }

void callSetter(FgPxWrapperImpl& applet, std::int32_t id, int port, std::int32_t value,
                bool throwOnError) {
    SetValue v;
    v.int32 = value;
    v.int64 = value;
    rowSetter(applet, id, port, v, throwOnError);
}

std::unique_ptr<vexa::core::FamilyState> makeAccessState(FgPxWrapperImpl& applet) {
    const Registry& reg = registry();
    if (reg.rows == nullptr) throw error::kInternalFailure;
    return std::make_unique<AccessState>(applet, *reg.rows);
}

void registerAccessLayer(vexa::core::ParameterHandlers& handlers,
                         const vexa::tables::AccessRows& rows) {
    registerRoutingBodies();
    registerWriterGetters();
    registerLineTriggerBodies();
    registerFileAndModeBodies();
    registerDebugPointBodies();
    registerLutBodies();
    registerPortGetters();
    Registry& reg = registry();
    reg.rows = &rows;
    if (reg.bodies.count("plain") == 0) reg.bodies["plain"] = {&plainBody, nullptr};
    reg.rowSetters.clear();
    std::vector<std::int32_t> setterIds;
    setterIds.reserve(rows.setters.size());
    for (const auto& row : rows.setters) {
        const auto body = reg.bodies.find(row.body);
        Registry::RowSetter setter;
        if (body != reg.bodies.end()) {
            setter.body = body->second.body;
            setter.widest = body->second.widest;
            setter.inEffect = body->second.inEffect;
            setter.loaded = body->second.loaded;
            setter.refused = body->second.refused;
        }
        for (const char* name : row.updaters) {
            const auto u = reg.updaters.find(name);
            if (u != reg.updaters.end()) setter.updaters.push_back(u->second);
        }
        reg.rowSetters.push_back(std::move(setter));
        setterIds.push_back(row.id);
        if (body != reg.bodies.end()) {
            handlers.addSetter(row.id, &rowSetter);
            handlers.addChecker(row.id, &rowCheck);
            if (body->second.refused != nullptr) handlers.addRefusal(row.id, &rowRefused);
        }
    }
    reg.setterIndex = IdIndex(setterIds);
    for (const auto& row : rows.getters) {
        switch (row.kind) {
        case vexa::tables::GetterKind::Shared: handlers.addGetter(row.id, &sharedGetter); break;
        case vexa::tables::GetterKind::Fixed: handlers.addGetter(row.id, &fixedGetter); break;
        case vexa::tables::GetterKind::Design: handlers.addGetter(row.id, &designGetter); break;
        case vexa::tables::GetterKind::Bespoke: {
            const auto g = reg.getterBodies.find(row.body);
            if (g != reg.getterBodies.end()) handlers.addGetter(row.id, g->second);
            break;
        }
        }
    }
}

}  // namespace vexa::access
