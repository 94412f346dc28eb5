/*
 * libVeDuz.so — multi-object tracking for the camera pipeline.
 *
 * The five exported functions, the records they exchange with the camera
 * host and the result codes they return. Every record is packed and
 * little-endian; its layout is the host's binary interface and is asserted
 * below field by field. Fixed-width C types only: this header is included
 * from C and from C++.
 */
#ifndef VEDUZ_MOT_ALGO_INTERFACE_H
#define VEDUZ_MOT_ALGO_INTERFACE_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(__GNUC__)
#define VEDUZ_EXPORT __attribute__((visibility("default")))
#else
#define VEDUZ_EXPORT
#endif

/* ---- Result codes ------------------------------------------------------
 * 32-bit signed. The failure codes other than RC_NG have the top bit set, so
 * they read as negative numbers; the host compares against the exact values
 * noted beside each name. 0x8000000B is a gap: no code has that value. */
typedef int32_t MotResultCode;

#define VEDUZ_RC_FAILURE(n) ((MotResultCode)(-2147483647 - 1 + (n)))

#define RC_OK ((MotResultCode)0)
#define RC_NG ((MotResultCode)1)
#define RC_Error VEDUZ_RC_FAILURE(0x0)            /* 0x80000000 */
#define RC_NoImplementation VEDUZ_RC_FAILURE(0x1) /* 0x80000001 */
#define RC_NullPointer VEDUZ_RC_FAILURE(0x2)      /* 0x80000002 */
#define RC_OutOfMemory VEDUZ_RC_FAILURE(0x3)      /* 0x80000003 */
#define RC_NoEntity VEDUZ_RC_FAILURE(0x4)         /* 0x80000004 */
#define RC_NoInterface VEDUZ_RC_FAILURE(0x5)      /* 0x80000005 */
#define RC_Busy VEDUZ_RC_FAILURE(0x6)             /* 0x80000006 */
#define RC_InvalidArgument VEDUZ_RC_FAILURE(0x7)  /* 0x80000007 */
#define RC_IndexOutOfRange VEDUZ_RC_FAILURE(0x8)  /* 0x80000008 */
#define RC_OutOfTime VEDUZ_RC_FAILURE(0x9)        /* 0x80000009 */
#define RC_Retry VEDUZ_RC_FAILURE(0xA)            /* 0x8000000A */
#define RC_OpenFailed VEDUZ_RC_FAILURE(0xC)       /* 0x8000000C */
#define RC_RWFailed VEDUZ_RC_FAILURE(0xD)         /* 0x8000000D */
#define RC_InitFailed VEDUZ_RC_FAILURE(0xE)       /* 0x8000000E */

/* ---- Host records ------------------------------------------------------ */

/* Class labels of MotObjectInfo.label; any other value is an "other" object,
 * passed back unchanged. */
#define MOT_LABEL_HUMAN 1
#define MOT_LABEL_CAT 2
#define MOT_LABEL_DOG 3

/* At most this many entries of MotObjectList.objs are ever read. */
#define MOT_OBJECT_LIST_CAPACITY 60
/* At most this many humans, cats and dogs (each) are tracked per frame. */
#define MOT_TRACKED_PER_CLASS 15
#define MOT_KEYPOINT_BYTES 168

#pragma pack(push, 1)

typedef struct MotPoint {
    int32_t x; /* pixels */
    int32_t y; /* pixels */
    float score;
} MotPoint;

/* One detection on input, one tracked object on output. A box is valid when
 * left < right, top < bottom, left >= 0 and top >= 0. */
typedef struct MotObjectInfo {
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
    float conf;                        /* detector confidence in; matched detection's score out */
    int32_t label;                     /* MOT_LABEL_* or other */
    int32_t id;                        /* ignored on input; track identifier on output */
    MotPoint mass;                     /* body mass centre, carried through */
    MotPoint headCenter;               /* carried through for humans; zero for cats and dogs */
    uint8_t kypts[MOT_KEYPOINT_BYTES]; /* human keypoints, never interpreted */
    uint8_t extra;                     /* carried through, never interpreted */
} MotObjectInfo;

