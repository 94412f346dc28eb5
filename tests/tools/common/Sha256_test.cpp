// Input checksums against the published SHA-256 test vectors.
#include "common/Sha256.h"

#include <gtest/gtest.h>

#include <string>

#include "ToolTestFiles.h"

namespace veduz_tools {
namespace {

// Hashes known messages in one call and again in small pieces, and expects the same digest both
// ways, then hashes a small file through HashFile. A Sha256 object takes any number of Update
// calls and ends with FinishHex, so each pass uses a fresh object.
struct Vector {
    const char* name;
    std::string message;
    const char* digest;
};
VEDUZ_PRINT_CASE_NAME(Vector)

class Sha256Test : public ::testing::TestWithParam<Vector> {};

TEST_P(Sha256Test, MatchesTheStandardDigestInOneOrManyPieces)
{
    const Vector& v = GetParam();
    Sha256 whole;
    whole.Update(v.message.data(), v.message.size());
    EXPECT_EQ(whole.FinishHex(), v.digest);
    // Pieces that straddle the 64-byte blocks.
    Sha256 pieces;
    // 64 is not a multiple of 7, so pieces cross block borders: the tenth covers bytes 63 to 69.
    // The last piece is cut to what remains, and the empty message gets no Update at all.
    for (std::size_t at = 0; at < v.message.size(); at += 7) {
        pieces.Update(v.message.data() + at, std::min<std::size_t>(7, v.message.size() - at));
    }
    EXPECT_EQ(pieces.FinishHex(), v.digest);
}

const Vector kVectors[] = {
    {"Empty", "", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
    {"Abc", "abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
    {"TwoBlocks", "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
     "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
    {"MillionA", std::string(1000000, 'a'),
     "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
};

INSTANTIATE_TEST_SUITE_P(Vectors, Sha256Test, ::testing::ValuesIn(kVectors),
                         veduz_tools_test::CaseName<Vector>);

TEST(Sha256FileTest, HashesAFileAndFailsOnAMissingOneByName)
{
    veduz_tools_test::ScratchDir scratch;
    const std::string path = scratch.Write("in.txt", "abc");
    std::string hex;
    uint64_t bytes = 0;
    ASSERT_TRUE(HashFile(path, &hex, &bytes).ok());
    EXPECT_EQ(hex, "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(bytes, 3u);
    // The error must carry the path, so a user can tell which input is missing.
    const Status missing = HashFile(path + ".gone", &hex, &bytes);
    EXPECT_FALSE(missing.ok());
    EXPECT_NE(missing.message().find("in.txt.gone"), std::string::npos);
}

}  // namespace
}  // namespace veduz_tools
