// The host records laid over raw byte buffers, as the camera host sees them.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "MotAlgoInterface.h"

namespace {

template <typename T>
void PutLE(std::vector<unsigned char>& buf, std::size_t offset, T value)
{
    unsigned char bytes[sizeof(T)];
    std::memcpy(bytes, &value, sizeof(T));
    for (std::size_t i = 0; i < sizeof(T); ++i) buf[offset + i] = bytes[i];
}

TEST(HostRecordsTest, ObjectListFieldsLieAtTheirByteOffsets)
{
    // One byte of slack so that the list starts at an odd address.
    std::vector<unsigned char> raw(sizeof(MotObjectList) + 1, 0);
    const std::size_t base = 1;
    PutLE<int32_t>(raw, base + 0, 7);
    const std::size_t entry = base + 4 + 221 * 5;  // entry 5
    PutLE<int32_t>(raw, entry + 0, -3);
    PutLE<int32_t>(raw, entry + 12, 400);
    PutLE<float>(raw, entry + 16, 0.75f);
    PutLE<int32_t>(raw, entry + 20, MOT_LABEL_CAT);
    PutLE<int32_t>(raw, entry + 24, 99);
    PutLE<int32_t>(raw, entry + 40, 11);
    raw[entry + 52] = 0x5A;
    raw[entry + 220] = 0xEE;

    const auto* list = reinterpret_cast<const MotObjectList*>(raw.data() + base);
    // Unary plus reads each packed field into a value; a reference to it
    // would be misaligned.
    EXPECT_EQ(+list->count, 7);
    const MotObjectInfo& obj = list->objs[5];
    EXPECT_EQ(+obj.left, -3);
    EXPECT_EQ(+obj.bottom, 400);
    EXPECT_EQ(+obj.conf, 0.75f);
    EXPECT_EQ(+obj.label, MOT_LABEL_CAT);
    EXPECT_EQ(+obj.id, 99);
    EXPECT_EQ(+obj.headCenter.x, 11);
    EXPECT_EQ(+obj.kypts[0], 0x5A);
    EXPECT_EQ(+obj.extra, 0xEE);
}

TEST(HostRecordsTest, ProcessParamObjectsPointerIsAtByte28)
{
    MotObjectList list{};
    std::vector<unsigned char> raw(56, 0);
    MotObjectList* address = &list;
    std::memcpy(raw.data() + 28, &address, sizeof(address));
    PutLE<uint64_t>(raw, 0, 12);
    PutLE<uint64_t>(raw, 8, 345);
    PutLE<int32_t>(raw, 24, -8);
    MotProcessParam param;
    std::memcpy(&param, raw.data(), sizeof(param));
    MotObjectList* const objects = param.objects;
    EXPECT_EQ(objects, &list);
    EXPECT_EQ(+param.frameNumber, 12u);
    EXPECT_EQ(+param.frameTag, 345u);
    EXPECT_EQ(+param.frameExtra, -8);
}

// The records written through their fields at odd addresses, as a host with
// packed buffers holds them: every byte must land where the host reads it,
// and nothing may spill past the record (a wider type or padding would).
TEST(HostRecordsTest, FieldsWrittenAtOddAddressesLandOnTheirBytes)
{
    int marker = 0;
    void* const pointer = &marker;
    unsigned char pointerBytes[sizeof(void*)];
    std::memcpy(pointerBytes, &pointer, sizeof(pointer));

    std::vector<unsigned char> raw(1 + 48 + 8, 0xA5);
    auto* image = reinterpret_cast<MotImage*>(raw.data() + 1);
    image->pixelData = pointer;
    image->width = 0x01020304;
    image->height = -2;
    EXPECT_EQ(std::memcmp(raw.data() + 1, pointerBytes, sizeof(pointerBytes)), 0);
    const unsigned char width[] = {0x04, 0x03, 0x02, 0x01};
    const unsigned char height[] = {0xFE, 0xFF, 0xFF, 0xFF};
    EXPECT_EQ(std::memcmp(raw.data() + 1 + 24, width, 4), 0);
    EXPECT_EQ(std::memcmp(raw.data() + 1 + 28, height, 4), 0);
    EXPECT_EQ(raw[1 + 48], 0xA5) << "MotImage wrote past its 48 bytes";

    std::vector<unsigned char> initRaw(3 + 64 + 8, 0xA5);
    auto* init = reinterpret_cast<MotInitParam*>(initRaw.data() + 3);
    init->reservedArea = pointer;
    EXPECT_EQ(std::memcmp(initRaw.data() + 3, pointerBytes, sizeof(pointerBytes)), 0);
    EXPECT_EQ(initRaw[3 + sizeof(void*)], 0xA5);
    EXPECT_EQ(initRaw[3 + 64], 0xA5) << "MotInitParam wrote past its 64 bytes";

    std::vector<unsigned char> pointRaw(1 + 12 + 8, 0xA5);
    auto* point = reinterpret_cast<MotPoint*>(pointRaw.data() + 1);
    point->x = 1;
    point->y = 2;
    point->score = 0.5f;
    const unsigned char pointBytes[] = {1, 0, 0, 0, 2, 0, 0, 0, 0x00, 0x00, 0x00, 0x3F};
    EXPECT_EQ(std::memcmp(pointRaw.data() + 1, pointBytes, sizeof(pointBytes)), 0);
    EXPECT_EQ(pointRaw[1 + 12], 0xA5);
}

}  // namespace
