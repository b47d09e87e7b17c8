// How the configuration save and the LUT save write their files (both through the
// platform's FileWriter): the file the path names gets the content, whatever links lead to
// it, and keeps its links, mode, owner, ACL and extended attributes; a file the user may
// not write is refused; no new file is left beside it; racing saves, a failed system call
// or a stop at any call leave a whole file, and a failed save leaves errno its reason.
#include "Fg_ConfigFileParser.h"
#include "LutFile.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <map>
#include <optional>
#include <set>
#include <thread>

#include <fcntl.h>
#include <grp.h>
#include <linux/posix_acl.h>
#include <linux/posix_acl_xattr.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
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

// A file's extended attributes, its ACL among them, by name.
std::map<std::string, std::string> attributesOf(const fs::path& file) {
    std::map<std::string, std::string> out;
    std::string names(65536, '\0');
    const ssize_t n = ::listxattr(file.c_str(), names.data(), names.size());
    for (std::size_t at = 0; n > 0 && at < static_cast<std::size_t>(n); at = names.find('\0', at) + 1) {
        const std::string name = names.c_str() + at;
        std::string value(65536, '\0');
        const ssize_t size = ::getxattr(file.c_str(), name.c_str(), value.data(), value.size());
        value.resize(size < 0 ? 0 : static_cast<std::size_t>(size));
        out[name] = value;
    }
    return out;
}

// An ACL as the system keeps it in "system.posix_acl_access" or "system.posix_acl_default":
// the version, then per entry its tag, permissions and id, little-endian.
std::string aclOf(std::initializer_list<std::array<std::uint32_t, 3>> entries) {
    std::string text;
    const auto put = [&](std::uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i) text += static_cast<char>((value >> (8 * i)) & 0xff);
    };
    put(POSIX_ACL_XATTR_VERSION, 4);
    for (const auto& [tag, permissions, id] : entries) {
        put(tag, 2);
        put(permissions, 2);
        put(id, 4);
    }
    return text;
}

constexpr std::uint32_t kNoId = static_cast<std::uint32_t>(ACL_UNDEFINED_ID);
constexpr std::uint32_t kRead = ACL_READ, kReadWrite = ACL_READ | ACL_WRITE, kAll = kReadWrite | ACL_EXECUTE;

// What a case gives the save: the path, the file the content must reach, and another name
// that must show it too (or none).
struct Paths {
    fs::path path, target, other;
    static Paths of(const fs::path& file) { return Paths{file, file, {}}; }  // a file named by its own path
};

// The folder of one case. When the test runs as root, the folder and what a case makes in
// it belong to nobody, so that a child process that drops to nobody works in it; folders a
// case locks are opened again at the end, so that the folder can be removed. What a case
// mounts is unmounted and the locks it holds are let go when the scene ends, whatever the
// case's outcome.
struct Scene {
    TempDir temp;
    const fs::path& dir = temp.path;
    const std::string extension;
    const bool root = ::geteuid() == 0;
    std::string old = std::string(10000, 'x') + "old\r\n";  // longer than any save, unless a case sets it
    std::string unsupported;  // why the case cannot be made here, when it cannot
    std::vector<fs::path> mounts;
    std::vector<int> held;  // descriptors of files locked by the test process

