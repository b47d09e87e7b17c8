#pragma once
// An applet's design as the build writes it (build/designs/<applet>.hap), edited for a test:
// a parameter's initial value replaced, or a parameter or event line left out. The text
// goes to the runtime stand-in (simrun_useDesign) or into a design file.
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "AppletHarness.h"
#include "TestFiles.h"

namespace coretest {

class DesignText {
public:
    explicit DesignText(const std::string& applet)
        : lines_(split(readFile(buildDir() + "/designs/" + applet + ".hap"))) {}

    // The initial value of the parameter `name`, written as the design format's field text
    // (quote an empty or spaced value: "\"\"").
    DesignText& init(const std::string& name, const std::string& value) {
        for (auto& line : lines_) {
            const auto at = line.find(" init=");
            if (line.rfind("param " + name + " ", 0) != 0 || at == std::string::npos) continue;
            const auto end = line.find(' ', at + 6);
            line = line.substr(0, at) + " init=" + value +
                   (end == std::string::npos ? std::string() : line.substr(end));
        }
        return *this;
    }
    // Leaves out the line of a parameter or an event ("param", "event") of that name.
    DesignText& drop(const std::string& keyword, const std::string& name) {
        std::erase_if(lines_, [&](const std::string& line) {
            const std::string head = keyword + " " + name;
            return line == head || line.rfind(head + " ", 0) == 0;
        });
        return *this;
    }
    std::string text() const {
        std::string out;
        for (const auto& line : lines_) out += line + "\n";
        return out;
    }
    // The names of the lines of one keyword, in file order; `scalarsOnly` leaves out the
    // parameters with an array count.
    std::vector<std::string> names(const std::string& keyword, bool scalarsOnly = false) const {
        std::vector<std::string> out;
        for (const auto& line : lines_) {
            std::istringstream words(line);
            std::string first, name;
            if (!(words >> first >> name) || first != keyword) continue;
            if (scalarsOnly && line.find(" count=") != std::string::npos) continue;
            out.push_back(name);
        }
        return out;
    }

private:
    static std::vector<std::string> split(const std::string& text) {
        std::vector<std::string> out;
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);) out.push_back(line);
        return out;
    }
    std::vector<std::string> lines_;
};

}  // namespace coretest
