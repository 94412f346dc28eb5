// A file that appears under its name only when it is complete: written to
// "<path>.partial" and renamed on Commit; removed if never committed.
#pragma once

#include <cstdio>
#include <string>

#include "ToolStatus.h"

namespace veduz_tools {

class AtomicFile {
public:
    AtomicFile() = default;
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    // Creates the parent directories as needed.
    Status Open(const std::string& path);
    FILE* stream() const { return file; }
    // Flushes, closes and renames; any write error seen so far fails it.
    Status Commit();

private:
    void Discard();
    std::string finalPath;
    std::string partialPath;
    FILE* file = nullptr;
};

// Writes text to path through an AtomicFile.
Status WriteTextFile(const std::string& path, const std::string& text);

}  // namespace veduz_tools
