/*
 * Puts the place before an error text; a line of zero or less is left out.
 */
#include "common/ToolStatus.h"

namespace veduz_tools {

Status Status::At(const std::string& path, long line, const std::string& text)
{
    if (line > 0) return Error(path + ":" + std::to_string(line) + ": " + text);
    return Error(path + ": " + text);
}

}  // namespace veduz_tools
