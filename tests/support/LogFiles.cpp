/*
 * Gives tests per-process file names, whole-file reads and the open flags of a file this process
 * holds. The flags come from /proc: the descriptor links are searched for the path, then the
 * matching fdinfo entry is parsed.
 */
#include "LogFiles.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

namespace veduz_test {

std::string ScratchPath(const std::string& name)
{
    return ::testing::TempDir() + "veduz_" + std::to_string(getpid()) + "_" + name;
}

std::string ReadFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

namespace {

std::string RealPath(const std::string& path)
{
    char resolved[PATH_MAX];
    return realpath(path.c_str(), resolved) != nullptr ? std::string(resolved) : path;
}

int FlagsOfDescriptor(const std::string& fd)
{
    std::ifstream info("/proc/self/fdinfo/" + fd);
    std::string key;
    while (info >> key) {
        if (key == "flags:") {
            std::string octal;
            info >> octal;
            // The kernel prints the flags in octal, so "0100001" becomes 32769.
            return static_cast<int>(std::stol(octal, nullptr, 8));
        }
    }
    return -1;
}

}  // namespace

int OpenFlagsOfFile(const std::string& path)
{
    // The links in /proc/self/fd show resolved paths, so a path with symlinks would not match as
    // given.
    const std::string wanted = RealPath(path);
    DIR* dir = opendir("/proc/self/fd");
    if (dir == nullptr) return -1;
    int flags = -1;
    while (const dirent* entry = readdir(dir)) {
        const std::string fd = entry->d_name;
        char target[PATH_MAX];
        const ssize_t n = readlink(("/proc/self/fd/" + fd).c_str(), target, sizeof(target) - 1);
        // readlink adds no terminator, hence the explicit length. The "." and ".." entries are not
        // links, fail there and are skipped.
        if (n <= 0 || std::string(target, static_cast<std::size_t>(n)) != wanted) continue;
        flags = FlagsOfDescriptor(fd);
        break;
    }
    closedir(dir);
    return flags;
}

}  // namespace veduz_test
