// Arbitrary bytes as one line of a MOTChallenge file: the reader's one-pass
// row parser must agree with the plain one (split into strings, strtod per
// field) on the error, the fields and every value bit for bit.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "PlainMotFields.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    FuzzedDataProvider input(data, size);
    const int minimumColumns = input.ConsumeIntegralInRange<int>(6, 10);
    std::string line = input.ConsumeRemainingBytesAsString();
    // A line as the reader hands it over: without its newline.
    line = line.substr(0, line.find('\n'));
    const std::string difference = veduz_tools_test::CompareWithPlainFields(line, minimumColumns);
    if (difference.empty()) return 0;
    std::fprintf(stderr, "parsers differ: %s\n", difference.c_str());
    std::abort();
}
