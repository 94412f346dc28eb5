// The error events as files: a member of the result JSON under each
// sequence and class, and a CSV table of every event of a run.
#pragma once

#include <string>

#include "common/Json.h"
#include "eval/ErrorEvents.h"
#include "eval/EvalReport.h"

namespace veduz_tools {

// The member "events" of a class entry.
void WriteErrorEventsJson(const ErrorEvents& events, JsonWriter* w);

// One row per event of every sequence and class that has events, in the
// report's order, with a header line. Each row's count is what it adds to
// its figure: 1 IDSW, 1 Frag, one FP or FN per frame of a run, the IDTP of
// an identity match.
std::string FormatErrorEventsCsv(const EvalReport& report);

}  // namespace veduz_tools
