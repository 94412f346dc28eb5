// The detection attributes a track carries: the 201-byte tail of a host
// MotObjectInfo from its label on, in the same packed layout.
#pragma once

#include <cstddef>
#include <cstdint>

#include "MotAlgoInterface.h"

namespace ZQCF {

#pragma pack(push, 1)
struct ObjectInfo {
    int32_t label;
    int32_t id;
    MotPoint mass;
    MotPoint headCenter;
    uint8_t kypts[MOT_KEYPOINT_BYTES];
    uint8_t extra;
};
#pragma pack(pop)

static_assert(sizeof(ObjectInfo) == 201, "objectInfo is the 201-byte tail of MotObjectInfo");
static_assert(offsetof(ObjectInfo, label) == offsetof(MotObjectInfo, label) - 20, "label");
static_assert(offsetof(ObjectInfo, id) == offsetof(MotObjectInfo, id) - 20, "id");
static_assert(offsetof(ObjectInfo, mass) == offsetof(MotObjectInfo, mass) - 20, "mass");
static_assert(offsetof(ObjectInfo, headCenter) == offsetof(MotObjectInfo, headCenter) - 20,
              "headCenter");
static_assert(offsetof(ObjectInfo, kypts) == offsetof(MotObjectInfo, kypts) - 20, "kypts");
static_assert(offsetof(ObjectInfo, extra) == offsetof(MotObjectInfo, extra) - 20, "extra");

}  // namespace ZQCF
