// Readable names of result codes, for log messages.
#pragma once

#include "MotAlgoInterface.h"

// Constant NUL-terminated name of a failure code ("RC_InitFailed", ...), or
// "unknow error code" for a value without a name. Never fails.
const char* GetResultCodeName(MotResultCode code);
