/*
 * A camera host's use of libVeDuz.so, in C: create an instance, track a few
 * frames of detections, forget the tracks between two scenes, release the
 * instance. Every record is the packed layout of MotAlgoInterface.h and the
 * host owns all of them; the library only reads and rewrites them inside a
 * call.
 *
 * Exit status 0 when every call behaved as its contract says.
 */
#include <stdio.h>
#include <string.h>

#include "MotAlgoInterface.h"

#define WIDTH 640
#define HEIGHT 480
#define FRAMES 10

/* The frame pixels (NV21, 8-bit 4:2:0). Only the debug dump reads them. */
static unsigned char g_pixels[WIDTH * HEIGHT * 3 / 2];
/* The object list is 13,280 bytes: keep it off the stack. */
static MotObjectList g_objects;

/* One detection as the upstream detector hands it over. */
static MotObjectInfo Detection(int left, int top, int right, int bottom, float conf, int label)
{
    MotObjectInfo d;
    memset(&d, 0, sizeof(d));
    d.left = left;
    d.top = top;
    d.right = right;
    d.bottom = bottom;
    d.conf = conf;
    d.label = label;
    d.mass.x = (left + right) / 2;
    d.mass.y = (top + bottom) / 2;
    return d;
}

/* Frame f of a small scene: a person walking right, a cat walking left, and
 * a parked car, an "other" object the library passes back unchanged. */
static void FillDetections(int f)
{
    memset(&g_objects, 0, sizeof(g_objects));
    g_objects.objs[0] = Detection(100 + 6 * f, 120, 160 + 6 * f, 300, 0.90f, MOT_LABEL_HUMAN);
    g_objects.objs[1] = Detection(500 - 5 * f, 400, 540 - 5 * f, 430, 0.80f, MOT_LABEL_CAT);
    g_objects.objs[2] = Detection(20, 300, 200, 400, 0.95f, 7);
    g_objects.count = 3;
}

/* Tracks one frame; returns the id of the tracked human, 0 if none came
 * back, -1 if the call failed. */
static int TrackFrame(void* algo, MotImage* image, int f)
{
    MotProcessParam param;
    memset(&param, 0, sizeof(param));
    param.frameNumber = (uint64_t)f;
    param.frameTag = (uint64_t)f * 33333u; /* e.g. a timestamp; names dump files */
    param.ibuf = image;
    param.objects = &g_objects;
    FillDetections(f);

    MotResultCode rc = MotAlgoProcess(algo, &param, sizeof(param));
    if (rc != RC_OK) {
        fprintf(stderr, "MotAlgoProcess failed: 0x%08x\n", (unsigned)rc);
        return -1;
    }
    /* The list now holds the other objects first, then the tracked ones. */
    int humanId = 0;
    printf("frame %2d:", f);
    for (int i = 0; i < g_objects.count; ++i) {
        const MotObjectInfo* o = &g_objects.objs[i];
        printf("  [label %d id %d at %d,%d]", o->label, o->id, o->left, o->top);
        if (o->label == MOT_LABEL_HUMAN) humanId = o->id;
    }
    printf("\n");
    return humanId;
}

int main(void)
{
    printf("%s\n", GetVersion());

    /* Create the instance; the size tells the library which layout the host
     * was compiled with. */
    void* algo = NULL;
    MotInitParam init;
    memset(&init, 0, sizeof(init));
    MotResultCode rc = MotAlgoInit(&algo, &init, sizeof(init));
    if (rc != RC_OK || algo == NULL) {
        fprintf(stderr, "MotAlgoInit failed: 0x%08x\n", (unsigned)rc);
        return 1;
    }

    MotImage image;
    memset(&image, 0, sizeof(image));
    image.pixelData = g_pixels;
    image.width = WIDTH;
    image.height = HEIGHT;

    /* A record of the wrong size is refused and nothing is touched. */
    MotProcessParam bad;
    memset(&bad, 0, sizeof(bad));
    if (MotAlgoProcess(algo, &bad, sizeof(bad) - 1) != RC_InvalidArgument) {
        fprintf(stderr, "a wrong record size was not refused\n");
        return 1;
    }

    /* Scene one: once the person is tracked, it keeps its id. */
    int firstId = 0;
    int ok = 1;
    for (int f = 1; f <= FRAMES; ++f) {
        int id = TrackFrame(algo, &image, f);
        if (id < 0) return 1;
        if (firstId == 0) firstId = id;
        if (id != 0 && id != firstId) ok = 0;
    }
    if (firstId == 0 || !ok) {
        fprintf(stderr, "the person did not keep one track id\n");
        return 1;
    }

    /* Between scenes: forget every track. */
    rc = MotAlgoReset(algo);
    if (rc != RC_OK) {
        fprintf(stderr, "MotAlgoReset failed: 0x%08x\n", (unsigned)rc);
        return 1;
    }
    for (int f = FRAMES + 1; f <= FRAMES + 3; ++f) {
        if (TrackFrame(algo, &image, f) < 0) return 1;
    }

    /* Release the instance; the handle is nulled. */
    MotAlgoDeinit(&algo);
    if (algo != NULL) {
        fprintf(stderr, "MotAlgoDeinit left the handle set\n");
        return 1;
    }
    printf("done\n");
    return 0;
}
