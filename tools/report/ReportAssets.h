// The page's own files (tools/report/page/), built into the tool.
#pragma once

namespace veduz_tools {

// The markup, with the places @VEDUZ_TITLE@, @VEDUZ_STYLE@, @VEDUZ_EVAL@,
// @VEDUZ_DATA@ and @VEDUZ_SCRIPT@, in that order.
extern const char kReportTemplate[];
extern const char kReportStyle[];
extern const char kReportScript[];

}  // namespace veduz_tools
