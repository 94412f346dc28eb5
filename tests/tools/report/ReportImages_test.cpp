// The frames' images: found by seqinfo.ini's imDir and imExt, addressed
// from the report's folder or embedded, and never taken from outside the
// sequence folder.
#include "report/ReportImages.h"

#include <gtest/gtest.h>

#include <string>

#include "ToolTestFiles.h"
#include "common/Base64.h"

namespace veduz_tools {
namespace {

using veduz_tools_test::ScratchDir;

// Sets the two fields the image search is tested on and leaves the others at their defaults.
SeqInfo Info(const std::string& dir, const std::string& ext)
{
    SeqInfo info;
    info.imageDir = dir;
    info.imageExt = ext;
    return info;
}

// The first bytes of a JPEG file, then some text.
const std::string kFirst = "\xff\xd8\xff first";

// Frames 1 and 3 of three have images; the report goes to out/.
class SequenceImagesTest : public ::testing::Test {
protected:
    // Frame 2 is left without a file to test a gap, and the folder name holds a space to test how
    // addresses treat it.
    void SetUp() override
    {
        scratch.Write("seq one/img1/000001.jpg", kFirst);
        scratch.Write("seq one/img1/000003.jpg", "\xff\xd8\xff third");
        // Writing a file is what makes the out folder exist.
        scratch.Write("out/.keep", "");
    }
    std::string Path(const std::string& name) const { return (scratch.path() / name).string(); }

    ScratchDir scratch;
};

// The address leads from out/ up one level and into the sequence folder, with the space left as it
// is.
TEST_F(SequenceImagesTest, FramesAreAddressedFromTheReportsFolder)
{
    FrameImages images;
    ASSERT_TRUE(
        FindSequenceImages(Path("seq one"), Info("img1", ".jpg"), 3, Path("out"), false, &images)
            .ok());
    // There is one entry for each frame, empty where no file exists, so index f - 1 stays frame f.
    // Dropping the empty entry would show frame 3's image at frame 2.
    EXPECT_EQ(images.urls, (std::vector<std::string>{"../seq one/img1/000001.jpg", "",
                                                     "../seq one/img1/000003.jpg"}));
    EXPECT_FALSE(images.embedded);
    EXPECT_EQ(images.note, "2 of 3 frames from img1/");
}

// The same files and folders with embedding switched on; the report's folder no longer shows in
// the result.
TEST_F(SequenceImagesTest, EmbeddedFramesAreDataUrlsOfTheirBytes)
{
    FrameImages images;
    ASSERT_TRUE(
        FindSequenceImages(Path("seq one"), Info("img1", ".jpg"), 3, Path("out"), true, &images)
            .ok());
    EXPECT_TRUE(images.embedded);
    // The whole file is encoded, including the text after the signature, not just the bytes that
    // were checked.
    EXPECT_EQ(images.urls[0], "data:image/jpeg;base64," + Base64(kFirst));
    EXPECT_EQ(images.urls[1], "");
}

// A frame's file may be a link to any file: only what begins as an image
// does is embedded, by the type its bytes show.
TEST(EmbeddedImagesTest, OnlyFilesThatAreImagesAreEmbedded)
{
    using namespace std::string_literals;
    // The string literals need their s suffix: the RIFF cases contain zero bytes, and a plain
    // literal would end at the first one. RIFF alone does not make an image, since a WAVE file
    // starts the same way; the tag after the size decides.
    const struct {
        std::string bytes;
        const char* mime;  // null: left out
    } kCases[] = {
        {"\xff\xd8\xff\xe0"s, "image/jpeg"},
        {"\x89PNG\r\n\x1a\n"s, "image/png"},
        {"GIF89a"s, "image/gif"},
        {"BM"s, "image/bmp"},
        {"RIFF\x04\0\0\0WEBPVP8 "s, "image/webp"},
        {"root:x:0:0:root:/root:/bin/bash\n"s, nullptr},
        {""s, nullptr},
        {"RIFF\x04\0\0\0WAVE"s, nullptr},
    };
    for (const auto& c : kCases) {
        // A new folder for each case, so a file from the case before cannot be found.
        ScratchDir scratch;
        // The name ends in .jpg in all cases, which shows that the extension does not decide the
        // type in the data URL.
        scratch.Write("seq/img1/000001.jpg", c.bytes);
        FrameImages images;
        const std::string seq = (scratch.path() / "seq").string();
        ASSERT_TRUE(FindSequenceImages(seq, Info("img1", ".jpg"), 1, seq, true, &images).ok());
        if (c.mime == nullptr) {
            // With no usable frame the list is empty, not one empty entry as for a gap between
            // found frames.
            EXPECT_TRUE(images.urls.empty()) << c.bytes;
            EXPECT_EQ(images.note,
                      "no images: img1/ holds none of the frames (1 left out: no image)");
        } else {
            ASSERT_EQ(images.urls.size(), 1u);
            EXPECT_EQ(images.urls[0], std::string("data:") + c.mime + ";base64," + Base64(c.bytes));
        }
    }
}

// dir and ext stand for imDir and imExt as a seqinfo.ini would give them.
struct RefusedImages {
    const char* name;
    const char* dir;
    const char* ext;
};
VEDUZ_PRINT_CASE_NAME(RefusedImages)

class RefusedImagesTest : public ::testing::TestWithParam<RefusedImages> {};

TEST_P(RefusedImagesTest, NoImagesAndANoteSayingWhy)
{
    ScratchDir scratch;
    scratch.Write("seq/img1/000001.jpg", "x");
    scratch.Write("outside/000001.jpg", "secret");
    scratch.Write("seq/img1/000001.txt", "x");
    FrameImages images;
    const Status status =
        FindSequenceImages((scratch.path() / "seq").string(), Info(GetParam().dir, GetParam().ext),
                           1, scratch.path().string(), true, &images);
    // A refused or missing image folder is not an error: the call succeeds, and the report can be
    // made without images.
    ASSERT_TRUE(status.ok()) << status.message();
    EXPECT_TRUE(images.urls.empty());
    // rfind with position 0 tests for a prefix. The reason that follows differs by case and is
    // printed on failure, not compared.
    EXPECT_EQ(images.note.rfind("no images: ", 0), 0u) << images.note;
}

INSTANTIATE_TEST_SUITE_P(Cases, RefusedImagesTest,
                         ::testing::Values(RefusedImages{"FolderOutsideTheSequence", "../outside",
                                                         ".jpg"},
                                           RefusedImages{"ParentFolder", "..", ".jpg"},
                                           RefusedImages{"NotAnImageType", "img1", ".txt"},
                                           RefusedImages{"NoSuchFolder", "img2", ".jpg"},
                                           RefusedImages{"NoFrameThere", "img1", ".png"}),
                         veduz_tools_test::CaseName<RefusedImages>);

// One byte left over gives two padding signs, two bytes give one, and a whole group of three gives
// none.
TEST(Base64Test, PadsToWholeQuads)
{
    EXPECT_EQ(Base64(""), "");
    EXPECT_EQ(Base64("f"), "Zg==");
    EXPECT_EQ(Base64("fo"), "Zm8=");
    EXPECT_EQ(Base64("foo"), "Zm9v");
    // The length is given because the last byte is zero. The bits of ff fe 00 split into 63, 63,
    // 56 and 0, which are '/', '/', '4' and 'A'; a signed char widened by mistake would break
    // this.
    EXPECT_EQ(Base64(std::string("\xff\xfe\x00", 3)), "//4A");
}

}  // namespace
}  // namespace veduz_tools
