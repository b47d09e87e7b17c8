/*
 * Runs one command at a time on an open applet: execute() buffers the output, run() finds the
 * command's form, parseArgs() checks the words against it, and a command method does the work.
 * Failures found on the way are thrown as Failure, with an exit code and the applet's result code,
 * or 0 where the applet gave none. Commands on a single parameter first pass through resolve(),
 * which joins the applet's lookup and the port's descriptions into a Target. The catalogue is read
 * once per session, the descriptions anew for each use. Log records are taken within the command
 * that caused them, since refusals quote them as reasons.
 */
#include "Session.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "FileWriter.h"
#include "PathTrouble.h"
#include "SessionParts.h"
#include "Text.h"
#include "Values.h"

namespace grabctl {

namespace {

constexpr int kInfoPorts = 0x0700;
constexpr const char* kConfigFileType = ".mcf";
// Names that begin so may be looked up in a port's description tree when the applet's own lookup
// does not know them.
constexpr const char* kDirectPrefix = "DPXA_";
// 256 MiB. The size comes from the applet and is checked against this before a buffer of that
// length is allocated.
constexpr unsigned kMaxXmlLength = 256u << 20;
constexpr int kUnknownName = -2070;
// The applet's refusals of a configuration file: cannot be written or parsed, missing or of
// the wrong type, not of this applet.
constexpr int kFileRefusals[] = {-5001, -2076, -5000};

[[noreturn]] void usage(const std::string& what, const std::string& detail) {
    notUnderstood(what, detail);
}

std::string joined(const std::vector<Word>& words) {
    std::string text;
    for (const auto& w : words) text += (text.empty() ? "" : " ") + w.text;
    return text;
}

}  // namespace

// Code 0 marks a failure without an applet result; the exit code tells a wrong command from a
// failed one.
void notUnderstood(const std::string& what, const std::string& detail) {
    throw Failure{what, detail, kExitNotUnderstood, 0};
}

void failed(const std::string& what, const std::string& detail) {
    throw Failure{what, detail, kExitFailed, 0};
}

// The code is kept in the Failure besides the text, so that listParameters can show the number
// alone.
void refused(const std::string& what, int code, ScanKind kind, const std::string& reason) {
    throw Failure{what, describeError(code, kind) + (reason.empty() ? "" : " (" + reason + ")"),
                  kExitFailed, code};
}


void writeStandardOutput(std::ostream& out, const std::string& text, const std::string& what) {
    // Cleared so that a stream failure which sets no errno is not explained by an older error; the
    // message then ends without a cause.
    errno = 0;
    out << text;
    // Without the flush, a full disk might show up only after the command had been reported as
    // done.
    out.flush();
    if (out) return;
    const int error = errno;
    failed(what, "cannot write the standard output" +
                     (error ? ": " + std::string(std::strerror(error)) : std::string()));
}

Session::Session(Applet& applet, std::ostream& out, std::ostream& err, AppletLog* log)
    : applet_(applet), output_(out), errors_(err), log_(log), kind_(applet.library().scanKind()) {}

// Only negative results are refusals. Positive ones pass, which catalogue() relies on when it
// checks a count.
void Session::check(int result, const std::string& what) {
    if (result < 0) refusal(what, result);
}

// Adds the applet's log texts to the reason, separated by "; ", and throws. Without a log the
// given reason stands alone.
void Session::refusal(const std::string& what, int code, std::string reason) {
    if (log_)
        for (const auto& text : log_->take()) reason += (reason.empty() ? "" : "; ") + text;
    refused(what, code, kind_, reason);
}

namespace {

// Each option is a bit of its own, so a command form can combine them with |.
enum Option : unsigned { kPortOption = 1, kTypeOption = 2, kJsonOption = 4, kOutputOption = 8 };

}  // namespace

struct Session::CommandForm {
    const char* name;
    const char* usage;
    unsigned options;  // the Option bits it takes
    size_t fewest, most;  // arguments besides the options
};

// Sorts the words after the command into options and positional arguments, then checks their
// number and the port. From "get Width --port 1" come the one positional argument "Width" and port
// 1. Options may stand anywhere after the command, and a repeated one overrides the earlier.
Session::CommandArgs Session::parseArgs(const std::vector<Word>& words,
                                        const CommandForm& form) const {
    CommandArgs args;
    const std::string command = form.name;
    const std::string usageText = std::string("usage: ") + form.usage;
    for (size_t i = 1; i < words.size(); ++i) {
        const std::string& w = words[i].text;
        auto taken = [&](Option option) {
            if (!(form.options & option))
                usage(command, command + " takes no " + w + "; " + usageText);
        };
        // Moves i on to the value, so the loop does not meet it again as a word of its own. The
        // value is taken whatever it looks like, even with leading dashes.
        auto operand = [&]() -> const std::string& {
            if (i + 1 >= words.size()) usage(command, w + " needs a value; " + usageText);
            return words[++i].text;
        };
        // Tested before the option names, so a quoted or escaped word can pass as a value that
        // looks like an option.
        if (words[i].literal) {
            args.positional.push_back(w);
        } else if (w == "--port") {
            taken(kPortOption);
            const std::string& v = operand();
            auto port = parseInt32(v);
            if (!port || *port < 0) usage(command, "bad port '" + shortened(v) + "'");
            args.port = *port;
        } else if (w == "--type") {
            taken(kTypeOption);
            const std::string& v = operand();
            auto type = parseInt32(v);
            if (!type) usage(command, "bad value type code '" + shortened(v) + "'");
            args.type = *type;
        } else if (w == "--json") {
            taken(kJsonOption);
            args.json = true;
        } else if (w == "-o") {
            taken(kOutputOption);
            args.outputFile = operand();
            if (args.outputFile.empty()) usage(command, "-o: empty file name");
        } else if (w.size() > 2 && w.rfind("--", 0) == 0) {
            // Only words longer than "--" that start with it count as mistyped options. A value
            // such as -5 goes on as an argument, so negative numbers need no quotes.
            usage(command, "unknown option " + shortened(w) + "; " + usageText);
        } else {
            args.positional.push_back(w);
        }
    }
    if (args.positional.size() < form.fewest || args.positional.size() > form.most)
        usage(command, usageText);
    // a port the applet lacks: every answer would be a refusal, so say so once, naming the
    // parameter where the command has one
    const int ports = applet_.library().infoResult(kInfoPorts);
    // A negative answer means the port count is unknown, and the check is left to the later calls.
    // With 2 ports, port 2 fails here and the message offers "ports 0 to 1".
    if (ports >= 0 && args.port >= ports) {
        std::string what = command;
        if ((command == "get" || command == "set") && !args.positional.empty()) {
            what += " " + shortened(args.positional[0]);
            if (command == "set" && args.positional.size() > 1)
                what += "=" + shortened(args.positional[1]);
        }
        failed(what + portText(args.port),
               "no such port; the applet has " +
                   (ports == 0   ? std::string("none")
                    : ports == 1 ? std::string("port 0 only")
                                 : "ports 0 to " + std::to_string(ports - 1)));
    }
    return args;
}

// The command writes into out_, and only its success sends the text on, so a failed command leaves
// no partial result on the standard output. An empty word list, as from a blank or comment line of
// a script, does nothing.
void Session::execute(const std::vector<Word>& words) {
    if (words.empty()) return;
    out_.str("");
    try {
        run(words);
    } catch (const Failure&) {
        if (log_) log_->take();  // the records asked for come before the failure
        throw;
    }
    // Records left by a successful command are dropped, or the next refusal would quote them as
    // its own reason.
    if (log_) log_->take();
    writeStandardOutput(output_, out_.str(), joined(words));
    out_.str("");
}

void Session::run(const std::vector<Word>& words) {
    // Each row gives name, usage text, permitted options and the fewest and most arguments.
    // parseArgs takes its limits from here, so the command methods can index their required
    // arguments without checking.
    static constexpr CommandForm kCommands[] = {
        {"params", "params [--port N] [--json]", kPortOption | kJsonOption, 0, 0},
        {"get", "get NAME|ID [INDEX|FIRST:COUNT] [--port N] [--type N]",
         kPortOption | kTypeOption, 1, 2},
        {"set", "set NAME|ID VALUE [--port N] [--type N]", kPortOption | kTypeOption, 2, 2},
        {"xml", "xml [--port N] [-o FILE]", kPortOption | kOutputOption, 0, 0},
        {"save", "save FILE.mcf", 0, 1, 1},
        {"load", "load FILE.mcf", 0, 1, 1},
        {"info", "info", 0, 0, 0},
        {"events", "events", 0, 0, 0},
    };
    const std::string& command = words[0].text;
    const auto form = std::find_if(std::begin(kCommands), std::end(kCommands),
                                   [&](const CommandForm& f) { return command == f.name; });
    if (form == std::end(kCommands))
        usage(shortened(command),
              "unknown command (params, get, set, xml, save, load, info, events, run)");
    const CommandArgs args = parseArgs(words, *form);
    // The lookup above has already limited the names, so the last branch stands for "events"
    // without a test. A new row in the table needs a branch of its own here, or it would list the
    // events.
    if (command == "params") listParameters(args);
    else if (command == "get") getCommand(args);
    else if (command == "set") setCommand(args);
    else if (command == "xml") xmlCommand(args);
    else if (command == "save" || command == "load") saveCommand(args, command == "save");
    else if (command == "info") infoCommand();
    else eventsCommand();
}

// The list is stored only once it is complete. If the applet refuses the count, nothing is kept
// and the next call asks again.
const std::vector<Parameter>& Session::catalogue() {
    if (catalogue_) return *catalogue_;
    int count = applet_.nrOfParameters();
    // Has to come before the cast to size_t, which would turn a negative code into an enormous
    // reservation.
    check(count, "list parameters");
    std::vector<Parameter> params;
    params.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        Parameter p;
        p.index = i;
        p.id = applet_.parameterId(i);
        const char* name = applet_.parameterName(i);
        p.name = name ? latin1ToUtf8(name) : "?";
        params.push_back(std::move(p));
    }
    catalogue_ = std::move(params);
    return *catalogue_;
}

