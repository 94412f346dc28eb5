#include "algo/DumpFiles.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "MotDumpFormat.h"
#include "diag/Logger.h"

namespace {

constexpr const char* kTag = "CMotAlgo";
constexpr const char* kFunc = "MotDump";
// Room for a dump's name with the temporary suffix, and for an index line.
constexpr std::size_t kPathBytes = 400;

// The operation that failed; with the error number it is a failure's cause.
enum class Step : uint32_t { Create = 1, Write, Close, Rename, Open, Append, CutBack };

// The cause of the last failure of one file, shared by every instance of the
// process: a failure that repeats every frame logs its reason once, and
// again only after the cause changed or the file was written.
class FailureCause {
public:
    // True when (step, error) differs from the cause noted last.
    bool Changed(Step step, int error)
    {
        const uint32_t cause =
            static_cast<uint32_t>(step) << 16 | (static_cast<uint32_t>(error) & 0xFFFFu);
        return last.exchange(cause, std::memory_order_relaxed) != cause;
    }
    void Clear() { last.store(0, std::memory_order_relaxed); }

private:
    std::atomic<uint32_t> last{0};
};

FailureCause gDumpCause;
FailureCause gIndexCause;

// The line after a failure's fixed message: the path and the system's reason.
// Lines carry the number of the fixed message they explain, or, for failures
// that have none, a number of their own.
void LogReason(FailureCause& cause, Step step, int error, int line, const char* what,
               const char* path)
{
    if (!cause.Changed(step, error)) return;
    VRL_LOGE("%s() %s %s failed: %s", line, kFunc, what, path, std::strerror(error));
}

// Writes every byte, going on after a partial write; *written counts the
// bytes that went in. 0, or the error number of the write that failed.
int WriteAll(int fd, const void* bytes, std::size_t size, std::size_t* written)
{
    const char* const data = static_cast<const char*>(bytes);
    *written = 0;
    while (*written < size) {
        const ssize_t n = ::write(fd, data + *written, size - *written);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno;
        if (n == 0) return ENOSPC;
        *written += static_cast<std::size_t>(n);
    }
    return 0;
}

// A hidden name beside fileName that no reader takes for a dump, unique
// among the writers of this process (a sequence number) and of others (pid);
// its form is public, so that tools can remove what a killed process left.
bool TemporaryNameFor(const char* fileName, char* out, std::size_t outSize)
{
    static std::atomic<unsigned> sequence{0};
    const char* const slash = std::strrchr(fileName, '/');
    const int directoryLength = slash != nullptr ? static_cast<int>(slash - fileName + 1) : 0;
    const int n = std::snprintf(
        out, outSize, "%.*s" MOT_DUMP_TEMPORARY_PREFIX "%s.%d.%u" MOT_DUMP_TEMPORARY_SUFFIX,
        directoryLength, fileName, fileName + directoryLength, static_cast<int>(::getpid()),
        sequence.fetch_add(1, std::memory_order_relaxed));
    return n > 0 && static_cast<std::size_t>(n) < outSize;
}

// Whether the regular file of fd, size bytes long, ends inside a line: a
// line cut short by a failure whose cut-back was refused, or by a crash.
bool EndsInsideLine(int fd, off_t size)
{
    char last = '\n';
    if (size <= 0 || ::pread(fd, &last, 1, size - 1) != 1) return false;
    return last != '\n';
}

// After a failed append: cuts a partly written line off again (when needed)
// and logs why the append failed, and why the cut failed if it did.
void CutBack(int fd, off_t before, bool needed, const char* indexPath, int appendError)
{
    if (!needed || ::ftruncate(fd, before) == 0) {
        LogReason(gIndexCause, Step::Append, appendError, 452, "append to", indexPath);
        return;
    }
    const int error = errno;
    if (!gIndexCause.Changed(Step::CutBack, error)) return;
    VRL_LOGE("%s() append to %s failed: %s; cutting it back to %lld bytes failed: %s", 453, kFunc,
             indexPath, std::strerror(appendError), static_cast<long long>(before),
             std::strerror(error));
}

}  // namespace

bool WriteDumpFile(const char* fileName, const void* bytes, std::size_t size)
{
    char temporary[kPathBytes];
    int fd = -1;
    int error = ENAMETOOLONG;
    if (TemporaryNameFor(fileName, temporary, sizeof(temporary))) {
        fd = ::open(temporary, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        error = errno;
    }
    if (fd < 0) {
        VRL_LOGE("%s() Can't Open file: %s", 434, kFunc, fileName);
        LogReason(gDumpCause, Step::Create, error, 434, "open", temporary);
        return false;
    }
    std::size_t written = 0;
    error = WriteAll(fd, bytes, size, &written);
    if (error != 0) {
        VRL_LOGE("%s() write buffer failed: size=%d, real=%d", 441, kFunc, static_cast<int>(size),
                 static_cast<int>(written));
        LogReason(gDumpCause, Step::Write, error, 441, "write", temporary);
        ::close(fd);
        ::unlink(temporary);
        return false;
    }
    // Some file systems report a failed write only when the file is closed.
    if (::close(fd) != 0) {
        LogReason(gDumpCause, Step::Close, errno, 442, "close", temporary);
        ::unlink(temporary);
        return false;
    }
    if (std::rename(temporary, fileName) != 0) {
        LogReason(gDumpCause, Step::Rename, errno, 444, "rename to its name", temporary);
        ::unlink(temporary);
        return false;
    }
    gDumpCause.Clear();
    return true;
}

bool AppendDumpIndexLine(const char* indexPath, const char* line, std::size_t length)
{
    // A cut line left at the end is ended first, so that no line is glued
    // onto it.
    char text[kPathBytes];
    if (length + 1 > sizeof(text)) return false;
    const int fd = ::open(indexPath, O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) {
        const int error = errno;
        VRL_LOGE("data2.txt文件打开失败!", 449);
        LogReason(gIndexCause, Step::Open, error, 449, "open", indexPath);
        return false;
    }
    // Other instances and processes append to the same index; the lock goes
    // with the descriptor.
    ::flock(fd, LOCK_EX);
    struct stat st {};
    const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    const off_t before = regular ? st.st_size : 0;
    std::size_t textLength = 0;
    if (regular && EndsInsideLine(fd, before)) text[textLength++] = '\n';
    std::memcpy(text + textLength, line, length);
    textLength += length;

    std::size_t written = 0;
    const int error = WriteAll(fd, text, textLength, &written);
    if (error != 0) {
        CutBack(fd, before, written > 0 && regular, indexPath, error);
        ::close(fd);
        return false;
    }
    if (::close(fd) != 0) {
        LogReason(gIndexCause, Step::Close, errno, 454, "close", indexPath);
        return false;
    }
    gIndexCause.Clear();
    return true;
}
