/*
 * Collects stream output in a fixed 4096-byte area and passes it to a file descriptor when the
 * area fills, on a flush and on destruction.
 */
#include "diag/FileStreamBuf.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace VRL {

FileStreamBuf::FileStreamBuf(const std::string& path)
{
    fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    setp(area, area + sizeof(area));
}

FileStreamBuf::~FileStreamBuf()
{
    if (fd < 0) return;
    Drain();
    ::close(fd);
}

FileStreamBuf::int_type FileStreamBuf::overflow(int_type ch)
{
    if (!Drain()) return traits_type::eof();
    // An eof argument asks for a flush alone, so success is reported with a value other than eof.
    if (traits_type::eq_int_type(ch, traits_type::eof())) return traits_type::not_eof(ch);
    *pptr() = traits_type::to_char_type(ch);
    pbump(1);
    return ch;
}

int FileStreamBuf::sync()
{
    return Drain() ? 0 : -1;
}

bool FileStreamBuf::Drain()
{
    if (fd < 0) return false;
    const char* next = pbase();
    const char* end = pptr();
    while (next < end) {
        const ssize_t n = ::write(fd, next, static_cast<std::size_t>(end - next));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        next += n;
    }
    // Empties the area even after a failed write: the unwritten rest is dropped, not retried.
    setp(area, area + sizeof(area));
    return next == end;
}

}  // namespace VRL
