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
    // returns "<path>.partial" to write, with any stale one removed and its
    // directory made; renamed to path on Commit.
    std::string Begin(const std::string& path);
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
    void NoteMissingDirectories(const std::string& path);
    std::vector<std::string> begun;
    std::vector<std::string> createdDirectories;
    bool done = false;
};

}  // namespace veduz_tools
