/*
 * Builds one shell command with every word quoted, runs it with empty input and both outputs sent
 * to files, then reads and deletes those files. Their names are fixed, so runs at the same time
 * need separate scratch directories.
 */
#include "ToolRunner.h"

#include <sys/wait.h>

#include <cstdlib>

#include "ToolTestFiles.h"

namespace veduz_tools_test {
namespace {

std::string Quote(const std::string& arg)
{
    std::string quoted = "'";
    for (char c : arg) {
        // Closes the quotes, adds an escaped quote and reopens them: it's becomes 'it'\''s'.
        if (c == '\'') {
            quoted += "'\\''";
        } else {
            quoted += c;
        }
    }
    return quoted + "'";
}

}  // namespace

ToolRun RunTool(const std::string& tool, const std::vector<std::string>& args,
                const std::string& scratchDir)
{
    const std::string outPath = scratchDir + "/tool-stdout.txt";
    const std::string errPath = scratchDir + "/tool-stderr.txt";
    std::string command = Quote(tool);
    for (const std::string& arg : args) command += " " + Quote(arg);
    command += " </dev/null >" + Quote(outPath) + " 2>" + Quote(errPath);
    const int status = std::system(command.c_str());
    ToolRun run;
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.out = ReadText(outPath);
    run.err = ReadText(errPath);
    std::remove(outPath.c_str());
    std::remove(errPath.c_str());
    return run;
}

}  // namespace veduz_tools_test
