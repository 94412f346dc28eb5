// A file's SHA-256 worked out once and handed to other processes that would
// each read the whole file again (the runs of a benchmark's sequences, all
// with the same library). It holds for the file only while the file is the
// same one, unchanged: same device, inode, size, and change and
// modification times to the nanosecond; otherwise the file is read anew.
#pragma once

#include <cstdint>
#include <string>

#include "common/ToolStatus.h"

namespace veduz_tools {

// The environment variable that carries a description to the runs.
extern const char kKnownDigestVariable[];

// "device:inode:size:mtime:ctime:sha256" of path, checksummed now.
Status DescribeDigest(const std::string& path, std::string* description);

// The SHA-256 and size of path from description, when it describes the file
// as path names it now; false for any other file and any malformed text.
bool KnownDigestOf(const std::string& description, const std::string& path, std::string* sha256,
                   uint64_t* bytes);

}  // namespace veduz_tools
