// The dump reader and its index, as veduz-dump uses them, through their
// public functions. The input's last byte picks what it is: a dump (the rest
// laid over the start of a zeroed file of a dump's size, or of one byte less
// or more), printed as text and JSON and drawn as a picture in the layout the
// byte before picks; or an index file beside a whole dump and a short one,
// whose listed dumps are then read. A read must fail with a message naming
// the file, or give what the reader promises; the JSON must parse.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "ScratchDirectory.h"
#include "common/Json.h"
#include "dump/DumpImage.h"
#include "dump/DumpRecord.h"
#include "dump/DumpReport.h"

namespace {

using namespace veduz_tools;
namespace fs = std::filesystem;

enum Kind { kDump, kShortDump, kLongDump, kIndex, kKinds };

std::string gScratch;
std::string gDump;
std::string gIndex;

void Require(bool promise)
{
    if (!promise) std::abort();
}

void RequireNamesFile(const Status& status, const std::string& path)
{
    Require(status.message().find(path) != std::string::npos);
}

// What veduz-dump does with a dump it has read.
void Show(const std::string& path, const DumpRecord& record, YuvLayout layout)
{
    Require(record.input.size() <= kDumpSlots && record.output.size() <= kDumpSlots);
    Require(record.pixels.size() == kDumpPixelCapacity);
    Require(!FormatDumpText(path, record).empty());
    JsonValue json;
    const Status parsed = ParseJson(FormatDumpJson(path, record), "dump.json", &json);
    Require(parsed.ok() && json.type == JsonValue::Type::Object);
    RgbImage image;
    if (!ConvertDumpImage(record, layout, &image).ok()) return;
    Require(image.width > 0 && image.height > 0 && image.width % 2 == 0 && image.height % 2 == 0);
    Require(static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height) * 3 /
                2 <=
            kDumpPixelCapacity);
    Require(image.rgb.size() == static_cast<std::size_t>(image.width) * image.height * 3);
    DrawDumpBoxes(record, &image);
    Require(image.rgb.size() == static_cast<std::size_t>(image.width) * image.height * 3);
}

void ReadDump(FuzzedDataProvider& in, Kind kind)
{
    const YuvLayout layouts[] = {YuvLayout::Nv21, YuvLayout::Nv12, YuvLayout::I420};
    const YuvLayout layout = layouts[in.ConsumeIntegralInRange<int>(0, 2)];
    const std::size_t size = kind == kDump        ? kDumpFileSize
                             : kind == kShortDump ? kDumpFileSize - 1
                                                  : kDumpFileSize + 1;
    std::vector<char> bytes(size, 0);
    const std::string head = in.ConsumeRemainingBytesAsString();
    std::copy_n(head.begin(), std::min(head.size(), size), bytes.begin());
    veduz_fuzz::WriteScratchFile(gDump, bytes.data(), bytes.size());
    DumpRecord record;
    const Status status = ReadDumpFile(gDump, &record);
    if (kind != kDump) Require(!status.ok());
    if (!status.ok()) {
        RequireNamesFile(status, gDump);
        return;
    }
    Show(gDump, record, layout);
}

void ReadIndex(const std::string& text)
{
    veduz_fuzz::WriteScratchFile(gIndex, text.data(), text.size());
    std::vector<std::string> dumps;
    const Status status = ReadDumpIndex(gIndex, &dumps);
    if (!status.ok()) {
        RequireNamesFile(status, gIndex);
        return;
    }
    Require(text.empty() || text.back() == '\n');
    for (const std::string& dump : dumps) {
        const fs::path path(dump);
        Require(path.parent_path() == fs::path(gIndex).parent_path());
        Require(path.extension() == ".bin" && fs::is_regular_file(path));
        DumpRecord record;
        const Status read = ReadDumpFile(dump, &record);
        if (read.ok()) {
            Show(dump, record, YuvLayout::Nv21);
        } else {
            RequireNamesFile(read, dump);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    gScratch = veduz_fuzz::MakeScratchDirectory("dump_reader_fuzz");
    gDump = gScratch + "/dump.bin";
    const std::string listed = gScratch + "/listed";
    fs::create_directories(listed);
    gIndex = listed + "/test_images.txt";
    const std::vector<char> whole(kDumpFileSize, 0);
    veduz_fuzz::WriteScratchFile(listed + "/00_1_2.bin", whole.data(), whole.size());
    veduz_fuzz::WriteScratchFile(listed + "/00_3_4.bin", whole.data(), 100);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    if (size > 16384) return 0;  // the header and some pixels
    FuzzedDataProvider in(data, size);
    const Kind kind = static_cast<Kind>(in.ConsumeIntegralInRange<int>(0, kKinds - 1));
    if (kind == kIndex) {
        ReadIndex(in.ConsumeRemainingBytesAsString());
    } else {
        ReadDump(in, kind);
    }
    return 0;
}
