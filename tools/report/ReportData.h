// The data of the report page: per sequence its frames' boxes (ground truth
// and tracker, with what the evaluation made of each), its images, and the
// curves of its classes; written as the JSON the page reads.
#pragma once

#include <string>
#include <vector>

#include "eval/EvalReport.h"
#include "eval/ScoredClass.h"
#include "mot/MotFormat.h"

namespace veduz_tools {

// Changes whenever the page would have to read its data differently.
extern const char kReportSchema[];

// One class of a sequence as the report shows it.
struct ReportClass {
    ScoredClass scored;
    // Every ground-truth row of this class's view (scored or left out) and
    // every result row (scored or dropped), as read.
    std::vector<MotRow> gtRows;
    std::vector<MotRow> resultRows;
};

struct ReportSequence {
    std::string name;
    int frames = 0;
    int width = 0;  // 0 when unknown
    int height = 0;
    double frameRate = 0;
    std::vector<ReportClass> classes;
    // Per frame, frame 1 first: the image's address (a relative path or a
    // data: URL), or empty. No entries when the sequence has no images.
    std::vector<std::string> images;
    bool imagesEmbedded = false;  // data: URLs rather than paths
    std::string imagesNote;       // where the images came from, or why there are none
};

// The ground-truth rows a class is shown with: in the labels layout the
// rows of its label, in the others all of them (distractors and rows not
// considered included, shown as left out).
std::vector<MotRow> GroundTruthInView(const std::vector<MotRow>& gt, const EvalSetup& setup);

// The sequences in the order of eval's sequences (whose figures the page's
// table shows); combined curves from eval's combination.
std::string FormatReportData(const std::string& title, const std::vector<ReportSequence>& sequences,
                             const EvalReport& eval);

}  // namespace veduz_tools
