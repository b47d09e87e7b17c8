#pragma once
// The per-port keys of the camera configuration file, written and read over an applet's
// generated key list (vexa::tables::ConfigKey rows). The same engines serve every family;
// the applet supplies, through ConfigKeyTarget, the getter, the kept member and the setter
// of each key of a port.
//
// Save: one section per port, one key line per key, in list order. A key whose value
// cannot be had is left out when the load does not read it; when the load reads it, the
// save fails (-5001), so a save never succeeds with a file its own load would refuse.
//
// Load, per port: a store pass puts the file's value of every stored key into its kept
// member (no setter, no design write), then an apply pass hands every applied key to its
// setter in list order, so each setter sees the file's values of the stored keys before
// and after it, while a key applied only meets the value in force before the load. The
// family's ConfigLoadOrder says when the keys applied only are read: in the store pass
// (a missing key ends the load before any setter of the port) or right before their
// setters (a missing key ends the load there). A key the setter refuses gets back the
// member's value from before the load, also when the load ends at a missing key after it.
// A key is read from the port's own section only.
//
// Every value is judged when it is read, before it is stored or handed to a setter
// (ConfigKeyTarget::check): a value no state of the key's setter takes (a number beyond its
// form's range, a double that is not finite, one outside the widest range the setter takes)
// is refused alone: it is neither stored nor handed to a setter, the key keeps its value,
// the target is told (restored) and the other keys load as they would without it. A value
// that only the other values make the setter refuse is stored and left to the setter, as
// above. A double stored for a setter is fitted first (ConfigKeyTarget::fit): a file holds
// it to twelve digits, and a setter before its own one may read it.
// When a missing key or a thrown code ends the load, the port's members hold what is in
// effect: a key whose setter ran keeps the file's value, a key stored for a setter that
// did not run gets its value from before the load back, and a key stored only keeps the
// file's value when the port's setters had begun (they take it into effect), else it gets
// its value back. Ports finished before stay as loaded. The target is told of every port
// the load took effect on (loaded): one read whole, or one whose setters had begun.
#include <cstdint>
#include <span>
#include <string>

#include "AppletTables.h"

class Fg_ConfigFileParser;

namespace vexa::persist {

// One key's value in the key's form; only the member of `form` is meaningful.
struct ConfigValue {
    vexa::tables::ValueForm form = vexa::tables::ValueForm::Int32;
    std::int32_t int32 = 0;
    std::int64_t int64 = 0;
    double real = 0.0;
    std::string text;
    // Read from a file: the number lay beyond its form's range (an int32 beyond 32 bits, a
    // double above the double range). The load refuses it as no state takes it.
    bool beyondType = false;
};

class ConfigKeyTarget {
public:
    virtual ~ConfigKeyTarget() = default;
    // The key's current value on the port, as its getter answers it; throws the int code
    // of a failure.
    virtual void get(int port, const vexa::tables::ConfigKey& key, ConfigValue& value) = 0;
    // The member of the port that the load stores the key into, and a store into it.
    virtual ConfigValue kept(int port, const vexa::tables::ConfigKey& key) = 0;
    virtual void store(int port, const vexa::tables::ConfigKey& key, const ConfigValue& value) = 0;
    // Passes the value to the port's setter; throws the setter's int code when refused.
    virtual void apply(int port, const vexa::tables::ConfigKey& key, const ConfigValue& value) = 0;
    // Throws the int code of a value the key's setter refuses whatever the other values
    // are (no state takes it); called for every value read, before it is stored or applied.
    // A double may be moved within the precision the file holds it to (the load takes what
    // the check leaves in `value`).
    virtual void check(int /*port*/, const vexa::tables::ConfigKey& /*key*/, ConfigValue& /*value*/) {}
    // Called for the doubles stored for a setter, before they are stored: where the file's
    // value lies outside what the key's setter accepts with the values in effect only within
    // the precision the file holds it to, the value just inside takes its place in `value`,
    // so that every setter that reads the stored member accepts it. Any other value stays as
    // read (its setter judges it); throws nothing.
    virtual void fit(int /*port*/, const vexa::tables::ConfigKey& /*key*/, ConfigValue& /*value*/) {}
    // Told after a refused key got its earlier value back (or kept it, refused when read).
    virtual void restored(int /*port*/, const vexa::tables::ConfigKey& /*key*/, int /*code*/) {}
    // Told, at the turn of its setter, of a key whose value was refused when read: its setter
    // does not run.
    virtual void passedOver(int /*port*/, const vexa::tables::ConfigKey& /*key*/) {}
    // Told of the key whose absence from the port's section ends the load.
    virtual void missing(int /*port*/, const vexa::tables::ConfigKey& /*key*/) {}
    // Told when the load has taken effect on the port: its keys were read whole, or the load
    // ended there after the port's setters had begun. A port the load ended on before any
    // setter is left as it was, and is not told.
    virtual void loaded(int /*port*/) {}
};

// Writes the port sections of ports 0 .. portCount-1 into a parser set up for saving.
// 0, or -5001 (the parser's save is then marked failed and will not commit).
int writeConfigKeys(Fg_ConfigFileParser& parser, std::span<const vexa::tables::ConfigKey> keys,
                    int portCount, ConfigKeyTarget& target);

// Reads the port sections of ports 0 .. portCount-1 from a parser open on a file. true
// when every read key of every port was found; false at the first missing key or int
// code thrown by the target (what was applied before stays, see above).
bool readConfigKeys(Fg_ConfigFileParser& parser, std::span<const vexa::tables::ConfigKey> keys,
                    int portCount, vexa::tables::ConfigLoadOrder order, ConfigKeyTarget& target);

}  // namespace vexa::persist
