/* Layout of libVeDuz's debug dump files, which the library writes and the
 * host tools read: one 928,900-byte file per dumped frame, named
 * 00_<frameNumber>_<frameTag>.bin in MOT_DUMP_DIRECTORY, holding the frame's
 * first input detections and returned objects, its numbers, the image
 * descriptor and the image pixels; and an index file in the same directory
 * with one line per dump. Packed little-endian, asserted field by field. */
#ifndef VEDUZ_MOT_DUMP_FORMAT_H
#define VEDUZ_MOT_DUMP_FORMAT_H

#include "MotAlgoInterface.h"

/* Where dumps are written; the directory must exist. */
#define MOT_DUMP_DIRECTORY "/data/vendor/camera/mot/exifData"
/* The index file, in MOT_DUMP_DIRECTORY; each line is MOT_DUMP_INDEX_PREFIX
 * followed by the dump's file name and a newline. */
#define MOT_DUMP_INDEX_NAME "test_images.txt"
#define MOT_DUMP_INDEX_PREFIX "../../testData/exifData/"
/* While a dump is written it is named MOT_DUMP_TEMPORARY_PREFIX, the dump's
 * name, ".<pid>.<n>" (the writing process and a sequence number) and
 * MOT_DUMP_TEMPORARY_SUFFIX, and renamed once whole; a process killed while
 * writing leaves that file. */
#define MOT_DUMP_TEMPORARY_PREFIX "."
#define MOT_DUMP_TEMPORARY_SUFFIX ".tmp"

/* Only the first MOT_DUMP_FILLED_SLOTS of the 60 slots are ever filled. */
#define MOT_DUMP_FILLED_SLOTS 15
/* A 640x480 4:2:0 frame. */
#define MOT_DUMP_PIXEL_BYTES 921600
#define MOT_DUMP_RECORD_BYTES 928900

#pragma pack(push, 1)

typedef struct MotDumpBox {
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
    float conf;
} MotDumpBox;

typedef struct MotDumpObjects {
    int32_t count;
    MotDumpBox boxes[MOT_OBJECT_LIST_CAPACITY];
    int32_t ids[MOT_OBJECT_LIST_CAPACITY];
} MotDumpObjects;

typedef struct MotDumpRecord {
    MotDumpObjects inPut;  /* the frame as received */
    MotDumpObjects outPut; /* the list as returned to the host */
    uint8_t reserved[4344];
    uint64_t frameNumber;
    uint64_t frameTag;
    int32_t frameExtra;
    MotImage image; /* pixelData replaced by the pixel area's address */
    uint8_t pixels[MOT_DUMP_PIXEL_BYTES];
} MotDumpRecord;

#pragma pack(pop)

VEDUZ_ASSERT_SIZE(MotDumpBox, 20);
VEDUZ_ASSERT_OFFSET(MotDumpBox, conf, 16);
VEDUZ_ASSERT_SIZE(MotDumpObjects, 1444);
VEDUZ_ASSERT_OFFSET(MotDumpObjects, boxes, 4);
VEDUZ_ASSERT_OFFSET(MotDumpObjects, ids, 1204);
VEDUZ_ASSERT_OFFSET(MotDumpRecord, inPut, 0);
VEDUZ_ASSERT_OFFSET(MotDumpRecord, outPut, 1444);
VEDUZ_ASSERT_OFFSET(MotDumpRecord, reserved, 2888);
VEDUZ_ASSERT_OFFSET(MotDumpRecord, frameNumber, 7232);
VEDUZ_ASSERT_OFFSET(MotDumpRecord, frameTag, 7240);
VEDUZ_ASSERT_OFFSET(MotDumpRecord, frameExtra, 7248);
VEDUZ_ASSERT_OFFSET(MotDumpRecord, image, 7252);
VEDUZ_ASSERT_OFFSET(MotDumpRecord, pixels, 7300);
VEDUZ_ASSERT_SIZE(MotDumpRecord, MOT_DUMP_RECORD_BYTES);

#endif /* VEDUZ_MOT_DUMP_FORMAT_H */
