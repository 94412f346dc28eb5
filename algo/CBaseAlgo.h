// Generic algorithm base: a version banner and entry logging; no state.
#pragma once

#include "algo/IAlgo.h"

class CBaseAlgo : public IAlgo {
public:
    ~CBaseAlgo() override = default;
    MotResultCode Init(const void* param) override;
    MotResultCode Process() override;
    MotResultCode Deinit() override;
    MotResultCode Reset() override;
    MotResultCode PostProcess() override;

    // Logs the version banner at level I.
    static void ShowVersion();
};
