// Reading dump files and index files, and drawing the stored image.
#include "dump/DumpRecord.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstring>

#include "ToolTestFiles.h"
#include "dump/DumpImage.h"

namespace veduz_tools {
namespace {

using veduz_tools_test::ScratchDir;

// A dump file's bytes, filled field by field at their offsets.
class DumpBytes {
public:
    // Starts as a dump of the exact size with all bytes zero, so a field that a test does not set
    // reads as 0.
    DumpBytes() : bytes(kDumpFileSize, 0) {}
    template <typename T>
    void Put(std::size_t offset, T value)
    {
        // Copied bytewise, as a field's offset need not suit the alignment of its type. The offset
        // is not checked: offset plus the size of T must stay within bytes.
        std::memcpy(&bytes[offset], &value, sizeof(T));
    }
    void Box(std::size_t block, int slot, int32_t l, int32_t t, int32_t r, int32_t b, float conf,
             int32_t id)
    {
        // A block is a 4-byte count, 60 box slots of 20 bytes, then 60 ids of 4 bytes. Slot 1 of
        // the input block has its box at 0 + 4 + 20 = 24 and its id at 4 + 1200 + 4 = 1208.
        const std::size_t at = block + 4 + static_cast<std::size_t>(slot) * 20;
        Put(at, l);
        Put(at + 4, t);
        Put(at + 8, r);
        Put(at + 12, b);
        Put(at + 16, conf);
        Put(block + 4 + 1200 + static_cast<std::size_t>(slot) * 4, id);
    }
    // Built from the byte range because a dump is full of zero bytes, at which a C string would
    // end.
    std::string Text() const { return std::string(bytes.begin(), bytes.end()); }
    std::vector<uint8_t> bytes;
};

constexpr std::size_t kInputBlock = 0;
// The output block follows the input block directly: 4 + 60 * 20 + 60 * 4 = 1444.
constexpr std::size_t kOutputBlock = 1444;

DumpBytes SampleDump()
{
    DumpBytes d;
    // The count must match the slots filled below, as the reader takes only that many entries.
    d.Put<int32_t>(kInputBlock, 2);
    d.Box(kInputBlock, 0, 10, 20, 110, 220, 0.9f, -1);
    d.Box(kInputBlock, 1, 300, 40, 340, 80, 0.3f, 0);
    d.Put<int32_t>(kOutputBlock, 1);
    d.Box(kOutputBlock, 0, 11, 21, 111, 221, 0.9f, 7);
    // The frame's number, tag and extra value, each set to a different number so that a swapped
    // field shows in the test.
    d.Put<uint64_t>(7232, 12);
    d.Put<uint64_t>(7240, 345);
    d.Put<int32_t>(7248, -5);
    // The image descriptor starts at 7252; width and height lie 24 and 28 bytes into it, at 7276
    // and 7280.
    d.Put<int32_t>(7252 + 24, 640);
    d.Put<int32_t>(7252 + 28, 480);
    // Only the first pixel byte is set, to prove where the pixels begin.
    d.bytes[kDumpPixelOffset] = 77;
    return d;
}

TEST(DumpRecordTest, ReadsNumbersBoxesIdsAndImageSize)
{
    ScratchDir dir;
    const std::string path = dir.Write("00_12_345.bin", SampleDump().Text());
    DumpRecord r;
    const Status status = ReadDumpFile(path, &r);
    ASSERT_TRUE(status.ok()) << status.message();
    EXPECT_EQ(r.frameNumber, 12u);
    EXPECT_EQ(r.frameTag, 345u);
    EXPECT_EQ(r.frameExtra, -5);
    EXPECT_EQ(r.width, 640);
    EXPECT_EQ(r.height, 480);
    ASSERT_EQ(r.input.size(), 2u);
    EXPECT_EQ(r.input[1].left, 300);
    EXPECT_EQ(r.input[1].bottom, 80);
    EXPECT_FLOAT_EQ(r.input[1].conf, 0.3f);
    EXPECT_EQ(r.input[0].id, -1);
    ASSERT_EQ(r.output.size(), 1u);
    EXPECT_EQ(r.output[0].id, 7);
    EXPECT_EQ(r.output[0].right, 111);
    // The whole pixel area is kept whatever the image size, so code that draws must go by width
    // and height and not by the length of pixels.
    ASSERT_EQ(r.pixels.size(), kDumpPixelCapacity);
    EXPECT_EQ(r.pixels[0], 77);
}

TEST(DumpRecordTest, NegativeCountReadsAsNoEntries)
{
    DumpBytes d = SampleDump();
    // Slots 0 and 1 still hold boxes, so the reader must go by the count and not by what the slots
    // contain.
    d.Put<int32_t>(kInputBlock, -3);
    ScratchDir dir;
    DumpRecord r;
    ASSERT_TRUE(ReadDumpFile(dir.Write("d.bin", d.Text()), &r).ok());
    EXPECT_TRUE(r.input.empty());
}

struct BadDump {
    const char* name;
    // The sample dump is cut or padded with zeros to this many bytes.
    std::size_t size;
    int32_t outputCount;
    const char* error;
};
VEDUZ_PRINT_CASE_NAME(BadDump)

class DumpRecordBadTest : public ::testing::TestWithParam<BadDump> {};

TEST_P(DumpRecordBadTest, FailsWithAClearError)
{
    DumpBytes d = SampleDump();
    d.Put<int32_t>(kOutputBlock, GetParam().outputCount);
    // Resized only after the count is written: with size 0 there would be no bytes left to put it
    // in.
    d.bytes.resize(GetParam().size, 0);
    ScratchDir dir;
    const std::string path = dir.Write("d.bin", d.Text());
    DumpRecord r;
    const Status status = ReadDumpFile(path, &r);
    ASSERT_FALSE(status.ok());
    EXPECT_EQ(status.message(), path + ": " + GetParam().error);
}

// A file that is too long is reported as "more than" the size, without its true length. 61 is the
// first count that the 60 slots cannot hold.
const BadDump kBadDumps[] = {
    {"OneByteShort", kDumpFileSize - 1, 1, "wrong size: 928899 bytes, a dump holds exactly 928900"},
    {"OneByteLong", kDumpFileSize + 1, 1,
     "wrong size: more than 928900 bytes, a dump holds exactly 928900"},
    {"Empty", 0, 1, "wrong size: 0 bytes, a dump holds exactly 928900"},
    {"CountBeyondTheSlots", kDumpFileSize, 61, "corrupt dump: output count 61"},
};

INSTANTIATE_TEST_SUITE_P(Cases, DumpRecordBadTest, ::testing::ValuesIn(kBadDumps),
                         veduz_tools_test::CaseName<BadDump>);

// A name from an index line is shown with its control bytes replaced.
TEST(DumpRecordTest, ErrorShowsAPathWithControlBytesReplaced)
{
    ScratchDir dir;
    // Two escape bytes and one bell byte, each shown as one '?'; the printable rest of the
    // sequences stays in the message.
    const std::string path = dir.Write("\x1b[2J\x1b]0;x\x07.bin", "short");
    DumpRecord r;
    const Status status = ReadDumpFile(path, &r);
    ASSERT_FALSE(status.ok());
    EXPECT_EQ(status.message(), (dir.path() / "?[2J?]0;x?.bin").string() +
                                    ": wrong size: 5 bytes, a dump holds exactly 928900");
}

TEST(DumpIndexTest, ListedDumpsAreFoundBesideTheIndex)
{
    ScratchDir dir;
    dir.Write("00_1_0.bin", SampleDump().Text());
    dir.Write("00_2_40000.bin", SampleDump().Text());
    // Only the file name of a listed path counts; its folders are ignored and the dump is looked
    // up beside the index. The second line ends in CR LF, so the CR must not become part of the
    // name.
    const std::string index = dir.Write("test_images.txt",
                                        "../../testData/exifData/00_1_0.bin\n"
                                        "../../testData/exifData/00_2_40000.bin\r\n");
    std::vector<std::string> dumps;
    const Status status = ReadDumpIndex(index, &dumps);
    ASSERT_TRUE(status.ok()) << status.message();
    EXPECT_EQ(dumps, (std::vector<std::string>{(dir.path() / "00_1_0.bin").string(),
                                               (dir.path() / "00_2_40000.bin").string()}));
}

struct BadIndex {
    const char* name;
    const char* text;
    // Follows the index path directly, so it starts with the line number; "$DIR" stands for the
    // scratch folder, whose name is known only at run time.
    const char* error;
};
VEDUZ_PRINT_CASE_NAME(BadIndex)

class DumpIndexBadTest : public ::testing::TestWithParam<BadIndex> {};

TEST_P(DumpIndexBadTest, FailsNamingTheLine)
{
    ScratchDir dir;
    dir.Write("00_1_0.bin", SampleDump().Text());
    const std::string index = dir.Write("test_images.txt", GetParam().text);
    std::vector<std::string> dumps;
    const Status status = ReadDumpIndex(index, &dumps);
    ASSERT_FALSE(status.ok());
    std::string expected = index + GetParam().error;
    const auto at = expected.find("$DIR");
    if (at != std::string::npos) expected.replace(at, 4, dir.path().string());
    EXPECT_EQ(status.message(), expected);
}

// In CutShort the second dump does not exist either, yet the missing newline must be the error
// reported. Lines are counted from 1.
const BadIndex kBadIndexes[] = {
    {"CutShort", "../../testData/exifData/00_1_0.bin\n../../testData/exifData/00_2_4",
     ":2: truncated index: the last line has no newline"},
    {"NotADumpName", "../../testData/exifData/00_1_0.bin\nhello\n",
     ":2: not a dump file name: 'hello'"},
    {"ListedDumpMissing", "../../testData/exifData/00_9_9.bin\n",
     ":1: listed dump not found: $DIR/00_9_9.bin"},
    // Terminal control sequences of a line never reach the terminal.
    {"ListedNameWithControlBytes", "../../testData/exifData/\x1b]0;x\x07\x1b[2J.bin\n",
     ":1: listed dump not found: $DIR/?]0;x??[2J.bin"},
};

INSTANTIATE_TEST_SUITE_P(Cases, DumpIndexBadTest, ::testing::ValuesIn(kBadIndexes),
                         veduz_tools_test::CaseName<BadIndex>);

// A 4 x 2 image: luma 81 everywhere and one chroma pair (two samples).
DumpRecord TinyImage(uint8_t first, uint8_t second, YuvLayout layout)
{
    DumpRecord r;
    r.width = 4;
    r.height = 2;
    // 128 is neutral chroma, so the blocks whose samples are not set below stay grey.
    r.pixels.assign(kDumpPixelCapacity, 128);
    // 4 * 2 = 8 luma bytes come first; chroma starts at byte 8.
    std::memset(r.pixels.data(), 81, 8);
    // With one chroma sample per 2 x 2 block each I420 plane holds two bytes here: U at 8 and 9, V
    // at 10 and 11. The other layouts store the two samples of a block next to each other.
    if (layout == YuvLayout::I420) {
        r.pixels[8] = first;    // U plane of the left block
        r.pixels[10] = second;  // V plane of the left block
    } else {
        r.pixels[8] = first;
        r.pixels[9] = second;
    }
    return r;
}

struct LayoutCase {
    const char* name;
    YuvLayout layout;
    // The samples in the order they are stored, so which of them is U and which V depends on the
    // layout.
    uint8_t first;
    uint8_t second;
};
VEDUZ_PRINT_CASE_NAME(LayoutCase)

class DumpImageLayoutTest : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(DumpImageLayoutTest, ChromaOrderOfTheLayoutGivesRed)
{
    // BT.601 red: Y 81, U 90, V 240.
    const LayoutCase& c = GetParam();
    RgbImage image;
    ASSERT_TRUE(ConvertDumpImage(TinyImage(c.first, c.second, c.layout), c.layout, &image).ok());
    ASSERT_EQ(image.rgb.size(), 4u * 2u * 3u);
    // Pixels are numbered row by row with 4 to a row, so the left block is 0 and 1 in the first
    // row and 4 and 5 in the second.
    for (int px : {0, 1, 4, 5}) {  // the left 2 x 2 block
        EXPECT_EQ(image.rgb[px * 3 + 0], 255) << "pixel " << px;
        EXPECT_EQ(image.rgb[px * 3 + 1], 0) << "pixel " << px;
        EXPECT_EQ(image.rgb[px * 3 + 2], 0) << "pixel " << px;
    }
    // The right block has neutral chroma: grey.
    EXPECT_EQ(image.rgb[2 * 3 + 0], image.rgb[2 * 3 + 2]);
}

// All three describe the same red. NV21 stores V before U and so has 240 first; a converter that
// mixed up the order would give another colour.
const LayoutCase kLayouts[] = {
    {"Nv21", YuvLayout::Nv21, 240, 90},
    {"Nv12", YuvLayout::Nv12, 90, 240},
    {"I420", YuvLayout::I420, 90, 240},
};

INSTANTIATE_TEST_SUITE_P(Cases, DumpImageLayoutTest, ::testing::ValuesIn(kLayouts),
                         veduz_tools_test::CaseName<LayoutCase>);

TEST(DumpImageTest, NonEvenOrOversizedImageIsRefused)
{
    // The last two: sides whose product times 3 would overflow a 64-bit
    // integer, as a corrupt dump may store.
    for (const auto& size : {std::pair<int, int>{641, 480},
                             {640, 0},
                             {-2, 2},
                             {1280, 720},
                             {2147483646, 2147483646},
                             {2, 2147483646}}) {
        DumpRecord r;
        r.width = size.first;
        r.height = size.second;
        // The buffer has the full capacity, so the refusal can only come from the sides. 1280 x
        // 720 has even sides but needs 1382400 bytes, more than a dump holds.
        r.pixels.assign(kDumpPixelCapacity, 0);
        RgbImage image;
        EXPECT_FALSE(ConvertDumpImage(r, YuvLayout::Nv21, &image).ok())
            << size.first << "x" << size.second;
    }
}

TEST(DumpImageTest, BoxesAreDrawnAndThePngReadsBack)
{
    DumpRecord r;
    r.width = 64;
    r.height = 48;
    // The same value for luma and chroma gives one even grey, against which any drawn pixel stands
    // out.
    r.pixels.assign(kDumpPixelCapacity, 128);
    r.input.push_back(DumpBox{2, 2, 20, 20, 0.5f, -1});
    r.output.push_back(DumpBox{30, 25, 60, 46, 0.9f, 7});
    // Drawing has to clip this box to the image, or it would write outside the pixel buffer.
    r.output.push_back(DumpBox{-100, -100, 100000, 5, 0.9f, 8});  // reaches outside the image
    RgbImage image;
    ASSERT_TRUE(ConvertDumpImage(r, YuvLayout::Nv21, &image).ok());
    DrawDumpBoxes(r, &image);
    // Assumes the image's width of 64 and three bytes per pixel.
    auto pixel = [&image](int x, int y) {
        const uint8_t* p = &image.rgb[(static_cast<std::size_t>(y) * 64 + x) * 3];
        return std::vector<int>{p[0], p[1], p[2]};
    };
    EXPECT_EQ(pixel(2, 10), (std::vector<int>{255, 220, 0}));  // input box edge, yellow
    EXPECT_EQ(pixel(10, 10), pixel(40, 40));                   // inside boxes: untouched grey
    EXPECT_NE(pixel(59, 35), pixel(40, 40));                   // output box edge
    EXPECT_NE(pixel(31, 14), pixel(40, 40));                   // id tag above the box

    ScratchDir dir;
    // The "png" folder does not exist yet, so WritePng has to make it.
    const std::string path = (dir.path() / "png" / "frame.png").string();
    ASSERT_TRUE(WritePng(path, image).ok());
    png_image png;
    // libpng's simplified reading needs a zeroed png_image with its version set before the first
    // call.
    std::memset(&png, 0, sizeof(png));
    png.version = PNG_IMAGE_VERSION;
    ASSERT_NE(png_image_begin_read_from_file(&png, path.c_str()), 0);
    // Set after the header is read, which fills in the file's own format; PNG_IMAGE_SIZE and the
    // decoded rows follow this choice.
    png.format = PNG_FORMAT_RGB;
    ASSERT_EQ(png.width, 64u);
    ASSERT_EQ(png.height, 48u);
    std::vector<uint8_t> decoded(PNG_IMAGE_SIZE(png));
    ASSERT_NE(png_image_finish_read(&png, nullptr, decoded.data(), 0, nullptr), 0);
    // PNG is lossless, so the pixels must match exactly.
    EXPECT_EQ(decoded, image.rgb);
}

}  // namespace
}  // namespace veduz_tools
