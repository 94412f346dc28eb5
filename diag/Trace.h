// System-trace sections under the camera category. With the systrace switch
// off, or the category disabled in the system trace, they do nothing.
#pragma once

void TraceBegin(const char* name);
// Ends the section most recently begun on this thread.
void TraceEnd();
