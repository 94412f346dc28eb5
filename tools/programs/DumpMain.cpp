// veduz-dump: prints the library's debug dumps as text or JSON and draws
// their images with the boxes as PNG.
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "common/RunOutputs.h"
#include "common/SafeName.h"
#include "common/ToolVersion.h"
#include "dump/DumpImage.h"
#include "dump/DumpRecord.h"
#include "dump/DumpReport.h"

namespace fs = std::filesystem;
using namespace veduz_tools;

namespace {

// Turns the command line into one flat list of dumps, then reads them in order, adding each frame
// to a single report string and, with --png, staging its picture in a shared RunOutputs. The
// pictures are committed after the last dump and the report is printed after that, so a dump that
// fails leaves stdout empty and ends in a message on stderr. One Status runs through the whole of
// Run, and main turns the outcome into exit status 0, 1 or 2.
const char kUsage[] =
    "Usage: veduz-dump [options] FILE...\n"
    "Prints each dumped frame of libVeDuz.so: its numbers, and the input and output boxes with\n"
    "scores and ids.\n"
    "\n"
    "FILE   a dump (00_<frame>_<tag>.bin, 928,900 bytes) or an index file (*.txt, such as\n"
    "       test_images.txt) whose listed dumps are read from the index's directory\n"
    "\n"
    "  --json        JSON (an array of frames) instead of text\n"
    "  --png DIR     also write DIR/<dump name>.png: the stored image with the input boxes\n"
    "                (yellow) and the output boxes with their ids\n"
    "  --format F    layout of the stored 4:2:0 image: nv21 (default), nv12 or i420\n"
    "  -h, --help    this text\n"
    "  --version     the tool's version\n"
    "\n"
    "Exit status: 0 done, 1 a file could not be read or written, 2 bad command line.\n";

struct DumpOptions {
    std::vector<std::string> files;
    bool json = false;
    // Empty means no pictures: Run then creates no directory and converts no image.
    std::string pngDir;
    YuvLayout layout = YuvLayout::Nv21;
    bool help = false;
    bool version = false;
};

// Goes on reading after --help or --version, so an unknown option later on the line is still an
// error. On false, *o may be partly filled.
bool ParseOptions(int argc, char** argv, DumpOptions* o, std::string* error)
{
    for (int k = 1; k < argc; ++k) {
        const std::string arg = argv[k];
        if (arg == "-h" || arg == "--help") {
            o->help = true;
        } else if (arg == "--version") {
            o->version = true;
        } else if (arg == "--json") {
            o->json = true;
        } else if ((arg == "--png" || arg == "--format") &&
                   (k + 1 >= argc || std::strncmp(argv[k + 1], "--", 2) == 0)) {
            *error = "option " + arg + " needs a value";
            return false;
        } else if (arg == "--png") {
            // The branch above has refused a missing value and one that starts with "--", so ++k
            // stays inside argv. A single dash passes: "--png -x" gives the directory "-x".
            o->pngDir = argv[++k];
        } else if (arg == "--format") {
            if (!ParseYuvLayout(argv[++k], &o->layout)) {
                *error = std::string("unknown image format '") + argv[k] + "' (nv21, nv12, i420)";
                return false;
            }
        } else if (arg.size() > 1 && arg[0] == '-') {
            *error = "unknown option " + arg;
            return false;
        } else {
            // A lone "-" ends up here too, since the test above wants more than one character.
            o->files.push_back(arg);
        }
    }
    if (o->files.empty() && !o->help && !o->version) {
        *error = "no dump or index file given";
        return false;
    }
    return true;
}

// Dump files named directly, or through their index.
Status ExpandFiles(const std::vector<std::string>& files, std::vector<std::string>* dumps)
{
    for (const std::string& file : files) {
        std::error_code ec;
        // With an error code instead of an exception, a path that does not exist is simply no
        // directory and goes on to the readers below.
        if (fs::is_directory(file, ec))
            return Status::At(file, 0, "is a directory; give dumps or an index file");
        // The comparison is case-sensitive: "list.txt" is an index, "LIST.TXT" is taken for a
        // dump.
        if (fs::path(file).extension() != ".txt") {
            dumps->push_back(file);
            continue;
        }
        std::vector<std::string> listed;
        Status read = ReadDumpIndex(file, &listed);
        if (!read.ok()) return read;
        dumps->insert(dumps->end(), listed.begin(), listed.end());
    }
    return Status::Ok();
}

// The dump's picture in DIR. The dump's name may come from an index file: it
// names one file in DIR.
std::string PicturePath(const DumpOptions& options, const std::string& dump)
{
    // Folder and extension are dropped: "a/00_7_90.bin" and "b/00_7_90.bin" both lead to the same
    // picture name, which is why CheckPictureIsOwn has to compare the sources.
    return (fs::path(options.pngDir) / (SafeName(fs::path(dump).stem().string()) + ".png"))
        .string();
}

// Dumps of one name from different folders (two devices) would share one
// picture, the later one silently replacing the earlier: refused. A dump
// named twice draws the same picture again.
Status CheckPictureIsOwn(const std::string& png, const std::string& dump,
                         std::map<std::string, std::string>* drawnFrom)
{
    // emplace keeps an entry that is already there, so drawn.first->second is the dump that
    // claimed the picture first, and drawn.second is true only for a new name.
    const auto drawn = drawnFrom->emplace(png, dump);
    if (drawn.second || RunOutputs::SameFile(drawn.first->second, dump)) return Status::Ok();
    return Status::At(PrintableText(dump, 400), 0,
                      "its picture " + PrintableText(png, 400) + " would replace that of " +
                          PrintableText(drawn.first->second, 400));
}

Status WriteFramePng(const DumpOptions& options, const std::string& dump, const DumpRecord& record,
                     RunOutputs* outputs, std::map<std::string, std::string>* drawnFrom)
{
    const std::string png = PicturePath(options, dump);
    // Asked before the image is converted, so a refused dump costs no drawing and puts nothing in
    // the outputs.
    Status own = CheckPictureIsOwn(png, dump, drawnFrom);
    if (!own.ok()) return own;
    RgbImage image;
    Status converted = ConvertDumpImage(record, options.layout, &image);
    if (!converted.ok()) return Status::At(PrintableText(dump, 400), 0, converted.message());
    DrawDumpBoxes(record, &image);
    return WritePng(png, image, outputs);
}

// Where a file leads, links and dots resolved.
std::string CanonicalPath(const std::string& path)
{
    std::error_code ec;
    // The weak form also accepts a path whose last parts do not exist. Run uses the result as a
    // key, so "x/../a.bin" and "a.bin" count as one dump.
    return fs::weakly_canonical(fs::absolute(path, ec), ec).string();
}

int Run(const DumpOptions& options)
{
    std::vector<std::string> dumps;
    Status expanded = ExpandFiles(options.files, &dumps);
    // Pictures appear only when every dump could be read and drawn.
    RunOutputs outputs;
    std::map<std::string, std::string> drawnFrom;  // picture -> its dump
    if (expanded.ok() && !options.pngDir.empty())
        expanded = outputs.CreateDirectory(options.pngDir);
    // For two dumps A and B the JSON grows as "[", "\n  A", ",\n  B" and finally "\n]\n"; the
    // separator goes before each frame, so none trails the last.
    std::string report = options.json ? "[" : "";
    // A dump listed again (by its index and by name, or in two indexes of
    // one run) is one picture.
    std::set<std::string> drawn;
    for (std::size_t k = 0; k < dumps.size() && expanded.ok(); ++k) {
        DumpRecord record;
        expanded = ReadDumpFile(dumps[k], &record);
        if (!expanded.ok()) break;
        if (options.json) {
            report += (k == 0 ? "\n  " : ",\n  ") + FormatDumpJson(dumps[k], record);
        } else {
            report += FormatDumpText(dumps[k], record);
        }
        // insert reports false for a dump seen before, which skips the picture only: the report
        // still repeats the frame. Without --png the set is never filled.
        if (!options.pngDir.empty() && drawn.insert(CanonicalPath(dumps[k])).second)
            expanded = WriteFramePng(options, dumps[k], record, &outputs, &drawnFrom);
    }
    // A failed commit is caught by the test below, before the report reaches stdout.
    if (expanded.ok() && !options.pngDir.empty()) expanded = outputs.Commit();
    if (!expanded.ok()) {
        std::fprintf(stderr, "veduz-dump: %s\n", expanded.message().c_str());
        return 1;
    }
    if (options.json) report += "\n]\n";
    std::fputs(report.c_str(), stdout);
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    DumpOptions options;
    std::string error;
    if (!ParseOptions(argc, argv, &options, &error)) {
        std::fprintf(stderr, "veduz-dump: %s\n(veduz-dump --help for the options)\n",
                     error.c_str());
        return 2;
    }
    if (options.help) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (options.version) {
        std::printf("veduz-dump %s\n", kToolsVersion);
        return 0;
    }
    try {
        // An exception leaves Run before its report is printed, and control falls through the
        // handler to the final return of 1.
        return Run(options);
    } catch (const std::exception& e) {
        // Out of memory or a file-system failure: a message, not an abort.
        std::fprintf(stderr, "veduz-dump: %s\n", e.what());
    }
    return 1;
}
