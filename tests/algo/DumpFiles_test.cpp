// The dump's files when writes fail, in a scratch directory: a file-size
// limit cuts writes short as a full device does (no root needed), /dev/full
// refuses every byte, a directory takes the dump's name.
#include "algo/DumpFiles.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "LogCapture.h"

namespace {

namespace fs = std::filesystem;
using veduz_test::LogCapture;

// Drives WriteDumpFile and AppendDumpIndexLine into failing writes, then checks the return value,
// the names and bytes left in a scratch directory, and the messages logged. The fixture makes the
// directory and both paths anew for each test. A repeated failure is logged once until a write
// succeeds, and that memory outlasts a test, so TearDown ends with one successful call of each
// function before it deletes the directory.
constexpr std::size_t kDumpBytes = 928900;
const std::string kLine = "../../testData/exifData/00_1_40000.bin\n";

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFile(const std::string& path, const std::string& bytes)
{
    // The stream is a temporary that closes at the end of this statement, so the bytes are in the
    // file before the caller goes on.
    std::ofstream(path, std::ios::binary) << bytes;
}

std::vector<std::string> Entries(const std::string& dir)
{
    // Directory order is unspecified. The tests compare lists of one name, where it cannot matter;
    // a longer list would need sorting first.
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename());
    return names;
}

// Files grow to at most `bytes` while it lives; a write beyond stops there
// (EFBIG) instead of raising SIGXFSZ.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &saved);
        previous = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = saved;
        // Only the soft limit drops. The hard limit keeps its value, so the destructor can raise
        // the soft one again without privileges. The limit holds for the whole process, so keep
        // the block around this object small.
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        // The limit goes back before the handler: in the other order, a write beyond the limit in
        // between could raise SIGXFSZ with its former action.
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, previous);
    }

private:
    rlimit saved{};
    void (*previous)(int) = nullptr;
};

class DumpFilesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp replaces the X's in place, so this must be a writable array and not a pointer to
        // a literal.
        char name[] = "/tmp/veduz-dump-files-XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        dir = name;
        index = dir + "/test_images.txt";
        dump = dir + "/00_1_40000.bin";
    }
    void TearDown() override
    {
        // A write and an append that succeed: the next test starts with no
        // failure noted.
        const std::string fine = dir + "/fine";
        fs::remove_all(fine);
        fs::create_directory(fine);
        EXPECT_TRUE(WriteDumpFile((fine + "/d.bin").c_str(), "x", 1));
        EXPECT_TRUE(AppendDumpIndexLine((fine + "/i.txt").c_str(), "x\n", 2));
        fs::remove_all(dir);
    }
    bool Append(const std::string& path)
    {
        return AppendDumpIndexLine(path.c_str(), kLine.data(), kLine.size());
    }

    LogCapture capture;
    std::string dir;
    std::string index;
    std::string dump;
    std::vector<char> record = std::vector<char>(kDumpBytes, '\x5A');
};

TEST_F(DumpFilesTest, IndexLineCutShortIsTakenBackAndTheNextOneIsWhole)
{
    const std::string before = "../../testData/exifData/00_0_1.bin\n";
    WriteFile(index, before);
    {
        // The file holds 35 bytes and may grow to 45, while the line has 39: each append gets 10
        // bytes in before it fails.
        FileSizeLimit limit(before.size() + 10);
        EXPECT_FALSE(Append(index));
        EXPECT_FALSE(Append(index));
    }
    EXPECT_EQ(ReadFile(index), before) << "the cut line is cut off again";
    // Two appends failed for the same reason, yet one message is expected.
    EXPECT_EQ(capture.Count("MotDump() append to " + index + " failed: File too large"), 1);
    EXPECT_TRUE(Append(index));
    EXPECT_EQ(ReadFile(index), before + kLine);
}

TEST_F(DumpFilesTest, IndexEndingInACutLineGetsItEndedBeforeTheNextLine)
{
    const std::string before = "../../testData/exifData/00_0_1.bin\n../../testData/exifD";
    WriteFile(index, before);
    // The unfinished line stays as it is and becomes a line of its own; the append puts the
    // missing newline before its text.
    EXPECT_TRUE(Append(index));
    EXPECT_EQ(ReadFile(index), before + "\n" + kLine);
}

TEST_F(DumpFilesTest, DumpCutShortLeavesTheEarlierFileOfItsNameAndNoOther)
{
    WriteFile(dump, "an earlier dump");
    {
        FileSizeLimit limit(100000);
        EXPECT_FALSE(WriteDumpFile(dump.c_str(), record.data(), record.size()));
    }
    EXPECT_EQ(Entries(dir), std::vector<std::string>{"00_1_40000.bin"});
    EXPECT_EQ(ReadFile(dump), "an earlier dump");
    EXPECT_EQ(capture.Count("MotDump() write buffer failed: size=928900, real=100000"), 1);
    // The bytes go to a hidden file beside the dump and reach the dump's name by a rename, which
    // is how the earlier file survives. The expected text stops at the dot, leaving the rest of
    // the temporary name open.
    EXPECT_EQ(capture.Count("MotDump() write " + dir + "/.00_1_40000.bin."), 1);
    EXPECT_EQ(capture.Count("failed: File too large"), 1);

    EXPECT_TRUE(WriteDumpFile(dump.c_str(), record.data(), record.size()));
    EXPECT_EQ(ReadFile(dump), std::string(record.begin(), record.end()));
    EXPECT_EQ(Entries(dir), std::vector<std::string>{"00_1_40000.bin"});
}

TEST_F(DumpFilesTest, DumpNameTakenByADirectoryFailsAtTheRenameAndLeavesNoFile)
{
    fs::create_directory(dump);
    // The temporary file can be written in full here; the rename then fails because a file cannot
    // replace a directory.
    EXPECT_FALSE(WriteDumpFile(dump.c_str(), record.data(), record.size()));
    EXPECT_EQ(Entries(dir), std::vector<std::string>{"00_1_40000.bin"});
    EXPECT_TRUE(fs::is_directory(dump));
    EXPECT_EQ(capture.Count("MotDump() rename to its name " + dir + "/.00_1_40000.bin."), 1);
    EXPECT_EQ(capture.Count("failed: Is a directory"), 1);
}

TEST_F(DumpFilesTest, IndexThatCannotBeOpenedIsNamedAfterTheFixedLine)
{
    fs::create_directory(index);
    EXPECT_FALSE(Append(index));
    const std::vector<std::string> texts = capture.Texts("VRL.VeDuz.CMotAlgo");
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0], "[MotDump      , 449] data2.txt文件打开失败!");
    EXPECT_EQ(texts[1], "[MotDump      , 449] MotDump() open " + index + " failed: Is a directory");
}

TEST_F(DumpFilesTest, RepeatedFailureLogsItsReasonOnceUntilAWriteSucceeds)
{
    const std::string full = dir + "/full.txt";
    // The link gives the device a path inside the scratch directory; remove_all deletes the link
    // and does not follow it.
    ASSERT_EQ(symlink("/dev/full", full.c_str()), 0);
    for (int k = 0; k < 3; ++k) EXPECT_FALSE(Append(full));
    // A success on another path is enough to clear the noted failure, so the second three failures
    // log one more message: two in all.
    EXPECT_TRUE(Append(index));
    for (int k = 0; k < 3; ++k) EXPECT_FALSE(Append(full));
    EXPECT_EQ(capture.Count("MotDump() append to " + full + " failed: No space left on device"), 2);
}

}  // namespace
