// Saving a whole file as an editor does: the file a path names, through its symbolic links,
// gets the new content and keeps what makes it that file (its links, mode, owner, group).
#pragma once

#include <string>
#include <string_view>

namespace vexa::templates::platform {

// One save. open() settles where the content goes, before anything is written:
// - the path's symbolic links are followed; the file they lead to is the target, and the
//   links stay links;
// - an existing target that is no regular file, or that the caller may not write, is
//   refused, with nothing created or changed;
// - the content goes to a new file with a short unique name in the target's folder, which
//   commit() renames onto the target once it is complete, so the earlier file stays whole
//   until then; an existing target's mode, and its owner and group where the process may
//   set them, are given to the new file;
// - an existing target with more than one hard link, or in a folder that takes no new file,
//   is written in place (open() only opens it).
// A save that is discarded or fails leaves no new file behind.
class FileWriter {
public:
    FileWriter() = default;
    ~FileWriter() { discard(); }
    FileWriter(const FileWriter&) = delete;
    FileWriter& operator=(const FileWriter&) = delete;

    // false when the save cannot be made (see above); nothing is then created or changed.
    bool open(const char* path);
    bool isOpen() const { return fd_ >= 0; }
    // Makes `content` the target's whole content (written, synced, closed, then renamed
    // onto the target or, in place, cut to its length) and ends the save. false when any
    // step failed: the new file is removed and the target is as it was, unless it was
    // being written in place.
    bool commit(std::string_view content);
    // Ends the save without touching the target.
    void discard();

    // open() and commit() in one.
    static bool writeWhole(const char* path, std::string_view content);

private:
    int fd_ = -1;
    std::string target_;  // the file the path leads to
    std::string temp_;    // the new file beside it; empty when written in place
};

}  // namespace vexa::templates::platform
