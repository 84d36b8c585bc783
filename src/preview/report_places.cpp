#include "preview/report_places.h"

#include <charconv>
#include <cmath>
#include <string_view>
#include <vector>

#include "platform/settings_store.h"

namespace {

// One line per file, most recent first: size, time, page, mode, zoom, outline and the path last, so
// that a tab in a path does not cut it.
struct Entry {
    TvlmFileStamp file;
    TvlmReportPlace place;
};

template <typename T>
bool ReadField(std::string_view& line, T& value) {
    const size_t tab = line.find('\t');
    if (tab == std::string_view::npos) return false;
    const std::string_view field = line.substr(0, tab);
    line.remove_prefix(tab + 1);
    const auto r = std::from_chars(field.data(), field.data() + field.size(), value);
    return r.ec == std::errc() && r.ptr == field.data() + field.size();
}

std::vector<Entry> ReadEntries(const plat::SettingsStore& store) {
    std::vector<Entry> entries;
    const std::optional<std::string> text = store.ReadString(TvlmReportPlaces::kKey, "Files");
    if (!text) return entries;
    std::string_view rest = *text;
    while (!rest.empty() && entries.size() < TvlmReportPlaces::kMaxEntries) {
        const size_t nl = rest.find('\n');
        std::string_view line = rest.substr(0, nl);
        rest = nl == std::string_view::npos ? std::string_view() : rest.substr(nl + 1);
        Entry e;
        // A damaged line is left out; the others keep their places.
        if (!ReadField(line, e.file.Size) || !ReadField(line, e.file.ModifiedSeconds) ||
            !ReadField(line, e.place.PageNo) || !ReadField(line, e.place.ZoomMode) ||
            !ReadField(line, e.place.Zoom) || !ReadField(line, e.place.OutlineVisible) || line.empty())
            continue;
        if (e.place.PageNo < 1 || !std::isfinite(e.place.Zoom) || e.place.Zoom <= 0) continue;
        if (e.place.OutlineVisible < -1 || e.place.OutlineVisible > 1) e.place.OutlineVisible = -1;
        e.file.Path = std::string(line);
        entries.push_back(std::move(e));
    }
    return entries;
}

bool SameFile(const TvlmFileStamp& a, const TvlmFileStamp& b) {
    return a.Path == b.Path && a.Size == b.Size && a.ModifiedSeconds == b.ModifiedSeconds;
}

}  // namespace

std::optional<TvlmReportPlace> TvlmReportPlaces::Find(const TvlmFileStamp& file) const {
    for (const Entry& e : ReadEntries(store_))
        if (SameFile(e.file, file)) return e.place;
    return std::nullopt;
}

void TvlmReportPlaces::Remember(const TvlmFileStamp& file, const TvlmReportPlace& place) {
    // A line break in a path would split its line.
    if (file.Path.empty() || file.Path.find('\n') != std::string::npos) return;
    std::vector<Entry> entries = ReadEntries(store_);
    std::string text;
    auto add = [&text](const TvlmFileStamp& f, const TvlmReportPlace& p) {
        char zoom[32];
        const auto r = std::to_chars(zoom, zoom + sizeof zoom, p.Zoom);
        text += std::to_string(f.Size) + '\t' + std::to_string(f.ModifiedSeconds) + '\t' +
                std::to_string(p.PageNo) + '\t' + std::to_string(p.ZoomMode) + '\t' +
                std::string(zoom, r.ptr) + '\t' + std::to_string(p.OutlineVisible) + '\t' + f.Path + '\n';
    };
    add(file, place);
    size_t kept = 1;
    for (const Entry& e : entries) {
        // The same path again is an older place of it, under whatever size and time.
        if (e.file.Path == file.Path) continue;
        if (kept++ >= kMaxEntries) break;
        add(e.file, e.place);
    }
    store_.WriteString(kKey, "Files", text);
}
