// The dumped image as a picture: 4:2:0 YUV to RGB, the input boxes and the
// returned boxes with their ids drawn over it, written as PNG (libpng).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "dump/DumpRecord.h"

namespace veduz_tools {

class RunOutputs;

enum class YuvLayout {
    Nv21,  // Y plane, then interleaved V,U at half resolution
    Nv12,  // Y plane, then interleaved U,V
    I420,  // Y plane, U plane, V plane
};

bool ParseYuvLayout(const std::string& text, YuvLayout* layout);

struct RgbImage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb;  // width * height * 3, row by row
};

// BT.601 limited range. Fails unless the stored size is positive, even and
// fits the dump's pixel area.
Status ConvertDumpImage(const DumpRecord& record, YuvLayout layout, RgbImage* image);

// Input boxes thin, in yellow; returned boxes thicker, coloured by id, with
// the id written above them. Boxes are clipped to the image.
void DrawDumpBoxes(const DumpRecord& record, RgbImage* image);

// The image as the bytes of a PNG file.
Status EncodePng(const RgbImage& image, std::string* png);

// Appears only when complete, or, with outputs, when they commit.
Status WritePng(const std::string& path, const RgbImage& image, RunOutputs* outputs = nullptr);

}  // namespace veduz_tools
