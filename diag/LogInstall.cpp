/*
 * Manages which printer the shared Logger holds by counting installations. Each public install
 * function creates its printer first and hands it to Install, which keeps or drops it;
 * ReleasePrinter lowers the count. Count and current printer change together under printerMutex,
 * while the level mask is stored without it.
 */
#include "diag/LogInstall.h"

#include <climits>
#include <mutex>
#include <new>

#include "diag/Logger.h"
#include "diag/StreamLogPrinter.h"

namespace VRL {

namespace {

void Install(Logger& logger, std::unique_ptr<ILogPrinter> printer)
{
    std::unique_lock<std::mutex> lock(logger.printerMutex);
    const int previousCount = logger.installCount;
    // A dropped printer is counted too, so two installs need two releases. The count stops at
    // INT_MAX instead of overflowing.
    if (previousCount < INT_MAX) logger.installCount = previousCount + 1;
    if (previousCount != 0) {
        // Unlocking first lets the rejected printer be destroyed without holding up threads that
        // wait for the mutex.
        lock.unlock();
        printer.reset();  // the current printer stays
        return;
    }
    // A failed allocation arrives as null; the installation stays counted and the current printer
    // is kept.
    if (!printer) return;
    std::unique_ptr<ILogPrinter> previous = std::move(logger.currentPrinter);
    logger.currentPrinter = std::move(printer);
    previous.reset();  // destroyed under the mutex
}

}  // namespace

void SetLevelMask(int mask)
{
    Logger::Instance().levelMask.store(mask);
}

void InstallAndroidSystemPrinter()
{
    Logger& logger = Logger::Instance();
    Install(logger, CreateAndroidSystemPrinter());
}

void InstallConsolePrinter()
{
    Logger& logger = Logger::Instance();
    Install(logger, CreateConsolePrinter());
}

void InstallFilePrinter(const std::string& path)
{
    Logger& logger = Logger::Instance();
    Install(logger, CreateFilePrinter(path));
}

void ReleasePrinter()
{
    Logger& logger = Logger::Instance();
    std::lock_guard<std::mutex> lock(logger.printerMutex);
    const int previousCount = logger.installCount;
    if (previousCount > INT_MIN) logger.installCount = previousCount - 1;
    // From 2 the printer stays; from 1 or less it is destroyed.
    if (previousCount <= 1) logger.currentPrinter.reset();
}

std::unique_ptr<ILogPrinter> CreateAndroidSystemPrinter()
{
    return std::unique_ptr<ILogPrinter>(new (std::nothrow)
                                            TimingLogPrinter<AndroidSystemLogPrinter>());
}

std::unique_ptr<ILogPrinter> CreateConsolePrinter()
{
    return std::unique_ptr<ILogPrinter>(new (std::nothrow) TimingLogPrinter<ConsoleLogPrinter>());
}

std::unique_ptr<ILogPrinter> CreateFilePrinter(const std::string& path)
{
    return std::unique_ptr<ILogPrinter>(new (std::nothrow) TimingLogPrinter<FileLogPrinter>(path));
}

}  // namespace VRL
