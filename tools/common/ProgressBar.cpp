/*
 * Redraws one terminal line in place: Update returns to column 0 and overwrites the bar, and
 * Finish blanks it with spaces. lastDrawn links the two, so Finish writes nothing when no bar was
 * drawn.
 */
#include "common/ProgressBar.h"

#include <unistd.h>

namespace veduz_tools {

ProgressBar::ProgressBar(FILE* stream, bool enabled, const char* countedUnit)
    : out(stream), active(enabled && isatty(fileno(stream)) == 1), unit(countedUnit)
{
}

void ProgressBar::Update(int done, int total)
{
    if (!active || total <= 0) return;
    constexpr int kWidth = 40;
    // Widened before multiplying so that large counts do not overflow; 3 of 71 fills 120 / 71 = 1
    // cell.
    const int filled = static_cast<int>(static_cast<long long>(done) * kWidth / total);
    const int percent = static_cast<int>(static_cast<long long>(done) * 100 / total);
    if (percent == lastDrawn) return;
    lastDrawn = percent;
    char bar[kWidth + 1];
    for (int k = 0; k < kWidth; ++k) bar[k] = k < filled ? '#' : '.';
    bar[kWidth] = '\0';
    std::fprintf(out, "\r[%s] %3d%%  %s %d/%d", bar, percent, unit, done, total);
    std::fflush(out);
}

void ProgressBar::Finish()
{
    if (!active || lastDrawn < 0) return;
    std::fprintf(out, "\r%70s\r", "");
    std::fflush(out);
}

}  // namespace veduz_tools
