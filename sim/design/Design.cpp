/*
 * Parses the line-based text of a design into a Design, and converts parameter values between text
 * and 64-bit cells. parseDesign passes each line that is neither blank nor a comment to one
 * Reader, which splits it into fields and picks a handler by the leading keyword. Order matters:
 * the header comes first, a group follows its parent, a parameter follows its group, and a trigger
 * generator follows the parameters it names. The Reader keeps lookup tables across lines to
 * resolve such references and catch duplicates. The first error ends the parse, and the caller's
 * Design is replaced only when the whole text is valid.
 */
#include "Design.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <unordered_set>

namespace vexa::sim {
namespace {

// One piece of a line: `bits=8` gives key "bits" and value "8", while a keyword or name standing
// alone has only a value.
struct Field {
    std::string key;   // empty for a positional field
    std::string value;
};

struct Failure {
    std::string message;
};

// Carriage return counts as blank, so lines ending in CR LF parse like those ending in LF.
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Reads a quoted value starting after the opening quote; `i` ends after the closing one.
bool readQuoted(std::string_view line, size_t& i, std::string& out, std::string& err) {
    while (i < line.size()) {
        char c = line[i++];
        if (c == '"') {
            // A blank or the end of the line must follow, so `"a"b` and `"key"=1` are errors
            // rather than two joined fields.
            if (i < line.size() && !isBlank(line[i])) {
                err = "text after a closing quote";
                return false;
            }
            return true;
        }
        if (c != '\\') {
            out.push_back(c);
            continue;
        }
        // A backslash as the last character has nothing to escape; leaving the loop reports the
        // quote as unterminated.
        if (i >= line.size()) break;
        char e = line[i++];
        switch (e) {
        case '\\': out.push_back('\\'); break;
        case '"': out.push_back('"'); break;
        case 'n': out.push_back('\n'); break;
        case 'r': out.push_back('\r'); break;
        case 't': out.push_back('\t'); break;
        case 'x': {
            // Both digits are required, so `\x4` before a closing quote fails while `\x41` yields
            // the byte 0x41. Each position is checked against the end before it is read.
            int hi = i < line.size() ? hexDigit(line[i]) : -1;
            int lo = i + 1 < line.size() ? hexDigit(line[i + 1]) : -1;
            if (hi < 0 || lo < 0) {
                err = "bad \\x escape";
                return false;
            }
            out.push_back(static_cast<char>(hi * 16 + lo));
            i += 2;
            break;
        }
        default:
            err = "unknown escape";
            return false;
        }
    }
    err = "unterminated quote";
    return false;
}

// Splits at blanks and at the first '=' of a bare field. For example, `param gain desc="a b"`
// gives the values "param" and "gain" without a key, then key "desc" with value "a b". On failure
// `fields` may already hold the earlier fields.
bool splitFields(std::string_view line, std::vector<Field>& fields, std::string& err) {
    size_t i = 0;
    while (true) {
        while (i < line.size() && isBlank(line[i])) ++i;
        if (i >= line.size()) return true;
        Field f;
        if (line[i] == '"') {
            // A field that opens with a quote is positional, whatever it contains, which lets
            // names hold blanks or '='.
            ++i;
            if (!readQuoted(line, i, f.value, err)) return false;
            fields.push_back(std::move(f));
            continue;
        }
        size_t start = i;
        while (i < line.size() && !isBlank(line[i]) && line[i] != '=' && line[i] != '"') ++i;
        if (i < line.size() && line[i] == '"') {
            err = "quote inside a bare field";
            return false;
        }
        if (i < line.size() && line[i] == '=') {
            f.key.assign(line.substr(start, i - start));
            if (f.key.empty()) {
                err = "field without a key before '='";
                return false;
            }
            ++i;
            if (i < line.size() && line[i] == '"') {
                ++i;
                if (!readQuoted(line, i, f.value, err)) return false;
            } else {
                // Only the first '=' separates, so `desc=a=b` has the value "a=b". `desc=` is
                // accepted with an empty value.
                size_t vs = i;
                while (i < line.size() && !isBlank(line[i])) {
                    if (line[i] == '"') {
                        err = "quote inside a bare value";
                        return false;
                    }
                    ++i;
                }
                f.value.assign(line.substr(vs, i - vs));
            }
        } else {
            f.value.assign(line.substr(start, i - start));
        }
        fields.push_back(std::move(f));
    }
}

// Accepts an optional sign, then decimal or 0x digits, and requires the whole string to be used
// and the value to fit T. `out` is written only on success.
template <class T>
bool parseInt(std::string_view s, T& out) {
    if (s.empty()) return false;
    int base = 10;
    bool negative = false;
    std::string_view digits = s;
    if (digits.front() == '-' || digits.front() == '+') {
        negative = digits.front() == '-';
        digits.remove_prefix(1);
    }
    // The size test leaves a lone "0x" to the decimal path, which stops at the 'x' and fails.
    if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
        base = 16;
        digits.remove_prefix(2);
    }
    if (digits.empty()) return false;
    // The magnitude is read unsigned, so from_chars accepts no second sign, and numbers beyond 64
    // bits are reported as out of range.
    uint64_t magnitude = 0;
    auto r = std::from_chars(digits.data(), digits.data() + digits.size(), magnitude, base);
    if (r.ec != std::errc() || r.ptr != digits.data() + digits.size()) return false;
    if constexpr (std::is_signed_v<T>) {
        using U = std::make_unsigned_t<T>;
        // Negative numbers reach one further than positive ones: for int32_t the limit is
        // 2147483647, or 2147483648 after a minus.
        U limit = static_cast<U>(std::numeric_limits<T>::max()) + (negative ? 1u : 0u);
        if (magnitude > limit) return false;
        // Negating in the unsigned type avoids signed overflow for the lowest value, whose
        // magnitude has no positive counterpart in T.
        out = negative ? static_cast<T>(U(0) - static_cast<U>(magnitude)) : static_cast<T>(magnitude);
    } else {
        // An unsigned type takes "-0" but no other negative number.
        if (negative && magnitude != 0) return false;
        if (magnitude > std::numeric_limits<T>::max()) return false;
        out = static_cast<T>(magnitude);
    }
    return true;
}

bool parseDouble(std::string_view s, double& out) {
    if (s.empty()) return false;
    // from_chars does not accept a leading plus, so it is dropped here.
    if (s.front() == '+') s.remove_prefix(1);
    auto r = std::from_chars(s.data(), s.data() + s.size(), out);
    return r.ec == std::errc() && r.ptr == s.data() + s.size();
}

std::optional<ValueType> typeByName(std::string_view s) {
    if (s == "uint32") return ValueType::UInt32;
    if (s == "int32") return ValueType::Int32;
    if (s == "uint64") return ValueType::UInt64;
    if (s == "int64") return ValueType::Int64;
    if (s == "double") return ValueType::Double;
    if (s == "string") return ValueType::String;
    return std::nullopt;
}

// The kind for a parameter without `kind=`. Entries outrank an array, and an array outranks the
// type, so this must run after all keys are read.
int defaultKind(const DesignParam& p) {
    if (!p.entries.empty()) return 3;
    if (p.isArray()) return 7;
    switch (p.type) {
    case ValueType::UInt32: return 1;
    case ValueType::Int32: return 11;
    case ValueType::UInt64: return 9;
    case ValueType::Int64: return 12;
    case ValueType::Double: return 6;
    case ValueType::String: return 5;
    }
    return 1;
}

// The widest `bits` an integer type allows. Double and String also get 32 here, but param() sets
// them to 64 afterwards.
int fullBits(ValueType t) {
    return (t == ValueType::UInt64 || t == ValueType::Int64) ? 64 : 32;
}

// Sets the limits that hold unless the line gives its own. `type` and `bits` must be final: 8 bits
// give 0 to 255 unsigned and -128 to 127 signed.
void setFullRange(DesignParam& p) {
    switch (p.type) {
    case ValueType::UInt32:
        p.min.u = 0;
        // The full width is handled apart; for 64-bit types below this is essential, as shifting a
        // 64-bit value by 64 is undefined.
        p.max.u = p.bits >= 32 ? 0xffffffffu : ((uint64_t(1) << p.bits) - 1);
        p.inc.u = 1;
        break;
    case ValueType::UInt64:
        p.min.u = 0;
        p.max.u = p.bits >= 64 ? ~uint64_t(0) : ((uint64_t(1) << p.bits) - 1);
        p.inc.u = 1;
        break;
    case ValueType::Int32:
    case ValueType::Int64:
        if (p.bits >= 64) {
            p.min.s = std::numeric_limits<int64_t>::min();
            p.max.s = std::numeric_limits<int64_t>::max();
        } else {
            p.min.s = -(int64_t(1) << (p.bits - 1));
            p.max.s = (int64_t(1) << (p.bits - 1)) - 1;
        }
        p.inc.s = 1;
        break;
    case ValueType::Double:
        p.min.d = -std::numeric_limits<double>::max();
        p.max.d = std::numeric_limits<double>::max();
        p.inc.d = 0.0;
        break;
    case ValueType::String:
        p.min.u = p.max.u = p.inc.u = 0;
        break;
    }
}

// Fills the member of `out` that belongs to the parameter's type. A string parameter has no
// limits, so giving it min, max or inc is an error.
bool parseLimit(const DesignParam& p, std::string_view s, Limit& out) {
    switch (p.type) {
    case ValueType::UInt32:
    case ValueType::UInt64: return parseInt<uint64_t>(s, out.u);
    case ValueType::Int32:
    case ValueType::Int64: return parseInt<int64_t>(s, out.s);
    case ValueType::Double: return parseDouble(s, out.d);
    case ValueType::String: return false;
    }
    return false;
}

// Builds one Design from its lines, given to line() in order, with finish() called once after the
// last. It only refers to the Design, which must outlive it and is left half filled after an
// error.
class Reader {
public:
    explicit Reader(Design& d) : d_(d) {}

