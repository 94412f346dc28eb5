/*
 * Turns a benchmark folder into a checked list of sequences with their directories, and explains
 * what to give when a path is of the wrong kind. LoadBenchmark picks a seqmap, reads it whole and
 * takes it line by line, stopping at the first bad entry. SelectSequences then narrows that list,
 * and GroundTruthOf derives the ground-truth path of an entry. CheckNotSplitFolder needs no loaded
 * benchmark and can run on a bare path beforehand. Failures come back as a Status, with the seqmap
 * line where one is to blame.
 */
#include "mot/BenchmarkLayout.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "common/SafeName.h"

namespace fs = std::filesystem;

namespace veduz_tools {
namespace {

std::string Trim(const std::string& text)
{
    // The carriage return is included because std::getline cuts only at the line feed, so a seqmap
    // with CRLF line ends would otherwise leave one on each name.
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos) return std::string();
    const auto last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

// Tries the explicit name, then the hint, then a lone seqmap in the folder. The explicit name is
// taken without a look at the disk, so a wrong one fails later, when its file is read. A hint
// without a seqmap is passed over silently.
Status ChooseSeqmap(const fs::path& seqmaps, const std::string& name, const std::string& hint,
                    std::string* chosen)
{
    std::error_code ec;
    if (!name.empty()) {
        *chosen = name;
        return Status::Ok();
    }
    if (!hint.empty() && fs::is_regular_file(seqmaps / (hint + ".txt"), ec)) {
        *chosen = hint;
        return Status::Ok();
    }
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(seqmaps, ec)) {
        if (entry.path().extension() == ".txt") names.push_back(entry.path().stem().string());
    }
    // Directory order is unspecified; sorting keeps the list in the error message the same from
    // run to run.
    std::sort(names.begin(), names.end());
    if (names.size() == 1) {
        *chosen = names[0];
        return Status::Ok();
    }
    std::string list;
    for (const std::string& n : names) list += (list.empty() ? "" : ", ") + n;
    return Status::At(seqmaps.string(), 0,
                      names.empty() ? "no seqmap (*.txt) here"
                                    : "several seqmaps; choose one with --benchmark: " + list);
}

// The path without a trailing separator, made absolute when it ends in "."
// or "..", so that its last component names the folder.
fs::path FolderPath(const std::string& path)
{
    fs::path folder = fs::path(path).lexically_normal();
    if (folder.filename().empty()) folder = folder.parent_path();
    if (folder.filename() != "." && folder.filename() != "..") return folder;
    folder = fs::absolute(folder).lexically_normal();
    if (folder.filename().empty()) folder = folder.parent_path();
    return folder;
}

// The sub-folders of folder that hold a seqinfo.ini, sorted.
std::vector<std::string> SequenceFoldersIn(const fs::path& folder)
{
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
        std::error_code entryEc;
        if (fs::is_regular_file(entry.path() / "seqinfo.ini", entryEc)) {
            names.push_back(entry.path().filename().string());
        }
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Shortens a long list for an error message: five names a to e give "a, b, c, ... 5 in all", while
// three or fewer are listed in full.
std::string ListedNames(const std::vector<std::string>& names)
{
    constexpr std::size_t kShown = 3;
    std::string list;
    for (std::size_t k = 0; k < names.size() && k < kShown; ++k) {
        list += (k == 0 ? "" : ", ") + names[k];
    }
    if (names.size() > kShown) list += ", ... " + std::to_string(names.size()) + " in all";
    return list;
}

// The official evaluator takes a seqmap's first line for its header, whatever
// it holds; one that names a sequence is most likely a seqmap without one.
void WarnIfSequenceHeader(const fs::path& split, const std::string& first, Benchmark* benchmark)
{
    std::error_code ec;
    if (first.empty() || !IsPlainName(first) || !fs::is_directory(split / first, ec)) return;
    benchmark->warnings.push_back(benchmark->seqmapPath + ":1: '" + PrintableText(first, 100) +
                                  "' is read as the header, as the official evaluator reads "
                                  "a seqmap's first line, so it is not scored; add a 'name' "
                                  "line above it");
}

}  // namespace

// The cheap tests come first, and each path that is not a split leaves early with Ok: an empty or
// missing one, a ground-truth folder, a sequence with its own seqinfo.ini, and a folder without
// sequences. Only then is the advice put together.
Status CheckNotSplitFolder(const std::string& path)
{
    std::error_code ec;
    if (path.empty() || !fs::is_directory(path, ec) || IsBenchmarkFolder(path)) return Status::Ok();
    if (fs::exists(fs::path(path) / "seqinfo.ini", ec)) return Status::Ok();
    const std::vector<std::string> sequences = SequenceFoldersIn(path);
    if (sequences.empty()) return Status::Ok();
    const fs::path folder = FolderPath(path);
    const std::string split = folder.filename().string();
    // A bare relative path such as "MOT15-train" has no parent component, so the current folder
    // stands in for it.
    const fs::path parent = folder.parent_path().empty() ? fs::path(".") : folder.parent_path();
    std::string give = "the ground-truth folder that holds seqmaps/, with --benchmark " +
                       PrintableText(split, 100) + ",";
    // With a seqmap named after the split beside it, the message can give the exact folder and
    // option to use; otherwise it only describes the folder.
    if (fs::is_regular_file(parent / "seqmaps" / (split + ".txt"), ec)) {
        give = "the ground-truth folder with the split ('" + PrintableText(parent.string(), 200) +
               " --benchmark " + PrintableText(split, 100) + "')";
    }
    const std::string example = PrintableText((fs::path(path) / sequences.front()).string(), 300);
    return Status::At(path, 0,
                      "holds sequence folders (" + ListedNames(sequences) +
                          ") but no seqinfo.ini: it is a benchmark split, not a sequence; give " +
                          give + " or one sequence folder (" + example + ")");
}

bool IsPlainName(const std::string& name)
{
    return !name.empty() && name[0] != '.' && SafeName(name) == name;
}

bool IsBenchmarkFolder(const std::string& path)
{
    std::error_code ec;
    return !path.empty() && fs::is_directory(fs::path(path) / "seqmaps", ec);
}

Status ReadWholeFile(const std::string& path, std::string* text)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) return Status::At(path, 0, "cannot open");
    text->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (in.bad()) return Status::At(path, 0, "read error");
    return Status::Ok();
}

