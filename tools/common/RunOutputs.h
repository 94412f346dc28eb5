// Everything one replay writes: each file, and each directory of files that
// belong together, replaces the one of an earlier run only when this run
// succeeds, and a failed run takes back what it wrote, directories
// included, keeping only the files that help to see why.
#pragma once

#include <string>
#include <vector>

#include "common/ToolStatus.h"

namespace veduz_tools {

class RunOutputs {
public:
    RunOutputs() = default;
    ~RunOutputs();  // abandons the run unless it was committed
    RunOutputs(const RunOutputs&) = delete;
    RunOutputs& operator=(const RunOutputs&) = delete;

    // Fails when the output directory is a file or cannot be created.
    Status CreateDirectory(const std::string& directory);
    // A file of the run (the library's log and trace, results, timeline):
    // creates the run's own empty "<path>.<pid>.<n>.partial" to write, and
    // its directory; renamed to path on Commit. A path that leads where an
    // output begun before goes fails: one would silently replace the other.
    Status Begin(const std::string& path, std::string* partial);
    // A directory of the run (the library's dumps): creates the run's own
    // empty directory "<path>.<pid>.<n>.partial" to fill. On Commit it
    // replaces the directory at path whole, the earlier one removed only
    // once the new one is in place; an empty one leaves no directory there.
    Status BeginDirectory(const std::string& path, std::string* partial);
    // Puts the begun files and directories into place, after checking that
    // none of their paths is taken by the other kind; on a failure the ones
    // not yet in place are removed.
    Status Commit();
    // Fails when a file cannot be made at path because a directory, a device,
    // a pipe or a socket is there.
    static Status CheckFileName(const std::string& path);
    // Whether two paths, existing or not, name the same file.
    static bool SameFile(const std::string& a, const std::string& b);
    // Removes the begun files and directories, except the files named in
    // keep, which are renamed into place; then the directories made, when
    // empty.
    void Abandon(const std::vector<std::string>& keep = {});

private:
    struct Begun {
        std::string path;
        std::string partial;
        bool directory;
    };
    Status BeginEntry(const std::string& path, bool directory, std::string* partial);
    void NoteMissingDirectories(const std::string& path);
    void RemoveFrom(std::size_t first);
    std::vector<Begun> begun;
    std::vector<std::string> createdDirectories;
    bool done = false;
};

}  // namespace veduz_tools
