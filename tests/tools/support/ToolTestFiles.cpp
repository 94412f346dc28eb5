/*
 * Builds test files below a temporary directory that lives as long as its ScratchDir.
 * WriteCopiesBenchmark reads a source sequence with ReadText and stores the copies through
 * ScratchDir::Write, which makes folders as needed. Expand and Occurrences work on text alone.
 */
#include "ToolTestFiles.h"

#include <unistd.h>

#include <fstream>
#include <sstream>

namespace veduz_tools_test {

ScratchDir::ScratchDir()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "veduz-tools-XXXXXX").string();
    // mkdtemp fills in the X's in place; if it fails, root stays empty and the destructor removes
    // nothing.
    if (mkdtemp(&pattern[0]) != nullptr) root = pattern;
}

ScratchDir::~ScratchDir()
{
    // The error_code overload reports a failed removal through ec instead of throwing out of the
    // destructor.
    std::error_code ec;
    if (!root.empty()) std::filesystem::remove_all(root, ec);
}

std::string ScratchDir::Write(const std::string& name, const std::string& text) const
{
    const std::filesystem::path file = root / name;
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
    return file.string();
}

std::string ReadText(const std::string& path)
{
    // A file that can't be opened gives an empty string.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string WriteCopiesBenchmark(const ScratchDir& scratch, const std::string& sequence, int count,
                                 const std::vector<std::string>& files,
                                 const std::string& extraInfo)
{
    std::string seqmap = "name\n";
    for (int k = 1; k <= count; ++k) {
        const std::string seq = "S" + std::to_string(k);
        seqmap += seq + "\n";
        for (const std::string& file : files) {
            std::string text = ReadText(sequence + "/" + file);
            if (file == "seqinfo.ini") text += extraInfo;
            scratch.Write("gt/B-train/" + seq + "/" + file, text);
        }
    }
    scratch.Write("gt/seqmaps/B-train.txt", seqmap);
    return (scratch.path() / "gt").string();
}

std::string Expand(std::string text, const std::string& dir)
{
    // Each search starts again at the beginning, so dir must not itself contain "$DIR".
    for (auto at = text.find("$DIR"); at != std::string::npos; at = text.find("$DIR")) {
        text.replace(at, 4, dir);
    }
    return text;
}

int Occurrences(const std::string& text, const std::string& part)
{
    int n = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

}  // namespace veduz_tools_test
