// The pictures a run writes among its outputs: a sequence's track timeline
// and HOTA curve, and the overview of a run over several sequences.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "common/RunOutputs.h"
#include "eval/EvalReport.h"
#include "pictures/TrackTimeline.h"
#include "replay/ScoreMode.h"

namespace veduz_tools {

struct WrittenPicture {
    std::string path;
    int left = 0;  // lanes or rows left out of the picture
};

// dir/<file>.timeline.svg: the lanes over the sequence's frames.
Status WriteTimeline(const std::string& dir, const std::string& file, const std::string& name,
                     int frames, const std::vector<TimelineLane>& lanes, RunOutputs* outputs,
                     WrittenPicture* written);

// dir/<file>.hota.svg: HOTA, DetA and AssA over alpha, a panel per row.
Status WriteHotaCurve(const std::string& dir, const std::string& file, const std::string& name,
                      const std::vector<std::pair<std::string, MotMetrics>>& rows,
                      RunOutputs* outputs, WrittenPicture* written);

// path: the overview of the report's sequences and their combination.
Status WriteOverview(const std::string& path, const std::string& title, const EvalReport& report,
                     RunOutputs* outputs, WrittenPicture* written);

// A scored result file's timeline and HOTA curve in dir, named after the
// sequence (made safe).
Status WriteScorePictures(const std::string& dir, const std::string& name,
                          const ScoreOutcome& outcome, int label, RunOutputs* outputs,
                          std::vector<WrittenPicture>* written);

}  // namespace veduz_tools
