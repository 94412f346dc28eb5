// The library's frame dumps of one replay, taken out of the device's shared
// dump directory into the run's own output, so that runs never mix: files
// of the same names from before are put aside during the run and back
// afterwards, the index file ends as it began, and directories the run had
// to create are removed again.
//
// Dumping runs take turns: each holds a lock on the directory from Prepare
// to the end, and puts the directory back (removing it when it made it)
// before letting go; making the directory and removing what a run made are
// serialised through a lock file in /tmp, so that one run's clean-up never
// strands parents that another run's directory now holds. A run that was killed cannot put it back;
// what it would have done is written beside its put-aside dumps first, and the next run to take the
// lock does it.
#pragma once

#include <string>
#include <vector>

#include "common/ToolStatus.h"

namespace veduz_tools {

class DumpCollector {
public:
    DumpCollector() = default;
    ~DumpCollector();  // restores the directory if Finish was not called
    DumpCollector(const DumpCollector&) = delete;
    DumpCollector& operator=(const DumpCollector&) = delete;

    // Before the run: dumpNames are the file names this run's frames can
    // produce. Creates the directory when missing, waits for its turn and
    // restores what a killed run left.
    Status Prepare(const std::string& dumpDirectory, const std::vector<std::string>& dumpNames);
    // After the run: moves this run's dumps, and an index listing them, into
    // outputDirectory (none when it is empty: they are removed) and restores
    // the dump directory. frames is the number of dumps this run produced.
    Status Finish(const std::string& outputDirectory, long* frames);

private:
    Status Lock();
    Status WriteJournal();
    void Restore();
    std::string directory;
    std::vector<std::string> names;
    std::vector<std::string> createdDirectories;  // innermost first
    std::string asideDirectory;
    std::vector<std::string> movedAside;
    bool indexExisted = false;
    std::string indexBefore;
    bool prepared = false;
    int lockFd = -1;  // the directory, locked for the run
};

// The index file's name inside a dump directory.
extern const char kDumpIndexName[];

}  // namespace veduz_tools
