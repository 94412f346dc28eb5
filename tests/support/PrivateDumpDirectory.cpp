/*
 * Enter saves the current mount namespace, unshares a new one, makes its mounts private and only
 * then mounts a tmpfs on /data, so each step rests on the one before. The tmpfs's device number is
 * kept, and Holds compares it with the device the dump path leads to at that moment. The
 * destructor goes back through the saved descriptor, and does nothing when none was opened.
 */
#include "PrivateDumpDirectory.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "MotDumpFormat.h"

namespace veduz_test {
namespace {

constexpr const char* kData = "/data";

std::string Failed(const char* what)
{
    return std::string(what) + ": " + std::strerror(errno);
}

// mkdir -p below /data, which is already there.
bool MakeDirectories(const std::string& path)
{
    // The search starts at 1 to skip the root slash. For "/a/b" it makes "/a", then finds no
    // further slash and makes the whole path.
    for (std::size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
        const std::string part = path.substr(0, slash);
        if (mkdir(part.c_str(), 0755) != 0 && errno != EEXIST) return false;
        if (slash == std::string::npos) return true;
    }
}

}  // namespace

PrivateDumpDirectory::~PrivateDumpDirectory()
{
    if (originalNamespace < 0) return;
    // Must come before rmdir: inside the private namespace /data is a busy mount point and could
    // not be removed.
    setns(originalNamespace, CLONE_NEWNS);
    close(originalNamespace);
    if (madeData) rmdir(kData);
}

bool PrivateDumpDirectory::Enter(std::size_t bytes, std::string* why)
{
    if (geteuid() != 0) {
        *why = "a private mount namespace needs root";
        return false;
    }
    // A second Enter keeps the first descriptor, so the destructor still returns to the namespace
    // the process began in.
    if (originalNamespace < 0) {
        originalNamespace = open("/proc/self/ns/mnt", O_RDONLY | O_CLOEXEC);
        if (originalNamespace < 0) {
            *why = Failed("open /proc/self/ns/mnt");
            return false;
        }
    }
    if (unshare(CLONE_NEWNS) != 0) {
        *why = Failed("unshare(CLONE_NEWNS)");
        return false;
    }
    // Nothing mounted from here on propagates to the other namespaces.
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        *why = Failed("mount --make-rprivate /");
        return false;
    }
    // The mount point itself must exist; only an empty /data is ever made.
    struct stat st {};
    if (stat(kData, &st) != 0) {
        if (mkdir(kData, 0755) == 0) {
            madeData = true;
        } else if (errno != EEXIST) {
            *why = Failed("mkdir /data");
            return false;
        }
    }
    const std::string options = "size=" + std::to_string(bytes) + ",mode=0755";
    if (mount("veduz-dump-test", kData, "tmpfs", MS_NOSUID | MS_NODEV | MS_NOEXEC,
              options.c_str()) != 0) {
        *why = Failed("mount tmpfs on /data");
        return false;
    }
    if (stat(kData, &st) != 0 || !MakeDirectories(MOT_DUMP_DIRECTORY)) {
        *why = Failed("mkdir " MOT_DUMP_DIRECTORY);
        return false;
    }
    // st was filled again after the mount, so this is the tmpfs's device and not that of the
    // directory beneath it.
    device = st.st_dev;
    return true;
}

bool PrivateDumpDirectory::Holds() const
{
    struct stat st {};
    return device != 0 && stat(MOT_DUMP_DIRECTORY, &st) == 0 && st.st_dev == device;
}

}  // namespace veduz_test
