// Where the user left each report: page, zoom mode, zoom and the outline, kept in the settings store per
// file (its path with its size and modification time, so that a report written anew under
// the same name starts at page 1). The most recent few hundred files are kept.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace plat {
class SettingsStore;
}

struct TvlmReportPlace {
    int PageNo = 1;
    int32_t ZoomMode = 0;
    double Zoom = 1;
    int OutlineVisible = -1;  // 0 hidden, 1 shown, -1 as the viewer's setting says
};

struct TvlmFileStamp {
    std::string Path;  // absolute, UTF-8
    int64_t Size = 0;
    int64_t ModifiedSeconds = 0;
};

class TvlmReportPlaces {
  public:
    static constexpr size_t kMaxEntries = 300;
    static constexpr const char* kKey = "\\Software\\Kestrin\\vl3view\\Places";

    explicit TvlmReportPlaces(plat::SettingsStore& store) : store_(store) {}

    std::optional<TvlmReportPlace> Find(const TvlmFileStamp& file) const;
    // Puts the file first; the oldest entries beyond kMaxEntries are dropped. The store is
    // not saved here.
    void Remember(const TvlmFileStamp& file, const TvlmReportPlace& place);

  private:
    plat::SettingsStore& store_;
};
