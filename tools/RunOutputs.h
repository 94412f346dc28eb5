// Everything one replay writes: each file replaces the one of an earlier
// run only when this run succeeds, and a failed run takes back what it
// wrote, directories included, keeping only the files that help to see why.
#pragma once

#include <string>
#include <vector>

#include "ToolStatus.h"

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
    // its directory; renamed to path on Commit. Beginning a path again gives
    // the same file.
    Status Begin(const std::string& path, std::string* partial);
    // Renames the begun files into place; on a failure the ones not yet
    // renamed are removed.
    Status Commit();
    // Fails when a file cannot be made at path because a directory is there.
    static Status CheckFileName(const std::string& path);
    // Whether two paths, existing or not, name the same file.
    static bool SameFile(const std::string& a, const std::string& b);
    // Removes the begun files, except those named in keep, which are renamed
    // into place; then the directories made, when empty.
    void Abandon(const std::vector<std::string>& keep = {});

private:
    struct Begun {
        std::string path;
        std::string partial;
    };
    void NoteMissingDirectories(const std::string& path);
    void RemoveFrom(std::size_t first);
    std::vector<Begun> begun;
    std::vector<std::string> createdDirectories;
    bool done = false;
};

}  // namespace veduz_tools
