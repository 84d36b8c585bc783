#include "ui/txt_preview_text.h"

#include <QFontInfo>
#include <QFontMetricsF>
#include <QHash>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextEdit>
#include <algorithm>
#include <cmath>

#include "export/txt_export.h"
#include "platform/codepage.h"

namespace {

// A page of a damaged file can be a million characters wide or tall; the box shows what a
// person can read and marks the rest as left out.
constexpr qsizetype kMaxRows = 5000;
constexpr size_t kMaxColumns = 2000;

std::vector<std::string_view> PrintedLines(std::string_view text) {
    std::vector<std::string_view> lines;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find("\r\n", at);
        if (end == std::string_view::npos) end = text.size();
        lines.push_back(text.substr(at, end - at));
        at = end + 2;
    }
    return lines;
}

// The stretch (percent) that makes a character of the font exactly cells wide.
class Stretcher {
  public:
    explicit Stretcher(const QFont& font) : metrics_(font), cell_(metrics_.horizontalAdvance('M')) {}
    int For(char32_t c, int cells) {
        const qint64 key = (static_cast<qint64>(c) << 2) | cells;
        auto it = cache_.constFind(key);
        if (it != cache_.constEnd()) return *it;
        const qreal advance = metrics_.horizontalAdvance(QString::fromUcs4(&c, 1));
        int stretch = 100;
        if (advance > 0 && cell_ > 0) stretch = static_cast<int>(std::lround(100 * cells * cell_ / advance));
        if (std::abs(stretch - 100) <= 1) stretch = 100;
        cache_.insert(key, stretch);
        return stretch;
    }

  private:
    QFontMetricsF metrics_;
    qreal cell_;
    QHash<qint64, int> cache_;
};

}  // namespace

std::vector<int> PreviewCells(std::string_view printedLine, std::u32string_view shownLine) {
    const std::string& frames = TvlmTXTExport::PseudographicFrameSet();
    const std::u32string& boxes = TvlmTXTExport::PseudographicCharacters();
    std::vector<int> cells;
    cells.reserve(shownLine.size());
    size_t at = 0;
    for (char32_t c : shownLine) {
        int n = 1;
        if (at < printedLine.size()) {
            const unsigned char b = static_cast<unsigned char>(printedLine[at]);
            const size_t frame = frames.find(static_cast<char>(b));
            const bool frameByte = frame != std::string::npos && boxes[frame] == c;
            // A byte that did not decode stands alone on screen as U+FFFD.
            if (!frameByte && c != U'\uFFFD' && plat::IsLeadByte(b) && at + 1 < printedLine.size()) n = 2;
        }
        cells.push_back(n);
        at += static_cast<size_t>(n);
    }
    return cells;
}

void ShowTxtPreview(QTextEdit& box, const TvlmTXTPreview& shown, const QFont& font) {
    box.clear();
    box.setFont(font);
    const std::vector<std::string_view> printed = PrintedLines(shown.Text);
    const QStringList lines = QString::fromUtf8(shown.Display).split('\n');
    Stretcher stretcher(font);
    QTextCursor cursor(box.document());
    QTextCharFormat plain;
    plain.setFont(font);
    // Rows one em apart, the height box-drawing glyphs are drawn to, so that vertical frame
    // lines join up; the font's line spacing would leave gaps between them.
    QTextBlockFormat rows;
    rows.setLineHeight(std::max(1, QFontInfo(font).pixelSize()), QTextBlockFormat::FixedHeight);
    cursor.beginEditBlock();
    cursor.setBlockFormat(rows);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (i == lines.size() - 1 && lines[i].isEmpty()) break;  // after the last line end
        if (i > 0) cursor.insertBlock(rows);
        if (i == kMaxRows) {
            cursor.insertText(QString::fromUtf8("…"), plain);
            break;
        }
        std::u32string line = lines[i].toStdU32String();
        const bool cut = line.size() > kMaxColumns;
        if (cut) line.resize(kMaxColumns);
        const std::vector<int> cells = PreviewCells(
            static_cast<size_t>(i) < printed.size() ? printed[static_cast<size_t>(i)] : "", line);
        // Runs of characters that take the same stretch go in together.
        std::u32string run;
        int runStretch = 100;
        auto flush = [&] {
            if (run.empty()) return;
            QTextCharFormat format = plain;
            format.setFontStretch(runStretch);
            cursor.insertText(QString::fromStdU32String(run), format);
            run.clear();
        };
        for (size_t k = 0; k < line.size(); ++k) {
            const int stretch = line[k] < 0x80 ? 100 : stretcher.For(line[k], cells[k]);
            if (stretch != runStretch) {
                flush();
                runStretch = stretch;
            }
            run += line[k];
        }
        flush();
        if (cut) cursor.insertText(QString::fromUtf8("…"), plain);
    }
    cursor.endEditBlock();
    box.moveCursor(QTextCursor::Start);
}
