/*
 * Joins several reports into one and refuses combinations that would mix settings or count a
 * sequence twice. MergeEvalReports takes the first part's threshold as the reference, collects
 * sequences and inputs, and leaves the origins to MergeOrigins. A failure returns at once with
 * merged partly filled, so the status must be checked before using it. CheckDistinctGroundTruths
 * is a separate test that MergeEvalReports does not call; its caller decides whether to apply it.
 */
#include "eval/EvalReportMerge.h"

#include <filesystem>
#include <map>

#include "common/Json.h"
#include "common/SafeName.h"

namespace veduz_tools {
namespace {

std::string Shown(const std::string& name)
{
    return "'" + PrintableText(name, 100) + "'";
}

// The origins of every part, each once, and the file each came first from.
Status MergeOrigins(const std::vector<std::pair<std::string, EvalReport>>& parts, bool allowMixed,
                    EvalReport* merged)
{
    // Parallel to merged->origins: entry k is the file that brought origin k.
    std::vector<std::string> firstFile;
    for (const auto& part : parts) {
        for (const ResultOrigin& o : OriginsOf(part.second)) {
            bool known = false;
            // Equality leaves out the library's path, so the same version and digest run from two
            // folders is one origin, listed with the path seen first.
            for (const ResultOrigin& m : merged->origins) known = known || m == o;
            if (known) continue;
            if (!merged->origins.empty() && !allowMixed) {
                return Status::At(part.first, 0,
                                  "results of " + o.Describe() + ", " + firstFile.front() + " of " +
                                      merged->origins.front().Describe() +
                                      ": give --allow-mixed to combine them");
            }
            merged->origins.push_back(o);
            firstFile.push_back(part.first);
        }
    }
    // The report's own tracker and library where every part has the same.
    if (merged->origins.size() == 1) {
        // The digest has no field of its own in the report; LibraryDigest finds it among the
        // merged inputs.
        const ResultOrigin& o = merged->origins.front();
        merged->tracker = o.tracker;
        merged->libraryPath = o.libraryPath;
        merged->libraryVersion = o.libraryVersion;
    }
    return Status::Ok();
}

// A ground-truth file by its path and content. Equal copies in different
// folders are different sequences' (MOT17 holds each video's ground truth
// once per detector set, and every empty file is alike): a single run
// counts each, and so does the combination.
std::string GroundTruthKey(const GroundTruthRecord& gt)
{
    // The path is normalised as text, without looking at the disk: "./gt/a.txt" and "gt/a.txt"
    // give one key, while a symbolic link and its target give two.
    return gt.sha256 + '\n' + std::filesystem::path(gt.path).lexically_normal().string();
}

}  // namespace

Status MergeEvalReports(const std::vector<std::pair<std::string, EvalReport>>& parts,
                        bool allowMixed, EvalReport* merged)
{
    *merged = EvalReport();
    if (parts.empty()) return Status::Ok();
    merged->threshold = parts.front().second.threshold;
    std::map<std::string, std::string> seen;  // sequence -> file
    for (const auto& part : parts) {
        if (part.second.threshold != merged->threshold) {
            return Status::At(part.first, 0,
                              "scored at IoU " + ShortestRoundTrip(part.second.threshold) + ", " +
                                  parts.front().first + " at " +
                                  ShortestRoundTrip(merged->threshold));
        }
        for (const SequenceResult& s : part.second.sequences) {
            // emplace leaves an existing entry in place, so on a repeat earlier.first->second is
            // the file that had the name first. A name repeated within one file is caught as well.
            const auto earlier = seen.emplace(s.name, part.first);
            if (!earlier.second) {
                return Status::At(
                    part.first, 0,
                    "sequence " + Shown(s.name) + " is also in " + earlier.first->second);
            }
            merged->sequences.push_back(s);
        }
        for (const InputDigest& d : part.second.inputs) merged->inputs.push_back(d);
    }
    return MergeOrigins(parts, allowMixed, merged);
}

Status CheckDistinctGroundTruths(const std::vector<std::pair<std::string, EvalReport>>& parts)
{
    struct Seen {
        std::string file;
        std::string sequence;
    };
    std::map<std::string, Seen> byFile;
    for (const auto& part : parts) {
        // Kept apart until the whole part is checked, so that sequences of the same file may share
        // a ground truth; only a match with an earlier file fails.
        std::map<std::string, Seen> own;
        for (const SequenceResult& s : part.second.sequences) {
            // The built-in scene's ground truth has no digest, hence nothing to compare.
            if (!s.hasGroundTruth || s.groundTruth.sha256.empty()) continue;
            const std::string key = GroundTruthKey(s.groundTruth);
            const auto found = byFile.find(key);
            if (found != byFile.end()) {
                return Status::At(part.first, 0,
                                  "sequence " + Shown(s.name) +
                                      " is scored against the same ground truth as sequence " +
                                      Shown(found->second.sequence) + " of " + found->second.file +
                                      " (sha256 " +
                                      PrintableText(s.groundTruth.sha256.substr(0, 16), 16) +
                                      "...): combined, its boxes would count twice");
            }
            own.emplace(key, Seen{part.first, s.name});
        }
        byFile.insert(own.begin(), own.end());
    }
    return Status::Ok();
}

}  // namespace veduz_tools
