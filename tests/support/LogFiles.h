// Test helpers for printers that write files.
#pragma once

#include <string>

namespace veduz_test {

// A path in the test's temporary directory, unique to this process.
std::string ScratchPath(const std::string& name);

// The whole content of a file, empty when it cannot be read.
std::string ReadFile(const std::string& path);

// The status flags of this process's open descriptor on path (as the kernel
// reports them in /proc/self/fdinfo), or -1 when none is open on it.
int OpenFlagsOfFile(const std::string& path);

}  // namespace veduz_test
