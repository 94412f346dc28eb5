// The device's dump directory made private to this process: a mount
// namespace of its own with a small file system mounted at /data, in which
// MOT_DUMP_DIRECTORY is made, so that nothing done there is seen by other
// processes and the machine's own directory, if any, is never touched.
// Needs root; without it, Enter says why and changes nothing.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>

namespace veduz_test {

class PrivateDumpDirectory {
public:
    PrivateDumpDirectory() = default;
    // Back to the process's own mount namespace (the private one ends with
    // it); an empty /data made by Enter is removed.
    ~PrivateDumpDirectory();
    PrivateDumpDirectory(const PrivateDumpDirectory&) = delete;
    PrivateDumpDirectory& operator=(const PrivateDumpDirectory&) = delete;

    // Mounts a file system of the given size (rounded up to whole pages) at
    // /data in a private mount namespace and makes the dump directory in it.
    // The process must be single-threaded. False, with the reason, when the
    // machine does not allow it.
    // Entered again, it makes a new file system (in a new namespace).
    bool Enter(std::size_t bytes, std::string* why);
    // Whether the dump directory is still on that file system: a /data
    // removed from the process's own namespace by someone else takes the
    // mount with it, and the path then leads to the machine's directory.
    bool Holds() const;

private:
    int originalNamespace = -1;
    bool madeData = false;
    dev_t device = 0;
};

}  // namespace veduz_test
