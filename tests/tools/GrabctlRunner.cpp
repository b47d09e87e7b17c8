/*
 * Starts the program at GRABCTL_PATH with its standard streams tied to files in a scratch folder,
 * waits for it to end and reads the files back into an Outcome. With files instead of pipes, the
 * child cannot block on a full pipe while the parent waits. The folder is removed on return, so
 * the results are read before that.
 */
#include "GrabctlRunner.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace grabctl_test {

ScratchFolder::ScratchFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "grabctl-test-XXXXXX").string();
    // mkdtemp replaces the X characters in place, so the string holds the real name afterwards.
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

ScratchFolder::~ScratchFolder() {
    // With an error code given, a failed removal does not throw out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void writeFile(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

Outcome runGrabctl(const std::vector<std::string>& args, const std::string& input,
                   const std::string& output) {
    ScratchFolder io;
    writeFile(io.file("in"), input);

    std::vector<std::string> argv{GRABCTL_PATH};
    argv.insert(argv.end(), args.begin(), args.end());
    // These pointers lead into the strings of argv, which must stay unchanged until the spawn.
    std::vector<char*> argp;
    for (auto& s : argv) argp.push_back(s.data());
    argp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, io.file("in").c_str(), O_RDONLY, 0);
    const std::string outPath = output.empty() ? io.file("out") : output;
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    posix_spawn_file_actions_addopen(&actions, 2, io.file("err").c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = 0;
    int spawned = posix_spawn(&pid, argp[0], &actions, nullptr, argp.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawn returns the error number itself and does not report through errno.
    if (spawned != 0) throw std::runtime_error(std::string("spawn failed: ") + strerror(spawned));

    int status = 0;
    waitpid(pid, &status, 0);
    Outcome o;
    o.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (output.empty()) o.out = readFile(io.file("out"));
    o.err = readFile(io.file("err"));
    return o;
}

}  // namespace grabctl_test
