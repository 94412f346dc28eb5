// The evaluation's picture of a sequence (SVG): HOTA, DetA and AssA over the
// localisation threshold alpha, one panel per scored class.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "eval/MotMetrics.h"

namespace veduz_tools {

// panels: class name and its metrics, in the order drawn (top to bottom).
std::string RenderHotaCurveSvg(const std::string& title,
                               const std::vector<std::pair<std::string, MotMetrics>>& panels);

}  // namespace veduz_tools
