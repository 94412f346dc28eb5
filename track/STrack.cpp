/*
 * Carries one tracked object from its detection through activation, correction, loss and removal.
 * A track starts as New with only its detection box; Activate gives it an id, a filter and a
 * Kalman state, which PredictAll, Update and Reactivate need. Corrections take their measurement
 * from another track's current box, and RefreshBox then derives this track's boxes from the
 * corrected mean. Ids come from three counters shared by all tracks, which Reset restarts only
 * while at most one CounterShare is alive.
 */
#include "track/STrack.h"

#include <mutex>

#include "diag/Logger.h"

namespace ZQCF {

namespace {

const char* const kTag = "STrack";

// Guards the number of counter shares and orders a restart of the counters
// with the creation and destruction of instances.
std::mutex& ShareMutex()
{
    // Built on first use, so a CounterShare created during static initialization in another source
    // file still finds a constructed mutex.
    static std::mutex mutex;
    return mutex;
}
int shareCount = 0;  // guarded by ShareMutex()

}  // namespace

std::atomic<int> STrack::_human_count{0};
std::atomic<int> STrack::_cat_count{0};
std::atomic<int> STrack::_dog_count{0};

STrack::CounterShare::CounterShare()
{
    std::lock_guard<std::mutex> lock(ShareMutex());
    ++shareCount;
}

STrack::CounterShare::~CounterShare()
{
    std::lock_guard<std::mutex> lock(ShareMutex());
    --shareCount;
}

STrack::STrack(const std::array<float, 4>& tlwh, const ObjectInfo& info, int label,
               const std::array<int, 4>& detectionBox, float score)
    : STrack(tlwh, label, detectionBox, score)
{
    objectInfo = info;
    // Logged here and not in the delegated constructor, so tracks made without an ObjectInfo are
    // not logged.
    LogCreation();
}

STrack::STrack(const std::array<float, 4>& tlwh, int label, const std::array<int, 4>& detectionBox,
               float score)
    : is_activated(false),
      trackId(0),
      state(New),
      detBox(tlwh),
      // What RefreshBox gives a New track.
      boxTlwh(tlwh),
      boxTlbr(CornersOf(tlwh)),
      outDet(detectionBox),
      frameId(0),
      updateCount(0),
      firstFrame(0),
      conf(score),
      classLabel(label)
{
}

void STrack::LogCreation() const
{
    if (!VRL::DebugLogOn()) return;
    const char* const kFunc = "STrack";
    VRL_LOGD("outDet: %d", 34, static_cast<int>(outDet.size()));
    VRL_LOGD("outDet: %d, %d, %d, %d", 35, outDet[0], outDet[1], outDet[2], outDet[3]);
}

void STrack::Activate(const KalmanFilter& filter, int frame)
{
    // Only the address is kept, so the filter must outlive the track's later corrections.
    kalmanFilter = &filter;
    trackId = NextId();
    kalmanFilter->CreateState(MeasurementFromBox(detBox), mean, covariance);
    // Runs while a new track's state is still New, so the boxes remain the exact detection box
    // instead of one recomputed from the mean with rounding. Setting Tracked first would change
    // that.
    RefreshBox();
    updateCount = 0;
    state = Tracked;
    // Tracks started on frame 1 count as activated at once; one started later waits for its first
    // Update or Reactivate.
    if (frame == 1) {
        is_activated = true;
    }
    frameId = frame;
    firstFrame = frame;
}

void STrack::Reactivate(const STrack& newTrack, int frame, const std::array<int, 4>& detectionBox,
                        bool newId)
{
    // A newTrack still in state New supplies its raw detection box as the measurement.
    kalmanFilter->Correct(mean, covariance, newTrack.CurrentMeasurement());
    RefreshBox();
    updateCount = 0;
    state = Tracked;
    is_activated = true;
    frameId = frame;
    conf = newTrack.conf;
    objectInfo = newTrack.objectInfo;
    outDet = detectionBox;
    if (newId) {
        // classLabel is not taken over from newTrack, so the new id comes from the counter of this
        // track's own class.
        trackId = NextId();
    }
}

void STrack::Update(const STrack& newTrack, int frame, const std::array<int, 4>& detectionBox)
{
    frameId = frame;
    updateCount += 1;
    kalmanFilter->Correct(mean, covariance, newTrack.CurrentMeasurement());
    RefreshBox();
    state = Tracked;
    is_activated = true;
    conf = newTrack.conf;
    objectInfo = newTrack.objectInfo;
    outDet = detectionBox;
}

void STrack::SetLost()
{
    state = Lost;
}

void STrack::SetRemoved()
{
    state = Removed;
}

int STrack::GetFrameId() const
{
    return frameId;
}

void STrack::PredictAll(std::vector<STrack*>& tracks, const KalmanFilter& filter)
{
    for (STrack* track : tracks) {
        if (track == nullptr) {
            continue;
        }
        if (track->state != Tracked) {
            // Element 7 is the velocity of the height. With it at zero, a track that is not being
            // matched keeps its height while its centre and aspect ratio still move.
            track->mean.at(0, 7) = 0.0f;
        }
        filter.Predict(track->mean, track->covariance);
    }
}

void STrack::Reset()
{
    const char* const kFunc = "Reset";
    VRL_LOGI("enter, _human_count:%d _cat_count:%d _dog_count:%d", 219, _human_count.load(),
             _cat_count.load(), _dog_count.load());
    // Held across both the check and the stores, so no share can be added between them. With a
    // second share alive the counters run on, and its holder's ids are not handed out again.
    std::lock_guard<std::mutex> lock(ShareMutex());
    if (shareCount > 1) return;
    _human_count.store(0);
    _cat_count.store(0);
    _dog_count.store(0);
}

int STrack::NextId()
{
    // Labels other than 1 and 2 all use _dog_count. Ids are distinct only within a counter: after
    // a restart the first human and the first cat both get 1.
    std::atomic<int>& counter =
        classLabel == 2 ? _cat_count : (classLabel == 1 ? _human_count : _dog_count);
    // Wraps at INT_MAX instead of overflowing.
    const unsigned previous =
        static_cast<unsigned>(counter.fetch_add(1, std::memory_order_relaxed));
    // fetch_add returns the value before the increment, hence the added 1; doing it unsigned keeps
    // the step past INT_MAX defined.
    return static_cast<int>(previous + 1u);
}

void STrack::RefreshBox()
{
    if (state == New) {
        boxTlwh = detBox;
    } else {
        const float cx = mean.get(0, 0);
        const float cy = mean.get(0, 1);
        const float a = mean.get(0, 2);
        const float h = mean.get(0, 3);
        const float w = h * a;
        // From centre and aspect ratio back to a corner box: a mean of (50, 60, 0.5, 40) gives w =
        // 20 and the box (40, 40, 20, 40). MeasurementFromBox turns that box into the same four
        // values again.
        boxTlwh = {cx + w * -0.5f, cy + h * -0.5f, w, h};
    }
    boxTlbr = CornersOf(boxTlwh);
}

std::array<float, 4> STrack::MeasurementFromBox(std::array<float, 4> tlwh)
{
    const float left = tlwh[0];
    const float top = tlwh[1];
    const float width = tlwh[2];
    const float height = tlwh[3];
    return {left + width * 0.5f, top + height * 0.5f, width / height, height};
}

std::array<float, 4> STrack::CurrentMeasurement() const
{
    return MeasurementFromBox(boxTlwh);
}

}  // namespace ZQCF
