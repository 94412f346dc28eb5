// A directory of the fuzz target's own under TMPDIR (scripts/run-fuzz.sh
// points it at a folder it removes afterwards), for the files the readers
// under test are given; and a file write that aborts when it fails, so that
// a full disk is not taken for a reader's finding.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

namespace veduz_fuzz {

inline std::string MakeScratchDirectory(const char* name)
{
    std::error_code ec;
    const std::filesystem::path base = std::filesystem::temp_directory_path(ec);
    if (ec) std::abort();
    std::string path = (base / (std::string(name) + "-XXXXXX")).string();
    if (mkdtemp(path.data()) == nullptr) std::abort();
    return path;
}

inline void WriteScratchFile(const std::string& path, const char* bytes, std::size_t size)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes, static_cast<std::streamsize>(size));
    if (!out.flush()) std::abort();
}

}  // namespace veduz_fuzz
