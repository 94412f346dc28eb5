#include "Scenes.h"

#include <cstring>

namespace veduz_bench {

namespace {

uint32_t Hash(uint32_t a, uint32_t b)
{
    // Both products are formed before the XOR; unsigned wrap-around makes the result the same on
    // every run.
    uint32_t h = a * 0x9E3779B1u ^ (b + 0x7F4A7C15u) * 0x85EBCA77u;
    h ^= h >> 15;
    h *= 0xC2B2AE3Du;
    h ^= h >> 13;
    return h;
}

// A triangle wave between lo and hi with a period dividing kScenePeriod.
int32_t Triangle(int t, int period, int32_t lo, int32_t hi, int phase)
{
    const int u = (t + phase) % period;
    const int half = period / 2;
    const int32_t span = hi - lo;
    // With period 512 and range 40 to 240, u = 128 gives 140 on the way up and u = 384 gives 140
    // on the way down.
    const int64_t pos = u < half ? static_cast<int64_t>(u) * span / half
                                 : static_cast<int64_t>(period - u) * span / half;
    return lo + static_cast<int32_t>(pos);
}

// Moves each object of the frame to its place of the moment, keeping its
// size and noise; a place holds for jumpEvery frames of that object.
void MoveToJumps(const SceneSpec& spec, int t, MotObjectList& list)
{
    for (int k = 0; k < list.count; ++k) {
        MotObjectInfo& o = list.objs[k];
        const uint32_t key = static_cast<uint32_t>((o.label - 1) * 100 + o.id);
        const uint32_t epoch = static_cast<uint32_t>((t + o.id) / spec.jumpEvery);
        const uint32_t place = Hash(key, epoch + 11);
        const int32_t left = static_cast<int32_t>(place % 4000);
        const int32_t top = static_cast<int32_t>((place >> 12) % 4000);
        o.right += left - o.left;
        o.bottom += top - o.top;
        o.left = left;
        o.top = top;
    }
}

}  // namespace

void BuildFrame(const SceneSpec& spec, int t, MotObjectList& list)
{
    t %= kScenePeriod;
    std::memset(&list, 0, sizeof(list));
    int n = 0;
    const int counts[3] = {spec.humans, spec.cats, spec.dogs};
    for (int c = 0; c < 3; ++c) {
        for (int i = 0; i < counts[c] && n < MOT_OBJECT_LIST_CAPACITY; ++i) {
            const uint32_t key = static_cast<uint32_t>(c * 100 + i);
            if (spec.churn) {
                // Present for part of a 256-frame cycle; re-enters elsewhere.
                const int phase = static_cast<int>(Hash(key, 1) % 256);
                if ((t + phase) % 256 >= 160) continue;
            }
            const int32_t w = c == 0 ? 60 + 4 * i : 90 + 3 * i;
            const int32_t h = c == 0 ? 150 + 6 * i : 60 + 2 * i;
            // Paths of neighbouring objects overlap, so some of them cross.
            const int32_t x0 = 40 + 120 * i;
            const int periodX = 512 >> (i % 3);
            const int32_t x =
                Triangle(t, periodX, x0, x0 + 200, static_cast<int>(Hash(key, 2) % 512));
            const int32_t y = Triangle(t, 1024, 40 + 300 * c, 240 + 300 * c,
                                       static_cast<int>(Hash(key, 3) % 1024));
            const uint32_t noise = Hash(key, static_cast<uint32_t>(t) + 7);
            MotObjectInfo& o = list.objs[n++];
            o.label = c + 1;
            o.left = x + static_cast<int32_t>(noise % 5) - 2;
            o.top = y + static_cast<int32_t>((noise >> 8) % 5) - 2;
            o.right = o.left + w + static_cast<int32_t>((noise >> 16) % 3) - 1;
            o.bottom = o.top + h + static_cast<int32_t>((noise >> 24) % 3) - 1;
            // Mostly confident; now and then a low score that the second
            // association rescues.
            o.conf = (noise % 17 == 0) ? 0.3f : 0.6f + static_cast<float>(noise % 35) / 100.0f;
            o.id = i;
        }
    }
    list.count = n;
    if (spec.jumpEvery > 0) MoveToJumps(spec, t, list);
}

}  // namespace veduz_bench