    explicit Scene(std::string ext) : extension(std::move(ext)) {
        own(dir);
        fs::permissions(dir, fs::perms(0755));
    }
    ~Scene() {
        for (auto m = mounts.rbegin(); m != mounts.rend(); ++m) EXPECT_EQ(::umount2(m->c_str(), MNT_DETACH), 0) << *m;
        for (const int fd : held) ::close(fd);
        for (const auto& e : fs::recursive_directory_iterator(dir))
            if (e.is_directory() && !e.is_symlink()) fs::permissions(e.path(), fs::perms::owner_all, fs::perm_options::add);
    }
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;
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
    // Sets an extended attribute (an ACL too); a file system that keeps none makes the case
    // unsupported.
    void attribute(const fs::path& path, const char* name, const std::string& value) {
        if (::setxattr(path.c_str(), name, value.data(), value.size(), 0) != 0 && unsupported.empty())
            unsupported = path.filename().string() + " takes no " + name + ": " + std::strerror(errno);
    }
    // A file of mode 0640 whose ACL lets nobody read and write it, with an attribute of its user.
    fs::path fileWithAcl(const fs::path& path) {
        const fs::path f = file(path, 0640);
        attribute(f, "system.posix_acl_access",
                  aclOf({{ACL_USER_OBJ, kReadWrite, kNoId}, {ACL_USER, kReadWrite, kNobody},
                         {ACL_GROUP_OBJ, kRead, kNoId}, {ACL_MASK, kReadWrite, kNoId}, {ACL_OTHER, 0, kNoId}}));
        attribute(f, "user.origin", "camera room 2");
        return f;
    }
    // A private file (0600, no ACL) in a folder whose default ACL, set after the file was
    // made, would let nobody read and write every file made in it.
    fs::path privateFileUnderDefaultAcl() {
        const fs::path shared = folder("shared");
        const fs::path f = file(shared / name("private"), 0600);
        attribute(shared, "system.posix_acl_default",
                  aclOf({{ACL_USER_OBJ, kAll, kNoId}, {ACL_USER, kAll, kNobody}, {ACL_GROUP_OBJ, kAll, kNoId},
                         {ACL_MASK, kAll, kNoId}, {ACL_OTHER, kAll, kNoId}}));
        return f;
    }
    // A file of two hard links: a save writes it in place.
    Paths twoLinks(mode_t mode) const {
        const fs::path a = file(dir / name("a"), mode);
        fs::create_hard_link(a, dir / name("b"));
        return Paths{a, a, dir / name("b")};
    }
    // Takes the lock `operation` (a flock) on the file through a descriptor of the test
    // process, held until the scene ends.
    void lock(const fs::path& path, int operation) {
        held.push_back(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
        EXPECT_EQ(::flock(held.back(), operation), 0) << path;
    }
    // Mounts `source` over `at` (a bind mount); the case is unsupported where it cannot.
    void bind(const fs::path& source, const fs::path& at) {
        if (::mount(source.c_str(), at.c_str(), nullptr, MS_BIND, nullptr) == 0) mounts.push_back(at);
        else unsupported = std::string("cannot bind-mount a file: ") + std::strerror(errno);
    }
    // Mounts a new file system of `type` (an ext2 or ext4 of 8 MiB, nothing reserved for root)
    // made in an image file at `at`, owned as the scene's files are; the case is unsupported
    // where it cannot.
    void mountImage(const std::string& type, const fs::path& at) {
        const fs::path image = dir / (type + ".img");
        writeFile(image, "");
        fs::resize_file(image, 8 << 20);
        const std::string quiet = " >/dev/null 2>&1";
        if (std::system(("mkfs." + type + " -q -F -m 0 " + image.string() + quiet).c_str()) != 0) {
            unsupported = "mkfs." + type + " could not make an image";
        } else if (std::system(("mount -o loop " + image.string() + " " + at.string() + quiet).c_str()) != 0) {
            unsupported = "cannot mount an image file of " + type;
        } else {
            mounts.push_back(at);
            own(at);
        }
    }
};

// What a save answered, and errno right after it.
struct Answer {
    int rc;
    int error;
};

// Runs the save in a child process: as nobody when the test runs as root (a file's mode
// binds only a user without root's rights), and under a file size limit when one is given.
// The save's answer; none, with the reason, when the child could not become that user.
std::optional<Answer> saveInChild(const Scene& scene, bool asUser, rlim_t sizeLimit, const std::function<int()>& save,
                                  std::string& why) {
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
        Answer answer{};
        answer.rc = save();
        answer.error = errno;
        ::_exit(::write(pipeFds[1], &answer, sizeof answer) == sizeof answer ? 0 : 1);
    }
    ::close(pipeFds[1]);
    Answer answer{};
    const bool answered = pid > 0 && ::read(pipeFds[0], &answer, sizeof answer) == sizeof answer;
    ::close(pipeFds[0]);
    int status = 0;
    if (pid > 0) ::waitpid(pid, &status, 0);
    if (answered) return answer;
    const int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (code == kCannotDrop) why = "the test runs as root and may not drop its ids to 65534";
    else if (code == kCannotReach) why = "user 65534 cannot reach the test folder " + scene.dir.string();
    else ADD_FAILURE() << "the saving child ended without an answer (status " << status << ")";
    return std::nullopt;
}

// A hook of the writer's system calls, which sees the case's paths.
using CaseHook = std::function<int(const char* call, const Paths& paths)>;

