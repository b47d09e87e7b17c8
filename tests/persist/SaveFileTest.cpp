// How the configuration save and the LUT save write their files (both through the
// platform's FileWriter): the file the path names gets the content, whatever links lead to
// it, and keeps its links, mode and owner; a file the user may not write is refused; no
// new file is left beside it; racing saves, a failed system call or a stop at any call
// leave a whole file.
#include "Fg_ConfigFileParser.h"
#include "LutFile.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <thread>

#include <grp.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using vexa::templates::platform::FileWriter;

constexpr uid_t kNobody = 65534;
constexpr uid_t kOther = 1;         // a third user, whose files neither the test nor nobody own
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
    std::string old = std::string(10000, 'x') + "old\r\n";  // longer than any save, unless a case sets it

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
        if (root) ownBy(path, kNobody);
    }
    static void ownBy(const fs::path& path, uid_t user) {
        EXPECT_EQ(::lchown(path.c_str(), user, user), 0) << path;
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
    // A file of mode 0666 that belongs to a third user, in the folder given that owner and mode.
    fs::path othersFile(const fs::path& folder, uid_t folderOwner, mode_t folderMode) const {
        ownBy(folder, folderOwner);
        fs::permissions(folder, fs::perms(folderMode));
        const fs::path f = file(folder / name("cam"), 0666);
        ownBy(f, kOther);
        return f;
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
    std::function<Paths(Scene&)> prepare;
    bool otherUsers = false;           // the case makes files of other users: root only
    const char* failedCall = nullptr;  // a system call of the writer that fails (EPERM)
};

// The cases a test could not run, with their reasons, one a line.
std::string linesOf(const std::vector<std::string>& skipped) {
    std::string lines;
    for (const std::string& s : skipped) lines += "\n  " + s;
    return lines;
}

constexpr const char* kOnlyRoot = ": only root may make another user's files";

// Fails the writer's system calls as the hook says, for the scope's life.
struct CallHookScope {
    explicit CallHookScope(FileWriter::CallHook hook) { FileWriter::setCallHook(std::move(hook)); }
    ~CallHookScope() { FileWriter::setCallHook({}); }
    CallHookScope(const CallHookScope&) = delete;
    CallHookScope& operator=(const CallHookScope&) = delete;
};

// What a save of `mark` writes to a new file.
std::string contentOf(const Saver& saver, int mark) {
    TempDir plain;
    const std::string path = plain.file(std::string("ref") + saver.extension);
    EXPECT_EQ(saver.save(path.c_str(), mark), 0);
    return readFile(path);
}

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
        {"a folder that cannot be read, so not synced, refuses the save before the rename", true, 0, false, false,
         [](const Scene& s) {
             const fs::path unread = s.folder("unread");
             const fs::path f = s.file(unread / s.name("cam"), 0644);
             fs::permissions(unread, fs::perms(0333));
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
        {"a hard-linked file that cannot grow (a full disk) keeps its earlier content under both names", false, 16,
         false, true,
         [](Scene& s) {
             s.old = "old\r\n";
             const fs::path a = s.file(s.dir / s.name("a"), 0644);
             fs::create_hard_link(a, s.dir / s.name("b"));
             return Paths{a, a, s.dir / s.name("b")};
         }},
        {"another user's writable file in a sticky shared folder is written in place", true, 0, true, true,
         [](const Scene& s) {
             const fs::path f = s.othersFile(s.folder("shared"), 0, 01777);
             return Paths{f, f, {}};
         },
         true},
        {"another user's writable file in an open folder keeps its owner: written in place", true, 0, true, true,
         [](const Scene& s) {
             const fs::path f = s.othersFile(s.folder("open"), kNobody, 0777);
             return Paths{f, f, {}};
         },
         true},
        {"a mode the new file cannot be given is kept by writing in place", false, 0, true, true,
         [](const Scene& s) {
             const fs::path f = s.file(s.dir / s.name("grouped"), 0640);
             return Paths{f, f, {}};
         },
         false, "fchmod"},
    };
    const int mark = 4093;
    const std::string written = contentOf(saver, mark);
    ASSERT_NE(written.find("4093;\r\n"), std::string::npos);
    const mode_t umask = ::umask(0);
    ::umask(umask);
    std::vector<std::string> skipped;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.otherUsers && ::geteuid() != 0) {
            skipped.push_back(std::string(c.what) + kOnlyRoot);
            continue;
        }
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
            const char* failed = c.failedCall;
            CallHookScope hook([failed](const char* call) {
                return failed != nullptr && std::strcmp(call, failed) == 0 ? EPERM : 0;
            });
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
    if (!skipped.empty()) GTEST_SKIP() << "not run:" << linesOf(skipped);
}

