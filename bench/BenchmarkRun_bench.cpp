// A whole-benchmark run of veduz-replay as a user starts it, one sequence at
// a time (-j 1): sequences and frames per second, and frames per second per
// core (the run's processes' CPU time, the sequences' runs included), over
// many copies of the three public test sequences (TUD-Campus, 71 frames;
// TUD-Stadtmitte, 179; MOT17-05, 837) with their ground truth, level-I log
// lines at their default and the result files asked for. The argument is
// the copies of each.
// VEDUZ_BENCH_REPLAY_TOOL names another veduz-replay to measure (an earlier
// build), run with this build's library.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const std::string kGt = std::string(VEDUZ_MOT_DATA) + "/gt";

struct Source {
    const char* path;  // below kGt
    int frames;
};

const Source kSources[] = {{"MOT15-train/TUD-Campus", 71},
                           {"MOT15-train/TUD-Stadtmitte", 179},
                           {"MOT17-train/MOT17-05", 837}};

// A ground-truth folder of `copies` copies of each sequence (their files
// linked, not copied); returns the frames in all.
long MakeBenchmark(const fs::path& root, int copies)
{
    long frames = 0;
    std::ofstream seqmap((fs::create_directories(root / "seqmaps"), root / "seqmaps" / "B.txt"));
    seqmap << "name\n";
    for (int k = 0; k < copies; ++k) {
        for (const Source& source : kSources) {
            const fs::path from = fs::path(kGt) / source.path;
            const std::string name = from.filename().string() + "-" + std::to_string(k);
            const fs::path to = root / "B" / name;
            fs::create_directories(to / "det");
            fs::create_directories(to / "gt");
            fs::copy_file(from / "seqinfo.ini", to / "seqinfo.ini");
            fs::create_symlink(from / "det" / "det.txt", to / "det" / "det.txt");
            fs::create_symlink(from / "gt" / "gt.txt", to / "gt" / "gt.txt");
            seqmap << name << "\n";
            frames += source.frames;
        }
    }
    return frames;
}

double ChildSeconds()
{
    struct rusage usage;
    getrusage(RUSAGE_CHILDREN, &usage);
    const auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Runs the tool to its end, its output to /dev/null; false when it failed.
bool RunTool(const std::vector<std::string>& args)
{
    std::vector<char*> argv;
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        if (!freopen("/dev/null", "w", stdout) || !freopen("/dev/null", "w", stderr)) _exit(127);
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    return pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) &&
           WEXITSTATUS(status) == 0;
}

void BM_BenchmarkRun(benchmark::State& state)
{
    const char* other = std::getenv("VEDUZ_BENCH_REPLAY_TOOL");
    const std::string tool = other != nullptr ? other : VEDUZ_REPLAY_TOOL;
    char pattern[] = "/tmp/veduz-bench-XXXXXX";
    if (mkdtemp(pattern) == nullptr) {
        state.SkipWithError("cannot make a scratch folder");
        return;
    }
    const fs::path root = pattern;
    const int copies = static_cast<int>(state.range(0));
    const long frames = MakeBenchmark(root / "gt", copies);
    double cpu = 0;
    for (auto _ : state) {
        fs::remove_all(root / "out");
        const double before = ChildSeconds();
        const bool ok = RunTool({tool, (root / "gt").string(), "-j", "1", "-o",
                                 (root / "out").string(), "--json", (root / "r.json").string(),
                                 "--library", VEDUZ_LIBRARY, "--no-progress"});
        cpu += ChildSeconds() - before;
        if (!ok) {
            state.SkipWithError("the benchmark run failed");
            break;
        }
    }
    fs::remove_all(root);
    const double sequences = 3.0 * copies * static_cast<double>(state.iterations());
    const double allFrames = static_cast<double>(frames) * static_cast<double>(state.iterations());
    state.counters["sequences_per_s"] = benchmark::Counter(sequences, benchmark::Counter::kIsRate);
    state.counters["frames_per_s"] = benchmark::Counter(allFrames, benchmark::Counter::kIsRate);
    state.counters["frames_per_core_s"] = cpu > 0 ? allFrames / cpu : 0;
}
BENCHMARK(BM_BenchmarkRun)->Arg(100)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
