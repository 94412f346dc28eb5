/* The binding's per-frame work. The records must come out byte for byte as
 * veduz-replay builds them (tools/replay): the same double arithmetic, the
 * same rounding, C's integer division for the centres. */
#define _POSIX_C_SOURCE 200809L
#include "VeDuzBinding.h"

#include <math.h>
#include <stdbool.h>
#include <time.h>

/* Doubles of at least this magnitude become an infinite float32 (the
 * midpoint between FLT_MAX and 2**128 rounds to even, up). */
static const double kFloatOverflow = 0x1.ffffffp+127;
static const double kInt32Min = -2147483648.0;
static const double kInt32Max = 2147483647.0;

uint64_t veduz_binding_frame_size(void)
{
    return sizeof(VeduzBindingFrame);
}

static const int32_t kGivenValues = VEDUZ_BINDING_NUMBER_GIVEN | VEDUZ_BINDING_TAG_GIVEN;

static bool ValidCall(const VeduzBindingFrame* frame, int32_t form, int32_t n)
{
    return frame != NULL && frame->objects != NULL &&
           (frame->classLabels == NULL || frame->classLabelCount > 0) &&
           form >= VEDUZ_BINDING_TLBR && form <= VEDUZ_BINDING_DETS && n >= 0 &&
           n <= MOT_OBJECT_LIST_CAPACITY;
}

/* veduz-replay's host pixel, lround(min(max(value, 0), limit)). A clipped
 * value below zero is the limit, a whole number; above, halves away from
 * zero are halves up, and the distance to the truncation is exact. Defined
 * for every double and every limit. */
static int32_t ToPixel(double value, int32_t limit)
{
    const double low = value > 0.0 ? value : 0.0;
    const double clipped = low < limit ? low : (double)limit;
    const int32_t whole = (int32_t)clipped;
    return clipped - whole >= 0.5 ? whole + 1 : whole;
}

/* A box's corners from its form's four numbers, in the replay tool's
 * double arithmetic (tlwh: right = left + width; cxcywh: half extents). */
static void Corners(const double given[4], int32_t form, double corners[4])
{
    if (form == VEDUZ_BINDING_CXCYWH) {
        const double halfWidth = given[2] * 0.5;
        const double halfHeight = given[3] * 0.5;
        corners[0] = given[0] - halfWidth;
        corners[1] = given[1] - halfHeight;
        corners[2] = given[0] + halfWidth;
        corners[3] = given[1] + halfHeight;
        return;
    }
    corners[0] = given[0];
    corners[1] = given[1];
    corners[2] = form == VEDUZ_BINDING_TLWH ? given[0] + given[2] : given[2];
    corners[3] = form == VEDUZ_BINDING_TLWH ? given[1] + given[3] : given[3];
}

static bool AllFinite(const double values[4])
{
    return isfinite(values[0]) && isfinite(values[1]) && isfinite(values[2]) && isfinite(values[3]);
}

/* The label a whole class number in the 32-bit range is sent as. */
static int32_t LabelOf(const VeduzBindingFrame* frame, double wholeClass)
{
    const int32_t cls = (int32_t)wholeClass;
    if (frame->classLabels == NULL) return cls;
    const int64_t entry = (int64_t)cls + 1;
    if (entry <= 0) return frame->classLabels[0];
    if (entry >= frame->classLabelCount) return frame->classLabels[frame->classLabelCount - 1];
    return frame->classLabels[entry];
}

/* The values of every row, checked before any record is built; boxes are
 * reported before scores and scores before classes, whichever row holds
 * them. scores32 receives the scores as the library holds them. */
static int32_t CheckedValues(const VeduzBindingFrame* frame, int32_t form, int32_t n,
                             double corners[][4], float scores32[])
{
    bool boxes = true, scores = true, classes = true, whole = true;
    for (int32_t k = 0; k < n; ++k) {
        if (form == VEDUZ_BINDING_DETS) {
            const double* det = frame->dets[k];
            Corners(det, VEDUZ_BINDING_TLBR, corners[k]);
            const double score = det[4];
            scores = scores && fabs(score) < kFloatOverflow;
            scores32[k] = scores ? (float)score : 0.0f;
            const double cls = det[5];
            classes = classes && isfinite(cls);
            whole = whole && trunc(cls) == cls && fabs(cls) < -kInt32Min;
        } else {
            const double label = frame->classes[k];
            if (!(label >= kInt32Min && label <= kInt32Max)) {
                return VEDUZ_BINDING_LABELS_BEYOND_32_BITS;
            }
            Corners(frame->boxes[k], form, corners[k]);
            scores32[k] = frame->scores[k];
            scores = scores && isfinite(scores32[k]);
        }
        boxes = boxes && AllFinite(corners[k]);
    }
    if (!boxes) return VEDUZ_BINDING_BOXES_NOT_FINITE;
    if (!scores) return VEDUZ_BINDING_SCORES_NOT_FINITE;
    if (!classes) return VEDUZ_BINDING_CLASSES_NOT_FINITE;
    if (!whole) return VEDUZ_BINDING_CLASSES_NOT_WHOLE;
    return 0;
}

