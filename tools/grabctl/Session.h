#pragma once
// The commands that work on one open applet: params, get, set, xml, save, load, info,
// events, and scripts of several of them.
#include <istream>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "Applet.h"
#include "Catalogue.h"

namespace grabctl {

// A failed command: what was asked and why. With an applet result code the message is
// "<what>: <code>, <meaning>", else "<what>: <detail>".
struct Failure {
    std::string what;
    int code = 0;        // applet result code, 0 for a usage or input error
    std::string detail;  // for usage or input errors

    std::string message() const;
    int exitCode() const { return code != 0 ? 1 : 2; }
};

// Splits one command line into words: blanks separate, double quotes group (a backslash
// inside quotes keeps the next character), '#' outside quotes starts a comment.
// Throws Failure on an unterminated quote.
std::vector<std::string> splitCommandLine(const std::string& line);

class Session {
public:
    Session(Applet& applet, std::ostream& out);

    // Runs one command given as words (the command name first); throws Failure.
    void execute(const std::vector<std::string>& words);

    // Runs one command per line until the end or the first failure, which is printed on
    // `err` with its line number. Returns the exit code: 0, or that of the failure.
    int runScript(std::istream& in, std::ostream& err);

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

    struct ValueText;  // a value as the table and the JSON document show it (Session.cpp)

    struct CommandArgs {
        std::vector<std::string> positional;
        int port = 0;
        std::optional<int> type;
        bool json = false;
        std::string outputFile;
    };

    CommandArgs parseArgs(const std::vector<std::string>& words, const std::string& usage) const;

    void listParameters(const CommandArgs& args);
    void getCommand(const CommandArgs& args);
    void setCommand(const CommandArgs& args);
    void xmlCommand(const CommandArgs& args);
    void saveCommand(const CommandArgs& args, bool save);
    void infoCommand();
    void eventsCommand();

    const std::vector<Parameter>& catalogue();
    Target resolve(const std::string& nameOrId, int port, std::optional<int> type,
                   const std::string& verb, const std::string& shownValue);
    void chooseForm(Target& target, std::optional<int> type, const std::string& what) const;
    ValueText readValue(const Target& target, const std::string& selector, const std::string& what);
    void writeValue(const Target& target, const std::string& value, const std::string& what);
    int32_t integerFromText(const Target& target, const std::string& text, const std::string& what);

    Applet& applet_;
    std::ostream& out_;
    std::optional<std::vector<Parameter>> catalogue_;
};

}  // namespace grabctl
