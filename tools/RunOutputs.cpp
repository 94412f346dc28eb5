#include "RunOutputs.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "PartialFile.h"

namespace veduz_tools {

namespace fs = std::filesystem;

RunOutputs::~RunOutputs()
{
    if (!done) Abandon();
}

void RunOutputs::NoteMissingDirectories(const std::string& path)
{
    std::error_code ec;
    for (fs::path p = fs::path(path).parent_path(); !p.empty() && p != p.root_path();
         p = p.parent_path()) {
        if (fs::exists(p, ec)) break;
        if (std::find(createdDirectories.begin(), createdDirectories.end(), p.string()) ==
            createdDirectories.end()) {
            createdDirectories.push_back(p.string());
        }
    }
}

Status RunOutputs::CreateDirectory(const std::string& directory)
{
    std::error_code ec;
    if (fs::exists(directory, ec) && !fs::is_directory(directory, ec)) {
        return Status::At(directory, 0, "exists and is not a directory");
    }
    NoteMissingDirectories((fs::path(directory) / "x").string());
    fs::create_directories(directory, ec);
    if (ec) return Status::At(directory, 0, "cannot create directory: " + ec.message());
    return Status::Ok();
}

Status RunOutputs::Begin(const std::string& path, std::string* partial)
{
    for (const Begun& file : begun) {
        if (file.path != path) continue;
        *partial = file.partial;
        return Status::Ok();
    }
    NoteMissingDirectories(path);
    int fd = -1;
    Status made = CreatePartialFile(path, partial, &fd);
    if (!made.ok()) return made;
    close(fd);
    begun.push_back({path, *partial});
    return Status::Ok();
}

void RunOutputs::RemoveFrom(std::size_t first)
{
    for (std::size_t k = first; k < begun.size(); ++k) std::remove(begun[k].partial.c_str());
}

Status RunOutputs::Commit()
{
    done = true;
    std::error_code ec;
    for (std::size_t k = 0; k < begun.size(); ++k) {
        const Begun& file = begun[k];
        if (fs::is_directory(file.path, ec)) {
            // The rest stays unrenamed and goes.
            RemoveFrom(k);
            return Status::At(file.path, 0, "is a directory; cannot write the file here");
        }
        if (std::rename(file.partial.c_str(), file.path.c_str()) != 0) {
            RemoveFrom(k);
            return Status::At(file.path, 0, "cannot rename into place");
        }
    }
    return Status::Ok();
}

Status RunOutputs::CheckFileName(const std::string& path)
{
    std::error_code ec;
    if (fs::is_directory(path, ec)) return Status::At(path, 0, "is a directory; give a file name");
    return Status::Ok();
}

bool RunOutputs::SameFile(const std::string& a, const std::string& b)
{
    // Absolute first: a relative path that does not exist yet stays relative.
    std::error_code ec;
    const fs::path first = fs::weakly_canonical(fs::absolute(a, ec), ec);
    const fs::path second = fs::weakly_canonical(fs::absolute(b, ec), ec);
    return first == second;
}

void RunOutputs::Abandon(const std::vector<std::string>& keep)
{
    done = true;
    std::error_code ec;
    for (const Begun& file : begun) {
        if (std::find(keep.begin(), keep.end(), file.path) != keep.end()) {
            std::rename(file.partial.c_str(), file.path.c_str());
        } else {
            std::remove(file.partial.c_str());
        }
    }
    // Innermost first: longer paths below shorter ones.
    std::sort(createdDirectories.begin(), createdDirectories.end(),
              [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
    for (const std::string& dir : createdDirectories) fs::remove(dir, ec);
}

}  // namespace veduz_tools
