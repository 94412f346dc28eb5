// The private temporary file an output is written to before it is renamed
// into place: "<path>.<pid>.<n>.partial", created exclusively, so that runs
// writing the same outputs at once never share one, and each removes only
// its own.
#pragma once

#include <string>

#include "common/ToolStatus.h"

namespace veduz_tools {

// Creates a new empty file under such a name, with the parent directories
// as needed, and returns its name and a descriptor open for writing, which
// the caller closes. Partial names of path left by processes that are gone
// (a run killed outright) are removed first. A path CheckReplaceable
// refuses is refused.
Status CreatePartialFile(const std::string& path, std::string* partial, int* fd);

// The finished file is renamed over whatever is at its path, which would
// replace a device, pipe or socket (run as root, /dev/null itself): such a
// path fails here.
Status CheckReplaceable(const std::string& path);

// The same for a directory whose files are put in place together: a new
// empty directory under such a name.
Status CreatePartialDirectory(const std::string& path, std::string* partial);

}  // namespace veduz_tools
