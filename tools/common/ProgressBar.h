// A one-line progress bar on a terminal; silent when the stream is not one.
#pragma once

#include <cstdio>

namespace veduz_tools {

class ProgressBar {
public:
    // Draws only when enabled and stream is a terminal; unit names what
    // is counted ("frame 3/71").
    ProgressBar(FILE* stream, bool enabled, const char* unit = "frame");
    void Update(int done, int total);
    // Clears the line.
    void Finish();

private:
    FILE* out;
    bool active;
    const char* unit;
    int lastDrawn = -1;
};

}  // namespace veduz_tools
