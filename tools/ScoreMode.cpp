#include "ScoreMode.h"

#include <algorithm>

namespace veduz_tools {

Status ScoreResultFile(const ScoreRequest& request, ScoreOutcome* outcome)
{
    SeqInfo info;
    if (!request.seqInfoPath.empty()) {
        Status read = ReadSeqInfo(request.seqInfoPath, &info);
        if (!read.ok()) return read;
    }
    std::vector<MotRow> gt;
    Status gtRead = ReadMotFile(request.gtPath, MotReadOptions{MotFileKind::GroundTruth, false, 0}, &gt);
    if (!gtRead.ok()) return gtRead;
    std::vector<MotRow> results;
    Status resultRead =
        ReadMotFile(request.resultPath, MotReadOptions{MotFileKind::Results, false, 0}, &results);
    if (!resultRead.ok()) return resultRead;

    EvalSetup setup;
    setup.format = ResolveGroundTruthFormat(request.format, gt);
    setup.label = request.label;
    setup.frames = info.length;
    const EvalSequence sequence = BuildEvalSequence(gt, results, setup);
    outcome->metrics = Evaluate(sequence);
    outcome->format = setup.format;
    outcome->frames = static_cast<int>(sequence.size());
    return Status::Ok();
}

}  // namespace veduz_tools
