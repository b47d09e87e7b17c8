#pragma once
// The commands that work on one open applet: params, get, set, xml, save, load, info,
// events, and scripts of several of them. Session.cpp holds the commands and the lookup of
// parameters, Script.cpp the reading of scripts, ValueForms.cpp the forms values are read
// and written in, Listing.cpp the tables and the JSON document.
#include <istream>
#include <map>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "Applet.h"
#include "AppletLog.h"
#include "Catalogue.h"
#include "ErrorText.h"

namespace grabctl {

// Exit codes: a request that was understood but refused, or a library, design, file or
// folder that could not be loaded, written or read; a command line or value not understood.
inline constexpr int kExitFailed = 1;
inline constexpr int kExitNotUnderstood = 2;

// A failed command: what was asked and what was wrong, printed as "<what>: <detail>".
struct Failure {
    std::string what;
    std::string detail;  // for a refusal by the applet "<code>, <meaning>"
    int exitCode = kExitNotUnderstood;
    int code = 0;        // the applet's result code; 0 when the failure is not the applet's

    std::string message() const { return what + ": " + detail; }
};

// The command line or a value was not understood (exit code 2).
[[noreturn]] void notUnderstood(const std::string& what, const std::string& detail);
// Refused without a code of the applet's (a port it lacks), or something could not be
// loaded, written or read (exit code 1).
[[noreturn]] void failed(const std::string& what, const std::string& detail);
// The applet answered `code`, told in words for its kind, with a reason when one is known
// (exit code 1).
[[noreturn]] void refused(const std::string& what, int code, ScanKind kind,
                          const std::string& reason = {});

// One word of a command. A word written with quotes or a backslash is `literal`: a value,
// never an option, whatever it looks like.
struct Word {
    std::string text;
    bool literal = false;

    bool operator==(const Word&) const = default;
};

// Writes `text` to `out`, the standard output, and flushes it; when it cannot be written,
// throws a failure of `what` with the system's reason.
void writeStandardOutput(std::ostream& out, const std::string& text, const std::string& what);

// Words given as they are, none literal (the program's own arguments).
std::vector<Word> plainWords(const std::vector<std::string>& texts);

// Splits one script line into words: blanks separate, double quotes group, a backslash
// keeps the next character (inside quotes and out), and '#' where a word would start begins
// a comment. Throws Failure on an unterminated quote and on a NUL byte before the comment.
std::vector<Word> splitCommandLine(const std::string& line);

class Session {
public:
    // Prints what the commands answer on `out`, a load's warnings on `err`; takes the
    // applet's records from `log` where one is given.
    Session(Applet& applet, std::ostream& out, std::ostream& err, AppletLog* log = nullptr);

    // Runs one command given as words (the command name first); throws Failure. What it
    // printed has reached `out` when it returns: an output that cannot be written is a
    // failure of the command, with the system's reason.
    void execute(const std::vector<Word>& words);

    // Runs one command per line until the end or the first failure, which is printed on
    // `err` with its line number. A UTF-8 byte order mark before the first line is skipped.
    // Returns the exit code: 0, or that of the failure. Throws Failure naming `what` when
    // the script cannot be read (a folder, a read error).
    int runScript(std::istream& in, std::ostream& err, const std::string& what);

private:
    enum class Form { Int32, UInt32, Int64, UInt64, Double, Text, String, Field };

    struct Target {
        int id = 0;
        std::string name;  // catalogue name, or the number as given
        int port = 0;
        std::optional<Description> description;
        Form form = Form::Int32;
        int type = VEXA_VALUE_UINT32;
    };

    struct ValueText;  // a value as the table and the JSON document show it (SessionParts.h)

    struct CommandArgs {
        std::vector<std::string> positional;
        int port = 0;
        std::optional<int> type;
        bool json = false;
        std::string outputFile;
    };
    struct CommandForm;  // a command's usage, options and number of arguments (Session.cpp)

    CommandArgs parseArgs(const std::vector<Word>& words, const CommandForm& form) const;
    void run(const std::vector<Word>& words);

    void listParameters(const CommandArgs& args);
    void getCommand(const CommandArgs& args);
    void setCommand(const CommandArgs& args);
    void xmlCommand(const CommandArgs& args);
    void saveCommand(const CommandArgs& args, bool save);
    void infoCommand();
    void eventsCommand();

    const std::vector<Parameter>& catalogue();
    // The port's descriptions, keyed by id.
    std::map<int, Description> descriptions(int port) const;
    // The id of a name the applet does not resolve itself: a direct design parameter
    // ("DPXA_...") stands with its id in the description only. nullopt when none has it.
    static std::optional<int> describedId(const std::map<int, Description>& descriptions,
                                          const std::string& name);
    Target resolve(const std::string& nameOrId, int port, std::optional<int> type,
                   const std::string& verb, const std::string& shownValue);
    void chooseForm(Target& target, std::optional<int> type, const std::string& what) const;
    ValueText readValue(const Target& target, const std::string& selector, const std::string& what);
    void writeValue(const Target& target, const std::string& value, const std::string& what);
    int32_t integerFromText(const Target& target, const std::string& text, const std::string& what);
    // An enumeration's value as `get` prints it, "3 (LUT_TYPE_PROCESSING)"; nullopt when the
    // text is not of that shape. Refuses a number and a name that disagree.
    std::optional<int32_t> shownEnumValue(const Target& target, const std::string& text,
                                          const std::string& what) const;

    // Throws the applet's refusal when `result` is a code.
    void check(int result, const std::string& what);
    // Throws the applet's refusal of `what` with `code`, its reason followed by what the
    // applet logged about it.
    [[noreturn]] void refusal(const std::string& what, int code, std::string reason = {});

    Applet& applet_;
    std::ostream& output_;
    std::ostream& errors_;
    AppletLog* log_;
    std::string line_;  // "line N: " while a script runs, for the warnings of its commands
    std::ostringstream out_;  // what the command prints, written to output_ when it is done
    ScanKind kind_;
    std::optional<std::vector<Parameter>> catalogue_;
};

}  // namespace grabctl
