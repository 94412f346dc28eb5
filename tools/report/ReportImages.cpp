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

struct ImageType {
    const char* ext;
    const char* mime;
};

const ImageType kImageTypes[] = {
    {".jpg", "image/jpeg"}, {".jpeg", "image/jpeg"}, {".png", "image/png"},
    {".bmp", "image/bmp"},  {".gif", "image/gif"},   {".webp", "image/webp"},
};

const ImageType* FindImageType(const std::string& ext)
{
    std::string lower = ext;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    for (const ImageType& type : kImageTypes) {
        if (lower == type.ext) return &type;
    }
    return nullptr;
}

std::string FrameFileName(int frame, const std::string& ext)
{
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
    if (*total <= kMaxEmbeddedImageBytes) return Status::Ok();
    return Status::At(what, 0,
                      "the frames' images pass " + std::to_string(kMaxEmbeddedImageBytes >> 20) +
                          " MiB embedded, more than a browser opens as one page");
}

// The path from the report's folder, '/'-separated.
std::string RelativeTo(const fs::path& file, const fs::path& reportDir)
{
    std::error_code ec;
    const fs::path from = fs::weakly_canonical(fs::absolute(reportDir), ec);
    const fs::path to = fs::weakly_canonical(fs::absolute(file), ec);
    return to.lexically_relative(from).generic_string();
}

}  // namespace

Status FindSequenceImages(const std::string& sequenceDir, const SeqInfo& info, int frames,
                          const std::string& reportDir, bool embed, FrameImages* images)
{
    *images = FrameImages();
    const ImageType* type = FindImageType(info.imageExt);
    if (!IsPlainName(info.imageDir) || type == nullptr) {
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
    images->urls.resize(static_cast<std::size_t>(frames));
    images->embedded = embed;
    for (int frame = 1; frame <= frames; ++frame) {
        const fs::path file = dir / FrameFileName(frame, info.imageExt);
        if (!fs::is_regular_file(file, ec)) continue;
        ++found;
        std::string& url = images->urls[static_cast<std::size_t>(frame - 1)];
        if (!embed) {
            url = RelativeTo(file, reportDir);
            continue;
        }
        std::string bytes;
        Status read = ReadWholeFile(file.string(), &bytes);
        if (read.ok()) read = Embed(type->mime, bytes, file.string(), &total, &url);
        if (!read.ok()) return read;
    }
    if (found == 0) {
        images->urls.clear();
        images->note = "no images: " + info.imageDir + "/ holds none of the frames";
        return Status::Ok();
    }
    images->note = std::to_string(found) + " of " + std::to_string(frames) + " frames from " +
                   info.imageDir + "/" + (embed ? ", embedded" : "");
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
        if (record.frameNumber < 1 || record.frameNumber > static_cast<uint64_t>(frames)) continue;
        RgbImage image;
        std::string png;
        status = ConvertDumpImage(record, YuvLayout::Nv21, &image);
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
