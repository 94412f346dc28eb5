/*
 * Turns a dump's YUV pixels into an RGB picture, draws the boxes over it and encodes it as PNG.
 * ConvertDumpImage has to run first, because it checks the stored size against the pixel area and
 * sizes the buffer that the drawing writes to. Drawing goes from DrawDumpBoxes through Outline and
 * DrawId down to FillRect and Put, which do the clipping. The PNG is built whole in memory before
 * WritePng hands it on to be written.
 */
#include "dump/DumpImage.h"

#include <png.h>

#include <algorithm>
#include <cstring>

#include "common/AtomicFile.h"

namespace veduz_tools {
namespace {

struct Rgb {
    uint8_t r, g, b;
};

constexpr Rgb kInputColour{255, 220, 0};

// scaled is a colour value times 256. The cap comes after the shift: 71350 >> 8 is 278, which
// becomes 255.
uint8_t Clamp255(int scaled)
{
    if (scaled < 0) return 0;
    return static_cast<uint8_t>(std::min(scaled >> 8, 255));
}

Rgb YuvToRgb(int y, int u, int v)
{
    // Fixed point with 8 fractional bits, where the 128 rounds to nearest. With u = v = 128, y =
    // 16 gives 128 >> 8 = 0, and y = 235 gives 298 * 219 + 128 = 65390, which is 255 after the
    // shift.
    const int c = 298 * (y - 16) + 128;
    const int d = u - 128;
    const int e = v - 128;
    return Rgb{Clamp255(c + 409 * e), Clamp255(c - 100 * d - 208 * e), Clamp255(c + 516 * d)};
}

// Distinct colours for ids, cycled.
Rgb IdColour(int32_t id)
{
    static const Rgb kPalette[] = {{230, 25, 75},   {60, 180, 75},  {0, 130, 200},  {245, 130, 48},
                                   {145, 30, 180},  {70, 240, 240}, {240, 50, 230}, {210, 245, 60},
                                   {250, 190, 212}, {0, 128, 128},  {170, 110, 40}, {128, 0, 0}};
    const uint32_t n = sizeof(kPalette) / sizeof(kPalette[0]);
    // The cast turns a negative id into a large unsigned number, so the index stays inside the
    // table: -1 becomes 4294967295, and modulo 12 that picks entry 3.
    return kPalette[static_cast<uint32_t>(id) % n];
}

void Put(RgbImage* image, long x, long y, Rgb colour)
{
    if (x < 0 || y < 0 || x >= image->width || y >= image->height) return;
    uint8_t* p =
        &image->rgb[(static_cast<std::size_t>(y) * image->width + static_cast<std::size_t>(x)) * 3];
    p[0] = colour.r;
    p[1] = colour.g;
    p[2] = colour.b;
}

void FillRect(RgbImage* image, long x0, long y0, long x1, long y1, Rgb colour)
{
    // Clipped before the loops and not just in Put, or a box with huge corner values would step
    // through billions of pixels outside the image. x1 and y1 are exclusive.
    x0 = std::max(x0, 0L);
    y0 = std::max(y0, 0L);
    x1 = std::min(x1, static_cast<long>(image->width));
    y1 = std::min(y1, static_cast<long>(image->height));
    for (long y = y0; y < y1; ++y) {
        for (long x = x0; x < x1; ++x) Put(image, x, y, colour);
    }
}

void Outline(RgbImage* image, const DumpBox& b, int thickness, Rgb colour)
{
    const long l = b.left, t = b.top, r = b.right, btm = b.bottom;
    // An empty or inverted box gets no edges; for a returned box the id tag is still drawn.
    if (r <= l || btm <= t) return;
    FillRect(image, l, t, r, t + thickness, colour);
    FillRect(image, l, btm - thickness, r, btm, colour);
    FillRect(image, l, t, l + thickness, btm, colour);
    FillRect(image, r - thickness, t, r, btm, colour);
}

// 3x5 glyphs for digits and the minus sign, one row of three bits a number.
const uint8_t* Glyph(char c)
{
    // Bit 2 of a row is its left column: the digit 1 is 2, 6, 2, 2, 7, or 010, 110, 010, 010, 111.
    static const uint8_t kDigits[10][5] = {
        {7, 5, 5, 5, 7}, {2, 6, 2, 2, 7}, {7, 1, 7, 4, 7}, {7, 1, 7, 1, 7}, {5, 5, 7, 1, 1},
        {7, 4, 7, 1, 7}, {7, 4, 7, 5, 7}, {7, 1, 1, 1, 1}, {7, 5, 7, 5, 7}, {7, 5, 7, 1, 7}};
    static const uint8_t kMinus[5] = {0, 0, 7, 0, 0};
    if (c >= '0' && c <= '9') return kDigits[c - '0'];
    return kMinus;
}

// The id on a filled tag just above the box's top-left corner (inside the
// box when there is no room above).
void DrawId(RgbImage* image, const DumpBox& b, Rgb colour)
{
    constexpr int kScale = 2;
    const std::string text = std::to_string(b.id);
    // A character takes 4 units, 3 for the glyph and 1 for the gap, and one more unit pads the
    // left side. The id 12 gets a tag 2 * 4 * 2 + 2 = 18 pixels wide and 14 high.
    const long tagWidth = static_cast<long>(text.size()) * 4 * kScale + kScale;
    const long tagHeight = 5 * kScale + 2 * kScale;
    const long x0 = b.left;
    const long y0 =
        b.top >= tagHeight ? static_cast<long>(b.top) - tagHeight : static_cast<long>(b.top);
    FillRect(image, x0, y0, x0 + tagWidth, y0 + tagHeight, colour);
    for (std::size_t k = 0; k < text.size(); ++k) {
        const uint8_t* glyph = Glyph(text[k]);
        for (int row = 0; row < 5; ++row) {
            for (int col = 0; col < 3; ++col) {
                if (((glyph[row] >> (2 - col)) & 1) == 0) continue;
                const long px = x0 + kScale + static_cast<long>(k) * 4 * kScale + col * kScale;
                const long py = y0 + kScale + row * kScale;
                FillRect(image, px, py, px + kScale, py + kScale, Rgb{255, 255, 255});
            }
        }
    }
}

}  // namespace

bool ParseYuvLayout(const std::string& text, YuvLayout* layout)
{
    if (text == "nv21")
        *layout = YuvLayout::Nv21;
    else if (text == "nv12")
        *layout = YuvLayout::Nv12;
    else if (text == "i420")
        *layout = YuvLayout::I420;
    else
        return false;
    return true;
}

Status ConvertDumpImage(const DumpRecord& record, YuvLayout layout, RgbImage* image)
{
    const long long w = record.width;
    const long long h = record.height;
    // Sides below 2^31 keep w * h in range; the area is compared alone first
    // so that w * h * 3 is only formed when it is small.
    const long long capacity = static_cast<long long>(record.pixels.size());
    // One chroma pair serves 2x2 pixels, hence the even sides and the 3 / 2: a 4x2 image takes 8
    // luma and 4 chroma bytes, 12 in all.
    if (w <= 0 || h <= 0 || w % 2 != 0 || h % 2 != 0 || w * h > capacity ||
        w * h * 3 / 2 > capacity) {
        return Status::Error("stored image " + std::to_string(w) + "x" + std::to_string(h) +
                             " is not an even size that fits the dump's " +
                             std::to_string(record.pixels.size()) + "-byte pixel area");
    }
    image->width = static_cast<int>(w);
    image->height = static_cast<int>(h);
    image->rgb.assign(static_cast<std::size_t>(w * h * 3), 0);
    const uint8_t* luma = record.pixels.data();
    const uint8_t* chroma = luma + w * h;
    // The size of one I420 chroma plane, and so the distance from the U plane to the V plane.
    const long long quarter = (w / 2) * (h / 2);
    for (long long y = 0; y < h; ++y) {
        for (long long x = 0; x < w; ++x) {
            // Index of the chroma sample shared by a 2x2 block: with w = 4, pixel x = 3, y = 2
            // gives 1 * 2 + 1 = 3, which is bytes 6 and 7 in the interleaved layouts.
            const long long half = (y / 2) * (w / 2) + x / 2;
            int u = 128, v = 128;
            switch (layout) {
                case YuvLayout::Nv21:
                    v = chroma[2 * half];
                    u = chroma[2 * half + 1];
                    break;
                case YuvLayout::Nv12:
                    u = chroma[2 * half];
                    v = chroma[2 * half + 1];
                    break;
                case YuvLayout::I420:
                    u = chroma[half];
                    v = chroma[quarter + half];
                    break;
            }
            const Rgb c = YuvToRgb(luma[y * w + x], u, v);
            uint8_t* p = &image->rgb[static_cast<std::size_t>((y * w + x) * 3)];
            p[0] = c.r;
            p[1] = c.g;
            p[2] = c.b;
        }
    }
    return Status::Ok();
}

void DrawDumpBoxes(const DumpRecord& record, RgbImage* image)
{
    // Input boxes go first, so the returned boxes and their tags stay visible where they overlap.
    for (const DumpBox& b : record.input) Outline(image, b, 1, kInputColour);
    for (const DumpBox& b : record.output) {
        const Rgb colour = IdColour(b.id);
        Outline(image, b, 2, colour);
        DrawId(image, b, colour);
    }
}

Status EncodePng(const RgbImage& image, std::string* bytes)
{
    png_image png;
    std::memset(&png, 0, sizeof(png));
    png.version = PNG_IMAGE_VERSION;
    png.width = static_cast<png_uint_32>(image.width);
    png.height = static_cast<png_uint_32>(image.height);
    png.format = PNG_FORMAT_RGB;
    png_alloc_size_t size = 0;
    // The first call measures, the second writes.
    if (png_image_write_to_memory(&png, nullptr, &size, 0, image.rgb.data(), 0, nullptr) != 0) {
        bytes->resize(size);
        if (png_image_write_to_memory(&png, &(*bytes)[0], &size, 0, image.rgb.data(), 0, nullptr) !=
            0) {
            // The second call leaves the length it really wrote in size, so the string is cut to
            // that.
            bytes->resize(size);
            return Status::Ok();
        }
    }
    const std::string why = png.message;
    png_image_free(&png);
    return Status::Error("PNG encoding failed: " + why);
}

Status WritePng(const std::string& path, const RgbImage& image, RunOutputs* outputs)
{
    std::string png;
    Status encoded = EncodePng(image, &png);
    // EncodePng knows no path, so the file's name is added to its error here; nothing is written
    // in that case.
    if (!encoded.ok()) return Status::At(path, 0, encoded.message());
    return WriteTextFile(path, png, outputs);
}

}  // namespace veduz_tools
