// The overview picture (SVG) of a run over several sequences: a table with
// one row per sequence and the COMBINED row, and for HOTA, DetA, AssA, MOTA
// and IDF1 a bar on a 0 to 100 scale with the figure beside it, so that
// weak sequences and weak metrics show at a glance.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "eval/MotMetrics.h"

namespace veduz_tools {

// Beyond this many rows only the first ones and the COMBINED rows are drawn,
// which keeps the picture within the 16,384 pixels SVG renderers accept.
constexpr std::size_t kMaxOverviewRows = 800;

struct OverviewPicture {
    std::string svg;
    int rowsLeftOut = 0;
};

// rows as the metrics table has them: the sequences (or sequence and
// class), then the last combinedRows rows, the combinations (COMBINED).
OverviewPicture RenderBenchmarkOverviewSvg(
    const std::string& title, const std::vector<std::pair<std::string, MotMetrics>>& rows,
    std::size_t combinedRows);

}  // namespace veduz_tools
