// The lines of a text file, read in large blocks: a line is cut after
// maxBytes + 1 bytes, so that a file without line breaks (or a device such
// as /dev/zero) cannot fill memory, and the caller refuses such a line.
#pragma once

#include <istream>
#include <string_view>
#include <vector>

namespace veduz_tools {

class TextLines {
public:
    TextLines(std::istream& in, std::size_t maxBytes);

    // The next line without its '\n' (a last line may have none), valid
    // until the next call; false at the end of the input or on a read error.
    bool Next(std::string_view* line);
    // Whether reading failed (as against ending).
    bool failed() const { return in.bad(); }

private:
    // Moves what is left to the front and reads more; false when nothing came.
    bool Refill();

    std::istream& in;
    std::size_t maxBytes;
    std::vector<char> buffer;
    std::size_t begin = 0;  // the unread bytes are [begin, end)
    std::size_t end = 0;
    bool ended = false;
};

}  // namespace veduz_tools
