#pragma once
// Runs the built grabctl as a process and collects what it printed and its exit code.
#include <string>
#include <vector>

namespace grabctl_test {

struct Outcome {
    int exitCode = -1;  // -1 when the program did not exit normally (a crash)
    std::string out;
    std::string err;
};

// Runs grabctl with these arguments and this text on its standard input. With `output`,
// its standard output goes to that file (such as /dev/full) instead of Outcome::out.
Outcome runGrabctl(const std::vector<std::string>& args, const std::string& input = "",
                   const std::string& output = "");

// A fresh folder under the system's temporary folder, removed with the object.
class ScratchFolder {
public:
    ScratchFolder();
    ~ScratchFolder();
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

std::string readFile(const std::string& path);
void writeFile(const std::string& path, const std::string& text);

}  // namespace grabctl_test
