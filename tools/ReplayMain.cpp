/*
 * Scores a result file against ground truth, with an optional sequence info path, and prints the
 * metrics as a table and then as JSON.
 */
#include <cstdio>
#include <string>
#include "ScoreMode.h"
using namespace veduz_tools;
int main(int argc, char** argv)
{
    ScoreRequest r;
    r.resultPath = argv[1];
    r.gtPath = argv[2];
    if (argc > 3) r.seqInfoPath = argv[3];
    ScoreOutcome o;
    Status s = ScoreResultFile(r, &o);
    if (!s.ok()) { std::fprintf(stderr, "%s\n", s.message().c_str()); return 1; }
    std::fputs(FormatMetricsTable({{"x", o.metrics}}).c_str(), stdout);
    std::printf("%s\n", FormatMetricsJson(o.metrics).c_str());
    return 0;
}
