#include "replay/DumpCollector.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "MotDumpFormat.h"
#include "common/AtomicFile.h"
#include "common/PartialFile.h"
#include "common/StopSignals.h"

namespace veduz_tools {
namespace {

namespace fs = std::filesystem;

// A directory can vanish or be replaced while a run waits for its lock (the
// run before made it and removed it again); the lock is then taken anew.
constexpr int kLockAttempts = 100;

// Beside the put-aside dumps: what the run will have to undo. The journal
// is written last, in one piece; without it the run had changed nothing.
constexpr char kAsidePrefix[] = ".veduz-replay-aside-";
constexpr char kJournalName[] = "journal";
constexpr char kJournalIndexName[] = "journal.index";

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

// The directories up to path that do not exist, innermost first.
std::vector<std::string> MissingDirectories(const std::string& path)
{
    std::vector<std::string> missing;
    std::error_code ec;
    for (fs::path p = path; !p.empty() && p != p.root_path(); p = p.parent_path()) {
        if (!fs::exists(p, ec)) missing.push_back(p.string());
    }
    return missing;
}

bool SameFile(int fd, const std::string& path)
{
    struct stat held;
    struct stat named;
    return fstat(fd, &held) == 0 && stat(path.c_str(), &named) == 0 &&
           held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

// Waits for the lock on fd; false when a stop signal came first.
bool WaitForLock(int fd)
{
    while (flock(fd, LOCK_EX) != 0) {
        if (errno != EINTR || StopSignal() != 0) return false;
    }
    return true;
}

// Making the directory with its missing parents, and removing what a run
// made, are each one step against the other runs: otherwise a run could
// make the directory again between another run's removal of it and of its
// parents, and those parents would stay behind. The lock file's place
// exists whatever state the dump directory is in.
constexpr char kSetupLockPath[] = "/tmp/veduz-replay-dump-directory.lock";

class SetupLock {
public:
    SetupLock() : fd(open(kSetupLockPath, O_RDONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644))
    {
        // Without the lock file (or when stopped while waiting) runs still
        // take turns on the directory itself; only the parents' clean-up
        // may then race.
        if (fd >= 0 && !WaitForLock(fd)) {
            close(fd);
            fd = -1;
        }
    }
    ~SetupLock()
    {
        if (fd >= 0) close(fd);
    }
    SetupLock(const SetupLock&) = delete;
    SetupLock& operator=(const SetupLock&) = delete;

private:
    int fd;
};

// Puts the directory back as a run found it: each of its names is the
// earlier dump put aside, or nothing; the index holds what it held. Each
// step may be done again, so that a run killed while putting it back is
// put back whole by the next.
void PutBack(const fs::path& dir, const fs::path& aside, const std::vector<std::string>& names,
             const std::vector<std::string>& movedAside, bool indexExisted,
             const std::string& indexBefore)
{
    std::error_code ec;
    const fs::path index = dir / kDumpIndexName;
    if (indexExisted) {
        WriteTextFile(index.string(), indexBefore);
    } else {
        fs::remove(index, ec);
    }
    for (const std::string& name : names) {
        const bool wasThere =
            std::find(movedAside.begin(), movedAside.end(), name) != movedAside.end();
        if (!wasThere) {
            fs::remove(dir / name, ec);
        } else if (fs::exists(aside / name, ec)) {
            MoveFile(aside / name, dir / name);
        }
    }
    fs::remove_all(aside, ec);
}

// The dump a library temporary file of process pid stands for
// (".<name>.<pid>.<n>.tmp"), or "" for any other file.
std::string DumpOfTemporary(const std::string& file, const std::string& pid)
{
    const std::string prefix = MOT_DUMP_TEMPORARY_PREFIX;
    const std::string suffix = MOT_DUMP_TEMPORARY_SUFFIX;
    if (file.size() <= prefix.size() + suffix.size() || file.rfind(prefix, 0) != 0 ||
        file.compare(file.size() - suffix.size(), suffix.size(), suffix) != 0) {
        return std::string();
    }
    const std::string rest =
        file.substr(prefix.size(), file.size() - prefix.size() - suffix.size());
    const auto sequence = rest.rfind('.');
    if (sequence == std::string::npos) return std::string();
    const std::string tail = "." + pid;
    const std::string named = rest.substr(0, sequence);
    if (named.size() <= tail.size() ||
        named.compare(named.size() - tail.size(), tail.size(), tail) != 0) {
        return std::string();
    }
    return named.substr(0, named.size() - tail.size());
}

// A run killed while the library wrote one of its dumps leaves the
// library's temporary file of it; removed with the rest of what it left.
void RemoveTemporaries(const fs::path& dir, const std::vector<std::string>& names,
                       const std::string& pid)
{
    std::error_code ec;
    std::vector<fs::path> left;
    for (const auto& entry : fs::directory_iterator(dir, ec)) {
        const std::string dump = DumpOfTemporary(entry.path().filename().string(), pid);
        if (!dump.empty() && std::find(names.begin(), names.end(), dump) != names.end()) {
            left.push_back(entry.path());
        }
    }
    for (const fs::path& path : left) fs::remove(path, ec);
}

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) lines.push_back(line);
    return lines;
}

// "index 0|1", then "created <dir>", "aside <name>" and "name <name>" lines.
std::string FormatJournal(bool indexExisted, const std::vector<std::string>& created,
                          const std::vector<std::string>& aside,
                          const std::vector<std::string>& names)
{
    std::string text = indexExisted ? "index 1\n" : "index 0\n";
    for (const std::string& dir : created) text += "created " + dir + "\n";
    for (const std::string& name : aside) text += "aside " + name + "\n";
    for (const std::string& name : names) text += "name " + name + "\n";
    return text;
}

// What a killed run left in the directory, undone as it would have undone
// it; the directories it made become the caller's to remove.
void RecoverKilledRun(const fs::path& dir, const fs::path& aside, std::vector<std::string>* created)
{
    std::string journal;
    std::error_code ec;
    if (!ReadWhole(aside / kJournalName, &journal)) {
        fs::remove_all(aside, ec);
        return;
    }
    bool indexExisted = false;
    std::vector<std::string> names;
    std::vector<std::string> movedAside;
    for (const std::string& line : Lines(journal)) {
        const auto space = line.find(' ');
        if (space == std::string::npos) continue;
        const std::string key = line.substr(0, space);
        const std::string value = line.substr(space + 1);
        if (key == "index") indexExisted = value == "1";
        if (key == "name") names.push_back(value);
        if (key == "aside") movedAside.push_back(value);
        if (key == "created" &&
            std::find(created->begin(), created->end(), value) == created->end()) {
            created->push_back(value);
        }
    }
    std::string indexBefore;
    if (indexExisted && !ReadWhole(aside / kJournalIndexName, &indexBefore)) indexExisted = false;
    const std::string pid = aside.filename().string().substr(sizeof(kAsidePrefix) - 1);
    RemoveTemporaries(dir, names, pid);
    PutBack(dir, aside, names, movedAside, indexExisted, indexBefore);
}

}  // namespace

