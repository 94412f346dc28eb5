// Compiled as C++11 to C++20: a C++ host of any of these standards must be
// able to include the public headers.
#include "MotAlgoInterface.h"
#include "MotDumpFormat.h"

int veduz_header_cxx_check();

int veduz_header_cxx_check()
{
    MotObjectList list{};
    MotInitParam init{};
    MotDumpBox box{};
    return list.count + static_cast<int>(sizeof(init)) + (RC_InitFailed < 0 ? 1 : 0) + box.left +
           static_cast<int>(sizeof(MotDumpRecord));
}
