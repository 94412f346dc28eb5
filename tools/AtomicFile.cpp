/*
 * Writes a file through a temporary path and renames it into place at the end, so a reader of the
 * final path does not meet half-written text. Open, writes to stream() and Commit must come in
 * that order. Discard is the shared cleanup for failed commits, reopening and destruction.
 */
#include "AtomicFile.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace veduz_tools {

AtomicFile::~AtomicFile()
{
    Discard();
}

void AtomicFile::Discard()
{
    // Safe to repeat: a null file and an empty partialPath each mean there is nothing left to
    // undo.
    if (file != nullptr) {
        std::fclose(file);
        file = nullptr;
    }
    if (!partialPath.empty()) std::remove(partialPath.c_str());
    partialPath.clear();
}

Status AtomicFile::Open(const std::string& path)
{
    Discard();
    const std::filesystem::path parent = std::filesystem::path(path).parent_path();
    std::error_code ec;
    if (!parent.empty()) std::filesystem::create_directories(parent, ec);
    if (ec) return Status::At(parent.string(), 0, "cannot create directory: " + ec.message());
    finalPath = path;
    partialPath = path + ".partial";
    file = std::fopen(partialPath.c_str(), "wb");
    if (file == nullptr) {
        // Copied at once, because later calls may overwrite errno.
        const std::string why = std::strerror(errno);
        partialPath.clear();
        return Status::At(path, 0, "cannot write: " + why);
    }
    return Status::Ok();
}

Status AtomicFile::Commit()
{
    if (file == nullptr) return Status::At(finalPath, 0, "not open for writing");
    // The error flag must be read before fclose, which ends the stream's life; fclose itself can
    // still fail while flushing buffered data.
    const bool writeFailed = std::ferror(file) != 0;
    const bool closeFailed = std::fclose(file) != 0;
    file = nullptr;
    if (writeFailed || closeFailed) {
        Discard();
        return Status::At(finalPath, 0, "write failed");
    }
    if (std::rename(partialPath.c_str(), finalPath.c_str()) != 0) {
        const std::string why = std::strerror(errno);
        Discard();
        return Status::At(finalPath, 0, "cannot rename into place: " + why);
    }
    partialPath.clear();
    return Status::Ok();
}

Status WriteTextFile(const std::string& path, const std::string& text)
{
    AtomicFile out;
    Status opened = out.Open(path);
    if (!opened.ok()) return opened;
    // A short write sets the stream's error flag, which Commit checks.
    std::fwrite(text.data(), 1, text.size(), out.stream());
    return out.Commit();
}

}  // namespace veduz_tools
