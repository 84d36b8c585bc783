// Page content of the PDF writer: memos, lines and rectangles as vector operators, every
// other object drawn by its own code into a bitmap and placed as an inline JPEG image.
#include <algorithm>
#include <cmath>

#include "objects/draw_text.h"
#include "objects/drawing_problems.h"
#include "objects/graphic_views.h"
#include "objects/memo.h"
#include "pdf_image/pdf_file.h"
#include "pdf_image/pdf_spool.h"
#include "platform/bitmap.h"
#include "platform/canvas.h"
#include "platform/codepage.h"
#include "platform/errors.h"
#include "platform/font.h"
#include "platform/numbers.h"
#include "storage/report.h"
#include "storage/resources.h"

namespace {

// Coordinates, sizes and pen widths in the content stream go through this one formatter, so they
// share its number syntax.
std::string N(double v) {
    return TvlmPDFToolkit::Number(v);
}

// An empty string counts as blank, and so do spaces and control characters. Bytes are compared
// unsigned, so a byte of 128 or more is visible text.
bool Blank(std::string_view s) {
    for (unsigned char c : s)
        if (c > ' ') return false;
    return true;
}

bool AllBelow128(std::string_view s) {
    for (unsigned char c : s)
        if (c >= 128) return false;
    return true;
}

// A line's bytes cut into runs of single-byte characters below 128 and runs of the others
// (true for the first kind).
std::vector<std::pair<bool, std::string>> LatinRuns(std::string_view bytes) {
    std::vector<std::pair<bool, std::string>> runs;
    for (size_t i = 0; i < bytes.size();) {
        const unsigned char b = static_cast<unsigned char>(bytes[i]);
        const bool latin = b < 128;
        const size_t n = !latin && plat::IsLeadByte(b) && i + 1 < bytes.size() ? 2 : 1;
        if (runs.empty() || runs.back().first != latin) runs.emplace_back(latin, std::string());
        runs.back().second.append(bytes.substr(i, n));
        i += n;
    }
    return runs;
}

// Larger objects are drawn at a reduced scale, so that a hostile size cannot ask for
// gigabytes; the image still fills the object's rectangle.
constexpr double kMaxImagePixels = 16'000'000;
// A second limit is needed for long thin objects: 100000 by 10 is only a million pixels, yet a
// JPEG header holds each side in 16 bits.
constexpr double kMaxImageSide = 65000;

constexpr int32_t kSymbolCharset = 2;

// One text operator's worth of a line: the font position and its show string.
struct Segment {
    // Position in File->Fonts as AddFont returns it, and the value SelectFont compares and turns
    // into a resource name.
    int32_t font = 0;
    std::string show;
    // The embedded face has no such style: the screen makes it up, so the document must.
    bool synthBold = false, synthItalic = false;
};

// The slant of made-up italics: 12 degrees, as the screen's oblique faces lean.
constexpr double kSyntheticSlant = 0.2126;

}  // namespace

TvlmPDFPage::TvlmPDFPage(TvlmPDFFile& file, int32_t number, double width, double height)
    : Number(number), File(&file), Width(width), Height(height) {}

// Each operator ends in a line break, so callers can join pieces without a separator of their own.
void TvlmPDFPage::Op(std::string_view line) {
    Content.append(line);
    Content.append("\r\n");
}

// The caller owns current and passes it to each call, so a run of text in one font writes a single
// Tf. Position 2 gives /F10; that name has to match the one WriteToStream lists in the page's font
// resources.
void TvlmPDFPage::SelectFont(int32_t position, const TFont& font, int32_t& current) {
    if (position == current) return;
    current = position;
    Op("/F" + std::to_string(5 * position) + " " + std::to_string(font.Size()) + " Tf");
}

void TvlmPDFPage::AddObject(TvlmView& view) {
    if (finished_) throw plat::Error(vlmGet("pdPageFinished"));
    if (auto* memo = dynamic_cast<TvlmCustomMemoView*>(&view)) {
        if (memo->Rotation() == 0 && (memo->BrushStyle == bsSolid || memo->BrushStyle == bsClear))
            AddMemo(*memo);
        else
            AddPicture(view);
        return;
    }
    const double l = view.AbsLeft(), t = view.AbsTop(), w = view.Width(), h = view.Height();
    if (dynamic_cast<TvlmCustomLineView*>(&view)) {
        Op(TvlmPDFToolkit::ColorText(view.Frame.Color) + " RG");
        Op(N(view.Frame.Width * 0.75) + " w");
        Op(N(X(l)) + " " + N(Y(t)) + " m");
        Op(N(X(l + w)) + " " + N(Y(t + h)) + " l");
        Op("S");
        return;
    }
    if (auto* shape = dynamic_cast<TvlmShapeView*>(&view); shape && shape->Shape == skRectangle) {
        Op(TvlmPDFToolkit::ColorText(view.Frame.Color) + " RG");
        Op(N(view.Frame.Width * 0.75) + " w");
        Op(TvlmPDFToolkit::ColorText(view.Color) + " rg");
        Op(N(X(l)) + " " + N(Y(t + h)) + " " + N(w * 0.75) + " " + N(h * 0.75) + " re");
        Op("B");
        return;
    }
    AddPicture(view);
}

