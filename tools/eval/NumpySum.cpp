/*
 * Adds doubles in a fixed grouping, because floating-point addition can round differently when
 * regrouped. The public sums cut the input into blocks and add each block's pairwise result to a
 * running total. PairwiseDense reads every value, while PairwiseSparse follows the same splits and
 * lanes over the listed entries alone, so a change to the grouping in one must be made in the
 * other.
 */
#include "eval/NumpySum.h"

#include <algorithm>

namespace veduz_tools {
namespace {

constexpr std::size_t kBufferSize = 8192;  // numpy's iterator buffer, in elements
constexpr std::size_t kBlockSize = 128;    // numpy's PW_BLOCKSIZE
constexpr std::size_t kLanes = 8;

using Entry = std::pair<std::size_t, double>;

double CombineLanes(const double* r)
{
    return ((r[0] + r[1]) + (r[2] + r[3])) + ((r[4] + r[5]) + (r[6] + r[7]));
}

double PairwiseDense(const double* a, std::size_t n)
{
    if (n < kLanes) {
        double sum = 0.0;
        for (std::size_t i = 0; i < n; ++i) sum += a[i];
        return sum;
    }
    if (n <= kBlockSize) {
        double r[kLanes];
        for (std::size_t j = 0; j < kLanes; ++j) r[j] = a[j];
        std::size_t i = kLanes;
        // With n = 20 the lanes take indices 0 to 15 and are combined before 16 to 19 are added
        // singly.
        for (; i < n - n % kLanes; i += kLanes) {
            for (std::size_t j = 0; j < kLanes; ++j) r[j] += a[i + j];
        }
        double sum = CombineLanes(r);
        for (; i < n; ++i) sum += a[i];
        return sum;
    }
    std::size_t half = n / 2;
    // For n = 200, half goes from 100 to 96 and leaves 104. As n is above 128 here, half is at
    // least 64, so both parts are shorter than n and the recursion ends.
    half -= half % kLanes;
    return PairwiseDense(a, half) + PairwiseDense(a + half, n - half);
}

// The entries [first, last) all lie in the run [start, start + n). A zero
// left out adds nothing: x + 0.0 is x for every x that is not -0.0.
double PairwiseSparse(const Entry* first, const Entry* last, std::size_t start, std::size_t n)
{
    if (first == last) return 0.0;
    if (n < kLanes) {
        double sum = 0.0;
        for (const Entry* e = first; e != last; ++e) sum += e->second;
        return sum;
    }
    if (n <= kBlockSize) {
        double r[kLanes] = {};
        const std::size_t tail = start + n - n % kLanes;
        const Entry* e = first;
        // The lane comes from the offset within the run, so a gap between entries leaves a lane at
        // zero instead of shifting later values into it.
        for (; e != last && e->first < tail; ++e) r[(e->first - start) % kLanes] += e->second;
        double sum = CombineLanes(r);
        for (; e != last; ++e) sum += e->second;
        return sum;
    }
    std::size_t half = n / 2;
    half -= half % kLanes;
    const Entry* middle =
        std::lower_bound(first, last, Entry{start + half, 0.0},
                         [](const Entry& x, const Entry& y) { return x.first < y.first; });
    return PairwiseSparse(first, middle, start, half) +
           PairwiseSparse(middle, last, start + half, n - half);
}

}  // namespace

double NumpySum(const double* values, std::size_t n)
{
    double sum = 0.0;
    for (std::size_t start = 0; start < n; start += kBufferSize) {
        sum += PairwiseDense(values + start, std::min(kBufferSize, n - start));
    }
    return sum;
}

// An n of 0 divides 0.0 by 0.0 and yields NaN.
double NumpyMean(const double* values, std::size_t n)
{
    return NumpySum(values, n) / static_cast<double>(n);
}

double NumpySparseSum(const std::vector<Entry>& entries, std::size_t n)
{
    double sum = 0.0;
    const Entry* first = entries.data();
    const Entry* end = entries.data() + entries.size();
    // A block without entries adds 0.0, and the loop ends once the entries run out. Each block
    // takes over where the previous one stopped, which is why the indices must ascend.
    for (std::size_t start = 0; start < n && first != end; start += kBufferSize) {
        const std::size_t length = std::min(kBufferSize, n - start);
        const Entry* last = first;
        while (last != end && last->first < start + length) ++last;
        sum += PairwiseSparse(first, last, start, length);
        first = last;
    }
    return sum;
}

}  // namespace veduz_tools
