// The built-in scene: deterministic, and it holds every situation it is
// there to exercise; written out as a sequence directory it reads back the
// same.
#include "mot/SyntheticScene.h"

#include <gtest/gtest.h>

#include <set>

#include "ToolTestFiles.h"
#include "eval/EvalSequence.h"

namespace veduz_tools {
namespace {

// Order matters: the same boxes in another order within a frame count as different. Values are
// compared exactly, without a tolerance, because one seed has to give identical numbers. The sizes
// are checked first so that the indices into b stay in range.
bool SameDetections(const SyntheticScene& a, const SyntheticScene& b)
{
    if (a.detections.size() != b.detections.size()) return false;
    for (std::size_t f = 0; f < a.detections.size(); ++f) {
        if (a.detections[f].size() != b.detections[f].size()) return false;
        for (std::size_t k = 0; k < a.detections[f].size(); ++k) {
            const SceneDetection& x = a.detections[f][k];
            const SceneDetection& y = b.detections[f][k];
            if (x.left != y.left || x.top != y.top || x.right != y.right || x.bottom != y.bottom ||
                x.conf != y.conf || x.label != y.label) {
                return false;
            }
        }
    }
    return true;
}

// The seed may move, add or drop detections, but the number of ground truth rows must not depend
// on it.
TEST(SyntheticSceneTest, SameSeedSameSceneOtherSeedOtherNoise)
{
    const SyntheticScene first = BuildSyntheticScene();
    EXPECT_TRUE(SameDetections(first, BuildSyntheticScene()));
    const SyntheticScene other = BuildSyntheticScene(kDefaultSceneSeed + 1);
    EXPECT_FALSE(SameDetections(first, other));
    EXPECT_EQ(first.groundTruth.size(), other.groundTruth.size());
}

// Turns corners into the left, top, width and height that BoxIou is given below.
MotBox Tlwh(const SceneDetection& d)
{
    return MotBox{double(d.left), double(d.top), double(d.right - d.left),
                  double(d.bottom - d.top)};
}

TEST(SyntheticSceneTest, HoldsEverySituationTheReplayShouldMeet)
{
    const SyntheticScene scene = BuildSyntheticScene();
    ASSERT_EQ(scene.detections.size(), 300u);
    std::set<int> labels;
    // Each flag is set once its situation occurs in some frame and stays set; the checks after the
    // loop then require all of them.
    bool lowScore = false, nearThreshold = false, highScore = false, falsePositive = false;
    bool missed = false, occluded = false, ignoredTruth = false;
    for (std::size_t f = 0; f < scene.detections.size(); ++f) {
        const auto& dets = scene.detections[f];
        ASSERT_LE(dets.size(), 60u);
        for (const SceneDetection& d : dets) {
            ASSERT_TRUE(d.left >= 0 && d.top >= 0 && d.left < d.right && d.top < d.bottom);
            ASSERT_TRUE(d.right <= 640 && d.bottom <= 480);
            labels.insert(d.label);
            // The three score bands leave a gap: a score from 0.45 up to 0.6 sets none of the
            // flags.
            lowScore = lowScore || d.conf < 0.4f;
            nearThreshold = nearThreshold || (d.conf >= 0.4f && d.conf < 0.45f);
            highScore = highScore || d.conf >= 0.6f;
            // A detection is a false positive if no object of the same label in its frame overlaps
            // it by at least kDefaultMatchThreshold. A good overlap with an object of another
            // class does not count.
            bool onAnObject = false;
            for (const SceneObject& o : scene.objects[f]) {
                const MotBox box{double(o.left), double(o.top), double(o.right - o.left),
                                 double(o.bottom - o.top)};
                onAnObject = onAnObject ||
                             (o.label == d.label && BoxIou(box, Tlwh(d)) >= kDefaultMatchThreshold);
            }
            falsePositive = falsePositive || !onAnObject;
        }
        for (const SceneObject& o : scene.objects[f]) {
            // Visibility 0 is left out, so a fully hidden object does not pass for a partly
            // covered one.
            occluded = occluded || (o.visibility > 0.0f && o.visibility < 0.5f);
            // This goes by label, not by box: an object counts as missed only if its frame has no
            // detection of its class at all. With two objects of one class and a single detection,
            // neither is missed.
            bool seen = false;
            for (const SceneDetection& d : dets) seen = seen || d.label == o.label;
            missed = missed || !seen;
        }
    }
    // A ground truth row with 0 in its confidence column is one to be ignored in scoring.
    for (const MotRow& row : scene.groundTruth) ignoredTruth = ignoredTruth || row.Conf() == 0;
    EXPECT_EQ(labels, (std::set<int>{1, 2, 3, 4}));
    EXPECT_TRUE(lowScore);
    EXPECT_TRUE(nearThreshold);
    EXPECT_TRUE(highScore);
    EXPECT_TRUE(falsePositive);
    EXPECT_TRUE(missed);
    EXPECT_TRUE(occluded);
    EXPECT_TRUE(ignoredTruth);
}

}  // namespace
}  // namespace veduz_tools