    bool line(size_t number, std::string_view text, std::string& err);
    bool finish(std::string& err);

private:
    bool header(const std::vector<Field>& f, std::string& err);
    bool group(const std::vector<Field>& f, std::string& err);
    bool param(const std::vector<Field>& f, std::string& err);
    bool reg(const std::vector<Field>& f, std::string& err);
    bool event(const std::vector<Field>& f, std::string& err);
    bool generator(const std::vector<Field>& f, std::string& err);

    Design& d_;
    bool sawHeader_ = false;
    bool sawName_ = false;
    // The id for the next parameter without `id=`: one above the previous parameter's id, not
    // above the highest so far.
    int32_t nextId_ = 1;
    // The sum of `count` over the accepted parameters, which bounds the size of the whole design
    // and not just of each array.
    size_t totalElements_ = 0;
    // Maps a full path to the group's index in `d_.groups`, the form in which parents and
    // parameters store it.
    std::unordered_map<std::string, int> groupByPath_;
    std::unordered_set<int32_t> paramIds_;
    std::unordered_set<int32_t> registerIds_;
    std::unordered_set<std::string> registerNames_;
    std::unordered_set<int32_t> generatorParams_;  // the trigger and status parameters taken
};

// Until the header has been accepted no other keyword is looked at. After that the keywords may
// come in any order, apart from references, which must name something given earlier.
bool Reader::line(size_t, std::string_view text, std::string& err) {
    std::vector<Field> f;
    if (!splitFields(text, f, err)) return false;
    if (f.empty()) return true;
    if (!f[0].key.empty()) {
        err = "a line must begin with a keyword";
        return false;
    }
    const std::string& kw = f[0].value;
    if (!sawHeader_) {
        if (kw != "vexa-design") {
            err = "the first line must be 'vexa-design 1'";
            return false;
        }
        return header(f, err);
    }
    if (kw == "name") {
        if (sawName_) {
            err = "'name' given twice";
            return false;
        }
        if (f.size() != 2 || !f[1].key.empty()) {
            err = "'name' takes one value";
            return false;
        }
        sawName_ = true;
        d_.name = f[1].value;
        return true;
    }
    if (kw == "group") return group(f, err);
    if (kw == "param") return param(f, err);
    if (kw == "register") return reg(f, err);
    if (kw == "event") return event(f, err);
    if (kw == "trigger-generator") return generator(f, err);
    if (kw == "event-gap") {
        if (f.size() != 1) {
            err = "'event-gap' takes no fields";
            return false;
        }
        // The gap takes a place in the event list, so the events after it keep their index: event,
        // gap, event puts the second event at index 2.
        DesignEvent gap;
        gap.gap = true;
        d_.events.push_back(std::move(gap));
        return true;
    }
    err = "unknown keyword '" + kw.substr(0, 40) + "'";
    return false;
}

bool Reader::header(const std::vector<Field>& f, std::string& err) {
    if (f.size() != 2 || !f[1].key.empty() || f[1].value != "1") {
        err = "unsupported format version";
        return false;
    }
    sawHeader_ = true;
    return true;
}

// Each level must be declared before the one below it: "a/b" needs an earlier "a". "a/" fails for
// its empty last part, and "a//b" fails because its parent "a/" cannot exist.
bool Reader::group(const std::vector<Field>& f, std::string& err) {
    if (f.size() < 2 || !f[1].key.empty() || f[1].value.empty()) {
        err = "'group' needs a path";
        return false;
    }
    DesignGroup g;
    g.path = f[1].value;
    size_t slash = g.path.rfind('/');
    std::string last = slash == std::string::npos ? g.path : g.path.substr(slash + 1);
    if (last.empty() || g.path.front() == '/') {
        err = "empty path component";
        return false;
    }
    if (slash != std::string::npos) {
        auto it = groupByPath_.find(g.path.substr(0, slash));
        if (it == groupByPath_.end()) {
            err = "the parent group must come first";
            return false;
        }
        g.parent = it->second;
    }
    if (groupByPath_.count(g.path)) {
        err = "group given twice";
        return false;
    }
    // The last path component serves as the description unless `desc` replaces it, so "a/b" is
    // described as "b".
    g.desc = last;
    for (size_t i = 2; i < f.size(); ++i) {
        if (f[i].key != "desc") {
            err = "unknown group key";
            return false;
        }
        g.desc = f[i].value;
    }
    // The index is taken before the push, so it is the position the new group is about to get.
    groupByPath_.emplace(g.path, static_cast<int>(d_.groups.size()));
    d_.groups.push_back(std::move(g));
    return true;
}

// Reads the keys in any order, then derives and checks what depends on several of them, and
// changes the Design and the id tables only at the end, once nothing can fail. A repeated key
// overrides the earlier one, except `entry`, which adds another entry.
bool Reader::param(const std::vector<Field>& f, std::string& err) {
    if (f.size() < 2 || !f[1].key.empty() || f[1].value.empty()) {
        err = "'param' needs a name";
        return false;
    }
    DesignParam p;
    p.name = f[1].value;
    if (d_.paramByName.count(p.name)) {
        err = "parameter given twice";
        return false;
    }
    // First pass: the keys that others depend on.
    std::optional<int32_t> id;
    std::optional<int> bits, kind;
    // `init` and the limits are only remembered in the loop, since they cannot be parsed before
    // type and bits are known, and `init=5 type=double` is a valid order.
    const Field* init = nullptr;
    const Field* limits[3] = {nullptr, nullptr, nullptr};
    for (size_t i = 2; i < f.size(); ++i) {
        const Field& k = f[i];
        if (k.key == "cell") {
            if (k.value != "64") {
                err = "bad cell";
                return false;
            }
            p.wholeCell = true;
        } else if (k.key == "id") {
            int32_t v;
            if (!parseInt(k.value, v) || v < 1 || v > kMaxParamId) {
                err = "bad id";
                return false;
            }
            id = v;
        } else if (k.key == "type") {
            auto t = typeByName(k.value);
            if (!t) {
                err = "bad type";
                return false;
            }
            p.type = *t;
        } else if (k.key == "bits") {
            int v;
            if (!parseInt(k.value, v)) {
                err = "bad bits";
                return false;
            }
            bits = v;
        } else if (k.key == "count") {
            uint32_t v;
            if (!parseInt(k.value, v) || v < 1 || v > kMaxArrayCount) {
                err = "bad count";
                return false;
            }
            p.count = v;
        } else if (k.key == "access") {
            if (k.value == "rw") p.access = Access::ReadWrite;
            else if (k.value == "ro") p.access = Access::ReadOnly;
            else if (k.value == "wo") p.access = Access::WriteOnly;
            else {
                err = "bad access";
                return false;
            }
        } else if (k.key == "init") {
            init = &k;
        } else if (k.key == "kind") {
            int v;
            if (!parseInt(k.value, v) || v < 1 || v > 13) {
                err = "bad kind";
                return false;
            }
            kind = v;
        } else if (k.key == "min") {
            limits[0] = &k;
        } else if (k.key == "max") {
            limits[1] = &k;
        } else if (k.key == "inc") {
            limits[2] = &k;
        } else if (k.key == "unit") {
            // The flag tells an empty unit from none at all.
            p.hasUnit = true;
            p.unit = k.value;
        } else if (k.key == "desc") {
            p.desc = k.value;
        } else if (k.key == "group") {
            auto it = groupByPath_.find(k.value);
            if (it == groupByPath_.end()) {
                err = "unknown group";
                return false;
            }
            p.group = it->second;
        } else if (k.key == "entry") {
            // Only the first colon separates: "3:a:b" gives value 3 and name "a:b".
            size_t colon = k.value.find(':');
            EnumEntry e;
            if (colon == std::string::npos || !parseInt(std::string_view(k.value).substr(0, colon), e.value)) {
                err = "bad entry";
                return false;
            }
            e.name = k.value.substr(colon + 1);
            p.entries.push_back(std::move(e));
        } else {
            err = "unknown param key '" + k.key.substr(0, 40) + "'";
            return false;
        }
    }
    if (p.type == ValueType::String && p.isArray()) {
        err = "a string parameter cannot be an array";
        return false;
    }
    if (p.wholeCell && (!p.is64() || p.isArray())) {
        err = "cell=64 needs a scalar 64-bit parameter";
        return false;
    }
    p.bits = bits.value_or(fullBits(p.type));
    // `bits=32` and `bits=64` are tolerated for these types but have no effect, as the stored
    // width is 64 in both cases.
    if (p.type == ValueType::Double || p.type == ValueType::String) {
        if (bits && *bits != 64 && *bits != 32) {
            err = "bits do not apply to this type";
            return false;
        }
        p.bits = 64;
    } else if (p.bits < 1 || p.bits > fullBits(p.type)) {
        err = "bits outside the type's width";
        return false;
    }
    // The running total is at or below the maximum already, so adding one bounded count cannot
    // wrap.
    if (totalElements_ + p.count > kMaxTotalElements) {
        err = "design too large";
        return false;
    }
    // An automatic id can collide too: after `id=5` and then `id=4`, the next default is 5 and is
    // refused.
    p.id = id.value_or(nextId_);
    if (p.id < 1 || p.id > kMaxParamId || paramIds_.count(p.id)) {
        err = "id not unique or out of range";
        return false;
    }
    // The defaults go in first so that the limits given on the line overwrite them one by one.
    setFullRange(p);
    Limit* targets[3] = {&p.min, &p.max, &p.inc};
    for (int i = 0; i < 3; ++i) {
        if (limits[i] && !parseLimit(p, limits[i]->value, *targets[i])) {
            err = "bad limit";
            return false;
        }
    }
    if (init) {
        if (p.type == ValueType::String) {
            // A longer text is cut to kTextCapacity - 1 bytes without an error, whereas a number
            // that does not fit is refused below.
            p.initText = init->value.substr(0, kTextCapacity - 1);
        } else if (!parseValue(p, init->value, p.init)) {
            err = "bad init";
            return false;
        }
    }
    p.kind = kind.value_or(defaultKind(p));
    if (p.desc.empty()) p.desc = p.name;
    totalElements_ += p.count;
    // At the highest id the counter stays put instead of passing the range, so another parameter
    // without an id then fails as a duplicate.
    nextId_ = p.id < kMaxParamId ? p.id + 1 : p.id;
    paramIds_.insert(p.id);
    d_.maxParamId = std::max(d_.maxParamId, p.id);
    // An index is stored because pointers into `params` would break when the vector grows. It must
    // be taken before the push, and `p` is moved only after its last use.
    d_.paramByName.emplace(p.name, d_.params.size());
    d_.params.push_back(std::move(p));
    return true;
}

// Ids and names must each be unique, since registers are looked up by either. Unlike parameters,
// registers get no automatic id, and 0 is a valid one.
bool Reader::reg(const std::vector<Field>& f, std::string& err) {
    if (f.size() < 2 || !f[1].key.empty() || f[1].value.empty()) {
        err = "'register' needs a name";
        return false;
    }
    DesignRegister r;
    r.name = f[1].value;
    bool haveId = false, haveBits = false;
    for (size_t i = 2; i < f.size(); ++i) {
        const Field& k = f[i];
        if (k.key == "id") {
            if (!parseInt(k.value, r.id) || r.id < 0 || r.id > kMaxRegisterId) {
                err = "bad register id";
                return false;
            }
            haveId = true;
        } else if (k.key == "bits") {
            if (!parseInt(k.value, r.bits) || r.bits < 1 || r.bits > kMaxRegisterBits) {
                err = "bad register bits";
                return false;
            }
            haveBits = true;
        } else if (k.key == "writable") {
            if (k.value != "0" && k.value != "1") {
                err = "bad writable";
                return false;
            }
            r.writable = k.value == "1";
        } else {
            err = "unknown register key";
            return false;
        }
    }
    if (!haveId || !haveBits) {
        err = "'register' needs id and bits";
        return false;
    }
    if (registerIds_.count(r.id) || registerNames_.count(r.name)) {
        err = "register given twice";
        return false;
    }
    registerIds_.insert(r.id);
    registerNames_.insert(r.name);
    d_.registers.push_back(std::move(r));
    return true;
}

// The kind is mandatory and its field must come last. Names are not checked for duplicates.
bool Reader::event(const std::vector<Field>& f, std::string& err) {
    if (f.size() != 3 || !f[1].key.empty() || f[1].value.empty() || f[2].key != "kind") {
        err = "'event' needs a name and kind";
        return false;
    }
    DesignEvent e;
    e.name = f[1].value;
    if (!parseInt(f[2].value, e.kind)) {
        err = "bad event kind";
        return false;
    }
    d_.events.push_back(std::move(e));
    return true;
}

// Links three parameters given earlier into one generator, with a mandatory clock and an optional
// offset. The pointers from findParam stay valid because no parameter is added during this call;
// the generator itself keeps ids.
bool Reader::generator(const std::vector<Field>& f, std::string& err) {
    DesignGenerator g;
    const DesignParam* trigger = nullptr;
    const DesignParam* status = nullptr;
    const DesignParam* period = nullptr;
    bool haveClock = false;
    for (size_t i = 1; i < f.size(); ++i) {
        const Field& k = f[i];
        if (k.key == "trigger" || k.key == "status" || k.key == "period") {
            const DesignParam* p = d_.findParam(k.value);
            if (!p) {
                err = "'" + k.key + "' names no parameter given before";
                return false;
            }
            // Arrays, doubles and strings are excluded, so each role is a single integer cell.
            if (p->isArray() || p->type == ValueType::Double || p->type == ValueType::String) {
                err = "'" + k.key + "' must name a scalar integer parameter";
                return false;
            }
            (k.key == "trigger" ? trigger : k.key == "status" ? status : period) = p;
        } else if (k.key == "clock") {
            if (!parseInt(k.value, g.clock) || g.clock < 1 || g.clock > kMaxGeneratorClock) {
                err = "bad clock";
                return false;
            }
            haveClock = true;
        } else if (k.key == "offset") {
            if (!parseInt(k.value, g.offset) || g.offset > kMaxGeneratorOffset) {
                err = "bad offset";
                return false;
            }
        } else {
            err = "unknown trigger-generator field";
            return false;
        }
    }
    if (!trigger || !status || !period || !haveClock) {
        err = "'trigger-generator' needs trigger, status, period and clock";
        return false;
    }
    // Comparing addresses is enough, as equal names lead to the same element of `params`.
    if (trigger == status || trigger == period || status == period) {
        err = "trigger, status and period must be three parameters";
        return false;
    }
    // The trigger must be writable and the status readable; the access of the period is not
    // restricted.
    if (trigger->access == Access::ReadOnly || status->access == Access::WriteOnly) {
        err = "a read-only trigger or a write-only status";
        return false;
    }
    if (period->isSigned()) {
        err = "the period must be an unsigned parameter";
        return false;
    }
    // One set holds both roles, so the trigger of one generator cannot be the status of another
    // either. The period is not entered, so several generators can share it.
    if (generatorParams_.count(trigger->id) || generatorParams_.count(status->id)) {
        err = "the trigger or status parameter serves another generator";
        return false;
    }
    g.trigger = trigger->id;
    g.status = status->id;
    g.period = period->id;
    generatorParams_.insert(g.trigger);
    generatorParams_.insert(g.status);
    d_.generators.push_back(g);
    return true;
}

// Catches what no single line can show: a text of only blanks and comments has no header, and a
// design needs a name line, though its value may be empty.
bool Reader::finish(std::string& err) {
    if (!sawHeader_) {
        err = "empty design";
        return false;
    }
    if (!sawName_) {
        err = "design without 'name'";
        return false;
    }
    return true;
}

} // namespace

