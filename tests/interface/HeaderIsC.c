/* Compiled as C99 and C11: a C host must be able to include the public headers. */
#include "MotAlgoInterface.h"
#include "MotDumpFormat.h"

int veduz_header_c_check(void);

int veduz_header_c_check(void)
{
    MotObjectList list = {0};
    MotInitParam init = {0};
    MotDumpBox box = {0};
    return list.count + (int)sizeof(init) + (RC_InitFailed < 0) + box.left +
           (int)sizeof(MotDumpRecord);
}
