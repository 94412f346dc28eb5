// Output stream buffer on a file opened for writing, truncated and
// close-on-exec, so that a log file is not inherited by programs the host
// process starts.
#pragma once

#include <streambuf>
#include <string>

namespace VRL {

class FileStreamBuf : public std::streambuf {
public:
    // Creates or empties the file at path; IsOpen tells whether that worked.
    explicit FileStreamBuf(const std::string& path);
    // Writes what is buffered and closes the file.
    ~FileStreamBuf() override;

    FileStreamBuf(const FileStreamBuf&) = delete;
    FileStreamBuf& operator=(const FileStreamBuf&) = delete;

    bool IsOpen() const { return fd >= 0; }

protected:
    int_type overflow(int_type ch) override;
    int sync() override;

private:
    // Writes the buffered bytes to the file; false when the file refused them.
    bool Drain();

    int fd = -1;
    char area[4096];
};

}  // namespace VRL
