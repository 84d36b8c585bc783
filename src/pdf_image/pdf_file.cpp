// The PDF document: pages and fonts in their lists, and the document written in one go
// (header, catalog, information, page tree, fonts, pages, cross-reference table, trailer).
#include "pdf_image/pdf_file.h"

#include <cstdio>
#include <ctime>

#include "objects/page.h"
#include "pdf_image/pdf_file_sfnt.h"
#include "pdf_image/pdf_spool.h"
#include "platform/bitmap.h"
#include "platform/codepage.h"
#include "platform/errors.h"
#include "platform/font.h"
#include "platform/stream.h"

namespace {

std::string LocalTimestamp() {
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    char buf[32];
    // tm_year counts from 1900 and tm_mon from 0, so a tm_mon of 2 prints as 03. The result has 14
    // digits and carries no time zone.
    std::snprintf(buf, sizeof buf, "%04d%02d%02d%02d%02d%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                  tm.tm_hour, tm.tm_min, tm.tm_sec);
    return buf;
}

const char* const kProducer = "Velmar3 report viewer";

}  // namespace

TvlmPDFFile::TvlmPDFFile() = default;
// Defined here because the header only declares TvlmPDFSpool, which spool_ has to delete.
TvlmPDFFile::~TvlmPDFFile() = default;

TvlmPDFPage& TvlmPDFFile::AddPage(const TvlmReportPage& page) {
    return AddPage(page.Width(), page.Height());
}

TvlmPDFPage& TvlmPDFFile::AddPage(double width, double height) {
    const int32_t number = static_cast<int32_t>(Pages.size()) + 1;
    // Report units become points by the factor 0.75, so a width of 800 gives 600. The page is held
    // by pointer, so the returned reference stays valid when Pages grows.
    Pages.push_back(std::make_unique<TvlmPDFPage>(*this, number, width * 0.75, height * 0.75));
    return *Pages.back();
}

int32_t TvlmPDFFile::AddFont(const TFont& font) {
    return AddFont(font, TvlmPDFFontKind::TrueType, nullptr);
}

int32_t TvlmPDFFile::AddFont(const TFont& font, TvlmPDFFontKind kind, const plat::FontFace* face) {
    // Size is not compared: it belongs to the operator that selects the font, so one entry serves
    // text of every size.
    for (size_t i = 0; i < Fonts.size(); ++i) {
        const TvlmPDFFont& f = *Fonts[i];
        if (f.Kind != kind) continue;
        // An embedded subset serves every font drawn by its face.
        if (kind == TvlmPDFFontKind::Identity
                ? f.Face == face
                : f.Font.Name() == font.Name() && f.Font.Style() == font.Style() &&
                      f.Font.Charset() == font.Charset())
            return static_cast<int32_t>(i);
    }
    // A face passed in counts only for Identity fonts; the other kinds look theirs up from name,
    // style and character set.
    if (!face || kind != TvlmPDFFontKind::Identity)
        face =
            &plat::FontFace::Get(font.Name(), font.Style() & fsBold, font.Style() & fsItalic, font.Charset());
    // The position fixes the font's object numbers, 5 to 9 for position 0 and 10 to 14 for
    // position 1, so entries must not be removed or reordered.
    const int32_t position = static_cast<int32_t>(Fonts.size());
    Fonts.push_back(std::make_unique<TvlmPDFFont>(*this, position, font, kind, *face));
    return position;
}

TvlmPDFSpool& TvlmPDFFile::Spool() {
    // Created on first use, so a later change of SpoolFolder has no effect.
    if (!spool_) spool_ = std::make_unique<TvlmPDFSpool>(SpoolFolder);
    return *spool_;
}

bool TvlmPDFFile::Embeddable(const plat::FontFace& face) {
    // Cached by address, which holds because faces live as long as the process.
    auto it = embeddable_.find(&face);
    if (it == embeddable_.end()) it = embeddable_.emplace(&face, vlmpdf::HasTrueTypeOutlines(face)).first;
    return it->second;
}

int32_t TvlmPDFFile::AddImage(const plat::Bitmap& bitmap) {
    // Two independent hashes of the size and pixels: a picture drawn on every page is the
    // same bitmap each time, and compared this way it is neither kept nor deflated again.
    uint64_t a = 1469598103934665603ull, b = 0x9E3779B97F4A7C15ull;
    auto mix = [&](uint64_t v) {
        a = (a ^ v) * 1099511628211ull;
        b = (b ^ (v + 0x632BE59BD9B4E019ull)) * 0xFF51AFD7ED558CCDull;
        b ^= b >> 29;
    };
    // The size goes in first, so that a 2 by 8 and a 4 by 4 picture with the same pixels stay
    // distinct. The top byte of a pixel is masked out because it is not written either.
    mix(static_cast<uint64_t>(bitmap.Width()));
    mix(static_cast<uint64_t>(bitmap.Height()));
    for (uint32_t p : bitmap.Pixels()) mix(p & 0xFFFFFF);
    // The index entry takes the position that the push_back below fills. For a known picture
    // emplace changes nothing, and its old position is returned.
    auto [it, added] = imageIndex_.emplace(std::make_pair(a, b), static_cast<int32_t>(images_.size()));
    if (!added) return it->second;
    std::string samples;
    samples.reserve(bitmap.Pixels().size() * 3);
    for (uint32_t p : bitmap.Pixels()) {
        // Three bytes per pixel in the order DeviceRGB expects: 0xFF8000 becomes FF 80 00.
        samples += static_cast<char>((p >> 16) & 0xFF);
        samples += static_cast<char>((p >> 8) & 0xFF);
        samples += static_cast<char>(p & 0xFF);
    }
    // Images are deflated whatever Compressed says, matching the fixed /FlateDecode filter in the
    // image dictionary.
    const std::string z = Deflate(samples);
    images_.push_back({bitmap.Width(), bitmap.Height(), Spool().Append(z), z.size()});
    return it->second;
}

bool TvlmPDFFile::EmbedsAsOpenType(const plat::FontFace& face) {
    // The switch is tested on each call and is not part of the cached answer. Faces with TrueType
    // outlines never take this way.
    if (!EmbedOpenType || Embeddable(face)) return false;
    auto it = openType_.find(&face);
    if (it == openType_.end()) it = openType_.emplace(&face, vlmpdf::HasCffOutlines(face)).first;
    return it->second;
}

void TvlmPDFFile::SaveToStream(plat::Stream& stream) {
    TvlmPDFOutput out(stream);
    WriteToStream(out);
    // The output buffers its lines, so they have to reach the stream before the caller closes it.
    out.Flush();
}

void TvlmPDFFile::WriteToStream(TvlmPDFOutput& out) {
    Offset = out.Position();
    FontBase = FirstFontObject;
    // All numbers are settled before the first object is written, because the catalog and the page
    // tree refer to objects that come later. No font, page, link or outline item may be added from
    // here on. With two fonts PageBase is 14, and the pages' dictionaries are objects 15, 17, 19
    // and so on.
    PageBase = FirstFontObject + 5 * static_cast<int32_t>(Fonts.size());
    // Taken once, so that the creation and modification dates agree.
    const std::string date = Timestamp.empty() ? LocalTimestamp() : Timestamp;

    out.Line("%PDF-1.3");
    // Four bytes above 127 in a comment tell transfer programs that the file is binary.
    out.Line("%\xE2\xE3\xCF\xD3");

    out.BeginObject(1);
    out.Line("<<");
    out.Line("/Type /Catalog");
    out.Line("/Pages 3 0 R");
    // Objects past the fixed numbering: the outline, then each page's link annotations.
    const int32_t extra = PageBase + 2 * static_cast<int32_t>(Pages.size()) + 1;
    int32_t next = extra + (Outline.empty() ? 0 : 1 + static_cast<int32_t>(Outline.size()));
    for (const auto& p : Pages) {
        p->FirstLinkObject = next;
        next += static_cast<int32_t>(p->Links.size());
    }
    // Images are numbered last, so their count does not shift any other object.
    ImageBase = next;
    if (!Outline.empty()) out.Line("/Outlines " + std::to_string(extra) + " 0 R");
    out.Line(Outline.empty() ? "/PageMode /UseNone" : "/PageMode /UseOutlines");
    out.Line("/PageLayout /SinglePage");
    out.Line(">>");
    out.Line("endobj");

    out.BeginObject(2);
    out.Line("<<");
    out.Line(std::string("/Producer (") + kProducer + ")");
    out.Line("/Author (Velmar)");
    out.Line("/Subject (Velmar PDF export)");
    out.Line("/Creator (" + Toolkit.TextString(Creator) + ")");
    out.Line("/Title (" + Toolkit.TextString(Title) + ")");
    out.Line("/CreationDate (D:" + date + ")");
    out.Line("/ModDate (D:" + date + ")");
    out.Line(">>");
    out.Line("endobj");

    out.BeginObject(3);
    out.Line("<<");
    out.Line("/Type /Pages");
    std::string kids = "/Kids [";
    for (const auto& p : Pages) kids += std::to_string(PageObjectNumber(p->Number)) + " 0 R ";
    out.Line(kids + "]");
    out.Line("/Count " + std::to_string(Pages.size()));
    out.Line(">>");
    out.Line("endobj");

    // Follows the highest number in use, which sets the length of the cross-reference table. It
    // starts at the page tree, the last of the three fixed objects.
    int32_t highest = 3;
    for (const auto& f : Fonts) {
        f->WriteToStream(out);
        highest = std::max(highest, f->LastObjectNumber());
    }
    for (const auto& p : Pages) {
        p->WriteToStream(out);
        // Each page has two numbers, its dictionary and the one after it.
        highest = std::max(highest, PageObjectNumber(p->Number) + 1);
        if (!p->Links.empty())
            highest = std::max(highest, p->FirstLinkObject + static_cast<int32_t>(p->Links.size()) - 1);
    }
    if (!Outline.empty()) highest = std::max(highest, WriteOutline(out, extra));
    for (int32_t i = 0; i < ImageCount(); ++i) {
        const Image& image = images_[static_cast<size_t>(i)];
        out.BeginObject(ImageObjectNumber(i));
        out.Line("<< /Type /XObject /Subtype /Image /Width " + std::to_string(image.width) + " /Height " +
                 std::to_string(image.height) + " /ColorSpace /DeviceRGB /BitsPerComponent 8 /Length " +
                 std::to_string(image.size) + " /Filter /FlateDecode >>");
        out.Line("stream");
        Spool().CopyTo(out, image.at, image.size);
        // Ends the data with a line break before endstream; /Length does not count it.
        out.Line("");
        out.Line("endstream");
        out.Line("endobj");
        highest = std::max(highest, ImageObjectNumber(i));
    }

    // Taken before the xref line is written, because startxref must give the offset of that
    // keyword.
    XrefOffset = out.Position();
    const std::vector<uint64_t>& offsets = out.Offsets();
    out.Line("xref");
    // The count includes entry 0, so a highest number of 25 gives "0 26".
    out.Line("0 " + std::to_string(highest + 1));
    out.Line("0000000000 65535 f");
    // The table is one unbroken section, so numbers without an object need an entry too, such as 4
    // or those a font's kind leaves out. They are listed as free. Offset 0 can stand for "not in
    // use" because the header comes before every object.
    for (int32_t n = 1; n <= highest; ++n) {
        uint64_t at = static_cast<size_t>(n) < offsets.size() ? offsets[static_cast<size_t>(n)] : 0;
        char line[32];
        if (at != 0)
            std::snprintf(line, sizeof line, "%010llu 00000 n", static_cast<unsigned long long>(at));
        else
            std::snprintf(line, sizeof line, "0000000000 65535 f");
        // Readers find entries by position, so each must be exactly 20 bytes: 18 characters here
        // plus CR LF.
        out.Line(line);
    }
    out.Line("trailer");
    out.Line("<<");
    out.Line("/Size " + std::to_string(highest + 1));
    out.Line("/Root 1 0 R");
    out.Line("/Info 2 0 R");
    out.Line(">>");
    out.Line("startxref");
    out.Line(std::to_string(XrefOffset));
    out.Line("%%EOF");
}

// ---- navigation ----

std::string TvlmPDFFile::Utf16String(std::string_view ansi) {
    // Builds a hexadecimal string, which needs no escaping of brackets or backslashes: "A" becomes
    // <FEFF0041>.
    static const char* const hex = "0123456789ABCDEF";
    std::string out = "<FEFF";
    auto unit = [&out](uint32_t u) {
        for (int shift = 12; shift >= 0; shift -= 4) out += hex[(u >> shift) & 15];
    };
    for (char32_t c : plat::AnsiToUnicode(ansi)) {
        if (c < 0x20) c = U' ';  // line breaks and controls of a title
        if (c >= 0x10000 && c <= 0x10FFFF) {
            // Characters above FFFF are split into a surrogate pair: 1F600 leaves F600 after the
            // subtraction and gives D83D DE00.
            const uint32_t v = static_cast<uint32_t>(c) - 0x10000;
            unit(0xD800 + (v >> 10));
            unit(0xDC00 + (v & 0x3FF));
        } else {
            // Values beyond the Unicode range become the replacement character.
            unit(c > 0xFFFF ? 0xFFFD : static_cast<uint32_t>(c));
        }
    }
    return out + ">";
}

std::string TvlmPDFFile::Destination(int32_t page, double top) const {
    // The page must lie between 1 and the number of pages; WriteOutline checks this before
    // calling. On a page 842 points high, a top of 100 gives 842 - 75 = 767. The null keeps the
    // reader's current zoom.
    const TvlmPDFPage& p = *Pages[static_cast<size_t>(page - 1)];
    return "[" + std::to_string(PageObjectNumber(page)) + " 0 R /XYZ 0 " + TvlmPDFToolkit::Number(p.Y(top)) +
           " null]";
}

int32_t TvlmPDFFile::WriteOutline(TvlmPDFOutput& out, int32_t first) {
    // Items are objects first + 1 + i; the tree is walked by index lists, never recursively.
    const size_t n = Outline.size();
    std::vector<std::vector<int32_t>> children(n + 1);  // the last list is the root's
    for (size_t i = 0; i < n; ++i) {
        const int32_t parent = Outline[i].Parent;
        // A parent counts only if it stands before its item; otherwise the item moves to the top
        // level. This also rules out cycles. Parents -1, -1, 0, 1 give the root items 0 and 1,
        // item 0 the child 2, and item 1 the child 3.
        const bool valid = parent >= 0 && static_cast<size_t>(parent) < i;
        children[valid ? static_cast<size_t>(parent) : n].push_back(static_cast<int32_t>(i));
    }
    auto number = [first](int32_t i) { return std::to_string(first + 1 + i) + " 0 R"; };
    const std::vector<int32_t>& top = children[n];
    out.BeginObject(first);
    out.Line("<<");
    out.Line("/Type /Outlines");
    if (!top.empty()) {
        out.Line("/First " + number(top.front()));
        out.Line("/Last " + number(top.back()));
    }
    // Counts the visible items, which are just the top level because every item with children is
    // written closed.
    out.Line("/Count " + std::to_string(top.size()));
    out.Line(">>");
    out.Line("endobj");
    // Parent and neighbours of each item.
    std::vector<int32_t> parentOf(n, -1), prev(n, -1), next(n, -1);
    // Each item is in exactly one list, so this pass sets its parent and neighbours once. The
    // first and last of a list keep -1 on their open side, and no /Prev or /Next is written there.
    for (size_t list = 0; list <= n; ++list) {
        const std::vector<int32_t>& c = children[list];
        for (size_t k = 0; k < c.size(); ++k) {
            const size_t i = static_cast<size_t>(c[k]);
            parentOf[i] = list == n ? -1 : static_cast<int32_t>(list);
            if (k > 0) prev[i] = c[k - 1];
            if (k + 1 < c.size()) next[i] = c[k + 1];
        }
    }
    for (size_t i = 0; i < n; ++i) {
        const TvlmPDFOutlineItem& item = Outline[i];
        out.BeginObject(first + 1 + static_cast<int32_t>(i));
        out.Line("<<");
        out.Line("/Title " + Utf16String(item.Title));
        // Top-level items name the outline root, object first, as their parent.
        out.Line("/Parent " + (parentOf[i] < 0 ? std::to_string(first) + " 0 R" : number(parentOf[i])));
        if (prev[i] >= 0) out.Line("/Prev " + number(prev[i]));
        if (next[i] >= 0) out.Line("/Next " + number(next[i]));
        const std::vector<int32_t>& c = children[i];
        if (!c.empty()) {
            out.Line("/First " + number(c.front()));
            out.Line("/Last " + number(c.back()));
            // A negative count marks the item as closed. Its size is the number of direct
            // children, as those are closed themselves.
            out.Line("/Count -" + std::to_string(c.size()));  // closed
        }
        // An item with DestPage 0 is written without a destination, so its title still shows in
        // the tree.
        if (item.DestPage >= 1 && static_cast<size_t>(item.DestPage) <= Pages.size())
            out.Line("/Dest " + Destination(item.DestPage, item.DestTop));
        out.Line(">>");
        out.Line("endobj");
    }
    // With first 21 and four items the last object is 25, just below the first link annotation.
    return first + static_cast<int32_t>(n);
}
