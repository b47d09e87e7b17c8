// grabctl: plays the host for an applet library on the simulated board.
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "Applet.h"
#include "AppletLog.h"
#include "Discovery.h"
#include "ErrorText.h"
#include "Session.h"
#include "Text.h"
#include "Values.h"

namespace {

// Goes to standard output with exit code 0 for --help, and to standard error with exit code 2 when
// no applet is named. The options listed here must be kept in step with the chain of tests in
// parseOptions.
constexpr const char* kUsage =
    "usage: grabctl [--dir DIR] applets\n"
    "       grabctl [options] APPLET COMMAND [ARGS]\n"
    "\n"
    "commands:\n"
    "  params [--port N] [--json]           every public parameter with value and range\n"
    "  get NAME|ID [INDEX|FIRST:COUNT] [--port N] [--type N]\n"
    "  set NAME|ID VALUE [--port N] [--type N]\n"
    "  xml [--port N] [-o FILE]             parameter description as GenApi XML\n"
    "  save FILE.mcf | load FILE.mcf        camera configuration file\n"
    "  info                                 the applet's information queries\n"
    "  events                               event names and masks\n"
    "  run SCRIPT | run -                   one command per line (no command: standard input)\n"
    "\n"
    "options:\n"
    "  --dir DIR        folder of the applet libraries (default: ../lib beside the program)\n"
    "  --no-defaults    open without writing the parameter defaults (init flag bit 0)\n"
    "  --hap FILE       run the applet on this design file instead of its own\n"
    "  --log LEVEL      show the applet's log records of LEVEL and above on standard error\n";

// An empty folder or hapFile means the option was not given, which works because parseOptions
// rejects empty names. main fills in an empty folder before it is used.
struct Options {
    std::string folder;
    bool noDefaults = false;
    std::string hapFile;
    std::optional<uint32_t> logLevel;
    bool help = false;
    std::vector<std::string> words;  // applet or "applets", then the command
};

// Callers continue without a return after this call, so notUnderstood must not come back.
[[noreturn]] void badUsage(const std::string& text) { grabctl::notUnderstood("usage", text); }

// The options tested by name are taken wherever they stand, even after the applet. Other dash
// words are errors only before the first plain word; later ones go through to the command. So
// "--dir d cam get Width --port 1" leaves the words cam, get, Width, --port, 1. A lone "-" is
// always a plain word, which lets "run -" through.
Options parseOptions(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // Steps i past the value so the loop does not read it as an option. A value that itself
        // starts with a dash is therefore accepted. Call it once per option, since each call
        // consumes another argument.
        auto operand = [&]() -> std::string {
            if (i + 1 >= argc) badUsage(a + " needs a value");
            return argv[++i];
        };
        auto name = [&](const char* kind) {
            std::string text = operand();
            if (text.empty()) badUsage(a + ": empty " + kind + " name");
            return text;
        };
        if (a == "--dir") {
            o.folder = name("folder");
        } else if (a == "--no-defaults") {
            o.noDefaults = true;
        } else if (a == "--hap") {
            o.hapFile = name("file");
        } else if (a == "--log") {
            std::string level = operand();
            o.logLevel = grabctl::parseUInt32(level);
            if (!o.logLevel) badUsage("bad log level '" + grabctl::shortened(level) + "'");
        } else if (a == "-h" || a == "--help") {
            o.help = true;
        } else if (o.words.empty() && a.size() > 1 && a[0] == '-') {
            // the command's own options come after the applet; before it only these
            badUsage("unknown option " + grabctl::shortened(a));
        } else {
            o.words.push_back(a);
        }
    }
    return o;
}

// A library that throws does not end the listing: it adds to the reasons and the loop goes on.
// With at least one row the result is 0, even if others were passed over.
int listApplets(const std::string& folder) {
    std::vector<std::vector<std::string>> rows;
    std::string reasons;  // why each library that is no applet was passed over
    std::vector<std::string> candidates;
    try {
        candidates = grabctl::candidateLibraries(folder);
    } catch (const std::exception& e) {
        grabctl::failed("applets", e.what());
    }
    for (const auto& path : candidates) {
        try {
            grabctl::AppletLibrary lib(path);
            std::string name = lib.infoText(0x1050);
            if (name.empty()) name = grabctl::appletBaseName(path);
            // The queries run inside the try as well, so a library that loads but throws while
            // answering gets a reason and no row.
            rows.push_back({name, std::to_string(lib.infoResult(0x0700)), lib.infoText(0x1060),
                            lib.infoText(0x1010)});
        } catch (const std::exception& e) {
            // the loader names the file it could not load, which may be a library the
            // applet needs: the applet's own file is named first
            std::string why = e.what();
            // Searching back from position 0 can match only at the start, so this is a prefix
            // test. It keeps the path from appearing twice.
            if (why.rfind(path, 0) != 0) why = path + ": " + why;
            reasons += "\n  " + why;
        }
    }
    if (rows.empty()) {
        // libraries that would not load are a failure; a folder without any is not
        if (!reasons.empty()) grabctl::failed("applets", "no applets in " + folder + ":" + reasons);
        grabctl::writeStandardOutput(std::cout, "no applets in " + folder + "\n", "applets");
        return 0;
    }
    // beside the applets, the libraries that are none are named with the reason
    if (!reasons.empty()) std::cerr << "grabctl: applets: warning: passed over:" << reasons << '\n';
    // Starts at the length of "NAME", so the unsigned subtractions below cannot wrap. With a
    // longest name of 10, the header gets 8 spaces and a 6-letter name gets 6, and both next
    // columns start at offset 12.
    size_t width = 4;
    for (const auto& r : rows) width = std::max(width, r[0].size());
    std::ostringstream table;
    table << "NAME" << std::string(width - 4 + 2, ' ') << "PORTS  VERSION  CATEGORY\n";
    for (const auto& r : rows) {
        // The widths 7 and 9 match "PORTS  " and "VERSION  " in the header. A port count of "2"
        // gets 6 spaces; a text that fills its column gets one space instead of a wrapped
        // difference, and pushes the rest of its row to the right.
        table << r[0] << std::string(width - r[0].size() + 2, ' ') << r[1]
              << std::string(r[1].size() < 7 ? 7 - r[1].size() : 1, ' ') << r[2]
              << std::string(r[2].size() < 9 ? 9 - r[2].size() : 1, ' ') << r[3] << '\n';
    }
    grabctl::writeStandardOutput(std::cout, table.str(), "applets");
    return 0;
}