// Not cached, because limits can change between commands and a range should be the present one.
std::map<int, Description> Session::descriptions(int port) const {
    return readDescriptions(applet_.parameterInfo(port));
}

// Answers nothing for a name without the direct prefix, even if the tree holds it. The map is
// ordered by id, so among equal names the lowest id wins.
std::optional<int> Session::describedId(const std::map<int, Description>& descriptions,
                                        const std::string& name) {
    if (name.rfind(kDirectPrefix, 0) != 0) return std::nullopt;
    for (const auto& [id, d] : descriptions)
        if (d.name == name) return id;
    return std::nullopt;
}

// Finds the parameter by number or by name and decides how its value is read or written. A number
// is taken as the id without asking whether it exists; an unknown one is left for the applet to
// refuse. The verb and the shown value serve only the messages.
Session::Target Session::resolve(const std::string& nameOrId, int port, std::optional<int> type,
                                 const std::string& verb, const std::string& shownValue) {
    Target t;
    t.port = port;
    t.name = nameOrId;
    // Built when called and not in advance, so a later message carries the name found for a
    // number.
    auto what = [&] { return verb + " " + shortened(t.name) + shownValue + portText(port); };
    const auto described = descriptions(port);
    if (auto number = parseInt32(nameOrId)) {
        t.id = *number;
        for (const auto& p : catalogue())
            if (p.id == t.id) t.name = p.name;
        // The name from the tree replaces the catalogue's only if describedId would find it again,
        // which means that it has the direct prefix.
        if (auto it = described.find(t.id); it != described.end() && !it->second.name.empty())
            if (describedId(described, it->second.name)) t.name = it->second.name;
    } else {
        // The applet's own lookup comes first; the description tree is tried only when it refuses.
        int id = applet_.parameterIdByName(nameOrId.c_str());
        if (id < 0) {
            auto direct = describedId(described, nameOrId);
            if (!direct)
                refusal(what(), id,
                        id == kUnknownName ? "no parameter named " + shortened(nameOrId) : "");
            // Reached only with a value, since refusal() throws.
            id = *direct;
        }
        t.id = id;
    }
    if (auto it = described.find(t.id); it != described.end()) t.description = it->second;
    chooseForm(t, type, what());
    return t;
}

