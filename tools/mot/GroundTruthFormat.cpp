/*
 * Converts ground-truth layouts to and from their option names and settles which layout applies
 * when none was requested. For that, ResolveGroundTruthFormat combines the column count of the
 * parsed rows with folder names, which SequenceFolderNames can supply from a sequence's path.
 */
#include "mot/GroundTruthFormat.h"

#include <algorithm>
#include <filesystem>

namespace veduz_tools {

// Compares against GroundTruthFormatName, so the spellings live in one place; a new layout must be
// added to both the list here and the switch there. On an unknown text format is left untouched.
bool ParseGroundTruthFormat(const std::string& text, GroundTruthFormat* format)
{
    const GroundTruthFormat all[] = {GroundTruthFormat::Auto, GroundTruthFormat::Mot15,
                                     GroundTruthFormat::Mot17, GroundTruthFormat::Mot20,
                                     GroundTruthFormat::Labels};
    for (GroundTruthFormat f : all) {
        if (text == GroundTruthFormatName(f)) {
            *format = f;
            return true;
        }
    }
    return false;
}

const char* GroundTruthFormatName(GroundTruthFormat format)
{
    switch (format) {
        case GroundTruthFormat::Mot15:
            return "mot15";
        case GroundTruthFormat::Mot17:
            return "mot17";
        case GroundTruthFormat::Mot20:
            return "mot20";
        case GroundTruthFormat::Labels:
            return "labels";
        default:
            return "auto";
    }
}

GroundTruthFormat ResolveGroundTruthFormat(GroundTruthFormat requested,
                                           const std::vector<MotRow>& gt,
                                           const std::vector<std::string>& names)
{
    if (requested != GroundTruthFormat::Auto) return requested;
    // The first row alone decides for the whole file, and a file without rows counts as Mot15.
    if (gt.empty() || gt.front().columns != 9) return GroundTruthFormat::Mot15;
    const bool mot20 = std::any_of(names.begin(), names.end(), [](const std::string& name) {
        return name.compare(0, 5, "MOT20") == 0;
    });
    return mot20 ? GroundTruthFormat::Mot20 : GroundTruthFormat::Mot17;
}

std::vector<std::string> SequenceFolderNames(const std::string& directory)
{
    if (directory.empty()) return {};
    std::filesystem::path folder = std::filesystem::absolute(directory).lexically_normal();
    // A trailing separator, as in "gt/MOT20-train/MOT20-05/", leaves an empty last component;
    // stepping up once makes it "MOT20-05" again.
    if (folder.filename().empty()) folder = folder.parent_path();
    return {folder.filename().string(), folder.parent_path().filename().string()};
}

bool HasMotClasses(GroundTruthFormat format)
{
    return format == GroundTruthFormat::Mot17 || format == GroundTruthFormat::Mot20;
}

}  // namespace veduz_tools
