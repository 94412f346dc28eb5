#include "replay/DumpCollector.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "MotDumpFormat.h"
#include "common/AtomicFile.h"
#include "common/PartialFile.h"

namespace veduz_tools {
namespace {

namespace fs = std::filesystem;

bool ReadWhole(const fs::path& path, std::string* text)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream content;
    content << in.rdbuf();
    *text = content.str();
    return true;
}

// Rename, or across file systems a copy that appears whole under its name,
// and the original removed.
bool MoveFile(const fs::path& from, const fs::path& to)
{
    std::error_code ec;
    fs::rename(from, to, ec);
    if (!ec) return true;
    std::string partial;
    int fd = -1;
    if (!CreatePartialFile(to.string(), &partial, &fd).ok()) return false;
    close(fd);
    fs::copy_file(from, partial, fs::copy_options::overwrite_existing, ec);
    if (!ec) fs::rename(partial, to, ec);
    if (ec) {
        fs::remove(partial, ec);
        return false;
    }
    fs::remove(from, ec);
    return true;
}

}  // namespace

const char kDumpIndexName[] = MOT_DUMP_INDEX_NAME;

DumpCollector::~DumpCollector()
{
    if (prepared) Restore();
}

Status DumpCollector::Prepare(const std::string& dumpDirectory,
                              const std::vector<std::string>& dumpNames)
{
    directory = dumpDirectory;
    names = dumpNames;
    std::error_code ec;
    for (fs::path p = directory; !p.empty() && p != p.root_path(); p = p.parent_path()) {
        if (!fs::exists(p, ec)) createdDirectories.push_back(p.string());
    }
    fs::create_directories(directory, ec);
    if (ec) return Status::At(directory, 0, "cannot create the dump directory: " + ec.message());
    // One dumping run at a time (a benchmark runs sequences in parallel):
    // the others wait here until this one has put the directory back.
    lockFd = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (lockFd >= 0) flock(lockFd, LOCK_EX);
    prepared = true;
    indexExisted = ReadWhole(fs::path(directory) / kDumpIndexName, &indexBefore);
    asideDirectory =
        (fs::path(directory) / (".veduz-replay-aside-" + std::to_string(getpid()))).string();
    for (const std::string& name : names) {
        const fs::path dump = fs::path(directory) / name;
        if (!fs::exists(dump, ec)) continue;
        fs::create_directories(asideDirectory, ec);
        if (ec || !MoveFile(dump, fs::path(asideDirectory) / name)) {
            return Status::At(dump.string(), 0, "cannot put an earlier dump aside");
        }
        movedAside.push_back(name);
    }
    return Status::Ok();
}

Status DumpCollector::Finish(const std::string& outputDirectory, long* frames)
{
    *frames = 0;
    Status status = Status::Ok();
    const fs::path dir(directory);
    std::error_code ec;
    std::string indexAfter;
    ReadWhole(dir / kDumpIndexName, &indexAfter);
    // The library only appends to the index: this run's lines follow what was there.
    const std::string added = indexAfter.compare(0, indexBefore.size(), indexBefore) == 0
                                  ? indexAfter.substr(indexBefore.size())
                                  : indexAfter;
    for (const std::string& name : names) {
        const fs::path dump = dir / name;
        if (!fs::exists(dump, ec)) continue;
        ++*frames;
        if (outputDirectory.empty()) {
            fs::remove(dump, ec);
            continue;
        }
        fs::create_directories(outputDirectory, ec);
        if (status.ok() && (ec || !MoveFile(dump, fs::path(outputDirectory) / name))) {
            status = Status::At((fs::path(outputDirectory) / name).string(), 0,
                                "cannot move the dump here");
        }
        fs::remove(dump, ec);
    }
    if (status.ok() && !outputDirectory.empty() && *frames > 0) {
        status = WriteTextFile((fs::path(outputDirectory) / kDumpIndexName).string(), added);
    }
    Restore();
    return status;
}

void DumpCollector::Restore()
{
    prepared = false;
    std::error_code ec;
    const fs::path dir(directory);
    const fs::path index = dir / kDumpIndexName;
    if (indexExisted) {
        std::ofstream(index, std::ios::binary | std::ios::trunc) << indexBefore;
    } else {
        fs::remove(index, ec);
    }
    for (const std::string& name : names) fs::remove(dir / name, ec);
    for (const std::string& name : movedAside)
        MoveFile(fs::path(asideDirectory) / name, dir / name);
    if (!asideDirectory.empty()) fs::remove(asideDirectory, ec);
    if (lockFd >= 0) close(lockFd);
    lockFd = -1;
    for (const std::string& created : createdDirectories) fs::remove(created, ec);
}

}  // namespace veduz_tools
