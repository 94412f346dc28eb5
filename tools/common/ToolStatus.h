// Outcome of a tool operation: success, or an error text that names the file
// and, where there is one, the line ("det.txt:12: ...").
#pragma once

#include <string>
#include <utility>

namespace veduz_tools {

class Status {
public:
    static Status Ok() { return Status(); }
    static Status Error(std::string text) { return Status(std::move(text)); }
    // "path: text", or "path:line: text" for line > 0.
    static Status At(const std::string& path, long line, const std::string& text);

    bool ok() const { return !failed; }
    const std::string& message() const { return text; }

private:
    Status() = default;
    explicit Status(std::string t) : failed(true), text(std::move(t)) {}
    bool failed = false;
    std::string text;
};

}  // namespace veduz_tools
