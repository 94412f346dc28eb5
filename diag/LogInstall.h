// Operations that choose the logger's printer and level mask. The library's
// own code never calls them: it always prints through the default Android
// printer with every level on.
#pragma once

#include <memory>
#include <string>

#include "diag/LogPrinter.h"

namespace VRL {

// Stores mask as the level mask (bits of LogLevel); 0 silences every level.
void SetLevelMask(int mask);

// Install: counts one installation; only when none was counted before (no
// message logged yet, or every installation released) does the new printer
// become current, otherwise it is dropped. A file printer creates or empties
// its file even when it is dropped.
void InstallAndroidSystemPrinter();
void InstallConsolePrinter();
void InstallFilePrinter(const std::string& path);

// Drops one installation; dropping the last (or one too many) destroys the
// current printer, and the next message creates a fresh default printer.
void ReleasePrinter();

// A timestamped printer of that kind, or none when it cannot be allocated.
std::unique_ptr<ILogPrinter> CreateAndroidSystemPrinter();
std::unique_ptr<ILogPrinter> CreateConsolePrinter();
std::unique_ptr<ILogPrinter> CreateFilePrinter(const std::string& path);

}  // namespace VRL
