// Text records: fonts scaled with the mapping, the reference point moved by the text
// alignment along the escapement, advances and ANSI runs converted per character. ANSI
// text is decoded in the ANSI code page whatever character set the font names.
#include <algorithm>
#include <cmath>

#include "platform/codepage.h"
#include "platform/metafile_player.h"

namespace plat::mf {

// Folds per-byte advances into one advance per decoded character. With no byteDx, or when nothing
// decodes, dx ends up empty; otherwise it has one entry per character of text. Bytes past the end
// of byteDx count as advance 0.
void AnsiRun(std::string_view bytes, const std::vector<double>* byteDx, std::u32string& text,
             std::vector<double>& dx) {
    text = AnsiToUnicode(bytes);
    dx.clear();
    if (!byteDx) return;
    std::vector<double> perChar;
    double total = 0;
    for (size_t i = 0; i < bytes.size(); ++i) {
        // A lead byte takes the next byte with it, so advances 12 and 0 on such a pair become a
        // single 12. A lead byte that ends the run stands alone.
        size_t n = IsLeadByte(static_cast<unsigned char>(bytes[i])) && i + 1 < bytes.size() ? 2 : 1;
        double a = 0;
        for (size_t k = i; k < i + n && k < byteDx->size(); ++k) a += (*byteDx)[k];
        perChar.push_back(a);
        total += a;
        i += n - 1;
    }
    if (perChar.size() == text.size()) {
        dx = std::move(perChar);
    } else if (!text.empty()) {
        // Bytes that did not decode as the walk expected: spread the run evenly.
        dx.assign(text.size(), total / static_cast<double>(text.size()));
    }
}

void Player::Text(double x, double y, const std::u32string& text, const std::vector<double>* dx,
                  uint32_t options, const double* rect) {
    if (inPath_) return;
    ApplyClip();
    const LogFont& lf = dc_.font;
    Font f;
    f.name = lf.face.empty() ? "Arial" : lf.face;
    // Device pixels per 1/96 inch: 200 pixels for a 1000-unit frame at 1440 units per inch give
    // 0.2 * 1440 / 96 = 3.
    double px96 = std::fabs(dest_.Height() / frame_.height) * frame_.dpiY / 96;
    double h = lf.device ? lf.height * px96 : lf.height * ScaleY();
    if (lf.height == 0) h = -13 * px96;
    int32_t height = ToDevice(std::clamp(h, -10000.0, 10000.0));
    if (height == 0) height = h < 0 ? -1 : 1;
    f.height = height;
    f.bold = lf.weight >= 600;
    f.italic = lf.italic;
    f.underline = lf.underline;
    f.strikeOut = lf.strikeOut;
    f.charset = lf.charset;
    f.escapement = lf.escapement % 3600;
    f.color = ColorRefToTColor(dc_.textColor);
    // Must be set before CharAdvances and GetTextMetrics, which measure with the canvas font.
    c_.font = f;

    bool updateCp = (dc_.textAlign & 1) != 0;
    PointD origin = updateCp ? dc_.current : PointD{x, y};
    PointD p = MapD(origin.x, origin.y);

    std::vector<int32_t> advances;
    int64_t width = 0;
    if (dx) {
        double sum = 0, sx = ScaleX();
        int32_t prev = 0;
        // The running sum is converted, not each advance, so fractions do not pile up: three
        // scaled advances of 1.4 end at 4, where converting them singly would end at 3.
        for (double d : *dx) {
            sum += d;
            int32_t at = ToDevice(sum * sx);
            advances.push_back(at - prev);
            prev = at;
        }
        width = prev;
    } else if (!text.empty()) {
        for (int32_t a : c_.CharAdvances(text)) width += a;
    }
    TextMetrics m = c_.GetTextMetrics();
    uint32_t horizontal = dc_.textAlign & 6, vertical = dc_.textAlign & 24;
    // Compare the whole masked field: centre (6) contains the bit of right (2), and baseline (24)
    // the bit of bottom (8).
    double ox = horizontal == 6   ? -static_cast<double>(width) / 2
                : horizontal == 2 ? -static_cast<double>(width)
                                  : 0;
    double oy = vertical == 24 ? -m.ascent : vertical == 8 ? -m.height : 0;
    double angle = f.escapement / 10.0 * 3.14159265358979323846 / 180;
    double ca = std::cos(angle), sa = std::sin(angle);
    // Rotates the offset with device y growing downwards. A right-aligned run 100 wide at
    // escapement 900 starts 100 pixels below the reference point and climbs up to it.
    int32_t tx = ToDevice(p.x + ox * ca + oy * sa), ty = ToDevice(p.y - ox * sa + oy * ca);

    Rect box;
    bool haveRect = rect != nullptr;
    if (haveRect) box = MapRect(rect[0], rect[1], rect[2], rect[3]);
    if (haveRect && (options & 2)) {  // ETO_OPAQUE
        c_.brush = Brush{ColorRefToTColor(dc_.bkColor), BrushStyle::Solid};
        c_.FillRect(box);
    } else if (dc_.bkMode == 2 && f.escapement == 0 && !text.empty()) {
        // Limited to unrotated text because the filled box is upright.
        c_.brush = Brush{ColorRefToTColor(dc_.bkColor), BrushStyle::Solid};
        c_.FillRect(Rect{tx, ty, ToDevice(tx + static_cast<double>(width)), ty + m.height});
    }
    uint32_t flags = 0;
    if (haveRect && (options & 4)) flags |= kTextClipped;
    if (options & 0x80) flags |= kTextRtlReading;
    if (!text.empty())
        c_.TextOut(tx, ty, text, dx ? &advances : nullptr, (flags & kTextClipped) ? &box : nullptr, flags);

    // The current position moves along the baseline by the run's width.
    if (updateCp && horizontal != 6 && ax_ != 0 && ay_ != 0) {
        // Right-aligned text moves the position back, centred text leaves it. Dividing by ax_ and
        // ay_ returns to logical units: 100 pixels at ax_ 0.5 move it by 200.
        double sign = horizontal == 0 ? 1 : -1;
        dc_.current.x += sign * static_cast<double>(width) * ca / ax_;
        dc_.current.y -= sign * static_cast<double>(width) * sa / ay_;
    }
}

}  // namespace plat::mf
