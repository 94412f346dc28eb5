// The library's debug dump: one 928,900-byte file per dumped frame (the
// first input detections and returned objects, the frame's numbers, the
// image descriptor and pixels), and the index file that lists the dumps.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "MotDumpFormat.h"
#include "common/ToolStatus.h"

namespace veduz_tools {

constexpr std::size_t kDumpFileSize = sizeof(MotDumpRecord);
constexpr std::size_t kDumpSlots = MOT_OBJECT_LIST_CAPACITY;
constexpr std::size_t kDumpPixelOffset = offsetof(MotDumpRecord, pixels);
constexpr std::size_t kDumpPixelCapacity = MOT_DUMP_PIXEL_BYTES;

struct DumpBox {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
    float conf = 0;
    int32_t id = 0;
};

struct DumpRecord {
    std::vector<DumpBox> input;   // the first entries the frame brought in
    std::vector<DumpBox> output;  // the first entries handed back
    uint64_t frameNumber = 0;
    uint64_t frameTag = 0;
    int32_t frameExtra = 0;
    int32_t width = 0;  // from the stored image descriptor
    int32_t height = 0;
    std::vector<uint8_t> pixels;  // the whole pixel area
};

// Fails when the file is missing, of another size than a dump, or holds a
// count outside 0..60. A negative count reads as no entries.
Status ReadDumpFile(const std::string& path, DumpRecord* record);

// The dumps an index file lists, one "../../testData/exifData/<name>.bin"
// line each, resolved to <name>.bin beside the index. Fails on a line that
// names no .bin file, on a last line cut short (no newline) and on a listed
// dump that is not there.
Status ReadDumpIndex(const std::string& path, std::vector<std::string>* dumps);

}  // namespace veduz_tools
