// The frame dump on a failing device, through the exported calls: 60 frames
// of a three-class scene with dumping on, in a private dump directory (its own
// mount namespace and file system, as root) made to fail the ways a device's
// storage does. Every frame must still return the objects of an undisturbed
// run, a dump must be whole or absent, the index must hold only whole lines
// naming whole dumps, and each cause of failure must be logged once, with
// its path and the system's reason, after the fixed message.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "HostHarness.h"
#include "LogCapture.h"
#include "MotDumpFormat.h"
#include "PrivateDumpDirectory.h"
#include "SyntheticStream.h"

namespace {

using veduz_test::HostFrame;
using veduz_test::LogCapture;
using veduz_test::PrivateDumpDirectory;
using veduz_test::PropertyScope;
using veduz_test::SyntheticStream;
using veduz_test::VeDuzLibrary;

constexpr int kFrames = 60;
constexpr uint64_t kFrameTag = 40000;
// Room for every dump of the scene.
constexpr std::size_t kRoom = 64u << 20;
const std::string kDir = MOT_DUMP_DIRECTORY;
const std::string kIndex = kDir + "/" MOT_DUMP_INDEX_NAME;
const std::string kFiller = "/data/filler";

using Outputs = std::vector<std::vector<unsigned char>>;

std::string DumpName(int frame)
{
    return "00_" + std::to_string(frame + 1) + "_" + std::to_string(kFrameTag) + ".bin";
}

std::string IndexLine(int frame)
{
    return MOT_DUMP_INDEX_PREFIX + DumpName(frame) + "\n";
}

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool WriteFile(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out << bytes;
    return static_cast<bool>(out.flush());
}

// Every name in the dump directory but the index's.
std::vector<std::string> DirectoryEntries()
{
    std::vector<std::string> names;
    DIR* dir = opendir(kDir.c_str());
    if (dir == nullptr) return names;
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != ".." && name != MOT_DUMP_INDEX_NAME) names.push_back(name);
    }
    closedir(dir);
    return names;
}

bool IsWholeDump(const std::string& name)
{
    struct stat st {};
    return stat((kDir + "/" + name).c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
           st.st_size == MOT_DUMP_RECORD_BYTES;
}

bool RemountData(unsigned long flags, const char* options)
{
    return mount(nullptr, "/data", nullptr, MS_REMOUNT | MS_NOSUID | MS_NODEV | MS_NOEXEC | flags,
                 options) == 0;
}

// The dump directory's file system allocates in blocks of this size.
std::size_t BlockSize()
{
    struct statvfs fs {};
    return statvfs("/data", &fs) == 0 ? fs.f_bsize : 0;
}

// Leaves exactly room for `bytes` on the dump directory's file system.
bool LeaveRoomFor(std::size_t bytes)
{
    struct statvfs fs {};
    if (statvfs("/data", &fs) != 0 || fs.f_bsize == 0) return false;
    const std::size_t blocks = (bytes + fs.f_bsize - 1) / fs.f_bsize;
    if (fs.f_bfree < blocks) return false;
    return WriteFile(kFiller, std::string((fs.f_bfree - blocks) * fs.f_bsize, '\0'));
}

class DumpFailureTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        VEDUZ_HOST_DEBUG_SWITCHES(lib, false, false, false, false, true);
        std::string why;
        if (!directory.Enter(kRoom, &why)) GTEST_SKIP() << "no private dump directory: " << why;
        reference = RunScene();
        for (int f = 0; f < kFrames; ++f) {
            if (IsWholeDump(DumpName(f))) referenceDumps.push_back(f);
        }
        ASSERT_GT(referenceDumps.size(), kFrames / 2u) << "the scene tracks objects most frames";
        for (const std::string& name : DirectoryEntries()) std::remove((kDir + "/" + name).c_str());
        std::remove(kIndex.c_str());
        capture.Clear();
    }

    // The scene on a new instance, with its identifiers from 1; each frame's
    // list as returned. beforeFrame(f) runs before frame f.
    Outputs RunScene(const std::function<void(int)>& beforeFrame = {})
    {
        void* handle = nullptr;
        MotInitParam init{};
        EXPECT_EQ(lib.Init(&handle, &init, sizeof(init)), RC_OK);
        EXPECT_EQ(lib.Reset(handle), RC_OK);
        SyntheticStream stream(7, 3);
        std::vector<unsigned char> pixels(16 * 16 * 3 / 2, 0x80);
        Outputs outputs;
        for (int f = 0; f < kFrames; ++f) {
            if (beforeFrame) beforeFrame(f);
            HostFrame frame;
            frame.SetFrame(static_cast<uint64_t>(f + 1), kFrameTag);
            frame.SetImage(pixels.data(), 16, 16);
            frame.SetObjects(stream.NextFrame());
            EXPECT_EQ(lib.Process(handle, frame.param(), sizeof(MotProcessParam)), RC_OK) << f;
            outputs.push_back(frame.ListBytes());
        }
        lib.Deinit(&handle);
        return outputs;
    }

    // The faulted run returned what the undisturbed one did, left nothing in
    // the directory but whole dumps, and its index is exactly prefix and then
    // the lines of the listed frames.
    void ExpectOutcome(const Outputs& outputs, const std::string& prefix,
                       const std::vector<int>& listed)
    {
        EXPECT_TRUE(outputs == reference) << "the dump changed what a frame returned";
        for (const std::string& name : DirectoryEntries()) {
            EXPECT_TRUE(IsWholeDump(name)) << name << " is not a whole dump";
        }
        std::string index = prefix;
        for (int f : listed) {
            index += IndexLine(f);
            EXPECT_TRUE(IsWholeDump(DumpName(f))) << DumpName(f) << " listed but not whole";
        }
        EXPECT_EQ(ReadFile(kIndex), index);
    }

    // The reason line: "MotDump() <what> <path> failed: <reason>".
    int ReasonLines(const std::string& what, const std::string& reason) const
    {
        int n = 0;
        for (const auto& line : capture.Lines()) {
            const std::string& t = line.text;
            if (t.find("MotDump() " + what + " /data/") != std::string::npos &&
                t.find("failed: " + reason) != std::string::npos) {
                ++n;
            }
        }
        return n;
    }

    PropertyScope props;
    VeDuzLibrary lib;
    PrivateDumpDirectory directory;
    LogCapture capture;
    Outputs reference;
    std::vector<int> referenceDumps;  // frames with something tracked
};

