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
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == ',') {
            int32_t n = plat::TextToInt(std::string_view(s).substr(start, i - start));
            if (!range) {
                list.push_back(std::to_string(n));
            } else {
                // A hostile range must not fill memory: pages beyond the report match nothing.
                int64_t last = std::min<int64_t>(n, std::max<int64_t>(rangeStart, total));
                for (int64_t p = rangeStart; p <= last; ++p) list.push_back(std::to_string(p));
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
