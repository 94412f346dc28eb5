// Turns an input into a sequence of exported calls — init with various
// sizes, frames with arbitrary object lists, resets, deinit, bypass toggles —
// and checks after each call that nothing outside the host's records was
// written and that the returned list keeps the interface's promises; aborts
// when one is broken. Shared by the targets with the debug switches off and
// on.
#pragma once

#include <cstddef>
#include <cstdint>

void RunExportedCalls(const uint8_t* data, std::size_t size);
