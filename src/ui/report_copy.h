// A copy of a window's report for work on another thread (search, thumbnails): the
// window's pages and text engine stay on the user-interface thread, the copy is loaded on
// the thread that uses it.
#pragma once

#include <functional>
#include <memory>

class TvlmReport;
class TvlmPreviewForm;

using TvlmReportLoader = std::function<std::unique_ptr<TvlmReport>()>;

// The file as it was opened while the window has not changed its pages (`revision` 0 and
// nothing unsaved), else the pages as they are now, saved into memory here.
TvlmReportLoader ReportCopyLoader(TvlmPreviewForm& form, int revision);
