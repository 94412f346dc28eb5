/*
 * Generates detection lists that look like a detector's output for moving objects, with jitter,
 * misses, false positives and other labels. All randomness comes from one 64-bit state, so a seed
 * and an object count fix the whole stream. That also means adding, removing or reordering a draw
 * changes everything after it. Positions and speeds are kept in 1/256 pixel and turned into whole
 * pixels only when a box is emitted.
 */
#include "SyntheticStream.h"

namespace veduz_test {

namespace {

constexpr int32_t kWidth = 1920;
constexpr int32_t kHeight = 1080;

}  // namespace

SyntheticStream::SyntheticStream(uint64_t seed, int objectsPerClass) : state(seed)
{
    for (int32_t label : {MOT_LABEL_HUMAN, MOT_LABEL_CAT, MOT_LABEL_DOG}) {
        for (int i = 0; i < objectsPerClass; ++i) movers.push_back(Spawn(label));
    }
}

// splitmix64
uint64_t SyntheticStream::Next()
{
    uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

int32_t SyntheticStream::Uniform(int32_t lo, int32_t hi)
{
    // Both ends are included: Uniform(-3, 3) has span 7, and a remainder of 5 gives 2. Widening to
    // 64 bits keeps hi - lo from overflowing; hi must not be below lo, since hi = lo - 1 would
    // divide by zero.
    const uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(hi) - lo + 1);
    return static_cast<int32_t>(lo + static_cast<int64_t>(Next() % span));
}

SyntheticStream::Mover SyntheticStream::Spawn(int32_t label)
{
    Mover m{};
    m.label = label;
    m.w = label == MOT_LABEL_HUMAN ? Uniform(40, 120) : Uniform(60, 160);
    // A human of width 40 is 100 high, while another label of width 60 is 40 high.
    m.h = label == MOT_LABEL_HUMAN ? m.w * 5 / 2 : m.w * 2 / 3;
    m.x = static_cast<int64_t>(Uniform(0, kWidth - m.w)) * 256;
    m.y = static_cast<int64_t>(Uniform(0, kHeight - m.h)) * 256;
    m.vx = Uniform(-900, 900);
    m.vy = Uniform(-400, 400);
    m.lifeLeft = Uniform(40, 600);
    return m;
}

// Mostly confident, sometimes in the low set (< 0.4), sometimes between the
// split and the new-track threshold.
float SyntheticStream::Score()
{
    const int32_t kind = Uniform(0, 99);
    int32_t thousandths;
    if (kind < 80) {
        thousandths = Uniform(500, 990);
    } else if (kind < 92) {
        thousandths = Uniform(100, 399);
    } else {
        thousandths = Uniform(400, 449);
    }
    return static_cast<float>(thousandths) / 1000.0f;
}

std::vector<Det> SyntheticStream::NextFrame()
{
    std::vector<Det> dets;
    for (Mover& m : movers) {
        // The replacement keeps the label, so the number of movers per class stays constant.
        if (--m.lifeLeft <= 0) m = Spawn(m.label);
        m.x += m.vx;
        m.y += m.vy;
        // Only the speed is turned, so a box may lie outside for one frame: from x = 200 with vx =
        // -300 it reaches -100, and the next step returns it to 200.
        if (m.x < 0 || m.x > static_cast<int64_t>(kWidth - m.w) * 256) m.vx = -m.vx;
        if (m.y < 0 || m.y > static_cast<int64_t>(kHeight - m.h) * 256) m.vy = -m.vy;
        // The mover has already advanced, so it reappears further along its path after the gap.
        if (Uniform(0, 99) < 8) continue;  // missed by the detector
        const int32_t left = static_cast<int32_t>(m.x / 256) + Uniform(-3, 3);
        const int32_t top = static_cast<int32_t>(m.y / 256) + Uniform(-3, 3);
        const int32_t w = m.w + Uniform(-4, 4);
        const int32_t h = m.h + Uniform(-4, 4);
        // Braces evaluate their items from left to right, which fixes the order of the draws;
        // function arguments would not.
        dets.push_back(Det{m.label, left, top, left + w, top + h, Score(), Uniform(0, 1000)});
    }
    const int falsePositives = Uniform(0, 2);
    for (int i = 0; i < falsePositives; ++i) {
        const int32_t left = Uniform(0, kWidth - 100);
        const int32_t top = Uniform(0, kHeight - 100);
        dets.push_back(Det{Uniform(1, 3), left, top, left + Uniform(20, 100),
                           top + Uniform(20, 100), Score(), 0});
    }
    const int others = Uniform(0, 3);
    for (int i = 0; i < others; ++i) {
        const int32_t left = Uniform(-10, kWidth);
        const int32_t top = Uniform(-10, kHeight);
        // Sizes start at -5, so these boxes can be empty or inverted.
        dets.push_back(Det{Uniform(4, 9), left, top, left + Uniform(-5, 80), top + Uniform(-5, 80),
                           Score(), Uniform(0, 99)});
    }
    // Shuffle, so classes interleave in the host's list.
    for (std::size_t i = dets.size(); i > 1; --i) {
        const std::size_t j = static_cast<std::size_t>(Next() % i);
        std::swap(dets[i - 1], dets[j]);
    }
    // Cutting after the shuffle lets the dropped entries come from any group, not just the ones
    // added last.
    if (dets.size() > MOT_OBJECT_LIST_CAPACITY) dets.resize(MOT_OBJECT_LIST_CAPACITY);
    return dets;
}

}  // namespace veduz_test
