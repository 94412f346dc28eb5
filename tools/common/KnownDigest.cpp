/*
 * Ties a SHA-256 to the stat identity of the file it was computed from, so the digest can be
 * reused without reading the contents again. DescribeDigest takes the identity, hashes the file,
 * takes the identity again and joins it with the hex. KnownDigestOf rebuilds the identity from a
 * fresh stat and accepts the hex only when the text in front of it matches byte for byte. Both
 * build it with Identity, so a description matches only while its format is the same on both
 * sides.
 */
#include "common/KnownDigest.h"

#include <sys/stat.h>

#include <cstdio>

#include "common/Sha256.h"

namespace veduz_tools {
namespace {

constexpr std::size_t kHexDigits = 64;

// The identity part of a description, of the file as it is now.
bool Identity(const std::string& path, std::string* identity, uint64_t* size)
{
    struct stat info;
    // stat follows symbolic links, so the identity is that of the target; directories and devices
    // are refused.
    if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
    char text[160];
    std::snprintf(
        text, sizeof(text),
        "%llu:%llu:%lld:%lld.%09ld:%lld.%09ld:", static_cast<unsigned long long>(info.st_dev),
        static_cast<unsigned long long>(info.st_ino), static_cast<long long>(info.st_size),
        static_cast<long long>(info.st_mtim.tv_sec), info.st_mtim.tv_nsec,
        static_cast<long long>(info.st_ctim.tv_sec), info.st_ctim.tv_nsec);
    *identity = text;
    *size = static_cast<uint64_t>(info.st_size);
    return true;
}

bool IsLowerHex(const std::string& text)
{
    return text.size() == kHexDigits &&
           text.find_first_not_of("0123456789abcdef") == std::string::npos;
}

}  // namespace

const char kKnownDigestVariable[] = "VEDUZ_REPLAY_KNOWN_DIGEST";

Status DescribeDigest(const std::string& path, std::string* description)
{
    std::string before;
    std::string after;
    std::string sha256;
    uint64_t bytes = 0;
    uint64_t size = 0;
    if (!Identity(path, &before, &size)) return Status::At(path, 0, "cannot open to checksum it");
    Status hashed = HashFile(path, &sha256, &bytes);
    // The second identity catches a write or a replacement during the read, and the byte count a
    // read that saw another length than stat reports.
    if (!hashed.ok()) return hashed;
    // A file that changed while it was read has no digest to hand on.
    if (!Identity(path, &after, &size) || after != before || bytes != size) {
        return Status::At(path, 0, "changed while it was checksummed");
    }
    *description = before + sha256;
    return Status::Ok();
}

bool KnownDigestOf(const std::string& description, const std::string& path, std::string* sha256,
                   uint64_t* bytes)
{
    std::string identity;
    uint64_t size = 0;
    if (!Identity(path, &identity, &size)) return false;
    // With the length fixed first, the substr below yields exactly 64 characters and the compare
    // covers the whole identity.
    if (description.size() != identity.size() + kHexDigits) return false;
    if (description.compare(0, identity.size(), identity) != 0) return false;
    const std::string hex = description.substr(identity.size());
    if (!IsLowerHex(hex)) return false;
    *sha256 = hex;
    *bytes = size;
    return true;
}

}  // namespace veduz_tools
