// The debug dump: one fixed-size file per tracked frame, and a line naming it
// in the index file that an offline test setup reads.
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "MotDumpFormat.h"
#include "algo/DumpFiles.h"
#include "algo/MotAlgo.h"
#include "diag/Logger.h"
#include "diag/SecureMemory.h"

namespace {

constexpr const char* kTag = "CMotAlgo";
constexpr const char* kFunc = "MotDump";
constexpr std::size_t kFileNameBytes = 300;

struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};

// The first entries of a list, as many as the dump keeps.
void FillObjects(const MotObjectList* list, MotDumpObjects& block)
{
    const int32_t count = list->count;
    // A count above the slot limit is stored as the limit; a zero or negative count is stored
    // unchanged and the loop copies nothing.
    block.count = count < MOT_DUMP_FILLED_SLOTS ? count : MOT_DUMP_FILLED_SLOTS;
    for (int i = 0; i < block.count; ++i) {
        const MotObjectInfo& o = list->objs[i];
        block.boxes[i] = MotDumpBox{o.left, o.top, o.right, o.bottom, o.conf};
        block.ids[i] = o.id;
    }
}

// Bytes of a width x height 4:2:0 frame. Negative sizes, and sizes whose
// true product does not fit the pixel area, give a count the copy refuses;
// 32-bit wrap-around would otherwise read an arbitrary amount.
std::size_t ImageBytes(int32_t width, int32_t height)
{
    // Must precede the casts below, which would turn a negative side into a huge unsigned one.
    if (width < 0 || height < 0) return SIZE_MAX;
    // For example, 640 x 480 gives 460,800. Even two sides of 2^31 - 1 give about 1.4e19 after the
    // multiplication by 3, below the 64-bit limit of about 1.8e19, so nothing wraps.
    const uint64_t bytes = static_cast<uint64_t>(width) * static_cast<uint64_t>(height) * 3u / 2u;
    return bytes > MOT_DUMP_PIXEL_BYTES ? SIZE_MAX : static_cast<std::size_t>(bytes);
}

// "../../testData/exifData/00_<frameNumber>_<frameTag>.bin" and a newline.
void AppendIndexLine(const MotProcessParam* input)
{
    char line[kFileNameBytes];
    const int length =
        std::snprintf(line, sizeof(line), MOT_DUMP_INDEX_PREFIX "00_%" PRIu64 "_%" PRIu64 ".bin\n",
                      input->frameNumber, input->frameTag);
    AppendDumpIndexLine(MOT_DUMP_DIRECTORY "/" MOT_DUMP_INDEX_NAME, line,
                        static_cast<std::size_t>(length));
}

}  // namespace

MotResultCode MotAlgo::MotDump(const MotProcessParam* input, const MotProcessParam* param)
{
    if (input == nullptr || param == nullptr) return RC_Error;
    std::unique_ptr<MotDumpRecord, FreeDeleter> data(
        static_cast<MotDumpRecord*>(std::calloc(1, sizeof(MotDumpRecord))));
    if (!data) {
        VRL_LOGE("data calloc Failed", 375);
        return RC_Error;
    }
    data->frameNumber = input->frameNumber;
    data->frameTag = input->frameTag;
    data->frameExtra = input->frameExtra;

    VRL_LOGD("data->inPut.id", 387);
    FillObjects(input->objects, data->inPut);
    VRL_LOGD("data->outPut.id", 397);
    FillObjects(param->objects, data->outPut);

    VRL_LOGD("data->image", 404);
    int ret = memcpy_s(&data->image, sizeof(data->image), param->ibuf, sizeof(MotImage));
    if (ret != VRL::kMemOk) {
        VRL_LOGE("memcpy_s data->image failed eRet[%d]", 408, ret);
        return RC_Error;
    }
    void* pixelArea = data->pixels;
    void* const sourcePixels = data->image.pixelData;
    data->image.pixelData = pixelArea;
    VRL_LOGD("IMG: %p", 414, static_cast<void*>(input->ibuf));
    VRL_LOGD("%p,%p", 415, pixelArea, data->image.pixelData);
    VRL_LOGD("%p, %p, %d", 416, static_cast<void*>(data.get()), pixelArea,
             static_cast<int>(sizeof(MotDumpRecord)));
    const int32_t width = data->image.width;
    const int32_t height = data->image.height;
    VRL_LOGD("h, w%d, %d", 418, height, width);

    ret = memcpy_s(data->pixels, sizeof(data->pixels), sourcePixels, ImageBytes(width, height));
    VRL_LOGD("memcpy_s finish", 421);
    if (ret != VRL::kMemOk) {
        VRL_LOGE("memcpy_s img failed eRet[%d]", 424, ret);
        return RC_Error;
    }

    char fileName[kFileNameBytes];
    std::snprintf(fileName, sizeof(fileName), MOT_DUMP_DIRECTORY "/00_%" PRIu64 "_%" PRIu64 ".bin",
                  input->frameNumber, input->frameTag);
    if (!WriteDumpFile(fileName, data.get(), sizeof(MotDumpRecord))) return RC_Error;
    AppendIndexLine(input);
    VRL_LOGD("%s() write buffer success: %s", 457, kFunc, fileName);
    return RC_OK;
}