// The locals depend on their order: session uses handle and log, and handle uses library.
// Destruction runs in reverse, so the handle goes before the library it was opened on.
int runApplet(const Options& o) {
    const std::string& applet = o.words[0];
    std::string path = grabctl::appletLibraryPath(applet, o.folder);
    std::vector<std::string> command(o.words.begin() + 1, o.words.end());
    // Checked before anything is loaded, so a malformed run line is reported without opening the
    // applet.
    if (!command.empty() && command[0] == "run") {
        if (command.size() > 2) badUsage("run SCRIPT");
        if (command.size() == 2 && command[1].empty()) badUsage("run: empty file name");
    }
    // the dispatcher's level is handed out when the applet's loggers register
    grabctl::AppletLog log(path, o.logLevel, std::cerr);
    // The optional lets construction happen inside the try while the object outlives it.
    std::optional<grabctl::AppletLibrary> library;
    try {
        library.emplace(path);
    } catch (const std::exception& e) {
        grabctl::failed("open " + applet, "cannot load " + path + ": " + e.what());
    }
    grabctl::Applet::Options open;
    open.initFlags = o.noDefaults ? 1 : 0;
    open.hapFile = o.hapFile;
    open.appletName = grabctl::appletBaseName(path);
    std::optional<grabctl::Applet> handle;
    try {
        handle.emplace(*library, open);
    } catch (const grabctl::Applet::OpenError& e) {
        // what the applet logged of its failed start names the cause
        std::string reason = e.detail;
        // The separator is skipped while reason is empty: detail "a" with texts "b" and "c" gives
        // "a; b; c", and without detail "b; c".
        for (const auto& text : log.take()) reason += (reason.empty() ? "" : "; ") + text;
        grabctl::refused("open " + applet, e.code, library->scanKind(), reason);
    }
    // After a successful open the texts gathered so far are discarded, as they explain no failure.
    log.take();
    grabctl::Session session(*handle, std::cout, std::cerr, &log);
    if (command.empty() || command[0] == "run") {
        // Only "run" with an operand has two words here; no command and a bare "run" both become
        // "-", standard input.
        std::string script = command.size() == 2 ? command[1] : "-";
        if (script == "-") return session.runScript(std::cin, std::cerr, "run -");
        std::ifstream in(script);
        if (!in)
            grabctl::failed("run " + script,
                            std::string("cannot read the script: ") + std::strerror(errno));
        return session.runScript(in, std::cerr, "run " + script);
    }
    session.execute(grabctl::plainWords(command));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        Options o = parseOptions(argc, argv);
        if (o.help) {
            grabctl::writeStandardOutput(std::cout, kUsage, "--help");
            return 0;
        }
        if (o.words.empty()) {
            std::cerr << kUsage;
            return 2;
        }
        // Resolved only now, so help and the bare usage text do not depend on finding the default
        // folder.
        if (o.folder.empty()) o.folder = grabctl::defaultAppletFolder();
        if (o.words[0] == "applets") {
            if (o.words.size() != 1) badUsage("applets takes no arguments");
            // every library of the folder finds the same dispatcher
            grabctl::AppletLog log(o.folder + "/", o.logLevel, std::cerr);
            return listApplets(o.folder);
        }
        return runApplet(o);
    } catch (const grabctl::Failure& f) {
        // Flushed first so that output already produced comes before the message when both streams
        // share a terminal.
        std::cout.flush();
        std::cerr << "grabctl: " << f.message() << '\n';
        return f.exitCode;
    } catch (const std::exception& e) {
        std::cerr << "grabctl: " << e.what() << '\n';
        return 1;
    } catch (...) {
        std::cerr << "grabctl: unexpected failure\n";
        return 1;
    }
}