// Another file put at the target while the save writes its new file (the hook puts it
// there once the new file is synced, so before the last look and the rename): another
// user's file is left as it is and the save fails; a file of the caller's own, as a racing
// save of the caller leaves it, is replaced.
TEST_P(SaveFile, LooksAtTheTargetAgainBeforeTheRename) {
    const Saver& saver = GetParam();
    const int mark = 4093;
    const std::string written = contentOf(saver, mark);
    const uid_t self = ::geteuid();
    struct Change {
        const char* what;
        bool existed;  // a file stood at the target when the save began
        uid_t owner;   // of the file put there
        bool saved;
    };
    const Change changes[] = {
        {"another user's file appears where there was none", false, kOther, false},
        {"another user's file replaces the target", true, kOther, false},
        {"a file of the caller's own appears where there was none", false, self, true},
        {"a file of the caller's own replaces the target", true, self, true},
    };
    std::vector<std::string> skipped;
    for (const Change& c : changes) {
        SCOPED_TRACE(c.what);
        if (c.owner != self && self != 0) {
            skipped.push_back(std::string(c.what) + kOnlyRoot);
            continue;
        }
        TempDir dir;
        const fs::path target = dir.path / (std::string("cam") + saver.extension);
        if (c.existed) writeFile(target, "old\r\n");
        const std::string theirs = "theirs\r\n";
        const gid_t group = c.owner == self ? ::getegid() : kOther;
        bool changed = false;
        int rc = 0;
        {
            CallHookScope hook([&](const char* call) {
                if (std::strcmp(call, "fsync") == 0 && !changed) {
                    changed = true;
                    const fs::path side = dir.path / "side";
                    writeFile(side, theirs);
                    EXPECT_EQ(::chown(side.c_str(), c.owner, group), 0);
                    EXPECT_EQ(::rename(side.c_str(), target.c_str()), 0);
                }
                return 0;
            });
            rc = saver.save(target.c_str(), mark);
        }
        EXPECT_TRUE(changed);
        EXPECT_EQ(rc, c.saved ? 0 : saver.failed);
        EXPECT_EQ(readFile(target), c.saved ? written : theirs);
        EXPECT_EQ(statusOf(target).st_uid, c.owner);
        EXPECT_EQ(entriesOf(dir.path), (std::map<std::string, fs::file_type>{
                                           {target.filename().string(), fs::file_type::regular}}));
    }
    if (!skipped.empty()) GTEST_SKIP() << "not run:" << linesOf(skipped);
}

// Saves racing on one file. By rename: three savers of different content while a reader
// reads the file, every read a whole save. In place (a file of two links): two savers at
// once, round after round, and each round leaves one whole save.
TEST_P(SaveFile, RacingSavesLeaveOneWholeFile) {
    const Saver& saver = GetParam();
    const int marks[] = {7, 4093, 1000000};
    std::set<std::string> wholes;
    for (const int mark : marks) wholes.insert(contentOf(saver, mark));
    ASSERT_EQ(wholes.size(), 3u);
    TempDir dir;
    const fs::path target = dir.path / (std::string("cam") + saver.extension);
    const fs::path other = dir.path / (std::string("other") + saver.extension);
    ASSERT_EQ(saver.save(target.c_str(), marks[0]), 0);
    {
        SCOPED_TRACE("by rename");
        std::atomic<int> running{3}, failed{0};
        std::vector<std::thread> savers;
        for (const int mark : marks)
            savers.emplace_back([&, mark] {
                for (int i = 0; i < 40; ++i)
                    if (saver.save(target.c_str(), mark) != 0) ++failed;
                --running;
            });
        int reads = 0, torn = 0;
        while (running > 0) {
            ++reads;
            if (wholes.count(readFile(target)) == 0) ++torn;
        }
        for (std::thread& t : savers) t.join();
        EXPECT_EQ(failed, 0);
        EXPECT_EQ(torn, 0) << "of " << reads << " reads";
        EXPECT_EQ(statusOf(target).st_nlink, 1u);
        EXPECT_EQ(wholes.count(readFile(target)), 1u);
        EXPECT_EQ(entriesOf(dir.path).size(), 1u);
    }
    {
        SCOPED_TRACE("in place");
        fs::create_hard_link(target, other);
        const ino_t inode = statusOf(target).st_ino;
        for (int round = 0; round < 40; ++round) {
            int first = -1, second = -1;
            std::thread a([&] { first = saver.save(target.c_str(), marks[0]); });
            std::thread b([&] { second = saver.save(other.c_str(), marks[2]); });
            a.join();
            b.join();
            ASSERT_EQ(first, 0) << "round " << round;
            ASSERT_EQ(second, 0) << "round " << round;
            ASSERT_EQ(wholes.count(readFile(target)), 1u) << "round " << round;
        }
        EXPECT_EQ(statusOf(target).st_ino, inode);
        EXPECT_EQ(statusOf(target).st_nlink, 2u);
        EXPECT_EQ(entriesOf(dir.path).size(), 2u);
    }
}

