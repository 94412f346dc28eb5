// Arbitrary bytes as a result file given to --combine: parsing must fail
// cleanly or give a report that writes out and reads back to the same text,
// and combining what was read must stay defined.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "eval/EvalReport.h"
#include "eval/EvalReportReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    using namespace veduz_tools;
    const std::string text(reinterpret_cast<const char*>(data), size);
    EvalReport report;
    if (!ParseEvalJson(text, "fuzz.json", &report).ok()) return 0;
    const std::string written = FormatEvalJson(report);
    EvalReport again;
    if (!ParseEvalJson(written, "again.json", &again).ok()) std::abort();
    if (FormatEvalJson(again) != written) std::abort();
    (void)FormatEvalCsv(report);
    (void)EvalTableRows(report);
    return 0;
}
