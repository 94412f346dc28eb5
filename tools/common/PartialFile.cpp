#include "common/PartialFile.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace veduz_tools {
namespace {

namespace fs = std::filesystem;

// Names of this process; one left by an earlier process of the same id is
// skipped.
std::atomic<unsigned long> g_nextPartial{0};

constexpr int kAttempts = 100;
// The usual longest file name; the file's own name is cut to leave room for
// the suffix (the process id and number keep the name unique).
constexpr std::size_t kMaxNameBytes = 255;

std::string PartialName(const fs::path& path, const std::string& suffix)
{
    std::string name = path.filename().string();
    if (name.size() + suffix.size() > kMaxNameBytes) name.resize(kMaxNameBytes - suffix.size());
    return (path.parent_path() / (name + suffix)).string();
}

bool IsNumber(const std::string& text)
{
    return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}

// The process id of a partial name of file ("<file>.<pid>.<n>.partial", the
// file's name cut as PartialName cuts it), or 0 when it is none.
long PartialOwner(const std::string& file, const std::string& entry)
{
    static const std::string kEnd = ".partial";
    if (entry.size() <= kEnd.size() || entry.compare(entry.size() - kEnd.size(), kEnd.size(), kEnd))
        return 0;
    const std::string rest = entry.substr(0, entry.size() - kEnd.size());
    const auto numberDot = rest.rfind('.');
    if (numberDot == std::string::npos || !IsNumber(rest.substr(numberDot + 1))) return 0;
    const auto pidDot = rest.rfind('.', numberDot - 1);
    if (pidDot == std::string::npos) return 0;
    const std::string pid = rest.substr(pidDot + 1, numberDot - pidDot - 1);
    const std::string stem = rest.substr(0, pidDot);
    const bool named =
        stem == file || (entry.size() == kMaxNameBytes && file.size() > stem.size() &&
                         file.compare(0, stem.size(), stem) == 0);
    if (!named || !IsNumber(pid) || pid.size() > 9) return 0;
    return std::stol(pid);
}

bool IsRunning(long pid)
{
    return kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

// A run killed outright leaves its partial files behind; the next run of
// the same output removes those whose process is gone.
void RemoveStalePartials(const fs::path& path)
{
    const std::string file = path.filename().string();
    const fs::path parent = path.parent_path().empty() ? fs::path(".") : path.parent_path();
    std::error_code ec;
    for (fs::directory_iterator it(parent, ec), end; !ec && it != end; it.increment(ec)) {
        const long pid = PartialOwner(file, it->path().filename().string());
        if (pid <= 0 || pid == getpid() || IsRunning(pid)) continue;
        std::error_code removed;
        fs::remove_all(it->path(), removed);
    }
}

// Worth another try: the name is taken, or the directory was removed just
// now by a run that had made it and failed.
bool Retry(int error)
{
    return error == EEXIST || error == ENOENT || error == EINTR;
}

// Makes a new entry under a fresh private name for path: make(name) returns
// 0 when it made it, or else an errno.
template <typename Make>
Status CreatePartial(const std::string& path, std::string* partial, const Make& make)
{
    const fs::path parent = fs::path(path).parent_path();
    const std::string pid = "." + std::to_string(getpid()) + ".";
    RemoveStalePartials(path);
    int error = 0;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        std::error_code ec;
        if (!parent.empty()) fs::create_directories(parent, ec);
        if (ec) return Status::At(parent.string(), 0, "cannot create directory: " + ec.message());
        const std::string name =
            PartialName(path, pid + std::to_string(g_nextPartial++) + ".partial");
        error = make(name);
        if (error == 0) {
            *partial = name;
            return Status::Ok();
        }
        if (!Retry(error)) break;
    }
    return Status::At(path, 0, std::string("cannot write: ") + std::strerror(error));
}

}  // namespace

Status CheckReplaceable(const std::string& path)
{
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) return Status::Ok();
    if (S_ISREG(st.st_mode) || S_ISDIR(st.st_mode)) return Status::Ok();
    return Status::At(path, 0,
                      "not a regular file (a device, pipe or socket): outputs are written to a "
                      "new file and renamed over the old one, so give a file's path");
}

Status CreatePartialFile(const std::string& path, std::string* partial, int* fd)
{
    Status replaceable = CheckReplaceable(path);
    if (!replaceable.ok()) return replaceable;
    return CreatePartial(path, partial, [fd](const std::string& name) {
        *fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        return *fd >= 0 ? 0 : errno;
    });
}

Status CreatePartialDirectory(const std::string& path, std::string* partial)
{
    return CreatePartial(path, partial, [](const std::string& name) {
        return mkdir(name.c_str(), 0777) == 0 ? 0 : errno;
    });
}

}  // namespace veduz_tools