// Every system call of a save failed in turn (with EIO, then ENOSPC), and the save stopped
// before each call as a kill stops it, by rename and in place, the earlier content shorter
// and longer than the new. The target then holds what the calls made so far leave: the
// earlier content until the rename, the new content after it; in place, the earlier content
// until the reservation, then that content followed by zero bytes up to the new length,
// once written the new content followed by the rest of the earlier one, once cut the new
// content. The save answers 0 only where a failed call has another way (the owner or mode
// of the new file: then in place). No new file is left after an error, at most one after a
// stop.
TEST_P(SaveFile, EveryCallFailedOrStoppedLeavesWhatTheDocsSay) {
    const Saver& saver = GetParam();
    const int mark = 4093;
    const std::string fresh = contentOf(saver, mark);
    struct Way {
        const char* what;
        bool inPlace;
        std::string earlier;
    };
    const Way ways[] = {
        {"by rename, the earlier content shorter", false, "old\r\n"},
        {"by rename, the earlier content longer", false, std::string(3 * fresh.size(), 'x')},
        {"in place, the earlier content shorter", true, "old\r\n"},
        {"in place, the earlier content longer", true, std::string(3 * fresh.size(), 'x')},
    };
    for (const Way& w : ways) {
        SCOPED_TRACE(w.what);
        TempDir dir;
        const fs::path target = dir.path / (std::string("cam") + saver.extension);
        writeFile(target, w.earlier);
        if (w.inPlace) fs::create_hard_link(target, dir.path / (std::string("other") + saver.extension));
        const auto entries = entriesOf(dir.path);
        const nlink_t links = w.inPlace ? 2 : 1;

        std::vector<std::string> calls;  // of one whole save
        {
            CallHookScope hook([&](const char* call) {
                calls.emplace_back(call);
                return 0;
            });
            ASSERT_EQ(saver.save(target.c_str(), mark), 0);
        }
        ASSERT_EQ(readFile(target), fresh);
        ASSERT_NE(std::count(calls.begin(), calls.end(), w.inPlace ? "posix_fallocate" : "rename"), 0);

        std::string reserved = w.earlier;
        reserved.resize(std::max(w.earlier.size(), fresh.size()), '\0');
        const std::string written = fresh + w.earlier.substr(std::min(w.earlier.size(), fresh.size()));
        // What the calls before call `i` leave.
        const auto leftBefore = [&](std::size_t i) {
            const auto made = [&](const char* call) { return std::find(calls.begin(), calls.begin() + i, call) != calls.begin() + i; };
            if (made("rename")) return fresh;
            if (!made("posix_fallocate")) return w.earlier;
            if (!made("write")) return reserved;
            return made("ftruncate") ? fresh : written;
        };
        for (std::size_t i = 0; i < calls.size(); ++i) {
            SCOPED_TRACE("call " + std::to_string(i) + ": " + calls[i]);
            for (const int error : {EIO, ENOSPC}) {
                writeFile(target, w.earlier);
                std::size_t seen = 0;
                int rc = 0;
                {
                    CallHookScope hook([&](const char*) { return seen++ == i ? error : 0; });
                    rc = saver.save(target.c_str(), mark);
                }
                const bool otherWay = !w.inPlace && (calls[i] == "fchown" || calls[i] == "fchmod");
                EXPECT_EQ(rc, otherWay ? 0 : saver.failed) << std::strerror(error);
                EXPECT_EQ(readFile(target), otherWay ? fresh : leftBefore(i)) << std::strerror(error);
                EXPECT_EQ(entriesOf(dir.path), entries) << std::strerror(error);
                EXPECT_EQ(statusOf(target).st_nlink, links);
            }
            writeFile(target, w.earlier);
            const pid_t pid = ::fork();
            if (pid == 0) {
                std::size_t seen = 0;
                FileWriter::setCallHook([&](const char*) {
                    if (seen++ == i) ::_exit(0);
                    return 0;
                });
                saver.save(target.c_str(), mark);
                ::_exit(1);
            }
            int status = -1;
            ASSERT_GT(pid, 0);
            ASSERT_EQ(::waitpid(pid, &status, 0), pid);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the save was not stopped";
            EXPECT_EQ(readFile(target), leftBefore(i));
            auto after = entriesOf(dir.path);
            EXPECT_LE(after.size(), entries.size() + 1);
            for (auto e = after.begin(); e != after.end();) {
                if (entries.count(e->first) == 0) {
                    EXPECT_EQ(e->first.rfind(".vx", 0), 0u) << e->first;
                    fs::remove(dir.path / e->first);
                    e = after.erase(e);
                } else {
                    ++e;
                }
            }
            EXPECT_EQ(after, entries);
            EXPECT_EQ(statusOf(target).st_nlink, links);
        }
    }
}

// The configuration save renders the whole file before anything is made: while its keys
// are written (host reads among them), the folder holds nothing new.
TEST(ConfigSave, MakesNothingUntilItCommits) {
    TempDir dir;
    Fg_ConfigFileParser p(nullptr, nullptr, 0);
    ASSERT_TRUE(p.setSaveFile(dir.file("cam.mcf").c_str()));
    p.writeConfigFileHeader();
    p.writePortSection(0);
    EXPECT_TRUE(fs::is_empty(dir.path));
    EXPECT_EQ(p.commitSaveFile(), 0);
    EXPECT_EQ(entriesOf(dir.path).size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Savers, SaveFile, ::testing::ValuesIn(kSavers),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
