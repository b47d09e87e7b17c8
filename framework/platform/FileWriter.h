// Saving a whole file as an editor does: the file a path names, through its symbolic links,
// gets the new content and keeps what makes it that file (its links, mode, owner, group,
// ACL and extended attributes).
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace vexa::templates::platform {

// One save. open() only settles that the save can be made; commit() makes it with the
// whole content at once, so nothing is created before the content is complete:
// - the path's symbolic links are followed; the file they lead to is the target, and the
//   links stay links;
// - an existing target that is no regular file, or that the caller may not write, is
//   refused, with nothing created or changed;
// - the content goes to a new file with a short unique name in the target's folder, which
//   is renamed onto the target once it is complete and synced, so the earlier file stays
//   whole until then; an existing target's owner, group, extended attributes (its ACL
//   among them; one the new file took from a default ACL of the folder is removed) and
//   mode are given to the new file; right before the rename the target is looked at again,
//   and a file that is now there which the caller may not write, or whose owner or group
//   the new file was not given, is left as it is (the save fails); after the rename the
//   folder is synced;
// - the target is written in place when the opened file has more than one hard link, when
//   its folder takes no new file, when the folder is sticky and the caller owns neither
//   file nor folder, when the rename is refused for want of permission or because the
//   target is a mount point (EBUSY), and when the new file cannot be given what the target
//   has of the above. In place, the file is locked exclusively (waiting at most
//   kFileLockWait, FileLock.h), the larger of its length and the content's is reserved
//   (where the file system has no reservation of its own, by writing the blocks the file
//   lacks, or for a file the caller may not read by a look at the free space); a refused
//   reservation cuts the file back to its earlier length, so it is left as it was. After
//   the write the path must still lead to the file written (another save may have renamed
//   its own file over it), or the save fails.
// A save that is discarded or fails leaves no new file behind. After a failed open() or
// commit(), errno holds the reason: the error of the system call that failed first, or
// EISDIR / EINVAL for a target that is a folder / no regular file, ELOOP for links that run
// on too long, EEXIST for another user's file found at the target right before the rename,
// EWOULDBLOCK for a lock not had within its wait, ENOSPC for a free space that cannot hold
// the content, ESTALE for a path that no longer leads to the file written in place.
class FileWriter {
public:
    FileWriter() = default;
    ~FileWriter() { discard(); }
    FileWriter(const FileWriter&) = delete;
    FileWriter& operator=(const FileWriter&) = delete;

    // false when the save cannot be made (see above); nothing is created or changed.
    bool open(const char* path);
    bool isOpen() const { return !path_.empty(); }
    // Makes `content` the target's whole content and ends the save. false when any step
    // failed (EBADF when no save is open): no new file is left and the target is as it
    // was, except after a failed sync of the folder (the new file is then the target) or a
    // failure after the reservation while it was being written in place.
    bool commit(std::string_view content);
    // Ends the save without touching the target.
    void discard() { path_.clear(); }

    // open() and commit() in one.
    static bool writeWhole(const char* path, std::string_view content);

    // For tests: every system call of a save first asks the hook, with the call's name
    // (such as "write" or "rename"); an answer other than 0 fails that call with that
    // error number, without making it. Set only while no save runs; an empty hook ends it.
    using CallHook = std::function<int(const char* call)>;
    static void setCallHook(CallHook hook);

private:
    std::string path_;  // the path of the save settled by open()
};

}  // namespace vexa::templates::platform
