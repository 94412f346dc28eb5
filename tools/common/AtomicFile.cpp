#include "common/AtomicFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "common/PartialFile.h"
#include "common/RunOutputs.h"

namespace veduz_tools {

AtomicFile::~AtomicFile()
{
    Discard();
}

void AtomicFile::Discard()
{
    if (file != nullptr) {
        std::fclose(file);
        file = nullptr;
    }
    if (!partialPath.empty()) std::remove(partialPath.c_str());
    partialPath.clear();
}

Status AtomicFile::Open(const std::string& path, RunOutputs* outputs)
{
    Discard();
    finalPath = path;
    renamedByOutputs = outputs != nullptr;
    std::string partial;
    int fd = -1;
    Status made = outputs != nullptr ? outputs->Begin(path, &partial)
                                     : CreatePartialFile(path, &partial, &fd);
    if (!made.ok()) return made;
    // The outputs' file is this run's alone: opening it again by name is safe.
    if (fd < 0) fd = open(partial.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (fd >= 0) file = fdopen(fd, "wb");
    if (file == nullptr) {
        const std::string why = std::strerror(errno);
        if (fd >= 0) close(fd);
        std::remove(partial.c_str());
        return Status::At(path, 0, "cannot write: " + why);
    }
    partialPath = partial;
    return Status::Ok();
}

Status AtomicFile::Commit()
{
    if (file == nullptr) return Status::At(finalPath, 0, "not open for writing");
    const bool writeFailed = std::ferror(file) != 0;
    const bool closeFailed = std::fclose(file) != 0;
    file = nullptr;
    if (writeFailed || closeFailed) {
        Discard();
        return Status::At(finalPath, 0, "write failed");
    }
    if (renamedByOutputs) {
        partialPath.clear();
        return Status::Ok();
    }
    if (std::rename(partialPath.c_str(), finalPath.c_str()) != 0) {
        const std::string why = std::strerror(errno);
        Discard();
        return Status::At(finalPath, 0, "cannot rename into place: " + why);
    }
    partialPath.clear();
    return Status::Ok();
}

Status WriteTextFile(const std::string& path, const std::string& text, RunOutputs* outputs)
{
    AtomicFile out;
    Status opened = out.Open(path, outputs);
    if (!opened.ok()) return opened;
    std::fwrite(text.data(), 1, text.size(), out.stream());
    return out.Commit();
}

}  // namespace veduz_tools
