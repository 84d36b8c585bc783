#include "printing/page_range.h"

#include <algorithm>

#include "platform/numbers.h"

void ParsePageRange(std::string_view text, std::vector<std::string>& list, int total) {
    list.clear();
    std::string s;
    for (char c : text)
        if (c != ' ') s += c;
    if (s.empty()) return;
    if (s.back() == '-') s += std::to_string(total);
    s += ',';
    size_t start = 0;
    bool range = false;
    int32_t rangeStart = 1;
    // Pages of the report a range already listed: ranges add each page once, so that the
    // list never holds more entries per range than the report has pages, whatever the text.
    std::vector<bool> listed(static_cast<size_t>(std::max(total, 0)) + 1, false);
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == ',') {
            int32_t n = plat::TextToInt(std::string_view(s).substr(start, i - start));
            if (!range) {
                list.push_back(std::to_string(n));
                if (n >= 1 && n <= total) listed[static_cast<size_t>(n)] = true;
            } else {
                // Numbers outside the report match no page: a range adds only those inside
                // it, however far its ends lie (a start read from "$80000000" is negative).
                const int64_t first = std::max<int64_t>(rangeStart, 1);
                const int64_t last = std::min<int64_t>(n, total);
                for (int64_t p = first; p <= last; ++p) {
                    if (listed[static_cast<size_t>(p)]) continue;
                    listed[static_cast<size_t>(p)] = true;
                    list.push_back(std::to_string(p));
                }
            }
            range = false;
            start = i + 1;
        } else if (s[i] == '-') {
            range = true;
            rangeStart = plat::TextToInt(std::string_view(s).substr(start, i - start));
            start = i + 1;
        }
    }
    // A range that names no page (such as 7-3) selects nothing rather than everything: the
    // list keeps a number no page has.
    if (list.empty()) list.push_back("0");
}

bool PageSelected(const std::vector<std::string>& list, int pageNumber) {
    if (list.empty()) return true;
    std::string key = std::to_string(pageNumber);
    return std::find(list.begin(), list.end(), key) != list.end();
}