struct Case {
    const char* what;
    bool asUser;       // saved by a user whom the modes bind (a child; nobody when root)
    rlim_t sizeLimit;  // the child's file size limit, 0 for none
    bool saved;        // 0, or the saver's failure code with the file unchanged
    bool inPlace;      // the file keeps its inode
    std::function<Paths(Scene&)> prepare;
    const char* onlyRoot = nullptr;  // why the case runs only as root, when it does
    CaseHook hook = {};              // the writer's calls, as the case fails them
    int error = 0;                   // errno after the failed save, when the case names it
};

// Fails the one call `call` with `error`.
CaseHook failing(const char* call, int error) {
    return [call, error](const char* made, const Paths&) { return std::strcmp(made, call) == 0 ? error : 0; };
}

// The cases a test could not run, with their reasons, one a line.
std::string linesOf(const std::vector<std::string>& skipped) {
    std::string lines;
    for (const std::string& s : skipped) lines += "\n  " + s;
    return lines;
}

constexpr const char* kOthersFiles = "only root may make another user's files";
constexpr const char* kMounts = "only root may mount";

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
         [](const Scene& s) { return s.twoLinks(0644); }},
        {"a read-only file is refused and left as it was", true, 0, false, false,
         [](const Scene& s) {
             const fs::path f = s.file(s.dir / s.name("readonly"), 0444);
             return Paths{f, f, {}};
         },
         nullptr, {}, EACCES},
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
         },
         nullptr, {}, EACCES},
        {"a name of 250 characters", false, 0, true, false,
         [&](const Scene& s) {
             const fs::path f = s.file(s.dir / (longName + s.extension), 0644);
             return Paths{f, f, {}};
         }},
        {"a write that fails part-way leaves the earlier file whole", false, 16, false, false,
         [](const Scene& s) {
             const fs::path f = s.file(s.dir / s.name("full"), 0644);
             return Paths{f, f, {}};
         },
         nullptr, {}, EFBIG},
        {"a new file takes the mode the umask leaves", false, 0, true, false,
         [](const Scene& s) { return Paths{s.dir / s.name("new"), s.dir / s.name("new"), {}}; }},
        {"a hard-linked file that cannot grow (a full disk) keeps its earlier content under both names", false, 16,
         false, true,
         [](Scene& s) {
             s.old = "old\r\n";
             return s.twoLinks(0644);
         },
         nullptr, {}, EFBIG},
        {"another user's writable file in a sticky shared folder is written in place", true, 0, true, true,
         [](const Scene& s) {
             const fs::path f = s.othersFile(s.folder("shared"), 0, 01777);
             return Paths{f, f, {}};
         },
         kOthersFiles},
        {"another user's writable file in an open folder keeps its owner: written in place", true, 0, true, true,
         [](const Scene& s) {
             const fs::path f = s.othersFile(s.folder("open"), kNobody, 0777);
             return Paths{f, f, {}};
         },
         kOthersFiles},
        {"a mode the new file cannot be given is kept by writing in place", false, 0, true, true,
         [](const Scene& s) {
             const fs::path f = s.file(s.dir / s.name("grouped"), 0640);
             return Paths{f, f, {}};
         },
         nullptr, failing("fchmod", EPERM)},
        {"an ACL and a user's attribute are given to the new file", false, 0, true, false,
         [](Scene& s) { return Paths::of(s.fileWithAcl(s.dir / s.name("shared"))); }},
        {"attributes the new file cannot be given are kept by writing in place", false, 0, true, true,
         [](Scene& s) { return Paths::of(s.fileWithAcl(s.dir / s.name("shared"))); },
         nullptr, failing("fsetxattr", EOPNOTSUPP)},
        {"a private file does not take its folder's default ACL", false, 0, true, false,
         [](Scene& s) { return Paths::of(s.privateFileUnderDefaultAcl()); }},
        {"a default ACL the new file cannot shed is kept off by writing in place", false, 0, true, true,
         [](Scene& s) { return Paths::of(s.privateFileUnderDefaultAcl()); },
         nullptr, failing("fremovexattr", EPERM)},
        {"a reservation refused part-way, the file grown as ext4 grows it, is cut back to its length", false, 0,
         false, true, [](const Scene& s) { return s.twoLinks(0644); }, nullptr,
         [](const char* call, const Paths& p) {
             if (std::strcmp(call, "fallocate") != 0) return 0;
             fs::resize_file(p.target, 1 << 16);
             return ENOSPC;
         },
         ENOSPC},
        {"no reservation of the file system's own: the file's blocks are written instead", false, 0, true, true,
         [](Scene& s) {
             s.old = "old\r\n";
             return s.twoLinks(0644);
         },
         nullptr, failing("fallocate", EOPNOTSUPP)},
        {"no reservation of the file system's own, a file its saver may not read: the free space is looked at", true,
         0, true, true,
         [](Scene& s) {
             s.old = "old\r\n";
             return s.twoLinks(0200);
         },
         "only root reads back a file its saver may not read", failing("fallocate", EOPNOTSUPP)},
        {"no reservation of the file system's own, a file that cannot grow (a full disk) is left as it was", false,
         16, false, true,
         [](Scene& s) {
             s.old = "old\r\n";
             return s.twoLinks(0644);
         },
         nullptr, failing("fallocate", EOPNOTSUPP), EFBIG},
        {"a file another process holds locked: the save waits a bounded time, then leaves it as it was", true, 0,
         false, true,
         [](Scene& s) {
             const Paths p = s.twoLinks(0644);
             s.lock(p.target, LOCK_SH);
             return p;
         },
         nullptr, {}, EWOULDBLOCK},
        {"a rename refused as at a mount point (EBUSY) falls back to writing in place", false, 0, true, true,
         [](const Scene& s) { return Paths::of(s.file(s.dir / s.name("mounted"), 0644)); }, nullptr,
         failing("rename", EBUSY)},
        {"a file mounted over the path (a bind mount) is written in place", false, 0, true, true,
         [](Scene& s) {
             const fs::path source = s.file(s.dir / s.name("source"), 0644);
             const fs::path f = s.file(s.dir / s.name("mounted"), 0644);
             s.bind(source, f);
             return Paths{f, f, source};
         },
         kMounts},
    };
    const int mark = 4093;
    const std::string written = contentOf(saver, mark);
    ASSERT_NE(written.find("4093;\r\n"), std::string::npos);
    const mode_t umask = ::umask(0);
    ::umask(umask);
    std::vector<std::string> skipped;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.onlyRoot != nullptr && ::geteuid() != 0) {
            skipped.push_back(std::string(c.what) + ": " + c.onlyRoot);
            continue;
        }
        Scene scene(saver.extension);
        const Paths p = c.prepare(scene);
        if (!scene.unsupported.empty()) {
            skipped.push_back(std::string(c.what) + ": " + scene.unsupported);
            continue;
        }
        const bool existed = fs::exists(p.target);
        struct stat before {};
        if (existed) before = statusOf(p.target);
        const auto attributes = attributesOf(p.target);
        auto entries = entriesOf(scene.dir);

        Answer answer{};
        {
            const CaseHook& caseHook = c.hook;
            CallHookScope hook([&](const char* call) { return caseHook ? caseHook(call, p) : 0; });
            const auto save = [&] { return saver.save(p.path.c_str(), mark); };
            if (c.asUser || c.sizeLimit != 0) {
                std::string why;
                const auto child = saveInChild(scene, c.asUser, c.sizeLimit, save, why);
                if (!child) {
                    if (!why.empty()) skipped.push_back(std::string(c.what) + ": " + why);
                    continue;
                }
                answer = *child;
            } else {
                answer.rc = save();
                answer.error = errno;
            }
        }

        EXPECT_EQ(answer.rc, c.saved ? 0 : saver.failed);
        if (!c.saved && c.error != 0) {
            EXPECT_EQ(answer.error, c.error) << std::strerror(answer.error);
        }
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
            EXPECT_EQ(attributesOf(p.target), attributes);
        }
    }
    if (!skipped.empty()) GTEST_SKIP() << "not run:" << linesOf(skipped);
}

