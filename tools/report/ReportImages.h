// The pictures under a report's frames: a MOTChallenge sequence's own images
// (imDir/000001.jpg ...), referenced by their path from the report's folder
// or embedded, or the images of a run's dumps, embedded as PNG.
#pragma once

#include <string>
#include <vector>

#include "common/ToolStatus.h"
#include "mot/MotFormat.h"

namespace veduz_tools {

// Above this many bytes of embedded images a page could not be opened: a
// browser holds the page's data as one string of at most about 512 MiB.
constexpr std::size_t kMaxEmbeddedImageBytes = 384u << 20;

struct FrameImages {
    std::vector<std::string> urls;  // per frame, frame 1 first; empty: none for that frame
    bool embedded = false;          // data: URLs rather than relative paths
    std::string note;               // where they come from, or why there are none
};

// The images of frames 1..frames in sequenceDir/<imDir>, named by the frame
// in 6 digits and imExt. imDir must be a folder name inside the sequence
// folder and imExt an image type a browser shows (.jpg, .jpeg, .png, .bmp,
// .gif, .webp); otherwise, or when the folder is missing, there are none
// and the note says why. Referenced by their path relative to reportDir,
// or with embed as data: URLs of the files that begin as a JPEG, PNG, GIF,
// BMP or WebP image does (the others are left out, and the note counts
// them); fails only when embedding cannot read a file or would pass
// kMaxEmbeddedImageBytes.
Status FindSequenceImages(const std::string& sequenceDir, const SeqInfo& info, int frames,
                          const std::string& reportDir, bool embed, FrameImages* images);

// The images of the dumps an index lists (frames 1..frames by their frame
// number), converted from NV21 as veduz-dump converts them, as PNG data:
// URLs.
Status FindDumpImages(const std::string& dumpIndex, int frames, FrameImages* images);

}  // namespace veduz_tools
