// SHA-256 digests of input files, so that a result records exactly which
// inputs it was computed from.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "common/ToolStatus.h"

namespace veduz_tools {

class Sha256 {
public:
    Sha256();
    void Update(const void* data, std::size_t size);
    // Lower-case hex of the digest; the object is spent afterwards.
    std::string FinishHex();

private:
    void Block(const uint8_t* block);
    uint32_t state[8];
    uint8_t buffer[64];
    std::size_t buffered = 0;
    uint64_t totalBytes = 0;
};

// Digest and size of a whole file.
Status HashFile(const std::string& path, std::string* hex, uint64_t* bytes);

}  // namespace veduz_tools
