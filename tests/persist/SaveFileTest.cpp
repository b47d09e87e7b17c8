// How the configuration save and the LUT save write their files (both through the
// platform's FileWriter): the file the path names gets the content, whatever links lead to
// it, and keeps its links, mode and owner; a file the user may not write is refused; no
// new file is left beside it.
#include "Fg_ConfigFileParser.h"
#include "LutFile.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <functional>
#include <map>
#include <optional>

#include <grp.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

constexpr uid_t kNobody = 65534;
constexpr int kCannotDrop = 77;     // the child could not become nobody
constexpr int kCannotReach = 78;    // nobody cannot reach the test's folder

// A saver as the applets call it: writes a file for `mark` and answers 0 or `failed`.
struct Saver {
    const char* name;
    const char* extension;
    int failed;
    int (*save)(const char* path, int mark);
};

int saveConfig(const char* path, int mark) {
    Fg_ConfigFileParser p(nullptr, nullptr, 0);
    if (!p.setSaveFile(path)) return Fg_ConfigFileParser::kWriteFailed;
    p.writeConfigFileHeader();
    p.writePortSection(0);
    p.writeConfigFileIntKey("FG_MARK", mark);
    return p.commitSaveFile();
}

int saveLut(const char* path, int mark) {
    LutTable table;
    table.id = 3;
    table.nrOfElements = 64;
    table.values.assign(64, mark);
    return LutFile().writeGrayLut(path, table);
}

void PrintTo(const Saver& saver, std::ostream* out) { *out << saver.name; }

const Saver kSavers[] = {{"config", ".mcf", -5001, &saveConfig}, {"lut", ".lut", -1, &saveLut}};

struct stat statusOf(const fs::path& path) {
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return st;
}

// Every entry below a folder, links not followed, with its kind.
std::map<std::string, fs::file_type> entriesOf(const fs::path& dir) {
    std::map<std::string, fs::file_type> out;
    for (const auto& e : fs::recursive_directory_iterator(dir))
        out[e.path().lexically_relative(dir).string()] = e.symlink_status().type();
    return out;
}

// The folder of one case. When the test runs as root, the folder and what a case makes in
// it belong to nobody, so that a child process that drops to nobody works in it; folders a
// case locks are opened again at the end, so that the folder can be removed.
struct Scene {
    TempDir temp;
    const fs::path& dir = temp.path;
    const std::string extension;
    const bool root = ::geteuid() == 0;
    const std::string old = std::string(10000, 'x') + "old\r\n";  // longer than any save

    explicit Scene(std::string ext) : extension(std::move(ext)) {
        own(dir);
        fs::permissions(dir, fs::perms(0755));
    }
    ~Scene() {
        for (const auto& e : fs::recursive_directory_iterator(dir))
            if (e.is_directory() && !e.is_symlink()) fs::permissions(e.path(), fs::perms::owner_all, fs::perm_options::add);
    }
    std::string name(const std::string& stem) const { return stem + extension; }
    void own(const fs::path& path) const {
        if (root) {
            EXPECT_EQ(::lchown(path.c_str(), kNobody, kNobody), 0) << path;
        }
    }
    fs::path folder(const std::string& name) const {
        fs::create_directory(dir / name);
        own(dir / name);
        return dir / name;
    }
    fs::path file(const fs::path& path, mode_t mode) const {
        writeFile(path, old);
        own(path);
        fs::permissions(path, fs::perms(mode));
        return path;
    }
    void link(const std::string& text, const fs::path& at) const {
        fs::create_symlink(text, at);
        own(at);
    }
};

// What a case gives the save: the path, the file the content must reach, and another name
// that must show it too (or none).
struct Paths {
    fs::path path, target, other;
};

// Runs the save in a child process: as nobody when the test runs as root (a file's mode
// binds only a user without root's rights), and under a file size limit when one is given.
// The save's answer; none, with the reason, when the child could not become that user.
std::optional<int> saveInChild(const Saver& saver, const Scene& scene, const std::string& path, int mark,
                               bool asUser, rlim_t sizeLimit, std::string& why) {
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) {
        ADD_FAILURE() << "no pipe";
        return std::nullopt;
    }
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(pipeFds[0]);
        if (asUser && scene.root &&
            (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0))
            ::_exit(kCannotDrop);
        if (::access(scene.dir.c_str(), X_OK) != 0) ::_exit(kCannotReach);
        if (sizeLimit != 0) {
            std::signal(SIGXFSZ, SIG_IGN);  // a write beyond the limit then fails with EFBIG
            const rlimit limit{sizeLimit, sizeLimit};
            if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(1);
        }
        const int rc = saver.save(path.c_str(), mark);
        ::_exit(::write(pipeFds[1], &rc, sizeof rc) == sizeof rc ? 0 : 1);
    }
    ::close(pipeFds[1]);
    int rc = 0;
    const bool answered = pid > 0 && ::read(pipeFds[0], &rc, sizeof rc) == sizeof rc;
    ::close(pipeFds[0]);
    int status = 0;
    if (pid > 0) ::waitpid(pid, &status, 0);
    if (answered) return rc;
    const int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (code == kCannotDrop) why = "the test runs as root and may not drop its ids to 65534";
    else if (code == kCannotReach) why = "user 65534 cannot reach the test folder " + scene.dir.string();
    else ADD_FAILURE() << "the saving child ended without an answer (status " << status << ")";
    return std::nullopt;
}

