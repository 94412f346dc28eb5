// Exact bits of Kalman states and matrix inverses, recorded on x86-64. The
// same constants must come out on every architecture the library is built
// for.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "FloatBits.h"
#include "math/CMatrix.h"
#include "track/KalmanFilter.h"
#include "track/KalmanReference.h"

namespace {

using ZQCF::CMatrix;
using ZQCF::KalmanFilter;
using State = std::pair<CMatrix, CMatrix>;

// FNV-1a over the bits of every element.
class Digest {
public:
    // Elements go in by storage order and each as four bytes, lowest first. Shifting instead of
    // reading memory makes the result independent of the machine's byte order: 1.0f, 0x3F800000,
    // enters as 00, 00, 80, 3F. The shape is not hashed, and successive calls continue the same
    // hash, so the order of calls matters.
    void Add(const CMatrix& m)
    {
        for (int k = 0; k < m.GetRow() * m.GetCol(); ++k) {
            const std::uint32_t bits = FloatBits(m.data[k]);
            for (int b = 0; b < 4; ++b) {
                hash = (hash ^ ((bits >> (8 * b)) & 0xFFu)) * 0x100000001B3ull;
            }
        }
    }
    std::uint64_t hash = 0xCBF29CE484222325ull;
};

// Deterministic values independent of the standard library's distributions.
class Sequence {
public:
    explicit Sequence(std::uint32_t seed) : state(seed) {}
    // Uniform in [low, high) on a grid of 2^-16 of the range.
    float Next(float low, float high)
    {
        // Unsigned arithmetic wraps modulo 2^32, which gives the same sequence on each platform.
        state = state * 1664525u + 1013904223u;
        // The upper 16 bits convert to float exactly and the largest quotient is 65535/65536,
        // below 1. A state of 0x80000000 gives 0.5, so Next(-6, 6) would return 0.
        const float unit = static_cast<float>(state >> 16) / 65536.0f;
        return low + (high - low) * unit;
    }

private:
    std::uint32_t state;
};

CMatrix Row(std::initializer_list<float> values)
{
    CMatrix row(1, static_cast<int>(values.size()), 0.0f);
    int k = 0;
    for (float v : values) {
        row.data[k++] = v;
    }
    return row;
}

// Comparing bits tells +0 from -0 and gives equality for a NaN with the same payload, neither of
// which float comparison does.
std::vector<std::uint32_t> Bits(const CMatrix& m)
{
    std::vector<std::uint32_t> bits;
    for (int k = 0; k < m.GetRow() * m.GetCol(); ++k) {
        bits.push_back(FloatBits(m.data[k]));
    }
    return bits;
}

TEST(KalmanBits, ExampleUpdate)
{
    const KalmanFilter filter;
    State state = filter.CreateState(Row({100, 200, 0.5f, 40}));
    filter.Predict(state.first, state.second);
    const State corrected = filter.Update(state.first, state.second, Row({104, 200, 0.5f, 40}));
    // The first coordinate moves from 100 towards 104 by the gain 26.25 / 30.25 to about 103.471,
    // and its velocity becomes 4 * 6.25 / 30.25, about 0.826. The other three are measured exactly
    // as predicted, so they keep their bits and their velocities stay +0.
    EXPECT_EQ(Bits(corrected.first), (std::vector<std::uint32_t>{0x42CEF131, 0x43480000, 0x3F000000,
                                                                 0x42200000, 0x3F5391FB, 0, 0, 0}));
    EXPECT_EQ(FloatBits(corrected.second.get(0, 0)), 0x405E2618u);
    // The coupling of position and velocity is recorded on both sides of the diagonal, which must
    // agree to the last bit.
    EXPECT_EQ(FloatBits(corrected.second.get(0, 4)), 0x3F539200u);
    EXPECT_EQ(FloatBits(corrected.second.get(4, 0)), 0x3F539200u);
    EXPECT_EQ(FloatBits(corrected.second.get(4, 4)), 0x40A0AD7Du);
    EXPECT_EQ(FloatBits(corrected.second.get(2, 6)), 0x2ED7972Bu);
}

// Tracks of varied size and motion, predicted every frame and corrected in
// three frames of four.
std::uint64_t TrackDigest(bool plainPath)
{
    const KalmanFilter filter;
    Sequence values(2024);
    Digest digest;
    for (int track = 0; track < 40; ++track) {
        const float h = values.Next(8.0f, 500.0f);
        float cx = values.Next(0.0f, 1920.0f);
        float cy = values.Next(0.0f, 1080.0f);
        const float vx = values.Next(-6.0f, 6.0f);
        State state = filter.CreateState(Row({cx, cy, values.Next(0.3f, 1.5f), h}));
        for (int frame = 0; frame < 50; ++frame) {
            // The choice of path draws no values, so both paths see the same tracks and
            // measurements.
            if (plainPath) {
                ZQCF::kalman_reference::Predict(filter, state.first, state.second);
            } else {
                filter.Predict(state.first, state.second);
            }
            cx = cx + vx;
            cy = cy + values.Next(-2.0f, 2.0f);
            // Frames 3, 7, 11 and so on have no measurement; there the predicted state is carried
            // on as it is.
            if (frame % 4 != 3) {
                // The two draws have a fixed order because a braced list is evaluated from left to
                // right. As ordinary function arguments they could be drawn in either order, which
                // would change the digest.
                const CMatrix z = Row({cx, cy, values.Next(0.3f, 1.5f), h + values.Next(-3, 3)});
                state = plainPath
                            ? ZQCF::kalman_reference::Update(filter, state.first, state.second, z)
                            : filter.Update(state.first, state.second, z);
            }
            // The state is hashed after each frame, corrected or not, so a difference that later
            // steps would even out still shows.
            digest.Add(state.first);
            digest.Add(state.second);
        }
    }
    return digest.hash;
}

// Both paths are held to one constant: they have to agree with each other as well as with the
// recorded result.
const std::uint64_t kTrackDigest = 0x1BEC2A0687C72758ull;

TEST(KalmanBits, TrackSequenceByTheFilter)
{
    EXPECT_EQ(TrackDigest(false), kTrackDigest);
}

TEST(KalmanBits, TrackSequenceByTheMatrixExpressions)
{
    EXPECT_EQ(TrackDigest(true), kTrackDigest);
}

TEST(KalmanBits, GeneralInverse)
{
    // The matrix is not symmetric, so rows and columns swapped in the inverse would show up in the
    // bits.
    const CMatrix m = [] {
        CMatrix a(4, 4, 0.0f);
        const float values[16] = {4.5f,  -1.25f, 0.3f, 2.0f,  1.1f, 3.7f,  -0.6f, 0.25f,
                                  -0.8f, 0.9f,   5.2f, -1.4f, 0.7f, -2.2f, 1.3f,  6.1f};
        for (int k = 0; k < 16; ++k) {
            a.data[k] = values[k];
        }
        return a;
    }();
    EXPECT_EQ(Bits(m.invert()),
              (std::vector<std::uint32_t>{0x3E6939B0, 0x3CFCAA72, 0x3C11B586, 0xBD9757E0,
                                          0xBD71FEDB, 0x3E81566B, 0x3CEAC2DD, 0x3C7F81E4,
                                          0x3CFBBB13, 0xBC6EA1CC, 0x3E39300C, 0x3D032F9F,
                                          0xBD5D27B5, 0x3DB9B19A, 0xBCEF6C15, 0x3E2F528C}));
}

TEST(KalmanBits, InversesOfManyMatrices)
{
    Sequence values(77);
    Digest digest;
    for (int trial = 0; trial < 200; ++trial) {
        // Sizes run from 1 to 8 in turn, 25 matrices of each: trial 0 is 1x1, trial 7 is 8x8 and
        // trial 8 is 1x1 again.
        const int n = 1 + trial % 8;
        CMatrix m(n, n, 0.0f);
        for (int i = 0; i < n; ++i) {
            for (int j = 0; j < n; ++j) {
                // The added 4 puts the diagonal elements between 1 and 7, away from zero. One
                // value is drawn per element, row by row, and the digest depends on that order.
                m.data[i * n + j] = values.Next(-3.0f, 3.0f) + (i == j ? 4.0f : 0.0f);
            }
        }
        digest.Add(m.invert());
    }
    EXPECT_EQ(digest.hash, 0xA8B2842FDD435DAEull);
}

}  // namespace