// The pointer leads into `params` and is valid only until that vector changes.
const DesignParam* Design::findParam(std::string_view n) const {
    auto it = paramByName.find(std::string(n));
    return it == paramByName.end() ? nullptr : &params[it->second];
}

const DesignRegister* Design::findRegister(int32_t id) const {
    for (const auto& r : registers)
        if (r.id == id) return &r;
    return nullptr;
}

// Keeps the low `bits` bits and, for signed types, copies the top one of them upwards, so a cell
// holds the value as a 64-bit integer. With 8 signed bits, 0x1ff becomes 0xff and then -1, while
// 0x7f stays 127. Integer parameters need `bits` of at least 1.
uint64_t truncateToWidth(const DesignParam& p, uint64_t v) {
    if (p.type == ValueType::Double || p.type == ValueType::String || p.bits >= 64) return v;
    uint64_t mask = (uint64_t(1) << p.bits) - 1;
    v &= mask;
    if (p.isSigned() && (v >> (p.bits - 1)) & 1) v |= ~mask;
    return v;
}

// Turns text into a cell and refuses integers that truncation would change: with 8 bits, an
// unsigned 300 would become 44 and a signed 200 would become -56. Strings do not live in cells, so
// they fail.
bool parseValue(const DesignParam& p, std::string_view s, uint64_t& cell) {
    switch (p.type) {
    case ValueType::UInt32:
    case ValueType::UInt64: {
        uint64_t v;
        if (!parseInt(s, v) || truncateToWidth(p, v) != v) return false;
        cell = v;
        return true;
    }
    case ValueType::Int32:
    case ValueType::Int64: {
        int64_t v;
        if (!parseInt(s, v)) return false;
        // The cell is written before the width test, so a caller must ignore it when the result is
        // false.
        cell = static_cast<uint64_t>(v);
        return truncateToWidth(p, cell) == cell;  // the value fits the declared width
    }
    case ValueType::Double: {
        double v;
        if (!parseDouble(s, v)) return false;
        cell = std::bit_cast<uint64_t>(v);
        return true;
    }
    case ValueType::String: return false;
    }
    return false;
}