void Session::getCommand(const CommandArgs& args) {
    // An empty selector means the whole parameter, so an argument given as "" has the same effect
    // as none.
    std::string selector = args.positional.size() > 1 ? args.positional[1] : "";
    Target t = resolve(args.positional[0], args.port, args.type, "get", "");
    // an index names an element of an array parameter, described or not
    if (!selector.empty() && !args.type && !t.description) t.form = Form::Field;
    std::string what = "get " + shortened(t.name) +
                       (selector.empty() ? "" : "[" + shortened(selector) + "]") + portText(t.port);
    out_ << readValue(t, selector, what).plain << '\n';
}

// Prints nothing on success; the outcome shows only in the absence of a Failure.
void Session::setCommand(const CommandArgs& args) {
    const std::string& value = args.positional[1];
    Target t = resolve(args.positional[0], args.port, args.type, "set", "=" + shortened(value));
    writeValue(t, value, "set " + shortened(t.name) + "=" + shortened(value) + portText(t.port));
}

// Asks twice: first with a null buffer for the length, then with a buffer of that length for the
// text.
void Session::xmlCommand(const CommandArgs& args) {
    std::string what = "xml" + portText(args.port);
    unsigned length = 0;
    check(applet_.parameterInfoXml(args.port, nullptr, &length), what);
    if (length == 0 || length > kMaxXmlLength) failed(what, "the applet gave no document size");
    std::string text(length, '\0');
    // The call gets a copy to change, while length keeps the true size of the buffer for the
    // search below.
    unsigned size = length;
    check(applet_.parameterInfoXml(args.port, text.data(), &size), what);
    // Cuts at the first NUL, so it does not matter whether the length counted a terminator;
    // without one the whole buffer is kept.
    text.resize(strnlen(text.data(), length));
    if (args.outputFile.empty()) {
        out_ << text;
        // Only the standard output gets a final line break added; a file receives the text exactly
        // as the applet gave it.
        if (!text.empty() && text.back() != '\n') out_ << '\n';
        return;
    }
    const std::string& file = args.outputFile;
    auto cannotWrite = [&](int error) {
        failed(what, "cannot write " + file +
                         (error ? ": " + std::string(std::strerror(error)) : std::string()));
    };
    // A file, or a new one, is saved whole or not at all, so a failed write keeps the earlier
    // file; anything else (the standard output, a fifo, a device) is written as it is.
    struct stat status {};
    if (::stat(file.c_str(), &status) != 0 || S_ISREG(status.st_mode)) {
        errno = 0;
        if (!vexa::templates::platform::FileWriter::writeWhole(file.c_str(), text))
            cannotWrite(errno);
        return;
    }
    // every write and the close are checked, so a full disk is a failure too
    std::FILE* stream = std::fopen(file.c_str(), "wb");
    if (!stream) cannotWrite(errno);
    const bool written = std::fwrite(text.data(), 1, text.size(), stream) == text.size();
    // Saved before fclose, which may overwrite errno. The stream is closed even after a short
    // write, and that first error is then the one told.
    const int writeError = errno;
    if (std::fclose(stream) != 0 && written) cannotWrite(errno);
    if (!written) cannotWrite(writeError);
}

