/* Compiled as C11: the public header must be accepted by a C compiler. */
#include "MotAlgoInterface.h"

int veduz_header_c_check(void);

int veduz_header_c_check(void)
{
    MotObjectList list = {0};
    MotInitParam init = {0};
    return list.count + (int)sizeof(init) + (RC_InitFailed < 0);
}
