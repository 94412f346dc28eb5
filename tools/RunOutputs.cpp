#include "RunOutputs.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

namespace veduz_tools {
namespace {

namespace fs = std::filesystem;

std::string Partial(const std::string& path)
{
    return path + ".partial";
}

}  // namespace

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

std::string RunOutputs::Begin(const std::string& path)
{
    NoteMissingDirectories(path);
    std::error_code ec;
    fs::create_directories(fs::path(path).parent_path(), ec);
    fs::remove(Partial(path), ec);
    if (std::find(begun.begin(), begun.end(), path) == begun.end()) begun.push_back(path);
    return Partial(path);
}

Status RunOutputs::Commit()
{
    done = true;
    std::error_code ec;
    for (std::size_t k = 0; k < begun.size(); ++k) {
        const std::string& path = begun[k];
        if (fs::is_directory(path, ec)) {
            // The rest stays unrenamed and goes.
            for (std::size_t j = k; j < begun.size(); ++j) fs::remove(Partial(begun[j]), ec);
            return Status::At(path, 0, "is a directory; cannot write the file here");
        }
        if (std::rename(Partial(path).c_str(), path.c_str()) != 0) {
            for (std::size_t j = k; j < begun.size(); ++j) fs::remove(Partial(begun[j]), ec);
            return Status::At(path, 0, "cannot rename into place");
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
    for (const std::string& path : begun) {
        if (std::find(keep.begin(), keep.end(), path) != keep.end()) {
            std::rename(Partial(path).c_str(), path.c_str());
        } else {
            fs::remove(Partial(path), ec);
        }
    }
    // Innermost first: longer paths below shorter ones.
    std::sort(createdDirectories.begin(), createdDirectories.end(),
              [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
    for (const std::string& dir : createdDirectories) fs::remove(dir, ec);
}

}  // namespace veduz_tools