typedef struct MotObjectList {
    int32_t count; /* valid entries in objs; detections in, objects out */
    MotObjectInfo objs[MOT_OBJECT_LIST_CAPACITY];
    uint8_t reserved[16];
} MotObjectList;

/* Image descriptor; only the debug dump reads it. pixelData holds
 * width * height * 3 / 2 bytes (an 8-bit 4:2:0 YUV frame). */
typedef struct MotImage {
    void* pixelData;
    uint8_t reserved0[16];
    int32_t width;
    int32_t height;
    uint8_t reserved1[16];
} MotImage;

typedef struct MotInitParam {
    /* out: address of the instance's 32-byte reserved area; the library never
     * reads or writes that area afterwards. */
    void* reservedArea;
    uint8_t reserved[56];
} MotInitParam;

typedef struct MotProcessParam {
    uint64_t frameNumber;   /* host's frame number; logs and dump only */
    uint64_t frameTag;      /* dump only */
    MotImage* ibuf;         /* must not be null; read only by the dump */
    int32_t frameExtra;     /* dump only */
    MotObjectList* objects; /* must not be null; rewritten in place */
    uint8_t reserved[20];
} MotProcessParam;

#pragma pack(pop)

/* Layout asserted next to the declaration: host records must match the
 * camera host byte for byte on every architecture we build. */