// Background, frame and text are written in that order because later operators paint over earlier
// ones. An active highlight replaces the font and the colour together.
void TvlmPDFPage::AddMemo(TvlmCustomMemoView& memo) {
    const TFont font = memo.Highlight.Active ? memo.Highlight.Font : memo.Font();
    const int32_t color = memo.Highlight.Active ? memo.Highlight.Color : memo.Color;
    const double l = memo.AbsLeft(), t = memo.AbsTop(), w = memo.Width(), h = memo.Height();
    if (color != clNone) {
        Op(TvlmPDFToolkit::ColorText(color) + " rg");
        Op(N(X(l)) + " " + N(Y(t + h)) + " " + N(w * 0.75) + " " + N(h * 0.75) + " re");
        Op("f");
    }
    const TvlmFrame& frame = memo.Frame;
    if ((frame.Typ & 15) != 0 && frame.Color != clNone) {
        Op(TvlmPDFToolkit::ColorText(frame.Color) + " RG");
        Op(N(frame.Width * 0.75) + " w");
        // Every side is a path of its own, so any combination of sides can be drawn without
        // joining those that are not wanted.
        auto side = [&](double x1, double y1, double x2, double y2) {
            Op(N(X(x1)) + " " + N(Y(y1)) + " m");
            Op(N(X(x2)) + " " + N(Y(y2)) + " l");
            Op("S");
        };
        if (frame.Has(ftTop)) side(l, t, l + w, t);
        if (frame.Has(ftLeft)) side(l, t, l, t + h);
        if (frame.Has(ftBottom)) side(l, t + h, l + w, t + h);
        if (frame.Has(ftRight)) side(l + w, t, l + w, t + h);
    }
    AddMemoText(memo, font);
}

