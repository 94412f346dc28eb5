/*
 * Decodes a dump file into a DumpRecord, and resolves an index file to the dumps it lists.
 * ReadDumpFile checks the exact file size before it decodes, and the later reads rely on that,
 * since ReadBlock and the Le helpers do not check their offsets against the buffer. Values are
 * assembled from single bytes at offsets taken from MotDumpRecord, so the host's byte order does
 * not matter.
 */
#include "dump/DumpRecord.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "common/SafeName.h"

namespace veduz_tools {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kInputCountOffset = offsetof(MotDumpRecord, inPut);
constexpr std::size_t kOutputCountOffset = offsetof(MotDumpRecord, outPut);
constexpr std::size_t kBoxesAfterCount = offsetof(MotDumpObjects, boxes);
constexpr std::size_t kIdsAfterCount = offsetof(MotDumpObjects, ids);
constexpr std::size_t kFrameNumberOffset = offsetof(MotDumpRecord, frameNumber);
constexpr std::size_t kFrameTagOffset = offsetof(MotDumpRecord, frameTag);
constexpr std::size_t kFrameExtraOffset = offsetof(MotDumpRecord, frameExtra);
constexpr std::size_t kImageOffset = offsetof(MotDumpRecord, image);
// A dump's path may come from an index line: its control bytes must not
// reach the terminal in a message.
constexpr std::size_t kPathTextBytes = 400;

uint32_t Le32(const std::vector<uint8_t>& bytes, std::size_t at)
{
    // Lowest byte first: 0x10, 0x27, 0, 0 reads as 0x2710, or 10000. Each byte is widened before
    // its shift, because as a promoted int a top byte of 128 or more would not fit after << 24.
    return static_cast<uint32_t>(bytes[at]) | static_cast<uint32_t>(bytes[at + 1]) << 8 |
           static_cast<uint32_t>(bytes[at + 2]) << 16 | static_cast<uint32_t>(bytes[at + 3]) << 24;
}

int32_t LeInt(const std::vector<uint8_t>& bytes, std::size_t at)
{
    const uint32_t bits = Le32(bytes, at);
    int32_t value;
    std::memcpy(&value, &bits, sizeof(value));
    return value;
}

uint64_t Le64(const std::vector<uint8_t>& bytes, std::size_t at)
{
    return static_cast<uint64_t>(Le32(bytes, at)) | static_cast<uint64_t>(Le32(bytes, at + 4))
                                                        << 32;
}

float LeFloat(const std::vector<uint8_t>& bytes, std::size_t at)
{
    const uint32_t bits = Le32(bytes, at);
    float value;
    // Takes over the bit pattern and does not convert the number: 0x3F800000 reads as 1.0.
    std::memcpy(&value, &bits, sizeof(value));
    return value;
}

// One block: count, 60 box slots, 60 id slots.
Status ReadBlock(const std::string& path, const std::vector<uint8_t>& bytes, std::size_t offset,
                 const char* name, std::vector<DumpBox>* boxes)
{
    const int32_t count = LeInt(bytes, offset);
    // This limit keeps the slot reads below inside the block's arrays. A negative count passes,
    // and the loop then runs zero times.
    if (count > static_cast<int32_t>(kDumpSlots)) {
        return Status::At(PrintableText(path, kPathTextBytes), 0,
                          std::string("corrupt dump: ") + name + " count " + std::to_string(count));
    }
    boxes->clear();
    for (int32_t i = 0; i < count; ++i) {
        // A box slot is 20 bytes, four integers and a float, while the ids sit in an array of
        // their own: entry 2 has its box at byte 40 of the boxes and its id at byte 8 of the ids.
        const std::size_t box = offset + kBoxesAfterCount + static_cast<std::size_t>(i) * 20;
        DumpBox b;
        b.left = LeInt(bytes, box);
        b.top = LeInt(bytes, box + 4);
        b.right = LeInt(bytes, box + 8);
        b.bottom = LeInt(bytes, box + 12);
        b.conf = LeFloat(bytes, box + 16);
        b.id = LeInt(bytes, offset + kIdsAfterCount + static_cast<std::size_t>(i) * 4);
        boxes->push_back(b);
    }
    return Status::Ok();
}

}  // namespace

Status ReadDumpFile(const std::string& path, DumpRecord* record)
{
    const std::string shown = PrintableText(path, kPathTextBytes);
    std::ifstream in(path, std::ios::binary);
    if (!in) return Status::At(shown, 0, std::string("cannot open: ") + std::strerror(errno));
    // The extra byte lets one read tell a longer file from an exact one. A file of the right size
    // therefore ends the read early, which is why gcount is tested and not the stream's state.
    std::vector<uint8_t> bytes(kDumpFileSize + 1);
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    const std::size_t got = static_cast<std::size_t>(in.gcount());
    if (got != kDumpFileSize) {
        const std::string size = got > kDumpFileSize ? "more than " + std::to_string(kDumpFileSize)
                                                     : std::to_string(got);
        return Status::At(shown, 0,
                          "wrong size: " + size + " bytes, a dump holds exactly " +
                              std::to_string(kDumpFileSize));
    }
    *record = DumpRecord();
    // The record has been reset by now, so a corrupt count leaves it partly filled, whereas a
    // wrong size leaves it untouched.
    Status read = ReadBlock(path, bytes, kInputCountOffset, "input", &record->input);
    if (read.ok()) read = ReadBlock(path, bytes, kOutputCountOffset, "output", &record->output);
    if (!read.ok()) return read;
    record->frameNumber = Le64(bytes, kFrameNumberOffset);
    record->frameTag = Le64(bytes, kFrameTagOffset);
    record->frameExtra = LeInt(bytes, kFrameExtraOffset);
    record->width = LeInt(bytes, kImageOffset + 24);
    record->height = LeInt(bytes, kImageOffset + 28);
    record->pixels.assign(bytes.begin() + kDumpPixelOffset, bytes.begin() + kDumpFileSize);
    return Status::Ok();
}

Status ReadDumpIndex(const std::string& path, std::vector<std::string>* dumps)
{
    dumps->clear();
    std::ifstream in(path, std::ios::binary);
    if (!in) return Status::At(path, 0, std::string("cannot open: ") + std::strerror(errno));
    const fs::path directory = fs::path(path).parent_path();
    std::string text;
    long line = 0;
    while (std::getline(in, text)) {
        ++line;
        // getline meets the end of the file here only if no newline closed the line; after a
        // complete last line, the next call reads nothing and ends the loop.
        if (in.eof())
            return Status::At(path, line, "truncated index: the last line has no newline");
        if (!text.empty() && text.back() == '\r') text.pop_back();  // written on Windows
        if (text.empty()) continue;
        // Directories in the listed path are dropped: a/b/x.bin is looked for as x.bin beside the
        // index.
        const std::string name = fs::path(text).filename().string();
        if (name.size() <= 4 || name.compare(name.size() - 4, 4, ".bin") != 0) {
            return Status::At(path, line,
                              "not a dump file name: '" + PrintableText(text, 80) + "'");
        }
        const std::string dump = (directory / name).string();
        // With an error code, a failed lookup yields false instead of throwing.
        std::error_code ec;
        if (!fs::is_regular_file(dump, ec)) {
            return Status::At(path, line,
                              "listed dump not found: " + PrintableText(dump, kPathTextBytes));
        }
        dumps->push_back(dump);
    }
    return Status::Ok();
}

}  // namespace veduz_tools