#if defined(__cplusplus)
#define VEDUZ_LAYOUT_ASSERT(cond, why) static_assert(cond, why)
#else
#define VEDUZ_LAYOUT_ASSERT(cond, why) _Static_assert(cond, why)
#endif
#if defined(__cplusplus) || (defined(__STDC_VERSION__) && __STDC_VERSION__ >= 201112L)
#define VEDUZ_ASSERT_SIZE(type, size) \
    VEDUZ_LAYOUT_ASSERT(sizeof(type) == (size), #type " size must match the camera host")
#define VEDUZ_ASSERT_OFFSET(type, field, offset)           \
    VEDUZ_LAYOUT_ASSERT(offsetof(type, field) == (offset), \
                        #type "." #field " offset must match the camera host")
#else
/* C99 has no _Static_assert (a pedantic compiler refuses it): a wrong layout
 * gives an array of negative size, named after the record and field. */
#define VEDUZ_ASSERT_SIZE(type, size) \
    typedef char veduz_layout_##type##_size[sizeof(type) == (size) ? 1 : -1]
#define VEDUZ_ASSERT_OFFSET(type, field, offset) \
    typedef char veduz_layout_##type##_##field[offsetof(type, field) == (offset) ? 1 : -1]
#endif

VEDUZ_ASSERT_SIZE(MotPoint, 12);
VEDUZ_ASSERT_OFFSET(MotPoint, x, 0);
VEDUZ_ASSERT_OFFSET(MotPoint, y, 4);
VEDUZ_ASSERT_OFFSET(MotPoint, score, 8);

VEDUZ_ASSERT_SIZE(MotObjectInfo, 221);
VEDUZ_ASSERT_OFFSET(MotObjectInfo, left, 0);
VEDUZ_ASSERT_OFFSET(MotObjectInfo, top, 4);
VEDUZ_ASSERT_OFFSET(MotObjectInfo, right, 8);
VEDUZ_ASSERT_OFFSET(MotObjectInfo, bottom, 12);
VEDUZ_ASSERT_OFFSET(MotObjectInfo, conf, 16);
VEDUZ_ASSERT_OFFSET(MotObjectInfo, label, 20);
VEDUZ_ASSERT_OFFSET(MotObjectInfo, id, 24);
VEDUZ_ASSERT_OFFSET(MotObjectInfo, mass, 28);
VEDUZ_ASSERT_OFFSET(MotObjectInfo, headCenter, 40);
VEDUZ_ASSERT_OFFSET(MotObjectInfo, kypts, 52);
VEDUZ_ASSERT_OFFSET(MotObjectInfo, extra, 220);

VEDUZ_ASSERT_SIZE(MotObjectList, 13280);
VEDUZ_ASSERT_OFFSET(MotObjectList, count, 0);
VEDUZ_ASSERT_OFFSET(MotObjectList, objs, 4);
VEDUZ_ASSERT_OFFSET(MotObjectList, reserved, 13264);

VEDUZ_ASSERT_SIZE(MotImage, 48);
VEDUZ_ASSERT_OFFSET(MotImage, pixelData, 0);
VEDUZ_ASSERT_OFFSET(MotImage, width, 24);
VEDUZ_ASSERT_OFFSET(MotImage, height, 28);

VEDUZ_ASSERT_SIZE(MotInitParam, 64);
VEDUZ_ASSERT_OFFSET(MotInitParam, reservedArea, 0);

VEDUZ_ASSERT_SIZE(MotProcessParam, 56);
VEDUZ_ASSERT_OFFSET(MotProcessParam, frameNumber, 0);
VEDUZ_ASSERT_OFFSET(MotProcessParam, frameTag, 8);
VEDUZ_ASSERT_OFFSET(MotProcessParam, ibuf, 16);
VEDUZ_ASSERT_OFFSET(MotProcessParam, frameExtra, 24);
VEDUZ_ASSERT_OFFSET(MotProcessParam, objects, 28);

/* ---- Exported functions --------------------------------------------------
 * Threads: calls on one instance must not overlap (the host serialises
 * them); calls on different instances may run at the same time on different
 * threads, as two cameras do. Track identifiers are counted per class across
 * the whole process, so no two live instances ever show the same (class, id).
 * The debug switches are read once per process, on the first call that needs
 * them, and stay fixed. While the property
 * "vendor.camera.vrl.MotAlgo.bypass" is on, Init, Process, Reset and Deinit
 * return at once (RC_OK where they return a code) and touch nothing. */

/* Creates an instance and stores it in *algoPtr. Nulls *algoPtr first (when
 * algoPtr is not null); a handle held before is not released. sizeofParam
 * must be sizeof(MotInitParam) (64). On success param->reservedArea points at
 * the instance's reserved area.
 * Returns RC_OK; RC_InvalidArgument for a null algoPtr or param or a wrong
 * size; RC_NullPointer when the instance cannot be allocated; RC_InitFailed
 * when its initialisation fails, a failed allocation inside it included
 * (*algoPtr stays null, nothing stays allocated). */
VEDUZ_EXPORT MotResultCode MotAlgoInit(void** algoPtr, MotInitParam* param, uint64_t sizeofParam);

/* Tracks one frame: reads the detections of param->objects (at most the
 * first 60 entries) and rewrites the list in place — other objects first,
 * unchanged, then tracked humans, cats and dogs with their track ids.
 * sizeofParam must be sizeof(MotProcessParam) (56); ibuf and objects must
 * not be null. The host keeps ownership of every record.
 * Returns RC_OK, or RC_InvalidArgument for bad arguments and any failure
 * while processing, a failed allocation included: the list of that frame is
 * then not a result; the instance stays usable, and after MotAlgoReset tracks
 * as a new one. A debug dump that cannot be made does not fail the frame. */
VEDUZ_EXPORT MotResultCode MotAlgoProcess(void* algo, MotProcessParam* param, uint64_t sizeofParam);

/* Forgets all tracks of the instance. When no other instance exists it also
 * restarts the identifier counters of every class (the next track of each
 * class gets id 1); while another instance lives they keep counting, so the
 * other instance's identifiers are never handed out again.
 * Returns RC_OK, RC_InvalidArgument when the reset fails (a failed
 * allocation included), or -1 for a null handle. */
VEDUZ_EXPORT MotResultCode MotAlgoReset(void* algo);

/* Releases the instance *algo and sets *algo to null, also when an
 * allocation fails on the way. Null algo or *algo: logs and returns. A copy
 * of the handle kept elsewhere then points at freed memory: using it is the
 * host's fault. */
VEDUZ_EXPORT void MotAlgoDeinit(void** algo);

/* Returns the constant text "MotAlgo Project V" followed by the library's
 * version, the package's (veduz.pc, VeDuzConfigVersion.cmake): "MotAlgo
 * Project V2023.1.3" for 2023.1.3 (static storage, owned by the library).
 * Needs no instance; ignores the bypass switch. */
VEDUZ_EXPORT const char* GetVersion(void);

#ifdef __cplusplus
}
#endif

#endif /* VEDUZ_MOT_ALGO_INTERFACE_H */
