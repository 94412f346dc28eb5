#include "mot/GroundTruthFormat.h"

namespace veduz_tools {

bool ParseGroundTruthFormat(const std::string& text, GroundTruthFormat* format)
{
    const GroundTruthFormat all[] = {GroundTruthFormat::Auto, GroundTruthFormat::Mot15,
                                     GroundTruthFormat::Mot17, GroundTruthFormat::Labels};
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
        case GroundTruthFormat::Labels:
            return "labels";
        default:
            return "auto";
    }
}

GroundTruthFormat ResolveGroundTruthFormat(GroundTruthFormat requested,
                                           const std::vector<MotRow>& gt)
{
    if (requested != GroundTruthFormat::Auto) return requested;
    if (!gt.empty() && gt.front().columns == 9) return GroundTruthFormat::Mot17;
    return GroundTruthFormat::Mot15;
}

}  // namespace veduz_tools
