// What the viewer's windows ask of the desktop beyond the core's services: the file dialog,
// the opener of web and mail links, the colour dialog, and the print job tests put their
// own in place of. Installed together with the core set, once, at start-up.
#pragma once

#include <QColor>
#include <functional>
#include <optional>
#include <type_traits>
#include <utility>

#include "export/services.h"
#include "ui/file_dialogs.h"

class QUrl;
class QWidget;
class TvlmReport;

using TvlmUrlOpener = std::function<bool(const QUrl& url)>;
// None when the user gives up.
using TvlmColorPicker = std::function<std::optional<QColor>(const QColor& current, QWidget* parent)>;
// Gets the report and the current page number.
using TvlmPrintFunction = std::function<void(TvlmReport& report, int currentPage)>;

struct TvlmViewerServices {
    TvlmFileChooser chooseFile;
    TvlmUrlOpener openUrl;
    TvlmColorPicker pickColor;
    // Empty: the prepared pages go to the system's printers, after a check that there are any.
    TvlmPrintFunction print;
};

// Throws std::logic_error naming the first member left empty (print may be), before
// anything is replaced.
void InstallViewerServices(TvlmServices core, TvlmViewerServices viewer);
const TvlmViewerServices& ViewerServices();

namespace viewer_services_detail {
TvlmViewerServices& Installed();
}

// One member replaced for the scope's life (tests answering a dialog); the one before
// comes back on every way out.
template <auto Member>
class ScopedViewerService {
  public:
    using Value = std::remove_reference_t<decltype(std::declval<TvlmViewerServices&>().*Member)>;
    explicit ScopedViewerService(Value replacement)
        : previous_(std::exchange(viewer_services_detail::Installed().*Member, std::move(replacement))) {}
    ~ScopedViewerService() { viewer_services_detail::Installed().*Member = std::move(previous_); }
    ScopedViewerService(const ScopedViewerService&) = delete;
    ScopedViewerService& operator=(const ScopedViewerService&) = delete;

  private:
    Value previous_;
};

using ScopedFileChooser = ScopedViewerService<&TvlmViewerServices::chooseFile>;
using ScopedColorPicker = ScopedViewerService<&TvlmViewerServices::pickColor>;
using ScopedPrintJob = ScopedViewerService<&TvlmViewerServices::print>;
