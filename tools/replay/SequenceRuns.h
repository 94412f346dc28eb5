// The runs of a benchmark's sequences: each sequence replayed by this same
// program in a process of its own (the library's track-id counters are per
// process, so each result is that of a lone run), at most N at a time, what
// each prints kept in files of its sequence folder. The runs end with this
// process: a stop signal stops them all, and a run whose parent is gone
// stops itself. Each run removes its own temporary files, and these runs
// remove theirs.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "mot/BenchmarkLayout.h"
#include "replay/ReplayOptions.h"

namespace veduz_tools {

struct SequenceJob {
    BenchmarkSequence sequence;
    std::string outputDir;  // the sequence run's own -o
    std::string jsonPath;
    std::string stdoutPath;
    std::string stderrPath;
    // Where the run's output goes until it ends: another run of the same
    // sequence into the same folder has its own.
    std::string stdoutPartial;
    std::string stderrPartial;
    pid_t pid = -1;
    int exitCode = -1;         // -1: not run; 128 + N: ended by signal N
    bool interrupted = false;  // stopped by a stop signal, its output removed
    std::string lastError;     // of a failed run
    // What a lone run of the sequence says is doubtful, one line each
    // ("scores outside [0, 1]: 3 (first at det.txt:5)").
    std::vector<std::string> warnings;
    long framesDumped = -1;  // with --dump: as its run reports them
};

struct SequenceRunsOutcome {
    int completed = 0;  // runs that ended with exit status 0
    // Folders the runs were given that did not exist before; those still
    // empty are removed when the runs were stopped.
    std::vector<std::string> createdDirectories;
};

// Runs the jobs, at most parallel at a time. Fails only when a run cannot be
// started; each job's exitCode says how its run ended. After a stop signal
// (StopSignal()) no run is started, the running ones are sent SIGTERM and
// waited for, and the output files of those that had not completed are
// removed, as are the folders made for them.
Status RunSequenceJobs(const ReplayOptions& options, int parallel, std::vector<SequenceJob>* jobs,
                       SequenceRunsOutcome* outcome);

}  // namespace veduz_tools