// Another file put at the target while the save writes (the hook puts it there at the
// save's first sync: by rename once the new file is written, so before the last look and the
// rename; in place once the file is written). By rename, another user's file is left as it
// is and the save fails (EEXIST); a file of the caller's own, as a racing save of the caller
// leaves it, is replaced. In place, the content went to the file that the path no longer
// names, so the save fails (ESTALE) whoever put the other file there.
TEST_P(SaveFile, LooksAtTheTargetAgainBeforeItAnswers) {
    const Saver& saver = GetParam();
    const int mark = 4093;
    const std::string written = contentOf(saver, mark);
    const uid_t self = ::geteuid();
    struct Change {
        const char* what;
        bool existed;  // a file stood at the target when the save began
        bool inPlace;  // it had a second link, so the save went in place
        uid_t owner;   // of the file put there
        bool saved;
        int error;     // errno after a failed save
    };
    const Change changes[] = {
        {"another user's file appears where there was none", false, false, kOther, false, EEXIST},
        {"another user's file replaces the target", true, false, kOther, false, EEXIST},
        {"a file of the caller's own appears where there was none", false, false, self, true, 0},
        {"a file of the caller's own replaces the target", true, false, self, true, 0},
        {"a file of the caller's own replaces the target written in place", true, true, self, false, ESTALE},
    };
    std::vector<std::string> skipped;
    for (const Change& c : changes) {
        SCOPED_TRACE(c.what);
        if (c.owner != self && self != 0) {
            skipped.push_back(std::string(c.what) + ": " + kOthersFiles);
            continue;
        }
        TempDir dir;
        const fs::path target = dir.path / (std::string("cam") + saver.extension);
        const fs::path other = dir.path / "other";
        std::map<std::string, fs::file_type> entries{{target.filename().string(), fs::file_type::regular}};
        if (c.existed) writeFile(target, "old\r\n");
        if (c.inPlace) {
            fs::create_hard_link(target, other);
            entries[other.filename().string()] = fs::file_type::regular;
        }
        const std::string theirs = "theirs\r\n";
        const gid_t group = c.owner == self ? ::getegid() : kOther;
        bool changed = false;
        int rc = 0, error = 0;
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
            error = errno;
        }
        EXPECT_TRUE(changed);
        EXPECT_EQ(rc, c.saved ? 0 : saver.failed);
        if (!c.saved) {
            EXPECT_EQ(error, c.error) << std::strerror(error);
        }
        EXPECT_EQ(readFile(target), c.saved ? written : theirs);
        if (c.inPlace) {
            EXPECT_EQ(readFile(other), written);
        }
        EXPECT_EQ(statusOf(target).st_uid, c.owner);
        EXPECT_EQ(entriesOf(dir.path), entries);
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
        // A save waits for the other's lock a bounded time: on a disk slow enough to sync, it
        // may give up (EWOULDBLOCK), never both.
        const auto savedOrWaitedOut = [&](const Answer& a) {
            return a.rc == 0 || (a.rc == saver.failed && a.error == EWOULDBLOCK);
        };
        for (int round = 0; round < 40; ++round) {
            Answer first{-1, 0}, second{-1, 0};
            std::thread a([&] {
                first.rc = saver.save(target.c_str(), marks[0]);
                first.error = errno;
            });
            std::thread b([&] {
                second.rc = saver.save(other.c_str(), marks[2]);
                second.error = errno;
            });
            a.join();
            b.join();
            ASSERT_TRUE(savedOrWaitedOut(first)) << "round " << round << ": " << first.rc;
            ASSERT_TRUE(savedOrWaitedOut(second)) << "round " << round << ": " << second.rc;
            ASSERT_TRUE(first.rc == 0 || second.rc == 0) << "round " << round;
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
// content. The save answers 0 only where a failed call has another way (what the new file
// is given of the earlier one, its owner, attributes and mode: then in place); otherwise
// errno holds the failed call's error. The file keeps its attribute throughout. No new file
// is left after an error, at most one after a stop.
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
        ::setxattr(target.c_str(), "user.origin", "camera room 2", 13, 0);  // where the file system keeps one
        if (w.inPlace) fs::create_hard_link(target, dir.path / (std::string("other") + saver.extension));
        const auto entries = entriesOf(dir.path);
        const auto attributes = attributesOf(target);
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
        ASSERT_NE(std::count(calls.begin(), calls.end(), w.inPlace ? "fallocate" : "rename"), 0);

        std::string reserved = w.earlier;
        reserved.resize(std::max(w.earlier.size(), fresh.size()), '\0');
        const std::string written = fresh + w.earlier.substr(std::min(w.earlier.size(), fresh.size()));
        // What the calls before call `i` leave.
        const auto leftBefore = [&](std::size_t i) {
            const auto made = [&](const char* call) { return std::find(calls.begin(), calls.begin() + i, call) != calls.begin() + i; };
            if (made("rename")) return fresh;
            if (!made("fallocate")) return w.earlier;
            if (!made("write")) return reserved;
            return made("ftruncate") ? fresh : written;
        };
        const std::set<std::string> giving = {"fchown", "flistxattr", "fgetxattr", "fsetxattr", "fremovexattr", "fchmod"};
        for (std::size_t i = 0; i < calls.size(); ++i) {
            SCOPED_TRACE("call " + std::to_string(i) + ": " + calls[i]);
            for (const int error : {EIO, ENOSPC}) {
                writeFile(target, w.earlier);
                std::size_t seen = 0;
                int rc = 0, reason = 0;
                {
                    CallHookScope hook([&](const char*) { return seen++ == i ? error : 0; });
                    rc = saver.save(target.c_str(), mark);
                    reason = errno;
                }
                const bool otherWay = !w.inPlace && giving.count(calls[i]) != 0;
                EXPECT_EQ(rc, otherWay ? 0 : saver.failed) << std::strerror(error);
                if (!otherWay) {
                    EXPECT_EQ(reason, error) << std::strerror(reason);
                }
                EXPECT_EQ(readFile(target), otherWay ? fresh : leftBefore(i)) << std::strerror(error);
                EXPECT_EQ(entriesOf(dir.path), entries) << std::strerror(error);
                EXPECT_EQ(statusOf(target).st_nlink, links);
                EXPECT_EQ(attributesOf(target), attributes);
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
            EXPECT_EQ(attributesOf(target), attributes);
        }
    }
}

// Fills the file system that holds `folder` up to `room` bytes: the rest is written into a
// file there until the file system refuses more.
void fill(const fs::path& folder, std::size_t room) {
    const fs::path spare = folder / "spare";
    writeFile(spare, std::string(room, 's'));
    const int fd = ::open((folder / "filler").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    for (const std::size_t chunk : {std::size_t{65536}, std::size_t{1024}, std::size_t{1}}) {
        const std::string bytes(chunk, 'f');
        while (::write(fd, bytes.data(), chunk) == static_cast<ssize_t>(chunk)) {}
    }
    ::fsync(fd);
    ::close(fd);
    fs::remove(spare);
    ::sync();
}

// Saves in place on file systems mounted from image files (root only), which the test
// folder's is not: ext2 has no reservation of its own, so the writer writes the blocks the
// file lacks or, for a saver who may not read the file, looks at the free space; a full
// ext4 keeps the blocks a refused reservation got, and the file's length with them. A file
// of two links and 10000 bytes (its first blocks written, which a write that outran the
// free space would overwrite) is given 256 KiB: with room it is saved under both names, on
// a full disk the save fails (ENOSPC) and the file keeps its content and length.
TEST(FileWriterOnDisk, SavesInPlaceWithRoomAndLeavesTheFileOnAFullDisk) {
    if (::geteuid() != 0) GTEST_SKIP() << "not run: " << kMounts;
    struct Disk {
        const char* what;
        const char* type;
        std::optional<std::size_t> room;  // bytes left free, or the whole disk
        bool unreadable;                  // the file is saved by a user who may write it, not read it
    };
    const Disk disks[] = {
        {"ext2 with room", "ext2", std::nullopt, false},
        {"ext2 with room, a file its saver may not read", "ext2", std::nullopt, true},
        {"ext2 full", "ext2", 0, false},
        {"ext2 full, a file its saver may not read", "ext2", 0, true},
        {"ext4 with less room than the save needs", "ext4", 64 * 1024, false},
    };
    const std::string content(256 * 1024, 'n');
    std::vector<std::string> skipped;
    for (const Disk& d : disks) {
        SCOPED_TRACE(d.what);
        Scene scene(".mcf");
        const fs::path disk = scene.folder("disk");
        scene.mountImage(d.type, disk);
        if (!scene.unsupported.empty()) {
            skipped.push_back(std::string(d.what) + ": " + scene.unsupported);
            continue;
        }
        scene.old = std::string(10000, 'o');
        const fs::path a = scene.file(disk / "a.mcf", d.unreadable ? 0200 : 0644), b = disk / "b.mcf";
        fs::create_hard_link(a, b);
        if (d.room) fill(disk, *d.room);
        const auto entries = entriesOf(disk);
        std::string why;
        const auto answer = saveInChild(
            scene, d.unreadable, 0, [&] { return FileWriter::writeWhole(a.c_str(), content) ? 0 : -1; }, why);
        if (!answer) {
            if (!why.empty()) skipped.push_back(std::string(d.what) + ": " + why);
            continue;
        }
        EXPECT_EQ(answer->rc, d.room ? -1 : 0);
        if (d.room) {
            EXPECT_EQ(answer->error, ENOSPC) << std::strerror(answer->error);
        }
        EXPECT_EQ(readFile(a), d.room ? scene.old : content);
        EXPECT_EQ(readFile(b), readFile(a));
        EXPECT_EQ(entriesOf(disk), entries);
    }
    if (!skipped.empty()) GTEST_SKIP() << "not run:" << linesOf(skipped);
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