int32_t veduz_binding_write(VeduzBindingFrame* frame, int32_t form, int32_t n)
{
    if (!ValidCall(frame, form, n)) return VEDUZ_BINDING_INVALID_CALL;
    double corners[MOT_OBJECT_LIST_CAPACITY][4];
    float scores[MOT_OBJECT_LIST_CAPACITY];
    const int32_t checked = CheckedValues(frame, form, n, corners, scores);
    if (checked != 0) return checked;

    int32_t tracked = 0;
    for (int32_t k = 0; k < n; ++k) {
        const double cls = form == VEDUZ_BINDING_DETS ? frame->dets[k][5] : frame->classes[k];
        const int32_t label = LabelOf(frame, cls);
        const int32_t left = ToPixel(corners[k][0], frame->width);
        const int32_t top = ToPixel(corners[k][1], frame->height);
        const int32_t right = ToPixel(corners[k][2], frame->width);
        const int32_t bottom = ToPixel(corners[k][3], frame->height);
        const float score = scores[k];
        /* Packed: written field by field, no pointer into the record. */
        MotObjectInfo* info = &frame->objects->objs[k];
        info->left = left;
        info->top = top;
        info->right = right;
        info->bottom = bottom;
        info->conf = score;
        info->label = label;
        info->id = -1;
        /* Both corners lie in [0, limit], or both are the limit: no
         * difference overflows. */
        info->mass.x = left + (right - left) / 2;
        info->mass.y = top + (bottom - top) / 2;
        info->mass.score = score;
        const bool human = label == MOT_LABEL_HUMAN;
        info->headCenter.x = human ? info->mass.x : 0;
        info->headCenter.y = human ? top + (bottom - top) / 8 : 0;
        info->headCenter.score = human ? score : 0.0f;
        /* The library carries extra through unchanged: it names the input row. */
        info->extra = (uint8_t)k;
        tracked += label == MOT_LABEL_HUMAN || label == MOT_LABEL_CAT || label == MOT_LABEL_DOG;
    }
    frame->trackedCount = tracked;
    return 0;
}

static int64_t Nanoseconds(void)
{
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (int64_t)now.tv_sec * 1000000000 + now.tv_nsec;
}

static MotResultCode CallProcess(VeduzBindingFrame* frame)
{
    if (!frame->timed) return frame->process(frame->algo, frame->param, sizeof(MotProcessParam));
    const int64_t start = Nanoseconds();
    const MotResultCode code = frame->process(frame->algo, frame->param, sizeof(MotProcessParam));
    frame->processNanos = Nanoseconds() - start;
    return code;
}

/* The returned records as update() and update_array() give them; with a
 * class map, the class is the input row's. */
static int32_t ReadResults(VeduzBindingFrame* frame, int32_t form, int32_t n, int32_t count)
{
    for (int32_t k = 0; k < count; ++k) {
        const MotObjectInfo* info = &frame->objects->objs[k];
        const int32_t row = info->extra;
        if (row >= n) return VEDUZ_BINDING_ROW_BEYOND_INPUT;
        const bool mapped = frame->classLabels != NULL;
        if (form == VEDUZ_BINDING_DETS) {
            double* track = frame->tracks[k];
            track[0] = info->left;
            track[1] = info->top;
            track[2] = info->right;
            track[3] = info->bottom;
            track[4] = info->id;
            track[5] = info->conf;
            track[6] = mapped ? frame->dets[row][5] : info->label;
            track[7] = row;
        } else {
            VeduzBindingObject* result = &frame->results[k];
            result->box[0] = info->left;
            result->box[1] = info->top;
            result->box[2] = info->right;
            result->box[3] = info->bottom;
            result->score = info->conf;
            /* Checked within 32 bits when written. */
            result->label = mapped ? (int32_t)frame->classes[row] : info->label;
            result->id = info->id;
            result->index = row;
        }
    }
    return count;
}

/* number * frameMicros, truncated, modulo 2**64 (a finite product is whole
 * from 2**53 on, and fmod is exact). */
static bool DefaultTag(const VeduzBindingFrame* frame, uint64_t number, uint64_t* tag)
{
    const double time = (double)number * frame->frameMicros;
    if (!isfinite(time) || time < 0.0) return false;
    *tag = (uint64_t)(time < 0x1p64 ? time : fmod(time, 0x1p64));
    return true;
}

int32_t veduz_binding_process(VeduzBindingFrame* frame, int32_t form, int32_t n)
{
    const int32_t given = form & kGivenValues;
    form -= given;
    if (!ValidCall(frame, form, n) || frame->process == NULL || frame->param == NULL) {
        return VEDUZ_BINDING_INVALID_CALL;
    }
    const uint64_t number =
        given & VEDUZ_BINDING_NUMBER_GIVEN ? frame->givenNumber : frame->lastNumber + 1;
    uint64_t tag = frame->givenTag;
    if (!(given & VEDUZ_BINDING_TAG_GIVEN) && !DefaultTag(frame, number, &tag)) {
        return VEDUZ_BINDING_TAG_NOT_FINITE;
    }
    frame->objects->count = n;
    frame->param->frameNumber = number;
    frame->param->frameTag = tag;
    frame->processCode = CallProcess(frame);
    if (frame->processCode != RC_OK) return VEDUZ_BINDING_PROCESS_FAILED;
    frame->lastNumber = number;
    const int32_t count = frame->objects->count;
    if (count < 0 || count > n) return VEDUZ_BINDING_COUNT_BEYOND_INPUT;
    return ReadResults(frame, form, n, count);
}

int32_t veduz_binding_track(VeduzBindingFrame* frame, int32_t form, int32_t n)
{
    const int32_t written = veduz_binding_write(frame, form & ~kGivenValues, n);
    if (written != 0) return written;
    return veduz_binding_process(frame, form, n);
}