void TvlmPDFPage::AddMemoText(TvlmCustomMemoView& memo, const TFont& font) {
    // The lines as the layout engine breaks them for drawing; the engine keeps that layout
    // until its next text.
    memo.WrappedText(true);
    TvlmReport* report = memo.Report();
    TvlmDrawText& engine = report ? report->TextEngine() : GlobalTextEngine();
    TvlmDrawTextLock lock(engine);
    const std::vector<TvlmWrappedLine> lines = engine.WrappedLines();
    if (lines.empty()) return;
    const std::vector<std::string> ansi = engine.WrappedLinesAnsi();
    File->Toolkit.LineHeight = engine.LineHeight();
    engine.SetFont(font);
    const double k = 600.0 / engine.ScreenDPI();
    const plat::FontFace& primary =
        plat::FontFace::Get(font.Name(), font.Style() & fsBold, font.Style() & fsItalic, font.Charset());

    // Fonts of every line first: the font line before the colour names the first one used.
    std::vector<std::vector<Segment>> plans(lines.size());
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string& bytes = ansi[i];
        if (Blank(TvlmPDFToolkit::ContentString(bytes))) continue;
        std::vector<Segment>& plan = plans[i];
        // Symbol fonts index their glyphs by the bytes themselves, whatever the code page.
        if (AllBelow128(bytes) || !plat::IsDoubleByteCodePage() || font.Charset() == kSymbolCharset) {
            int32_t pos = File->AddFont(font);
            const TvlmPDFFont& simple = *File->Fonts[static_cast<size_t>(pos)];
            const bool embedded = File->EmbeddedFonts && File->Embeddable(*simple.Face);
            plan.push_back({pos, File->Fonts[static_cast<size_t>(pos)]->ShowText(bytes),
                            embedded && simple.Face->SyntheticBold(),
                            embedded && simple.Face->SyntheticItalic()});
            continue;
        }
        std::u32string text;
        for (char32_t c : lines[i].Text)
            if (c != 1) text += c;
        // Runs of the characters each face draws, as the screen shows them.
        std::vector<std::pair<const plat::FontFace*, std::u32string>> runs;
        bool embed = File->EmbeddedFonts;
        for (char32_t c : text) {
            const plat::FontFace* face = &primary.FaceFor(c);
            if (runs.empty() || runs.back().first != face) runs.emplace_back(face, std::u32string());
            runs.back().second += c;
            embed = embed && File->Embeddable(*face);
        }
        if (embed) {
            for (const auto& [face, run] : runs) {
                int32_t pos = File->AddFont(font, TvlmPDFFontKind::Identity, face);
                plan.push_back({pos, File->Fonts[static_cast<size_t>(pos)]->ShowGlyphs(run),
                                face->SyntheticBold(), face->SyntheticItalic()});
            }
        } else {
            // Latin runs of a mixed line go in the simple font: a reader that substitutes the
            // collection's font would draw its proportional Latin at the face's widths.
            for (const auto& [latin, run] : LatinRuns(bytes)) {
                int32_t pos =
                    latin ? File->AddFont(font) : File->AddFont(font, TvlmPDFFontKind::CMap, &primary);
                plan.push_back({pos, File->Fonts[static_cast<size_t>(pos)]->ShowText(run)});
            }
        }
    }
    int32_t current = -1;
    auto firstUsed = std::find_if(plans.begin(), plans.end(), [](const auto& p) { return !p.empty(); });
    SelectFont(firstUsed != plans.end() ? firstUsed->front().font : File->AddFont(font), font, current);
    Op(TvlmPDFToolkit::ColorText(font.Color()) + " rg");

    const double left = memo.AbsLeft() + memo.GapX, avail = memo.Width() - memo.GapX;
    const double top = memo.AbsTop() + memo.GapY - 1, height = memo.Height() - memo.GapY;
    const double lh = File->Toolkit.LineHeight;
    const double n = static_cast<double>(lines.size());
    for (size_t i = 0; i < lines.size(); ++i) {
        if (plans[i].empty()) continue;
        double tw = 0;
        if (memo.HAlign == haCenter || memo.HAlign == haRight) {
            int64_t sum = 0;
            for (int32_t a : engine.MeasureCanvas().CharAdvances(lines[i].Text)) sum += a;
            tw = static_cast<double>(sum) / k;
        }
        double x = left;
        if (memo.HAlign == haCenter) x = left + avail / 2 - tw / 2;
        if (memo.HAlign == haRight) x = left + avail - tw;
        const double di = static_cast<double>(i);
        double y = top + (di + 1) * lh;
        if (memo.VAlign == vaCenter) y = top + height / 2 - n * lh / 2 + (di + 1) * lh;
        if (memo.VAlign == vaBottom) y = top + height - (n - di - 1) * lh;

        SelectFont(plans[i].front().font, font, current);
        Op("BT");
        // A line slants as a whole: its segments follow each other from one text matrix.
        const bool slanted =
            std::any_of(plans[i].begin(), plans[i].end(), [](const Segment& s) { return s.synthItalic; });
        if (slanted)
            Op("1 0 " + N(kSyntheticSlant) + " 1 " + N(X(x)) + " " + N(Y(y)) + " Tm");
        else
            Op(N(X(x)) + " " + N(Y(y)) + " Td");
        bool stroked = false;
        for (const Segment& s : plans[i]) {
            SelectFont(s.font, font, current);
            if (s.synthBold != stroked) {
                // Bold made up by filling and stroking the outlines with a pen of a 24th
                // of the size, which widens them as the screen's emboldening does.
                if (s.synthBold) {
                    Op(TvlmPDFToolkit::ColorText(font.Color()) + " RG");
                    Op(N(font.Size() / 24.0) + " w");
                }
                Op(s.synthBold ? "2 Tr" : "0 Tr");
                stroked = s.synthBold;
            }
            Op(s.show);
        }
        // The rendering mode outlives the text object; later text starts from filling.
        if (stroked) Op("0 Tr");
        Op("ET");
    }
}