// Converts period plus offset, in ticks of a clock given per second, to nanoseconds, and saturates
// instead of wrapping. With clock 1000 and 2500 ticks in total, 2 whole seconds and 500 left over
// give 2500000000. The clock must not be 0, which the parser ensures.
int64_t workNanoseconds(const DesignGenerator& g, uint64_t period) {
    constexpr uint64_t kLongest = std::numeric_limits<int64_t>::max();
    constexpr uint64_t kPerSecond = 1000000000;
    // The test compares against the room left above the offset, because the sum itself could wrap.
    const uint64_t ticks = period > ~uint64_t(0) - g.offset ? ~uint64_t(0) : period + g.offset;
    const uint64_t seconds = ticks / g.clock;
    // This keeps the product below within 64 bits. At exactly 9223372036 seconds the rest can
    // still exceed the signed maximum, so the final min is needed as well.
    if (seconds > kLongest / kPerSecond) return static_cast<int64_t>(kLongest);
    // The rest is below the clock, at most 32 bits: times 1e9 it stays within 64 bits.
    const uint64_t ns = seconds * kPerSecond + ticks % g.clock * kPerSecond / g.clock;
    return static_cast<int64_t>(std::min(ns, kLongest));
}

// The inverse of parseValue for numeric types. Doubles come out in the shortest form that reads
// back to the same value, and 64 bytes hold any of these results. A string parameter gives an
// empty text.
std::string formatValue(const DesignParam& p, uint64_t cell) {
    char buf[64];
    std::to_chars_result r{};
    switch (p.type) {
    case ValueType::UInt32:
    case ValueType::UInt64: r = std::to_chars(buf, buf + sizeof buf, cell); break;
    case ValueType::Int32:
    case ValueType::Int64: r = std::to_chars(buf, buf + sizeof buf, static_cast<int64_t>(cell)); break;
    case ValueType::Double: r = std::to_chars(buf, buf + sizeof buf, std::bit_cast<double>(cell)); break;
    case ValueType::String: return {};
    }
    return std::string(buf, r.ptr);
}