void Session::saveCommand(const CommandArgs& args, bool save) {
    const std::string& file = args.positional[0];
    if (file.empty()) usage(save ? "save" : "load", "empty file name");
    std::string what = (save ? "save " : "load ") + shortened(file);
    const int result = save ? applet_.saveConfig(file.c_str()) : applet_.loadConfig(file.c_str());
    // a load tells every warning the applet logged, whatever it answered
    if (!save && log_)
        for (const auto& text : log_->take())
            errors_ << "grabctl: " << line_ << what << ": warning: " << text << '\n';
    // Results other than the three file refusals take the plain way: check() throws for a negative
    // code and lets the rest pass. Only the file refusals are worth a look at the name and the
    // disk.
    if (std::find(std::begin(kFileRefusals), std::end(kFileRefusals), result) ==
        std::end(kFileRefusals)) {
        check(result, what);
        return;
    }
    // what grabctl can see of the file: its name, and what stands in the way on disk
    std::string reason;
    // The type may stand anywhere in the name, so "a.mcf.bak" does not get this reason.
    if (file.find(kConfigFileType) == std::string::npos)
        reason = std::string("the file name must hold \"") + kConfigFileType + "\"";
    // Looked up after the refusal, so it describes the disk as it is now. It adds to the reason,
    // while the code in the message remains the applet's.
    const std::string trouble = pathTrouble(file, save ? PathUse::Write : PathUse::Read);
    if (!trouble.empty()) reason += (reason.empty() ? "" : "; ") + trouble;
    refusal(what, result, reason);
}

}  // namespace grabctl