struct Case {
    const char* what;
    bool asUser;       // saved by a user whom the modes bind (a child; nobody when root)
    rlim_t sizeLimit;  // the child's file size limit, 0 for none
    bool saved;        // 0, or the saver's failure code with the file unchanged
    bool inPlace;      // the file keeps its inode
    std::function<Paths(const Scene&)> prepare;
};

class SaveFile : public ::testing::TestWithParam<Saver> {};

TEST_P(SaveFile, WritesTheFileThePathNamesAsAnEditorWould) {
    const Saver& saver = GetParam();
    const std::string longName(250 - std::strlen(saver.extension), 'n');
    const Case cases[] = {
        {"a link into another folder: the file it names gets the content, the link stays", false, 0, true, false,
         [](const Scene& s) {
             const fs::path real = s.file(s.folder("sub") / s.name("real"), 0644);
             s.link("sub/" + s.name("real"), s.dir / s.name("link"));
             return Paths{s.dir / s.name("link"), real, {}};
         }},
        {"links to a link to no file yet: the file they name is made", false, 0, true, false,
         [](const Scene& s) {
             s.folder("sub");
             s.link("sub/" + s.name("new"), s.dir / s.name("a"));
             s.link(s.name("a"), s.dir / s.name("b"));
             return Paths{s.dir / s.name("b"), s.dir / "sub" / s.name("new"), {}};
         }},
        {"a file of mode 0600 keeps its mode, owner and group", false, 0, true, false,
         [](const Scene& s) {
             const fs::path f = s.file(s.dir / s.name("private"), 0600);
             return Paths{f, f, {}};
         }},
        {"a file of two hard links stays one file under both names", false, 0, true, true,
         [](const Scene& s) {
             const fs::path a = s.file(s.dir / s.name("a"), 0644);
             fs::create_hard_link(a, s.dir / s.name("b"));
             return Paths{a, a, s.dir / s.name("b")};
         }},
        {"a read-only file is refused and left as it was", true, 0, false, false,
         [](const Scene& s) {
             const fs::path f = s.file(s.dir / s.name("readonly"), 0444);
             return Paths{f, f, {}};
         }},
        {"a writable file in a folder that takes no new file is written in place", true, 0, true, true,
         [](const Scene& s) {
             const fs::path locked = s.folder("locked");
             const fs::path f = s.file(locked / s.name("cam"), 0640);
             fs::permissions(locked, fs::perms(0555));
             return Paths{f, f, {}};
         }},
        {"a name of 250 characters", false, 0, true, false,
         [&](const Scene& s) {
             const fs::path f = s.file(s.dir / (longName + s.extension), 0644);
             return Paths{f, f, {}};
         }},
        {"a write that fails part-way leaves the earlier file whole", false, 16, false, false,
         [](const Scene& s) {
             const fs::path f = s.file(s.dir / s.name("full"), 0644);
             return Paths{f, f, {}};
         }},
        {"a new file takes the mode the umask leaves", false, 0, true, false,
         [](const Scene& s) { return Paths{s.dir / s.name("new"), s.dir / s.name("new"), {}}; }},
    };
    // What a save of the mark writes to a new file.
    const int mark = 4093;
    std::string written;
    {
        TempDir plain;
        const std::string path = plain.file(std::string("ref") + saver.extension);
        ASSERT_EQ(saver.save(path.c_str(), mark), 0);
        written = readFile(path);
        ASSERT_NE(written.find("4093;\r\n"), std::string::npos);
    }
    const mode_t umask = ::umask(0);
    ::umask(umask);
    std::vector<std::string> skipped;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Scene scene(saver.extension);
        const Paths p = c.prepare(scene);
        const bool existed = fs::exists(p.target);
        struct stat before {};
        if (existed) before = statusOf(p.target);
        auto entries = entriesOf(scene.dir);

        int rc = 0;
        if (c.asUser || c.sizeLimit != 0) {
            std::string why;
            const auto answer = saveInChild(saver, scene, p.path.string(), mark, c.asUser, c.sizeLimit, why);
            if (!answer) {
                if (!why.empty()) skipped.push_back(std::string(c.what) + ": " + why);
                continue;
            }
            rc = *answer;
        } else {
            rc = saver.save(p.path.c_str(), mark);
        }

        EXPECT_EQ(rc, c.saved ? 0 : saver.failed);
        EXPECT_EQ(readFile(p.target), c.saved ? written : scene.old);
        if (!p.other.empty()) {
            EXPECT_EQ(readFile(p.other), readFile(p.target));
        }
        // Nothing but the file the save makes is added; links stay links.
        if (!existed && c.saved) entries[p.target.lexically_relative(scene.dir).string()] = fs::file_type::regular;
        EXPECT_EQ(entriesOf(scene.dir), entries);
        if (!fs::exists(p.target)) continue;
        const struct stat after = statusOf(p.target);
        EXPECT_EQ(after.st_mode & 07777, existed ? before.st_mode & 07777 : 0666 & ~umask);
        if (existed) {
            EXPECT_EQ(after.st_uid, before.st_uid);
            EXPECT_EQ(after.st_gid, before.st_gid);
            EXPECT_EQ(after.st_nlink, before.st_nlink);
            EXPECT_EQ(after.st_ino == before.st_ino, c.inPlace || !c.saved);
        }
    }
    if (!skipped.empty()) {
        std::string reasons;
        for (const std::string& s : skipped) reasons += "\n  " + s;
        GTEST_SKIP() << "not run:" << reasons;
    }
}

INSTANTIATE_TEST_SUITE_P(Savers, SaveFile, ::testing::ValuesIn(kSavers),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
