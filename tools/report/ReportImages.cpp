/*
 * Fills a FrameImages with one URL per frame, either from a sequence's image folder or from the
 * dumps of a run. Both searches reset the result, give every frame a slot at frame - 1, and empty
 * the list again when nothing was found. Embedded images go through Embed, which adds to a total
 * kept by the search, so the size limit holds for all its frames together. A missing image is no
 * failure and shows in the note, while an image that cannot be read, or a dump that cannot be
 * converted, ends the search with an error.
 */
#include "report/ReportImages.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>

#include "common/Base64.h"
#include "dump/DumpImage.h"
#include "dump/DumpRecord.h"
#include "mot/BenchmarkLayout.h"

namespace fs = std::filesystem;

namespace veduz_tools {
namespace {

const char* const kImageExtensions[] = {".jpg", ".jpeg", ".png", ".bmp", ".gif", ".webp"};

bool IsImageExtension(const std::string& ext)
{
    // Only the comparison ignores case, so ".JPG" is accepted, but the file name is later built
    // with the extension as given. The leading dot is required.
    std::string lower = ext;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    for (const char* known : kImageExtensions) {
        if (lower == known) return true;
    }
    return false;
}

bool HasAt(const std::string& bytes, std::size_t at, const std::string& magic)
{
    // compare throws when at lies beyond the end of bytes, so a caller with a nonzero offset must
    // check the size first. Bytes shorter than the magic simply compare unequal.
    return bytes.compare(at, magic.size(), magic) == 0;
}

// The type of an image by its first bytes, or null when they are no image's:
// a frame's file may be a link to any file, and an embedded page travels.
const char* ImageMime(const std::string& bytes)
{
    if (HasAt(bytes, 0, "\xff\xd8\xff")) return "image/jpeg";
    if (HasAt(bytes, 0, "\x89PNG\r\n\x1a\n")) return "image/png";
    if (HasAt(bytes, 0, "GIF87a") || HasAt(bytes, 0, "GIF89a")) return "image/gif";
    if (HasAt(bytes, 0, "BM")) return "image/bmp";
    // The size test has to come first, as HasAt reads at offset 8; 12 is that offset plus the four
    // letters. Bytes 4 to 7 hold the RIFF length and are not compared.
    if (bytes.size() >= 12 && HasAt(bytes, 0, "RIFF") && HasAt(bytes, 8, "WEBP"))
        return "image/webp";
    return nullptr;
}

std::string FrameFileName(int frame, const std::string& ext)
{
    // Six digits is a minimum width: 42 gives 000042 and 1234567 keeps all seven. The buffer has
    // room for any 32-bit int.
    char name[16];
    std::snprintf(name, sizeof(name), "%06d", frame);
    return name + ext;
}

// Adds a data: URL of bytes, keeping the total within kMaxEmbeddedImageBytes.
Status Embed(const std::string& mime, const std::string& bytes, const std::string& what,
             std::size_t* total, std::string* url)
{
    *url = "data:" + mime + ";base64," + Base64(bytes);
    *total += url->size();
    // The length of the URL is counted, not of the file, and Base64 makes it about a third longer:
    // 300 MiB of files come to some 400 MiB and fail the limit of 384. By then url and total have
    // already been changed.
    if (*total <= kMaxEmbeddedImageBytes) return Status::Ok();
    return Status::At(what, 0,
                      "the frames' images pass " + std::to_string(kMaxEmbeddedImageBytes >> 20) +
                          " MiB embedded, more than a browser opens as one page");
}

// Embeds the file when it is an image; embedded says whether it was.
Status EmbedImage(const std::string& file, std::size_t* total, std::string* url, bool* embedded)
{
    std::string bytes;
    Status read = ReadWholeFile(file, &bytes);
    if (!read.ok()) return read;
    // The content decides the type, not the extension, so a PNG stored as .jpg is embedded as
    // image/png.
    const char* mime = ImageMime(bytes);
    *embedded = mime != nullptr;
    // Not being an image is no error; url stays untouched and the caller counts the file as left
    // out.
    if (!*embedded) return Status::Ok();
    return Embed(mime, bytes, file, total, url);
}

// The path from the report's folder, '/'-separated.
std::string RelativeTo(const fs::path& file, const fs::path& reportDir)
{
    std::error_code ec;
    // Both paths are made absolute and their links resolved before the purely textual comparison,
    // which would otherwise go wrong on differing spellings. From /a/out, the file
    // /a/seq/img1/000001.jpg becomes ../seq/img1/000001.jpg.
    const fs::path from = fs::weakly_canonical(fs::absolute(reportDir), ec);
    const fs::path to = fs::weakly_canonical(fs::absolute(file), ec);
    return to.lexically_relative(from).generic_string();
}

}  // namespace

Status FindSequenceImages(const std::string& sequenceDir, const SeqInfo& info, int frames,
                          const std::string& reportDir, bool embed, FrameImages* images)
{
    *images = FrameImages();
    if (!IsPlainName(info.imageDir) || !IsImageExtension(info.imageExt)) {
        images->note =
            "no images: seqinfo.ini's imDir and imExt name no image files inside "
            "the sequence folder";
        return Status::Ok();
    }
    const fs::path dir = fs::path(sequenceDir) / info.imageDir;
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) {
        images->note = "no images: the sequence has no " + info.imageDir + "/ folder";
        return Status::Ok();
    }
    std::size_t total = 0;
    int found = 0;
    int notImages = 0;
    images->urls.resize(static_cast<std::size_t>(frames));
    images->embedded = embed;
    for (int frame = 1; frame <= frames; ++frame) {
        const fs::path file = dir / FrameFileName(frame, info.imageExt);
        // A gap leaves its slot empty, and the frames after it keep their places. With ec, a
        // failed lookup counts as a missing file instead of throwing.
        if (!fs::is_regular_file(file, ec)) continue;
        std::string& url = images->urls[static_cast<std::size_t>(frame - 1)];
        // A referenced file is not opened, so its content is checked only when embedding.
        if (!embed) {
            ++found;
            url = RelativeTo(file, reportDir);
            continue;
        }
        bool embedded = false;
        Status status = EmbedImage(file.string(), &total, &url, &embedded);
        if (!status.ok()) return status;
        ++(embedded ? found : notImages);
    }
    const std::string leftOut =
        notImages == 0 ? std::string() : " (" + std::to_string(notImages) + " left out: no image)";
    if (found == 0) {
        // An empty list, rather than one of empty strings, marks a sequence without images.
        images->urls.clear();
        images->note = "no images: " + info.imageDir + "/ holds none of the frames" + leftOut;
        return Status::Ok();
    }
    // With two files left out this reads, for example, "598 of 600 frames from img1/, embedded (2
    // left out: no image)".
    images->note = std::to_string(found) + " of " + std::to_string(frames) + " frames from " +
                   info.imageDir + "/" + (embed ? ", embedded" : "") + leftOut;
    return Status::Ok();
}

