#include "common/RunOutputs.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "common/PartialFile.h"

namespace veduz_tools {
namespace {

namespace fs = std::filesystem;

// Runs into the same folder at once can keep taking a directory's place.
constexpr int kPlaceAttempts = 100;

// 0 when done, or else the errno.
int Rename(const std::string& from, const std::string& to)
{
    return std::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

// Swaps two entries in one step; EINVAL or ENOSYS where the file system or
// kernel cannot.
int Exchange(const std::string& a, const std::string& b)
{
#ifdef RENAME_EXCHANGE
    return renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE) == 0 ? 0 : errno;
#else
    (void)a;
    (void)b;
    return ENOSYS;
#endif
}

Status CannotPlace(const std::string& path, int error)
{
    return Status::At(path, 0,
                      std::string("cannot put the directory in place: ") + std::strerror(error));
}

// Renames the directory at path to a private name of its own, added to
// asides (nothing when none is there), so that it can be removed whole
// without another run seeing it half removed.
Status MoveAside(const std::string& path, std::vector<std::string>* asides)
{
    std::string name;
    Status made = CreatePartialDirectory(path, &name);
    if (!made.ok()) return made;
    // A directory takes the place of an empty one.
    const int error = Rename(path, name);
    if (error == 0) {
        asides->push_back(name);
        return Status::Ok();
    }
    std::error_code ec;
    fs::remove(name, ec);
    return error == ENOENT ? Status::Ok() : CannotPlace(path, error);
}

void RemoveAll(const std::vector<std::string>& directories)
{
    std::error_code ec;
    for (const std::string& directory : directories) fs::remove_all(directory, ec);
}

// The new set at path in one rename where there is none, else swapped with
// the earlier set in one step, else after moving the earlier set aside: path
// names the earlier set or the new one, or for a moment neither while the
// earlier set is still whole under a private name beside it. The earlier
// sets go only once the new one is in place.
Status PlaceDirectory(const std::string& partial, const std::string& path)
{
    std::error_code ec;
    std::vector<std::string> asides;
    if (fs::is_empty(partial, ec)) {
        fs::remove(partial, ec);
        Status moved = MoveAside(path, &asides);
        RemoveAll(asides);
        return moved;
    }
    Status status = Status::Ok();
    for (int attempt = 0; attempt < kPlaceAttempts; ++attempt) {
        int error = Rename(partial, path);
        if (error == 0) {
            RemoveAll(asides);
            return Status::Ok();
        }
        status = CannotPlace(path, error);
        if (error != ENOTEMPTY && error != EEXIST) break;
        error = Exchange(partial, path);
        if (error == 0) {
            // The private name now holds the earlier set.
            asides.push_back(partial);
            RemoveAll(asides);
            return Status::Ok();
        }
        status = CannotPlace(path, error);
        if (error == ENOENT) continue;  // another run moved it away just now
        if (error != EINVAL && error != ENOSYS) break;
        status = MoveAside(path, &asides);
        if (!status.ok()) break;
    }
    // The earlier set back, where its place is still free.
    for (auto it = asides.rbegin(); it != asides.rend(); ++it) Rename(*it, path);
    RemoveAll(asides);
    fs::remove_all(partial, ec);
    return status;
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

Status RunOutputs::BeginEntry(const std::string& path, bool directory, std::string* partial)
{
    for (const Begun& entry : begun) {
        if (SameFile(entry.path, path))
            return Status::At(path, 0, "is the path of two of the run's outputs");
    }
    NoteMissingDirectories(path);
    int fd = -1;
    Status made =
        directory ? CreatePartialDirectory(path, partial) : CreatePartialFile(path, partial, &fd);
    if (!made.ok()) return made;
    if (fd >= 0) close(fd);
    begun.push_back({path, *partial, directory});
    return Status::Ok();
}

Status RunOutputs::Begin(const std::string& path, std::string* partial)
{
    return BeginEntry(path, false, partial);
}

Status RunOutputs::BeginDirectory(const std::string& path, std::string* partial)
{
    return BeginEntry(path, true, partial);
}

void RunOutputs::RemoveFrom(std::size_t first)
{
    std::error_code ec;
    for (std::size_t k = first; k < begun.size(); ++k) {
        if (begun[k].directory) {
            fs::remove_all(begun[k].partial, ec);
        } else {
            std::remove(begun[k].partial.c_str());
        }
    }
}

Status RunOutputs::Commit()
{
    done = true;
    std::error_code ec;
    for (const Begun& entry : begun) {
        if (entry.directory && fs::exists(entry.path, ec) && !fs::is_directory(entry.path, ec)) {
            RemoveFrom(0);
            return Status::At(entry.path, 0, "exists and is not a directory");
        }
        if (!entry.directory && fs::is_directory(entry.path, ec)) {
            RemoveFrom(0);
            return Status::At(entry.path, 0, "is a directory; cannot write the file here");
        }
    }
    for (std::size_t k = 0; k < begun.size(); ++k) {
        const Begun& entry = begun[k];
        if (entry.directory) {
            Status placed = PlaceDirectory(entry.partial, entry.path);
            if (placed.ok()) continue;
            RemoveFrom(k + 1);
            return placed;
        }
        if (std::rename(entry.partial.c_str(), entry.path.c_str()) != 0) {
            // The rest stays unrenamed and goes.
            RemoveFrom(k);
            return Status::At(entry.path, 0, "cannot rename into place");
        }
    }
    return Status::Ok();
}

Status RunOutputs::CheckFileName(const std::string& path)
{
    std::error_code ec;
    if (fs::is_directory(path, ec)) return Status::At(path, 0, "is a directory; give a file name");
    return CheckReplaceable(path);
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
    for (const Begun& entry : begun) {
        if (entry.directory) {
            fs::remove_all(entry.partial, ec);
        } else if (std::find(keep.begin(), keep.end(), entry.path) != keep.end()) {
            std::rename(entry.partial.c_str(), entry.path.c_str());
        } else {
            std::remove(entry.partial.c_str());
        }
    }
    // Innermost first: longer paths below shorter ones.
    std::sort(createdDirectories.begin(), createdDirectories.end(),
              [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
    for (const std::string& dir : createdDirectories) fs::remove(dir, ec);
}

}  // namespace veduz_tools
