// The exported calls with the debug switches latched on for the whole
// process — debug log, step timing, trace sections and dumps — so that the
// debug code runs on every input. Dumps go to a small file system of the
// target's own (a private mount namespace, as root), emptied before each
// input; it fills within an input now and then, so full-device failures are
// fuzzed too. After each input every dump there must be whole and every index
// line whole and naming one.
#include <dirent.h>
#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "ExportedCalls.h"
#include "MotAlgoInterface.h"
#include "MotDumpFormat.h"
#include "PrivateDumpDirectory.h"
#include "VeDuzPlatformHost.h"

namespace {

// Room for eight dumps and the index.
constexpr std::size_t kDumpSpace = 8u << 20;
const std::string kDir = MOT_DUMP_DIRECTORY;
const std::string kIndexName = MOT_DUMP_INDEX_NAME;

// Lives until the process ends: libFuzzer exits without destroying it.
veduz_test::PrivateDumpDirectory gDirectory;
bool gOwnDirectory = false;

// Formats every message, as a device's log would.
void CountText(int, const char*, const char* text, void*)
{
    if (std::strlen(text) > 4096) std::abort();
}

template <typename Visit>
void ForEachEntry(Visit visit)
{
    DIR* dir = opendir(kDir.c_str());
    if (dir == nullptr) return;
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") visit(name);
    }
    closedir(dir);
}

bool IsWholeDump(const std::string& name)
{
    struct stat st {};
    return stat((kDir + "/" + name).c_str(), &st) == 0 && st.st_size == MOT_DUMP_RECORD_BYTES;
}

[[noreturn]] void Broken(const char* what, const std::string& name)
{
    std::fprintf(stderr, "mot_algo_debug_fuzz: %s: %s\n", what, name.c_str());
    std::abort();
}

// Only whole dumps and the index; each index line names a whole dump.
void CheckDumpDirectory()
{
    ForEachEntry([](const std::string& name) {
        if (name != kIndexName && !IsWholeDump(name)) Broken("not a whole dump", name);
    });
    std::ifstream in(kDir + "/" + kIndexName, std::ios::binary);
    const std::string index((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string prefix = MOT_DUMP_INDEX_PREFIX;
    std::size_t start = 0;
    while (start < index.size()) {
        const std::size_t end = index.find('\n', start);
        if (end == std::string::npos) Broken("index ends in a cut line", index.substr(start));
        const std::string line = index.substr(start, end - start);
        if (line.compare(0, prefix.size(), prefix) != 0) Broken("not an index line", line);
        if (!IsWholeDump(line.substr(prefix.size()))) Broken("listed but not whole", line);
        start = end + 1;
    }
}

void EmptyDumpDirectory()
{
    ForEachEntry([](const std::string& name) { std::remove((kDir + "/" + name).c_str()); });
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    veduz_host_log_set_stderr(0);
    veduz_host_log_set_sink(CountText, nullptr);
    std::string why;
    gOwnDirectory = gDirectory.Enter(kDumpSpace, &why);
    if (!gOwnDirectory) {
        std::fprintf(stderr, "mot_algo_debug_fuzz: no dump directory of its own (%s); dumps fail\n",
                     why.c_str());
    }
    for (const char* key :
         {"vendor.camera.vrl.mot.debuglog.enable", "vendor.camera.vrl.mot.time.enable",
          "vendor.camera.vrl.mot.systrace.enable", "vendor.camera.vrl.mot.dumpfile.enable"}) {
        veduz_host_property_set(key, "1");
    }
    veduz_host_property_set("debug.atrace.tags.enableflags", "0x400");
    // The first call reads the switches, once for the process; the trace
    // flags are read by the first traced call.
    MotAlgoDeinit(nullptr);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    // Never empty or judge a directory that is not the target's own.
    std::string why;
    if (gOwnDirectory && !gDirectory.Holds() && !gDirectory.Enter(kDumpSpace, &why)) {
        Broken("lost its dump directory and cannot make another", why);
    }
    if (gOwnDirectory) EmptyDumpDirectory();
    RunExportedCalls(data, size);
    if (gOwnDirectory && gDirectory.Holds()) CheckDumpDirectory();
    return 0;
}