Status FindDumpImages(const std::string& dumpIndex, int frames, FrameImages* images)
{
    *images = FrameImages();
    std::vector<std::string> dumps;
    Status listed = ReadDumpIndex(dumpIndex, &dumps);
    if (!listed.ok()) return listed;
    images->urls.resize(static_cast<std::size_t>(frames));
    images->embedded = true;
    std::size_t total = 0;
    int found = 0;
    for (const std::string& path : dumps) {
        DumpRecord record;
        Status status = ReadDumpFile(path, &record);
        if (!status.ok()) return status;
        // Tested before the number becomes an index, since frame 0 would wrap around in the
        // unsigned subtraction. Dumps outside the range are skipped without being converted.
        if (record.frameNumber < 1 || record.frameNumber > static_cast<uint64_t>(frames)) continue;
        RgbImage image;
        std::string png;
        status = ConvertDumpImage(record, YuvLayout::Nv21, &image);
        // Each step runs only if the one before it succeeded, so the single check below returns
        // the first error.
        if (status.ok()) status = EncodePng(image, &png);
        std::string& url = images->urls[static_cast<std::size_t>(record.frameNumber - 1)];
        if (status.ok()) status = Embed("image/png", png, path, &total, &url);
        if (!status.ok()) return status;
        ++found;
    }
    if (found == 0) images->urls.clear();
    images->note =
        std::to_string(found) + " of " + std::to_string(frames) + " frames from the run's dumps";
    return Status::Ok();
}

}  // namespace veduz_tools
