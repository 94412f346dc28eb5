#include "LogCapture.h"

#include "diag/DebugProperties.h"

namespace veduz_test {

LogCapture::LogCapture()
{
    veduz_host_log_set_sink(&LogCapture::Sink, this);
}

LogCapture::~LogCapture()
{
    veduz_host_log_set_sink(nullptr, nullptr);
}

void LogCapture::Sink(int prio, const char* tag, const char* text, void* user)
{
    static_cast<LogCapture*>(user)->lines.push_back({prio, tag, text});
}

std::vector<CapturedLog> LogCapture::Lines() const
{
    return lines;
}

std::vector<std::string> LogCapture::Texts(const std::string& tag) const
{
    std::vector<std::string> texts;
    for (const auto& line : lines) {
        if (line.tag == tag) texts.push_back(line.text);
    }
    return texts;
}

int LogCapture::Count(const std::string& fragment) const
{
    int n = 0;
    for (const auto& line : lines) {
        if (line.text.find(fragment) != std::string::npos) ++n;
    }
    return n;
}

void LogCapture::Clear()
{
    lines.clear();
}

TraceCapture::TraceCapture()
{
    veduz_host_trace_set_sink(&TraceCapture::Sink, this);
}

TraceCapture::~TraceCapture()
{
    veduz_host_trace_set_sink(nullptr, nullptr);
}

void TraceCapture::Sink(int begin, const char* name, void* user)
{
    // An event may come without a name; building a std::string from null is undefined, so it is
    // stored as empty text.
    static_cast<TraceCapture*>(user)->events.push_back({begin != 0, name != nullptr ? name : ""});
}

bool UseDebugSwitches(bool debuglog, bool time, bool systrace, bool logiDisable, bool dumpfile)
{
    veduz_host_property_set("vendor.camera.vrl.mot.debuglog.enable", debuglog ? "1" : nullptr);
    veduz_host_property_set("vendor.camera.vrl.mot.time.enable", time ? "1" : nullptr);
    veduz_host_property_set("vendor.camera.vrl.mot.systrace.enable", systrace ? "1" : nullptr);
    veduz_host_property_set("vendor.camera.vrl.mot.logi.disable", logiDisable ? "1" : nullptr);
    veduz_host_property_set("vendor.camera.vrl.mot.dumpfile.enable", dumpfile ? "1" : nullptr);
    // The properties must be set before this call, which may be the one that fills the record. If
    // it was filled earlier with debuglog off, asking for debuglog on returns false.
    const DebugSwitches& s = GetDebugSwitches();
    return s.debuglogEnable == debuglog && s.timeEnable == time && s.systraceEnable == systrace &&
           s.logiDisable == logiDisable && s.dumpfileEnable == dumpfile;
}

}  // namespace veduz_test
