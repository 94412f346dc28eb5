/*
 * libVeDuzBinding.so: the per-frame work of the Python package's Tracker,
 * in C behind ctypes. Python checks the arrays' shapes and dtypes and copies
 * them into a frame's input rows; this library checks their values, builds
 * the host records exactly as veduz-replay does, calls MotAlgoProcess
 * through the pointer the binding gives it and reads the returned records
 * into the frame's output rows.
 *
 * It links nothing of libVeDuz.so: the package ships it beside the library,
 * and any MotAlgoProcess with the exported signature will do. Every call is
 * on one frame, owned by one tracker; calls on one frame must not overlap.
 * The layout of VeduzBindingFrame is the package's (veduz/_native.py
 * declares it again; veduz_binding_frame_size() lets it check the size).
 */
#ifndef VEDUZ_BINDING_H
#define VEDUZ_BINDING_H

#include <stdint.h>

#include "MotAlgoInterface.h"

#ifdef __cplusplus
extern "C" {
#endif

#define VEDUZ_BINDING_EXPORT __attribute__((visibility("default")))

/* Input forms: update()'s three arrays with boxes in one of three formats,
 * or update_array()'s N x 6 rows. */
#define VEDUZ_BINDING_TLBR 0
#define VEDUZ_BINDING_TLWH 1
#define VEDUZ_BINDING_CXCYWH 2
#define VEDUZ_BINDING_DETS 3

/* Added to the form of a call that gives the frame's values: its number is
 * givenNumber, its tag givenTag. By default the number is the one after
 * lastNumber and the tag the frame's time, number * frameMicros truncated,
 * modulo 2**64. */
#define VEDUZ_BINDING_NUMBER_GIVEN 0x10
#define VEDUZ_BINDING_TAG_GIVEN 0x20

#define VEDUZ_BINDING_DET_COLUMNS 6   /* x1, y1, x2, y2, conf, cls */
#define VEDUZ_BINDING_TRACK_COLUMNS 8 /* x1, y1, x2, y2, id, conf, cls, det_ind */

/* Statuses, all negative: a call returns one of them or a count. */
#define VEDUZ_BINDING_INVALID_CALL \
    (-1) /* a null pointer, an empty class map, unknown form, n beyond 0..60 */
#define VEDUZ_BINDING_LABELS_BEYOND_32_BITS (-2)
#define VEDUZ_BINDING_BOXES_NOT_FINITE (-3)   /* also after tlwh/cxcywh's arithmetic */
#define VEDUZ_BINDING_SCORES_NOT_FINITE (-4)  /* as float32 */
#define VEDUZ_BINDING_CLASSES_NOT_FINITE (-5) /* cls of dets */
#define VEDUZ_BINDING_CLASSES_NOT_WHOLE (-6)  /* cls of dets: whole, magnitude below 2**31 */
#define VEDUZ_BINDING_PROCESS_FAILED (-7)     /* MotAlgoProcess's code in processCode */
#define VEDUZ_BINDING_COUNT_BEYOND_INPUT (-8) /* returned count outside 0..n */
#define VEDUZ_BINDING_ROW_BEYOND_INPUT (-9)   /* a returned record's extra names no input row */
#define VEDUZ_BINDING_TAG_NOT_FINITE (-10)    /* the frame's default time is not finite */

typedef MotResultCode (*VeduzBindingProcess)(void* algo, MotProcessParam* param,
                                             uint64_t sizeofParam);

/* A returned object as update() gives it (the package's RESULT_DTYPE). */
typedef struct VeduzBindingObject {
    int32_t box[4]; /* left, top, right, bottom */
    float score;
    int32_t label; /* the input's class with a class map */
    int32_t id;
    int32_t index; /* the input row */
} VeduzBindingObject;

/* One tracker's frame: set up once, then filled and read every frame. */
typedef struct VeduzBindingFrame {
    /* Set once by the binding. */
    VeduzBindingProcess process; /* the library's MotAlgoProcess */
    void* algo;                  /* its instance */
    MotProcessParam* param;      /* ibuf and objects set */
    MotObjectList* objects;      /* param's list */
    /* The label of class id c at classLabels[c + 1], ids below and above the
     * table taking its first and last entries; null: the class is the label. */
    const int32_t* classLabels;
    int32_t classLabelCount;
    int32_t width; /* boxes are clipped to [0, width] x [0, height] */
    int32_t height;
    int32_t timed;       /* nonzero: processNanos is measured (benchmarks) */
    double frameMicros;  /* one frame's time in microseconds, for the default tags */
    uint64_t lastNumber; /* the number of the last frame handed over; 0 before the first */
    uint64_t givenNumber;
    uint64_t givenTag;

    /* In: the first n rows of the form's arrays. */
    double boxes[MOT_OBJECT_LIST_CAPACITY][4];
    float scores[MOT_OBJECT_LIST_CAPACITY];
    double classes[MOT_OBJECT_LIST_CAPACITY]; /* whole numbers, any magnitude */
    double dets[MOT_OBJECT_LIST_CAPACITY][VEDUZ_BINDING_DET_COLUMNS];

    /* Out. */
    int32_t trackedCount; /* written records of label 1, 2 or 3 */
    int32_t processCode;  /* MotAlgoProcess's code */
    int64_t processNanos; /* time inside MotAlgoProcess, while timed */
    VeduzBindingObject results[MOT_OBJECT_LIST_CAPACITY]; /* the three arrays' form */
    double tracks[MOT_OBJECT_LIST_CAPACITY][VEDUZ_BINDING_TRACK_COLUMNS]; /* the dets form */
} VeduzBindingFrame;

/* sizeof(VeduzBindingFrame): the binding refuses a library of another layout. */
VEDUZ_BINDING_EXPORT uint64_t veduz_binding_frame_size(void);

/* Checks the first n input rows of the form and writes the first n records
 * of the list as veduz-replay builds them: the 13 leading fields and extra,
 * the input row; keypoints are left as they are. Returns 0 or a status; a
 * refused frame may leave the records half written. */
VEDUZ_BINDING_EXPORT int32_t veduz_binding_write(VeduzBindingFrame* frame, int32_t form, int32_t n);

/* Hands the n written records to MotAlgoProcess with the frame's number and
 * tag and reads the returned ones into results (tracks for the dets form).
 * Returns their count or a status. form may carry the flags above; the frame
 * counts as handed over (lastNumber) once MotAlgoProcess returned RC_OK. */
VEDUZ_BINDING_EXPORT int32_t veduz_binding_process(VeduzBindingFrame* frame, int32_t form,
                                                   int32_t n);

/* veduz_binding_write, then veduz_binding_process. */
VEDUZ_BINDING_EXPORT int32_t veduz_binding_track(VeduzBindingFrame* frame, int32_t form, int32_t n);

#ifdef __cplusplus
}
#endif

#endif /* VEDUZ_BINDING_H */