Status LoadBenchmark(const std::string& gtFolder, const std::string& name, const std::string& hint,
                     Benchmark* benchmark)
{
    const fs::path root(gtFolder);
    std::string chosen;
    Status picked = ChooseSeqmap(root / "seqmaps", name, hint, &chosen);
    if (!picked.ok()) return picked;
    // Checked before the name becomes part of any path. The caller's benchmark is cleared only
    // after this, so a failure up to here leaves it as it was.
    if (!IsPlainName(chosen)) return Status::Error("bad benchmark name '" + chosen + "'");
    *benchmark = Benchmark();
    benchmark->name = chosen;
    benchmark->seqmapPath = (root / "seqmaps" / (chosen + ".txt")).string();
    std::string text;
    Status read = ReadWholeFile(benchmark->seqmapPath, &text);
    if (!read.ok()) return read;
    // The mark would otherwise stick to the first line's text and keep it from matching a sequence
    // folder in the header check.
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.erase(0, 3);
    std::istringstream lines(text);
    std::string line;
    std::vector<long> lineOf;
    // Header and blank lines are counted too, so number is the line an editor shows.
    for (long number = 1; std::getline(lines, line); ++number) {
        // Without a comma find returns npos and substr keeps the whole line. " MOT17-02 ,x" gives
        // "MOT17-02".
        const std::string seq = Trim(line.substr(0, line.find(',')));
        if (number == 1) {
            WarnIfSequenceHeader(root / chosen, seq, benchmark);
            continue;
        }
        if (seq.empty()) continue;
        if (!IsPlainName(seq)) {
            return Status::At(benchmark->seqmapPath, number,
                              "bad sequence name '" + PrintableText(seq, 100) + "'");
        }
        // lineOf runs parallel to benchmark->sequences, entry for entry, so k also finds the line
        // where the name first stood. Both must be extended together, as at the end of this loop.
        for (std::size_t k = 0; k < benchmark->sequences.size(); ++k) {
            if (benchmark->sequences[k].name != seq) continue;
            return Status::At(benchmark->seqmapPath, number,
                              "sequence '" + seq + "' is listed twice (also line " +
                                  std::to_string(lineOf[k]) + ")");
        }
        const fs::path dir = root / chosen / seq;
        std::error_code ec;
        if (!fs::is_directory(dir, ec)) {
            return Status::At(benchmark->seqmapPath, number,
                              "sequence '" + seq + "' has no folder " + dir.string());
        }
        benchmark->sequences.push_back(BenchmarkSequence{seq, dir.string()});
        lineOf.push_back(number);
    }
    if (benchmark->sequences.empty()) {
        return Status::At(benchmark->seqmapPath, 0, "lists no sequence");
    }
    return Status::Ok();
}

// Walks the benchmark's list rather than names, which keeps the seqmap order and makes a name
// given twice count once: from A, B, C the names C, A, C keep A, C. An empty names keeps nothing
// and still returns Ok, so a caller that wants no filter must not call this.
Status SelectSequences(const std::vector<std::string>& names, Benchmark* benchmark)
{
    std::vector<BenchmarkSequence> kept;
    for (const BenchmarkSequence& s : benchmark->sequences) {
        if (std::find(names.begin(), names.end(), s.name) != names.end()) kept.push_back(s);
    }
    for (const std::string& name : names) {
        const bool listed =
            std::any_of(kept.begin(), kept.end(),
                        [&name](const BenchmarkSequence& s) { return s.name == name; });
        if (!listed) {
            return Status::At(benchmark->seqmapPath, 0,
                              "does not list sequence '" + PrintableText(name, 100) + "'");
        }
    }
    // Replaced only once each name has been found, so a failure leaves the full list in place.
    benchmark->sequences = kept;
    return Status::Ok();
}

std::string GroundTruthOf(const BenchmarkSequence& sequence)
{
    return (fs::path(sequence.directory) / "gt" / "gt.txt").string();
}

}  // namespace veduz_tools
