// Layout of a debug dump file: one frame's first detections and returned
// objects, its numbers, the image descriptor and the image pixels.
#pragma once

#include <cstddef>
#include <cstdint>

#include "MotAlgoInterface.h"

#pragma pack(push, 1)

struct DumpBox {
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
    float conf;
};

// Only the first kDumpFilledSlots of the 60 slots are ever filled.
struct DumpObjects {
    int32_t count;
    DumpBox boxes[MOT_OBJECT_LIST_CAPACITY];
    int32_t ids[MOT_OBJECT_LIST_CAPACITY];
};

constexpr int kDumpFilledSlots = 15;
constexpr std::size_t kDumpPixelBytes = 921600;  // a 640x480 4:2:0 frame
constexpr std::size_t kDumpRecordBytes = 928900;

struct MotDumpRecord {
    DumpObjects inPut;   // the frame as received
    DumpObjects outPut;  // the list as returned to the host
    uint8_t reserved[4344];
    uint64_t frameNumber;
    uint64_t frameTag;
    int32_t frameExtra;
    MotImage image;  // pixelData replaced by the pixel area's address
    uint8_t pixels[kDumpPixelBytes];
};

#pragma pack(pop)

static_assert(sizeof(DumpBox) == 20, "dump box slot");
static_assert(sizeof(DumpObjects) == 1444, "dump objects block");
static_assert(offsetof(MotDumpRecord, inPut) == 0, "dump layout");
static_assert(offsetof(MotDumpRecord, inPut.boxes) == 4, "dump layout");
static_assert(offsetof(MotDumpRecord, inPut.ids) == 1204, "dump layout");
static_assert(offsetof(MotDumpRecord, outPut) == 1444, "dump layout");
static_assert(offsetof(MotDumpRecord, outPut.boxes) == 1448, "dump layout");
static_assert(offsetof(MotDumpRecord, outPut.ids) == 2648, "dump layout");
static_assert(offsetof(MotDumpRecord, reserved) == 2888, "dump layout");
static_assert(offsetof(MotDumpRecord, frameNumber) == 7232, "dump layout");
static_assert(offsetof(MotDumpRecord, frameTag) == 7240, "dump layout");
static_assert(offsetof(MotDumpRecord, frameExtra) == 7248, "dump layout");
static_assert(offsetof(MotDumpRecord, image) == 7252, "dump layout");
static_assert(offsetof(MotDumpRecord, pixels) == 7300, "dump layout");
static_assert(sizeof(MotDumpRecord) == kDumpRecordBytes, "dump files are 928,900 bytes");

// Where dumps are written; the directory must exist.
constexpr const char* kDumpDirectory = "/data/vendor/camera/mot/exifData";
constexpr const char* kDumpIndexFile = "/data/vendor/camera/mot/exifData/test_images.txt";
