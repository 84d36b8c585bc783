/*
 * Supplies the program's pictures from two sources: tool bar glyphs painted with QPainter, and
 * icon files built into the binary. A glyph request goes through a process-wide map; the first one
 * for a glyph makes Render create a pixmap per size, and Draw paints the shape on a 16 by 16 grid
 * that Render has already scaled. The shapes thus hold no size of their own, and a change to one
 * shows at every size. Pixmaps need the application object and its main thread, so icons can be
 * asked for only once that object exists and from that thread.
 */
#include "ui/toolbar_icons.h"

#include <QFile>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPolygonF>
#include <map>

namespace {

const QColor kInk(40, 40, 40);
const QColor kPaper(255, 255, 255);
const QColor kBlue(40, 100, 190);
const QColor kGreen(40, 150, 60);
const QColor kRed(200, 50, 40);

// A sheet with a folded corner, the base of most glyphs.
void Sheet(QPainter& p, QRectF r) {
    // Callers give r on half coordinates: a pen one unit wide centred on 1.5 covers 1 to 2, which
    // is one whole pixel column at size 16, while a whole coordinate would blur over two. The
    // corner is cut 3 units in from the right and 3 down.
    QPolygonF s{r.topLeft(), QPointF(r.right() - 3, r.top()), QPointF(r.right(), r.top() + 3),
                r.bottomRight(), r.bottomLeft()};
    p.setPen(QPen(kInk, 1));
    p.setBrush(kPaper);
    p.drawPolygon(s);
}

// Rows lie two units apart, so line and gap alternate: y0 5.5 with n 3 gives rows at 5.5, 7.5 and
// 9.5. The grey pen stays set on return; a caller that goes on drawing sets its own.
void Lines(QPainter& p, double x0, double x1, double y0, int n) {
    p.setPen(QPen(QColor(120, 120, 120), 1));
    for (int i = 0; i < n; ++i) p.drawLine(QPointF(x0, y0 + 2 * i), QPointF(x1, y0 + 2 * i));
}

// x is the left edge of the triangle, which is 6 wide and points at y 8. The bar stands half a
// unit beyond the tip, so callers shift x to keep the whole centred: First with x 6 spans 3.5 to
// 12, Last with x 4 spans 4 to 12.5, its mirror image about 8.
void Arrow(QPainter& p, bool left, bool bar, double x) {
    p.setPen(Qt::NoPen);
    p.setBrush(kBlue);
    QPolygonF t = left ? QPolygonF{QPointF(x + 6, 3), QPointF(x + 6, 13), QPointF(x, 8)}
                       : QPolygonF{QPointF(x, 3), QPointF(x, 13), QPointF(x + 6, 8)};
    p.drawPolygon(t);
    if (bar) p.drawRect(QRectF(left ? x - 2.5 : x + 6.5, 3, 2, 10));
}

void Magnifier(QPainter& p, double cx, double cy, double r) {
    // The handle goes first so that the lens covers its inner end. It starts 0.7 r along both
    // axes, about one radius from the centre, which is on the rim.
    p.setPen(QPen(kInk, 2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(cx + r * 0.7, cy + r * 0.7), QPointF(cx + r * 1.7, cy + r * 1.7));
    p.setPen(QPen(kInk, 1.2));
    p.setBrush(QColor(210, 230, 250));
    p.drawEllipse(QPointF(cx, cy), r, r);
}

void Draw(QPainter& p, TvlmGlyph g) {
    // Later shapes cover earlier ones, so the order inside a case matters. The helpers leave their
    // pen and brush behind, and a case sets what it needs after calling one. There is no default:
    // a number without a glyph, such as 6 or 18, would leave the picture transparent.
    switch (g) {
        case TvlmGlyph::Open:
            p.setPen(QPen(QColor(150, 110, 20), 1));
            p.setBrush(QColor(240, 200, 90));
            p.drawPolygon(QPolygonF{QPointF(1.5, 4.5), QPointF(6, 4.5), QPointF(7.5, 6), QPointF(13.5, 6),
                                    QPointF(13.5, 13.5), QPointF(1.5, 13.5)});
            p.setBrush(QColor(250, 220, 120));
            p.drawPolygon(
                QPolygonF{QPointF(3.5, 8.5), QPointF(15.5, 8.5), QPointF(13.5, 13.5), QPointF(1.5, 13.5)});
            break;
        case TvlmGlyph::Save:
            p.setPen(QPen(kInk, 1));
            p.setBrush(kBlue);
            p.drawRect(QRectF(1.5, 1.5, 13, 13));
            p.setBrush(kPaper);
            p.drawRect(QRectF(4.5, 1.5, 7, 5));
            p.setBrush(QColor(220, 220, 220));
            p.drawRect(QRectF(3.5, 9.5, 9, 5));
            break;
        case TvlmGlyph::Print:
            Sheet(p, QRectF(4.5, 1.5, 7, 6));
            p.setPen(QPen(kInk, 1));
            p.setBrush(QColor(190, 190, 190));
            p.drawRect(QRectF(1.5, 6.5, 13, 6));
            p.setBrush(kPaper);
            p.drawRect(QRectF(4.5, 10.5, 7, 4));
            p.setPen(kGreen);
            p.drawPoint(QPointF(12.5, 8.5));
            break;
        case TvlmGlyph::Export:
            Sheet(p, QRectF(1.5, 1.5, 9, 13));
            Lines(p, 3.5, 8.5, 5.5, 3);
            p.setPen(Qt::NoPen);
            p.setBrush(kGreen);
            p.drawPolygon(QPolygonF{QPointF(8, 8), QPointF(11, 8), QPointF(11, 5.5), QPointF(15.5, 10),
                                    QPointF(11, 14.5), QPointF(11, 12), QPointF(8, 12)});
            break;
        case TvlmGlyph::Find:
            Sheet(p, QRectF(1.5, 1.5, 10, 13));
            Lines(p, 3.5, 9.5, 4.5, 2);
            Magnifier(p, 9, 9, 3);
            break;
        case TvlmGlyph::Outline:
            p.setPen(QPen(kInk, 1));
            p.setBrush(kPaper);
            p.drawRect(QRectF(1.5, 1.5, 13, 13));
            p.setPen(QPen(kBlue, 1));
            p.drawLine(QPointF(4.5, 4), QPointF(4.5, 11.5));
            p.drawLine(QPointF(4.5, 7.5), QPointF(7, 7.5));
            p.drawLine(QPointF(4.5, 11.5), QPointF(7, 11.5));
            // The ink rows come after the blue tree lines, so the top row covers the upper end of
            // the trunk.
            p.setPen(QPen(kInk, 1));
            p.drawLine(QPointF(3.5, 4), QPointF(12, 4));
            p.drawLine(QPointF(8, 7.5), QPointF(12, 7.5));
            p.drawLine(QPointF(8, 11.5), QPointF(12, 11.5));
            break;
        case TvlmGlyph::PageSettings:
            Sheet(p, QRectF(2.5, 1.5, 10, 13));
            p.setPen(QPen(kBlue, 1, Qt::DotLine));
            p.setBrush(Qt::NoBrush);
            p.drawRect(QRectF(4.5, 3.5, 6, 9));
            break;
        case TvlmGlyph::First:
            Arrow(p, true, true, 6);
            break;
        case TvlmGlyph::Prior:
            Arrow(p, true, false, 5);
            break;
        case TvlmGlyph::Next:
            Arrow(p, false, false, 5);
            break;
        case TvlmGlyph::Last:
            Arrow(p, false, true, 4);
            break;
        case TvlmGlyph::WholePage:
            Sheet(p, QRectF(3.5, 1.5, 9, 13));
            Lines(p, 5.5, 10.5, 4.5, 5);
            break;
        case TvlmGlyph::PageWidth:
            Sheet(p, QRectF(1.5, 3.5, 13, 11));
            p.setPen(QPen(kBlue, 1));
            p.drawLine(QPointF(2.5, 1.5), QPointF(13.5, 1.5));
            Lines(p, 3.5, 12.5, 6.5, 4);
            break;
        case TvlmGlyph::Zoom100: {
            Sheet(p, QRectF(1.5, 1.5, 13, 13));
            QFont f = p.font();
            // A pixel size counts in the painter's scaled units, so the text grows with the glyph:
            // 7 becomes 21 real pixels at size 48.
            f.setPixelSize(7);
            f.setBold(true);
            p.setFont(f);
            p.setPen(kInk);
            p.drawText(QRectF(1, 3, 14, 10), Qt::AlignCenter, QStringLiteral("1:1"));
            break;
        }
        case TvlmGlyph::TwoPages:
            Sheet(p, QRectF(0.5, 2.5, 7, 11));
            Sheet(p, QRectF(8.5, 2.5, 7, 11));
            break;
        case TvlmGlyph::Hand: {
            p.setPen(QPen(kInk, 1));
            p.setBrush(QColor(250, 225, 190));
            QPainterPath h;
            h.addRoundedRect(QRectF(3.5, 7.5, 9, 7), 2, 2);
            // Fingers start at x 3.5, 5.8, 8.1 and 10.4; the comparison adds 1 to the top of the
            // outer two, making them start lower. All reach below 7.5, into the palm, so that the
            // shapes join.
            for (int i = 0; i < 4; ++i)
                h.addRoundedRect(QRectF(3.5 + 2.3 * i, 2.5 + (i == 0 || i == 3), 2, 7), 1, 1);
            // Must be set before simplified(), which merges by the fill rule: the default odd-even
            // rule would turn the overlaps of fingers and palm into holes. Merging also keeps the
            // pen from drawing the inner edges.
            h.setFillRule(Qt::WindingFill);
            p.drawPath(h.simplified());
            break;
        }
        case TvlmGlyph::ZoomTool:
            Magnifier(p, 6.5, 6.5, 4.5);
            p.setPen(QPen(kInk, 1));
            p.drawLine(QPointF(4.5, 6.5), QPointF(8.5, 6.5));
            p.drawLine(QPointF(6.5, 4.5), QPointF(6.5, 8.5));
            break;
        case TvlmGlyph::NewPage:
            Sheet(p, QRectF(1.5, 1.5, 10, 13));
            p.setPen(QPen(kGreen, 2));
            p.drawLine(QPointF(12, 9), QPointF(12, 15));
            p.drawLine(QPointF(9, 12), QPointF(15, 12));
            break;
        case TvlmGlyph::DeletePage:
            Sheet(p, QRectF(1.5, 1.5, 10, 13));
            p.setPen(QPen(kRed, 2));
            p.drawLine(QPointF(9, 9), QPointF(15, 15));
            p.drawLine(QPointF(15, 9), QPointF(9, 15));
            break;
        case TvlmGlyph::EditPage:
            Sheet(p, QRectF(1.5, 1.5, 10, 13));
            // The flat cap ends the pencil's body exactly at (7, 12.5), where the thin tip begins;
            // the default square cap would run over it.
            p.setPen(QPen(QColor(200, 140, 30), 2.5, Qt::SolidLine, Qt::FlatCap));
            p.drawLine(QPointF(14.5, 5), QPointF(7, 12.5));
            p.setPen(QPen(kInk, 1));
            p.drawLine(QPointF(7, 12.5), QPointF(5.5, 14));
            break;
    }
}

QPixmap Render(TvlmGlyph g, int size) {
    QPixmap pm(size, size);
    // A new pixmap holds undefined pixels until it is filled.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // Has to precede Draw: at size 24 the factor is 1.5, so a pen of 1 unit becomes 1.5 pixels,
    // which antialiasing smooths.
    p.scale(size / 16.0, size / 16.0);
    Draw(p, g);
    return pm;
}

}  // namespace

QIcon ToolbarIcon(TvlmGlyph glyph) {
    // Drawn once per process: every preview window's tool bar asks for the same pictures.
    // Kept to the end, never destroyed after the application object that made them.
    static auto* made = new std::map<TvlmGlyph, QIcon>;
    // One lookup serves both cases: added is true only when the glyph had no entry, and the empty
    // icon just inserted is then filled in place.
    auto [at, added] = made->try_emplace(glyph);
    if (added)
        for (int size : {16, 24, 32, 48}) at->second.addPixmap(Render(glyph, size));
    return at->second;
}

namespace {

// A file that cannot be opened gives an empty string, the same as an empty file; otherwise the
// bytes are returned unchanged.
std::string Resource(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : std::string();
}

}  // namespace

std::string AppIconSvg() {
    return Resource(":/icons/scalable/apps/vl3view.svg");
}

std::string FileTypeIconSvg() {
    return Resource(":/icons/scalable/mimetypes/application-x-velmar3-report.svg");
}

QIcon AppIcon() {
    // Decoded once (each window and the application take it); kept like the glyphs above.
    static const QIcon* icon = [] {
        auto* made = new QIcon;
        // One arg() replaces both %1 marks, so 24 gives the folder 24x24. Each size listed needs
        // its picture among the built-in resources.
        for (int size : {16, 22, 24, 32, 48, 64, 128, 256})
            made->addFile(QString(":/icons/%1x%1/apps/vl3view.png").arg(size), QSize(size, size));
        return made;
    }();
    return *icon;
}
