/*
 * Holds the process's one set of viewer services: installing checks the required members, passes
 * the core set on, then moves the viewer's set into place.
 */
#include "ui/viewer_services.h"

#include <stdexcept>
#include <string>

namespace viewer_services_detail {
TvlmViewerServices& Installed() {
    static TvlmViewerServices services;
    return services;
}
}  // namespace viewer_services_detail

namespace {
template <class Function>
void Require(const Function& f, const char* name) {
    if (!f) throw std::logic_error(std::string("TvlmViewerServices::") + name + " is missing");
}
}  // namespace

void InstallViewerServices(TvlmServices core, TvlmViewerServices viewer) {
    Require(viewer.chooseFile, "chooseFile");
    Require(viewer.openUrl, "openUrl");
    Require(viewer.pickColor, "pickColor");
    InstallServices(std::move(core));
    // Replaced last, so an exception out of InstallServices leaves the viewer set as it was.
    viewer_services_detail::Installed() = std::move(viewer);
}

const TvlmViewerServices& ViewerServices() {
    return viewer_services_detail::Installed();
}