void TvlmPDFPage::AddPicture(TvlmView& view) {
    const double l = view.AbsLeft(), t = view.AbsTop(), w = view.Width(), h = view.Height();
    // Sizes from the file are bounded before the one pixel of frame is added; the bitmap is
    // scaled down to the image limits below anyway.
    double bw = static_cast<double>(plat::Round32(w)) + 1, bh = static_cast<double>(plat::Round32(h)) + 1;
    if (!(bw >= 1 && bh >= 1)) return;
    double scale = 1;
    if (bw * bh > kMaxImagePixels) scale = std::sqrt(kMaxImagePixels / (bw * bh));
    scale = std::min({scale, kMaxImageSide / bw, kMaxImageSide / bh});
    if (scale < 1) {
        bw = std::max(1.0, std::floor(bw * scale));
        bh = std::max(1.0, std::floor(bh * scale));
    }
    plat::Bitmap bitmap(static_cast<int32_t>(bw), static_cast<int32_t>(bh));
    {
        std::unique_ptr<plat::Canvas> canvas = plat::CreateBitmapCanvas(bitmap);
        try {
            view.Draw(*canvas, scale, scale, -l * scale, -t * scale);
        } catch (const plat::Error& e) {
            // The object shows as far as it drew; the page goes on.
            TvlmDrawingProblems::Report(e.what());
        }
    }
    std::string jpeg = plat::EncodeJpeg(bitmap, 100);
    Op("q");
    Op(N(w * 0.75) + " 0 0 " + N(h * 0.75) + " " + N(X(l)) + " " + N(Y(t + h)) + " cm");
    Op("BI");
    Op("/W " + std::to_string(bitmap.Width()));
    Op("/H " + std::to_string(bitmap.Height()));
    Op("/CS /RGB");
    Op("/BPC 8");
    Op("/I true");
    Op("/F [/DCT]");
    Op("ID");
    Content += jpeg;
    Op("");
    Op("EI");
    Op("Q");
}

// Moves the content to the file's spool and keeps just its place and size. A second call does
// nothing. The compression setting is remembered with the data, so the filter written later
// matches what was spooled.
void TvlmPDFPage::Finish() {
    if (finished_) return;
    spooledCompressed_ = File->Compressed;
    const std::string deflated = spooledCompressed_ ? TvlmPDFFile::Deflate(Content) : std::string();
    const std::string& data = spooledCompressed_ ? deflated : Content;
    spoolAt_ = File->Spool().Append(data);
    spoolSize_ = data.size();
    // Swapping with an empty string gives the memory back, which clear() need not do.
    std::string().swap(Content);
    finished_ = true;
}

void TvlmPDFPage::WriteToStream(TvlmPDFOutput& out) {
    Offset = out.Position();
    const int32_t number = File->PageObjectNumber(Number);
    out.BeginObject(number);
    out.Line("<<");
    out.Line("/Type /Page");
    out.Line("/Parent 3 0 R");
    out.Line("/MediaBox [0 0 " + N(Width) + " " + N(Height) + " ]");
    out.Line("/Resources <<");
    out.Line("/Font <<");
    for (const auto& f : File->Fonts)
        out.Line("/" + f->ResourceName() + " " + std::to_string(f->DictionaryNumber()) + " 0 R");
    out.Line(">>");
    out.Line("/XObject <<");
    for (int32_t i : Images)
        out.Line("/Im" + std::to_string(i) + " " + std::to_string(File->ImageObjectNumber(i)) + " 0 R");
    out.Line(">>");
    out.Line("/ProcSet [/PDF /Text /ImageC ]");
    out.Line(">>");
    out.Line("/Contents " + std::to_string(number + 1) + " 0 R");
    if (!Links.empty()) {
        std::string annots = "/Annots [";
        for (size_t i = 0; i < Links.size(); ++i)
            annots += std::to_string(FirstLinkObject + static_cast<int32_t>(i)) + " 0 R ";
        out.Line(annots + "]");
    }
    out.Line(">>");
    out.Line("endobj");

    Finish();
    out.BeginObject(number + 1);
    out.Line("<<");
    out.Line("/Length " + std::to_string(spoolSize_));
    out.Line(std::string("/Filter [") + (spooledCompressed_ ? "/FlateDecode" : "") + " ]");
    out.Line(">>");
    out.Line("stream");
    File->Spool().CopyTo(out, spoolAt_, spoolSize_);
    if (spooledCompressed_) out.Line("");
    out.Line("endstream");
    out.Line("endobj");

    for (size_t i = 0; i < Links.size(); ++i) {
        const TvlmPDFLink& link = Links[i];
        out.BeginObject(FirstLinkObject + static_cast<int32_t>(i));
        out.Line("<<");
        out.Line("/Type /Annot");
        out.Line("/Subtype /Link");
        out.Line("/Rect [" + N(X(link.Left)) + " " + N(Y(link.Top + link.Height)) + " " +
                 N(X(link.Left + link.Width)) + " " + N(Y(link.Top)) + "]");
        out.Line("/Border [0 0 0]");
        if (link.DestPage > 0)
            out.Line("/Dest " + File->Destination(link.DestPage, link.DestTop));
        else
            out.Line("/A << /S /URI /URI (" + TvlmPDFToolkit::ContentString(link.Uri) + ") >>");
        out.Line(">>");
        out.Line("endobj");
    }
}