// Writes a value so that splitFields reads back the same bytes. Plain values stay bare, `a b`
// becomes `"a b"`, and an empty value becomes `""`, as it would otherwise vanish from the line.
std::string quoteField(std::string_view v) {
    bool plain = !v.empty();
    // Bytes are taken as unsigned so that those from 0x80 up are not mistaken for control
    // characters; they pass through unchanged.
    for (unsigned char c : v)
        if (c <= ' ' || c == '"' || c == '=' || c == '\\' || c == 0x7f) plain = false;
    if (plain) return std::string(v);
    std::string out = "\"";
    static const char hex[] = "0123456789abcdef";
    for (unsigned char c : v) {
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '"': out += "\\\""; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (c < ' ' || c == 0x7f) {
                out += "\\x";
                // The high digit goes first, as readQuoted expects: byte 0x1f becomes `\x1f`.
                out += hex[c >> 4];
                out += hex[c & 15];
            } else {
                out += static_cast<char>(c);
            }
        }
    }
    out += '"';
    return out;
}

bool parseDesign(std::string_view text, Design& out, std::string& error) {
    // An embedded image may carry trailing NUL bytes; any other NUL is an error.
    while (!text.empty() && text.back() == '\0') text.remove_suffix(1);
    if (text.find('\0') != std::string_view::npos) {
        error = "NUL byte in the design text";
        return false;
    }
    // Parsing fills a local Design, so `out` keeps its old content when any line fails.
    Design d;
    Reader reader(d);
    size_t number = 0;
    size_t pos = 0;
    while (pos <= text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        // Skipped lines are counted too, so the number in an error message matches the line in the
        // text.
        ++number;
        size_t first = line.find_first_not_of(" \t\r");
        // A '#' starts a comment only as the first character that is not blank; after a field it
        // is ordinary text.
        if (first != std::string_view::npos && line[first] != '#') {
            std::string err;
            if (!reader.line(number, line, err)) {
                error = "line " + std::to_string(number) + ": " + err;
                return false;
            }
        }
        // The last line may lack a newline: its end is then the end of the text, and the loop
        // stops after handling it.
        if (end == text.size()) break;
        pos = end + 1;
    }
    if (!reader.finish(error)) return false;
    out = std::move(d);
    return true;
}

} // namespace vexa::sim