const char kDumpIndexName[] = MOT_DUMP_INDEX_NAME;

DumpCollector::~DumpCollector()
{
    if (prepared) Restore();
}

Status DumpCollector::Lock()
{
    for (int attempt = 0; attempt < kLockAttempts; ++attempt) {
        std::vector<std::string> missing;
        std::error_code ec;
        int fd = -1;
        {
            SetupLock setup;
            missing = MissingDirectories(directory);
            fs::create_directories(directory, ec);
            if (ec) {
                return Status::At(directory, 0,
                                  "cannot create the dump directory: " + ec.message());
            }
            fd = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        }
        if (fd < 0) continue;
        if (!WaitForLock(fd)) {
            close(fd);
            SetupLock setup;
            for (const std::string& made : missing) fs::remove(made, ec);
            return Status::At(directory, 0, "interrupted while waiting for the dump directory");
        }
        if (SameFile(fd, directory)) {
            lockFd = fd;
            createdDirectories = missing;
            return Status::Ok();
        }
        close(fd);
    }
    return Status::At(directory, 0, "cannot lock the dump directory: it keeps being replaced");
}

Status DumpCollector::WriteJournal()
{
    std::error_code ec;
    fs::create_directory(asideDirectory, ec);
    if (ec) return Status::At(asideDirectory, 0, "cannot create: " + ec.message());
    const fs::path aside(asideDirectory);
    if (indexExisted) {
        Status saved = WriteTextFile((aside / kJournalIndexName).string(), indexBefore);
        if (!saved.ok()) return saved;
    }
    std::vector<std::string> present;
    for (const std::string& name : names) {
        if (fs::exists(fs::path(directory) / name, ec)) present.push_back(name);
    }
    return WriteTextFile((aside / kJournalName).string(),
                         FormatJournal(indexExisted, createdDirectories, present, names));
}

Status DumpCollector::Prepare(const std::string& dumpDirectory,
                              const std::vector<std::string>& dumpNames)
{
    directory = dumpDirectory;
    names = dumpNames;
    Status locked = Lock();
    if (!locked.ok()) return locked;
    prepared = true;
    const fs::path dir(directory);
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(dir, ec)) {
        if (entry.path().filename().string().rfind(kAsidePrefix, 0) == 0)
            RecoverKilledRun(dir, entry.path(), &createdDirectories);
    }
    indexExisted = ReadWhole(dir / kDumpIndexName, &indexBefore);
    asideDirectory = (dir / (kAsidePrefix + std::to_string(getpid()))).string();
    Status journal = WriteJournal();
    if (!journal.ok()) return journal;
    for (const std::string& name : names) {
        const fs::path dump = dir / name;
        if (!fs::exists(dump, ec)) continue;
        if (!MoveFile(dump, fs::path(asideDirectory) / name)) {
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

// Everything put back, and the directories this run made removed, before
// the next run may take the directory.
void DumpCollector::Restore()
{
    prepared = false;
    std::error_code ec;
    if (!asideDirectory.empty()) {
        PutBack(directory, asideDirectory, names, movedAside, indexExisted, indexBefore);
    }
    std::sort(createdDirectories.begin(), createdDirectories.end(),
              [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
    if (!createdDirectories.empty()) {
        SetupLock setup;
        for (const std::string& created : createdDirectories) fs::remove(created, ec);
    }
    if (lockFd >= 0) close(lockFd);
    lockFd = -1;
}

}  // namespace veduz_tools
