// The generic algorithm interface behind a host handle.
#pragma once

#include "MotAlgoInterface.h"

class IAlgo {
public:
    virtual ~IAlgo() = default;
    virtual MotResultCode Init(const void* param) = 0;
    virtual MotResultCode Process() = 0;
    virtual MotResultCode Deinit() = 0;
    virtual MotResultCode Reset() = 0;
    virtual MotResultCode PostProcess() = 0;
};