TEST_F(DumpFailureTest, DeviceFillingUpKeepsOnlyWholeDumpsEachListedOnce)
{
    ASSERT_TRUE(RemountData(0, "size=3m"));
    const Outputs outputs = RunScene();
    std::vector<int> written;
    for (int f : referenceDumps) {
        if (IsWholeDump(DumpName(f))) written.push_back(f);
    }
    ASSERT_FALSE(written.empty());
    ASSERT_LT(written.size(), referenceDumps.size()) << "3 MiB must fill during the run";
    ExpectOutcome(outputs, "", written);
    const int failed = static_cast<int>(referenceDumps.size() - written.size());
    EXPECT_EQ(capture.Count("MotDump() write buffer failed: size=928900, real="), failed);
    EXPECT_EQ(capture.Count("MotDump failed!!!!!!!!!!!!!"), failed);
    EXPECT_EQ(ReasonLines("write", "No space left on device"), 1);
}

TEST_F(DumpFailureTest, IndexLineCutByAFullDeviceIsTakenBackAndTheNextLineIsWhole)
{
    // A whole line ending 20 bytes before a block's end, so that the next
    // line needs a block the device does not have once the dump is in.
    const std::size_t block = BlockSize();
    ASSERT_GT(block, 40u);
    const std::string prefix = std::string(block - 21, 'x') + "\n";
    ASSERT_TRUE(WriteFile(kIndex, prefix));
    ASSERT_EQ(referenceDumps.front(), 0) << "the first frame is dumped";
    ASSERT_TRUE(LeaveRoomFor(MOT_DUMP_RECORD_BYTES));

    const Outputs outputs = RunScene([](int f) {
        if (f == 1) std::remove(kFiller.c_str());  // space comes back
    });
    EXPECT_TRUE(IsWholeDump(DumpName(0))) << "the dump itself fitted";
    ExpectOutcome(outputs, prefix,
                  std::vector<int>(referenceDumps.begin() + 1, referenceDumps.end()));
    EXPECT_EQ(ReasonLines("append to", "No space left on device"), 1);
}

