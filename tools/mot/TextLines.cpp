/*
 * Hands out lines as views into one reused buffer. Next looks for a line break in the unread
 * bytes; when there is none, Refill moves the leftover to the front and reads more, until the line
 * is complete, too long or the input ends.
 */
#include "mot/TextLines.h"

#include <algorithm>
#include <cstring>

namespace veduz_tools {
namespace {

constexpr std::size_t kBlockBytes = 65536;

}  // namespace

// Room for a block beside the longest line that can be kept for the next one.
TextLines::TextLines(std::istream& stream, std::size_t maxLineBytes)
    : in(stream), maxBytes(maxLineBytes), buffer(kBlockBytes + maxLineBytes + 1)
{
}

bool TextLines::Next(std::string_view* line)
{
    while (true) {
        const std::size_t available = end - begin;
        const std::size_t window = std::min(available, maxBytes + 1);
        const char* start = buffer.data() + begin;
        const void* newline = std::memchr(start, '\n', window);
        if (newline != nullptr) {
            const auto length = static_cast<std::size_t>(static_cast<const char*>(newline) - start);
            *line = std::string_view(start, length);
            begin += length + 1;
            return true;
        }
        // One byte more than maxBytes is returned, so the caller can tell a cut line from one that
        // just fits.
        if (window == maxBytes + 1) {
            *line = std::string_view(start, window);
            begin += window;
            return true;
        }
        if (Refill()) continue;
        // Refill may have moved the bytes, so start is stale and the view is built from begin
        // again.
        if (available == 0) return false;
        *line = std::string_view(buffer.data() + begin, available);
        begin = end;
        return true;
    }
}

bool TextLines::Refill()
{
    if (ended) return false;
    std::memmove(buffer.data(), buffer.data() + begin, end - begin);
    end -= begin;
    begin = 0;
    in.read(buffer.data() + end, static_cast<std::streamsize>(buffer.size() - end));
    const auto got = static_cast<std::size_t>(in.gcount());
    end += got;
    // A short last read also sets the stream's fail state, so its bytes are still counted below.
    if (!in) ended = true;
    return got > 0;
}

}  // namespace veduz_tools
