// The exported calls with every property cleared: the debug switches stay
// off for the whole process.
#include <cstddef>
#include <cstdint>

#include "ExportedCalls.h"
#include "VeDuzPlatformHost.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // libFuzzer calls this once, before the first input.
    veduz_host_log_set_stderr(0);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    veduz_host_property_clear_all();
    RunExportedCalls(data, size);
    return 0;
}
