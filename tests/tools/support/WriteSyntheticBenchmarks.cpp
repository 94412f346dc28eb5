// Writes synthetic benchmarks as folders, for scoring them with the official
// evaluator once to make the differential test's reference figures:
//   write_synthetic_benchmarks DIR FIRST COUNT
// writes DIR/<seed>/{gt,trackers}/... for seeds FIRST .. FIRST + COUNT - 1,
// and DIR/<seed>/settings.txt ("<benchmark> <preprocess 0|1> <threshold>").
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "SyntheticBenchmarks.h"

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s DIR FIRST COUNT\n", argv[0]);
        return 2;
    }
    const std::filesystem::path root(argv[1]);
    const long first = std::strtol(argv[2], nullptr, 10);
    const long count = std::strtol(argv[3], nullptr, 10);
    for (long seed = first; seed < first + count; ++seed) {
        const auto b = veduz_tools_test::MakeSyntheticBenchmark(static_cast<uint32_t>(seed));
        const std::filesystem::path dir = root / std::to_string(seed);
        for (const auto& file : b.files) {
            std::filesystem::create_directories((dir / file.path).parent_path());
            std::ofstream(dir / file.path, std::ios::binary) << file.text;
        }
        char settings[64];
        std::snprintf(settings, sizeof(settings), "%s %d %.17g\n", b.benchmark.c_str(),
                      b.preprocess ? 1 : 0, b.threshold);
        std::ofstream(dir / "settings.txt") << settings;
    }
    return 0;
}
