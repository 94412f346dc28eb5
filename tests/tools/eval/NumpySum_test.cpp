// Sums in numpy's order: the bits numpy 1.24 gives on seeded values whose
// sum depends on the order of the additions, and the sparse form against
// the dense one.
#include "eval/NumpySum.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace veduz_tools {
namespace {

// Values from 1e-8 to 1e8, so that the order of the additions shows.
std::vector<double> SeededValues(std::size_t n, uint32_t seed)
{
    const double scales[] = {1e-8, 1.0, 1e8, 3.0, 1e-3};
    std::vector<double> values;
    uint32_t state = seed;
    for (std::size_t k = 0; k < n; ++k) {
        state = state * 1664525u + 1013904223u;
        values.push_back(static_cast<double>(state >> 8) / 16777216.0 * scales[state % 5]);
    }
    return values;
}

double SumInOrder(const std::vector<double>& values)
{
    double sum = 0;
    for (double v : values) sum += v;
    return sum;
}

struct SumCase {
    std::size_t n;
    double numpy;  // np.sum of SeededValues(n, 1)
};

class NumpySumTest : public ::testing::TestWithParam<SumCase> {};

TEST_P(NumpySumTest, AddsAsNumpyAddsAndNotOneByOne)
{
    const std::vector<double> values = SeededValues(GetParam().n, 1);
    EXPECT_EQ(NumpySum(values.data(), values.size()), GetParam().numpy);
    EXPECT_NE(SumInOrder(values), GetParam().numpy);
}

// One run of interleaved partial sums, one split in two, more than one
// buffer of 8192.
INSTANTIATE_TEST_SUITE_P(Lengths, NumpySumTest,
                         ::testing::Values(SumCase{19, 0x1.8ca560ddb4d2ep+26},
                                           SumCase{130, 0x1.14605a9a2d104p+30},
                                           SumCase{300, 0x1.02edc4f2847edp+31},
                                           SumCase{9000, 0x1.4888fd3ed5da7p+36},
                                           SumCase{20000, 0x1.7611870149ee4p+37}));

TEST(NumpySumTest, MeanOfNineteenIsTheSumOverNineteen)
{
    const std::vector<double> values = SeededValues(19, 1);
    EXPECT_EQ(NumpyMean(values.data(), values.size()), 0x1.4e04877754e78p+22);
}

TEST(NumpySumTest, SparseSumHasTheBitsOfTheDenseOne)
{
    for (std::size_t n : {1u, 7u, 8u, 19u, 128u, 129u, 1000u, 8192u, 8193u, 30000u}) {
        const std::vector<double> values = SeededValues(n, static_cast<uint32_t>(n));
        std::vector<double> dense(n, 0.0);
        std::vector<std::pair<std::size_t, double>> sparse;
        for (std::size_t k = 0; k < n; ++k) {
            if (values[k] < 1.0) continue;  // about half the places left at zero
            dense[k] = values[k];
            sparse.emplace_back(k, values[k]);
        }
        EXPECT_EQ(NumpySparseSum(sparse, n), NumpySum(dense.data(), n)) << n << " values";
    }
}

}  // namespace
}  // namespace veduz_tools
