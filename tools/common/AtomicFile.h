// A file that appears under its name only when it is complete: written to a
// private "<path>.<pid>.<n>.partial" and renamed on Commit, or, as one of a
// run's outputs, renamed with the others when the run commits; removed if
// never committed.
#pragma once

#include <cstdio>
#include <string>

#include "common/ToolStatus.h"

namespace veduz_tools {

class RunOutputs;

class AtomicFile {
public:
    AtomicFile() = default;
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    // Creates the parent directories as needed. With outputs, the file is
    // one of theirs and is renamed only when they commit.
    Status Open(const std::string& path, RunOutputs* outputs = nullptr);
    FILE* stream() const { return file; }
    // Flushes, closes and renames (or leaves that to the outputs); any write
    // error seen so far fails it.
    Status Commit();

private:
    void Discard();
    std::string finalPath;
    std::string partialPath;
    FILE* file = nullptr;
    bool renamedByOutputs = false;
};

// Writes text to path through an AtomicFile, as one of outputs when given.
Status WriteTextFile(const std::string& path, const std::string& text,
                     RunOutputs* outputs = nullptr);

}  // namespace veduz_tools