TEST_F(DumpFailureTest, IndexOnAFullDeviceIsReportedOnceAndTheDumpsGoOn)
{
    ASSERT_EQ(symlink("/dev/full", kIndex.c_str()), 0);
    const Outputs outputs = RunScene();
    EXPECT_TRUE(outputs == reference);
    std::vector<std::string> names = DirectoryEntries();
    EXPECT_EQ(names.size(), referenceDumps.size());
    for (int f : referenceDumps) EXPECT_TRUE(IsWholeDump(DumpName(f))) << f;
    EXPECT_EQ(ReasonLines("append to", "No space left on device"), 1);
    EXPECT_EQ(capture.Count("MotDump failed!!!!!!!!!!!!!"), 0) << "the dumps succeed";
}

TEST_F(DumpFailureTest, ReasonIsLoggedAgainOnlyWhenTheCauseChanges)
{
    // Missing, a file in its place, fine, missing again (moved aside with
    // what it holds): 15 frames each.
    const std::string aside = kDir + ".aside";
    const Outputs outputs = RunScene([&](int f) {
        if (f == 0) rmdir(kDir.c_str());
        if (f == 15) WriteFile(kDir, "not a directory");
        if (f == 30) {
            std::remove(kDir.c_str());
            mkdir(kDir.c_str(), 0755);
        }
        if (f == 45) rename(kDir.c_str(), aside.c_str());
    });
    std::vector<int> written;
    int refused = 0;
    for (int f : referenceDumps) {
        if (f >= 30 && f < 45) {
            written.push_back(f);
        } else {
            ++refused;
        }
    }
    ASSERT_TRUE(outputs == reference);
    EXPECT_EQ(capture.Count("MotDump() Can't Open file: " + kDir + "/00_"), refused);
    EXPECT_EQ(ReasonLines("open", "No such file or directory"), 2);
    EXPECT_EQ(ReasonLines("open", "Not a directory"), 1);
    ASSERT_FALSE(written.empty());
    std::string index;
    for (int f : written) {
        index += IndexLine(f);
        struct stat st {};
        EXPECT_EQ(stat((aside + "/" + DumpName(f)).c_str(), &st), 0) << f;
        EXPECT_EQ(st.st_size, MOT_DUMP_RECORD_BYTES) << f;
    }
    EXPECT_EQ(ReadFile(aside + "/" MOT_DUMP_INDEX_NAME), index);
}

// A directory that refuses every dump at its creation.
struct RefusingCase {
    const char* name;
    std::function<bool()> prepare;
    const char* reason;  // strerror's text
    bool asNobody;       // run the scene without root's rights
};

void PrintTo(const RefusingCase& c, std::ostream* os)
{
    *os << c.name;
}

class DumpRefusedTest : public DumpFailureTest,
                        public ::testing::WithParamInterface<RefusingCase> {};

TEST_P(DumpRefusedTest, EveryFrameLogsTheFixedLineAndTheReasonOnce)
{
    const RefusingCase& c = GetParam();
    ASSERT_TRUE(c.prepare());
    const uid_t nobody = 65534;
    const Outputs outputs = RunScene([&](int f) {
        if (f == 0 && c.asNobody) {
            ASSERT_EQ(seteuid(nobody), 0);
        }
    });
    if (c.asNobody) {
        ASSERT_EQ(seteuid(0), 0);
    }
    ExpectOutcome(outputs, "", {});
    EXPECT_TRUE(DirectoryEntries().empty());
    EXPECT_EQ(capture.Count("MotDump() Can't Open file: " + kDir + "/00_"),
              static_cast<int>(referenceDumps.size()));
    EXPECT_EQ(ReasonLines("open", c.reason), 1);
    EXPECT_EQ(capture.Count("failed: "), 1) << "no other reason is logged";
}

INSTANTIATE_TEST_SUITE_P(
    Directories, DumpRefusedTest,
    ::testing::Values(RefusingCase{"Missing", [] { return rmdir(kDir.c_str()) == 0; },
                                   "No such file or directory", false},
                      RefusingCase{"FileInItsPlace",
                                   [] { return rmdir(kDir.c_str()) == 0 && WriteFile(kDir, "x"); },
                                   "Not a directory", false},
                      RefusingCase{"ReadOnlyFileSystem",
                                   [] { return RemountData(MS_RDONLY, nullptr); },
                                   "Read-only file system", false},
                      RefusingCase{"NoPermission", [] { return chmod(kDir.c_str(), 0555) == 0; },
                                   "Permission denied", true}),
    [](const ::testing::TestParamInfo<RefusingCase>& p) { return std::string(p.param.name); });

}  // namespace
