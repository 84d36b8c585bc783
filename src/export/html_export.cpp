/*
 * Writes a report as HTML tables, either as one document or as one file per page, with optional
 * style sheet, pictures, navigator and frame set. BeginExport settles whether files may be placed
 * beside the target and prepares the matrix that collects the report's objects. With Multipage,
 * EndPage writes and clears that matrix after each page; otherwise WriteOutput writes it whole at
 * the end. Both go through WriteTable, which calls Cell for each object and, through it, CellText.
 * The path helpers must agree with one another, because files are created under PictureFolder
 * while links to them are built from LinkPrefix or FramePrefix.
 */
#include "export/html_export.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "export/export_output.h"
#include "objects/html_tags.h"
#include "objects/page.h"
#include "platform/bitmap.h"
#include "platform/codepage.h"
#include "platform/errors.h"
#include "platform/numbers.h"
#include "platform/temp_file.h"
#include "platform/ui_services.h"
#include "platform/url_policy.h"
#include "storage/report.h"
#include "storage/resources.h"

namespace {

// Paths written into links: bytes that would end the attribute or change the URL's meaning
// are percent-encoded.
std::string UrlPath(const std::string& path) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : path) {
        // Works on bytes, so a UTF-8 "é" becomes "%C3%A9" and a space "%20". The slash passes
        // unchanged, which lets whole paths be given. NUL is caught by the first test, before
        // strchr could match it with its own terminator.
        if (c <= ' ' || c >= 0x7F || std::strchr("\"#%<>?&'\\", c)) {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

// A value inside a double-quoted JavaScript string in a script element.
std::string JsString(const std::string& s) {
    // Writing "<" as \x3c keeps a value such as "</script>" from ending the script element, since
    // the HTML parser looks for that tag even inside a string. Line breaks become blanks because a
    // JavaScript string may not run across lines.
    std::string out;
    for (char c : s) {
        if (c == '\\' || c == '"')
            out += '\\', out += c;
        else if (c == '<')
            out += "\\x3c";
        else if (c == '\r' || c == '\n')
            out += ' ';
        else if (!IsStrayControl(static_cast<unsigned char>(c)))
            out += c;
    }
    return out;
}

// A font name as a style-sheet value: characters that could end the rule or the style
// element are dropped.
std::string CssName(const std::string& ansi) {
    // The name is converted to UTF-8 first, so the filter sees the bytes that will be written. A
    // NUL is dropped too, because strchr finds it as the terminator of the list.
    std::string out;
    for (char c : plat::AnsiToUtf8(ansi))
        if (!std::strchr("<>{};\"\\", c) && !IsStrayControl(static_cast<unsigned char>(c))) out += c;
    return out;
}

// The folder of a file as an absolute path with a trailing "/".
std::string AbsoluteFolder(const std::string& file) {
    std::error_code ec;
    std::filesystem::path p = std::filesystem::absolute(file, ec);
    // If the absolute path cannot be determined, the folder is used as it was given. Normalising
    // removes "." and ".." steps, so "/a/b/../c.html" yields "/a/".
    return ec ? FileFolder(file) : FileFolder(p.lexically_normal().string());
}

// Indexed by the alignment numbers of a style; WriteTable masks or checks the number so that it
// stays inside these arrays.
const char* kHAlign[] = {"Left", "Right", "Center", "Justify"};
const char* kVAlign[] = {"Top", "Bottom", "Middle"};

// Template of the navigator page; WriteNavigator fills in the marks %1 to %4. DoPage ignores a
// number outside 1 to vlPgCnt, or the current page, and puts the current number back into the edit
// field. For a valid one it loads either a page file or an anchor in main.html, and UpdateNav then
// disables the buttons that lead nowhere. The frame name mainFrame must match the one in
// WriteFrameset.
const char* kNavigator =
    "<html><head><style type=\"text/css\"><!--\r\n"
    "body { font-family: Tahoma; font-size: 8px; font-weight: bold; font-style: normal; text-align: center; "
    "vertical-align: middle; }\r\n"
    "input {text-align: center}\r\n"
    ".nav { font : 9pt Tahoma; color : #283e66; font-weight : bold; text-decoration : none;}\r\n"
    "--></style><script language=\"javascript\" type=\"text/javascript\"><!--\r\n"
    "  var vlPgCnt = %1; var vlRepName = \"%2\"; var vlMultipage = %3; var vlPrefix=\"%4\"; "
    "var vlCurPage = 1;\r\n"
    "  function DoPage(PgN) {\r\n"
    "    PgN = parseInt(PgN, 10);\r\n"
    "    if ((PgN > 0) && (PgN <= vlPgCnt) && (PgN != vlCurPage)) {\r\n"
    "      if (vlMultipage > 0)  parent.mainFrame.location = vlPrefix + PgN + \".html\";\r\n"
    "      else parent.mainFrame.location = vlPrefix + \"main.html#\" + PgN;\r\n"
    "      UpdateNav(PgN); } else document.PgForm.PgEdit.value = vlCurPage; }\r\n"
    "  function UpdateNav(PgN) {\r\n"
    "    vlCurPage = PgN; document.PgForm.PgEdit.value = PgN;\r\n"
    "    if (PgN == 1) { document.PgForm.bFirst.disabled = 1; document.PgForm.bPrev.disabled = 1; }\r\n"
    "    else { document.PgForm.bFirst.disabled = 0; document.PgForm.bPrev.disabled = 0; }\r\n"
    "    if (PgN == vlPgCnt) { document.PgForm.bNext.disabled = 1; document.PgForm.bLast.disabled = 1; }\r\n"
    "    else { document.PgForm.bNext.disabled = 0; document.PgForm.bLast.disabled = 0; } }\r\n"
    "--></script></head>\r\n"
    "<body bgcolor=\"#DDDDDD\" text=\"#000000\" leftmargin=\"0\" topmargin=\"4\" "
    "onload=\"UpdateNav(vlCurPage)\">\r\n"
    "<form name=\"PgForm\" onsubmit=\"DoPage(document.forms[0].PgEdit.value); return false;\" "
    "action=\"\">\r\n"
    "<table cellspacing=\"0\" align=\"left\" cellpadding=\"0\" border=\"0\" width=\"100%\">\r\n"
    "<tr valign=\"center\">\r\n"
    "<td width=\"60\" align=\"center\"><button name=\"bFirst\" class=\"nav\" type=\"button\" "
    "onclick=\"DoPage(1); "
    "return false;\">First</button></td>\r\n"
    "<td width=\"60\" align=\"center\"><button name=\"bPrev\" class=\"nav\" type=\"button\" "
    "onclick=\"DoPage(Math.max(vlCurPage - 1, 1)); return false;\">Prev</button></td>\r\n"
    "<td width=\"100\" align=\"center\"><input type=\"text\" class=\"nav\" name=\"PgEdit\" "
    "value=\"1\" size=\"4\" /></td>\r\n"
    "<td width=\"60\" align=\"center\"><button name=\"bNext\" class=\"nav\" type=\"button\" "
    "onclick=\"DoPage(vlCurPage + 1); return false;\">Next</button></td>\r\n"
    "<td width=\"60\" align=\"center\"><button name=\"bLast\" class=\"nav\" type=\"button\" "
    "onclick=\"DoPage(vlPgCnt); return false;\">Last</button></td>\r\n"
    "<td width=\"20\">&nbsp;</td>\r\n"
    "<td align=\"right\">Total pages: <script language=\"javascript\" type=\"text/javascript\"> "
    "document.write(vlPgCnt);</script></td>\r\n"
    "<td width=\"10\">&nbsp;</td>\r\n"
    "</tr></table></form></body></html>";

// The memo's style tags as the equivalent HTML, text escaped, lines joined by <br>.
std::string TaggedHtml(const TvlmIEMObject& object) {
    // A copy, because an empty last line is dropped so that it does not leave a trailing <br>.
    std::vector<std::string> lines = object.Lines;
    if (!lines.empty() && lines.back().empty()) lines.pop_back();
    const int32_t defColor = object.Style ? object.Style->Font.Color() : 0;
    TvlmHTMLTagsList parser;
    parser.Init(defColor, object.Style ? object.Style->Font.Size() : 10, 0);
    parser.AllowTags = true;
    std::string out;
    for (size_t n = 0; n < lines.size(); ++n) {
        std::string line;
        for (char c : lines[n])
            if (c != '\x01') line += c;
        parser.NewLine();
        // Decoded to whole characters, so that one index i serves both the text and the parser's
        // records for it.
        std::u32string u = plat::AnsiToUnicode(line);
        parser.ParseLine(u);
        const TvlmHTMLTags& records = parser.Lines.back();
        if (n) out += "<br>";
        std::string closing;
        // No real key is -1, so the first character of a line opens its tags. The key starts
        // afresh on each line, and tags are closed at the line's end, so none stays open across a
        // <br>.
        int64_t key = -1;
        for (size_t i = 0; i < u.size(); ++i) {
            const TvlmHTMLTag* t = i < records.size() ? &records[i] : nullptr;
            const int32_t style = t ? t->FontStyle : 0;
            const int32_t color = t ? t->FontColor : defColor;
            // 0 is normal text, 1 is subscript and 2 is superscript.
            const int32_t shift = t && t->Reduced ? (t->Lowered ? 1 : 2) : 0;
            // Packs what decides the tags into one number: style bits from bit 0, the shift from
            // bit 4, the colour from bit 8. Bold (1) subscript (1) in colour 0xFF gives 1 + 16 +
            // 0xFF00 = 65297. Neighbouring characters with equal keys share one run of tags. The
            // colour goes through uint32_t so that a negative one does not spread its sign over
            // the other bits.
            const int64_t k = static_cast<int64_t>(style) | static_cast<int64_t>(shift) << 4 |
                              static_cast<int64_t>(static_cast<uint32_t>(color)) << 8;
            if (k != key) {
                out += closing;
                closing.clear();
                std::string open;
                if (color != defColor)
                    open += "<font color=\"" + HtmlColor(color) + "\">", closing = "</font>";
                static const struct {
                    int32_t bit;
                    const char* tag;
                } kTags[] = {{1, "b"}, {2, "i"}, {4, "u"}, {8, "s"}};
                for (const auto& tag : kTags)
                    if (style & tag.bit) {
                        open += std::string("<") + tag.tag + ">";
                        // Closing tags are put in front, so they come out in reverse order:
                        // "<b><i>" is matched by "</i></b>", with "</font>" last.
                        closing = std::string("</") + tag.tag + ">" + closing;
                    }
                if (shift) {
                    const char* s = shift == 1 ? "sub" : "sup";
                    open += std::string("<") + s + ">";
                    closing = std::string("</") + s + ">" + closing;
                }
                out += open;
                key = k;
            }
            out += EscapeMarkup(plat::UnicodeToUtf8(std::u32string_view(&u[i], 1)));
        }
        out += closing;
    }
    return out;
}

}  // namespace

TvlmHTMLExport::TvlmHTMLExport(bool unlisted) : TvlmTableExportFilter(unlisted) {}

TvlmHTMLExport::~TvlmHTMLExport() = default;

const TClassInfo& TvlmHTMLExport::Class() {
    using namespace props;
    using T = TvlmHTMLExport;
    static const TClassInfo cls(
        "TvlmHTMLExport", &TvlmCustomExportFilter::Class(), [] { return std::make_unique<TvlmHTMLExport>(); },
        viewprops::Concat(TvlmCustomExportFilter::Class().Props(),
                          {
                              BoolField("OpenAfterExport", false, &T::OpenAfterExport),
                              BoolField("FixedWidth", true, &T::FixedWidth),
                              BoolField("ExportPictures", true, &T::ExportPictures),
                              BoolField("PicsInSameFolder", false, &T::PicsInSameFolder),
                              BoolField("ExportStyles", true, &T::ExportStyles),
                              BoolField("Navigator", false, &T::Navigator),
                              BoolField("Multipage", false, &T::Multipage),
                              BoolField("MozillaFrames", false, &T::MozillaFrames),
                              StrField("FileName", &T::FileName),
                              BoolField("ShowProgress", true, &T::ShowProgress),
                              BoolField("UseJpeg", true, &T::UseJpeg),
                              BoolField("AbsLinks", false, &T::AbsLinks),
                              BoolField("RawMarkup", false, &T::RawMarkup),
                          }));
    return cls;
}

std::string TvlmHTMLExport::Description() const {
    return vlmGet("HTMLexport");
}

int TvlmHTMLExport::RunOptionsDialog() {
    return ExportDialogs().Run("TvlmHTMLExportDialog", *this);
}

// ---- file names ----

std::string TvlmHTMLExport::PictureFolder() const {
    // On disk the folder always sits beside the target, whatever the current directory.
    const std::string base = FileFolder(FileName) + FileStem(FileName);
    // Either a folder or a bare name prefix: for "/tmp/a.html" it is "/tmp/a.files/" or "/tmp/a.",
    // so that the first picture becomes "/tmp/a.files/img0.jpg" or "/tmp/a.img0.jpg". Callers
    // simply append a file name.
    return PicsInSameFolder ? base + "." : base + ".files/";
}

std::string TvlmHTMLExport::LinkPrefix() const {
    // Prefix for links written inside the pages and the navigator, so it depends on where those
    // sit. For "/tmp/a.html" it is "a." in the same folder, "/tmp/a.files/" with AbsLinks, empty
    // when the page itself lies in the side folder, and "a.files/" when a single page lies beside
    // that folder.
    const std::string stem = FileStem(FileName);
    if (PicsInSameFolder) return UrlPath(stem + ".");
    if (AbsLinks) return UrlPath(AbsoluteFolder(FileName) + stem + ".files/");
    // Page files and the navigator's main page sit in the folder with the pictures.
    if (Multipage || Navigator) return {};
    return UrlPath(stem + ".files/");
}

std::string TvlmHTMLExport::FramePrefix() const {
    // The frame set is written to FileName itself, outside the side folder, so unlike LinkPrefix
    // this one names the folder even with Multipage or Navigator.
    const std::string stem = FileStem(FileName);
    return UrlPath(PicsInSameFolder ? stem + "." : stem + ".files/");
}

std::string TvlmHTMLExport::Title() const {
    // The report title is converted from ANSI, while the file stem used in its place is taken as
    // it is.
    std::string title = ReportTitle();
    return EscapeMarkup(title.empty() ? FileStem(FileName) : plat::AnsiToUtf8(title));
}

// ---- protocol ----

namespace {

// A device or FIFO has no folder of its own: names built beside it (such as "/dev/null.files")
// would land in a system folder that has nothing to do with the export.
bool TargetTakesSideFiles(const std::string& path) {
    struct stat st {};
    // A path that stat cannot reach counts as acceptable, since a new target does not exist yet.
    return stat(path.c_str(), &st) != 0 || S_ISREG(st.st_mode);
}

std::string NoSideFilesMessage(const std::string& path) {
    std::string text = vlmGet("exNoSideFiles");
    if (size_t at = text.find("%s"); at != std::string::npos) text.replace(at, 2, path);
    return text;
}

}  // namespace

bool TvlmHTMLExport::BeginExport() {
    // Decided before StartRun, so a target that cannot take the requested pages is refused before
    // the run begins. Cell relies on this flag later when it meets a picture.
    sideFiles_ = TargetTakesSideFiles(FileName);
    // Pages and the navigator live only in the side folder: without it there is nothing to write.
    if (!sideFiles_ && (Multipage || Navigator)) throw plat::Error(NoSideFilesMessage(FileName));
    if (!StartRun()) return false;
    // Picture names start again at img0 for each run, not for each page, so pages of one export do
    // not overwrite each other's pictures.
    pictureCounter_ = 0;
    matrix_->ShowProgress = !Multipage && ShowProgress;
    matrix_->Tolerance = 0.5;
    matrix_->RotatedAsPicture = true;
    matrix_->MergeFrames = true;
    madeFolder_.clear();
    // The folder is remembered only if MakeSideFolder reports true; EndExport removes nothing but
    // a remembered folder.
    if (sideFiles_ && !PicsInSameFolder && plat::MakeSideFolder(PictureFolder())) {
        madeFolder_ = PictureFolder();
        plat::RemoveOnInterrupt(madeFolder_, true);
    }
    return true;
}

void TvlmHTMLExport::EndExport() {
    // A run that fails or is interrupted leaves no empty folder of its own behind.
    struct Forget {
        TvlmHTMLExport& self;
        ~Forget() {
            if (self.madeFolder_.empty()) return;
            // The interrupt registration is withdrawn first, whether the run failed or not, since
            // the folder's fate is decided here from now on.
            plat::KeepOnInterrupt(self.madeFolder_);
            // rmdir refuses a folder that still holds files, so pages or pictures already written
            // survive a failed run.
            if (self.RunFailed()) rmdir(self.madeFolder_.c_str());
            self.madeFolder_.clear();
        }
    } forget{*this};
    // The guard above acts once this returns, and also if it throws, so RunFailed is asked after
    // the base class has ended the run.
    TvlmTableExportFilter::EndExport();
}

void TvlmHTMLExport::EndPage(TvlmReportPage& page, int index) {
    if (!Multipage) {
        TvlmTableExportFilter::EndPage(page, index);
        return;
    }
    // A count above the stored one means this call comes while an exception is unwinding; the page
    // is then incomplete and must not be written.
    if (std::uncaught_exceptions() > pendingErrors_) failed_ = true;
    if (failed_ || !matrix_) return;
    matrix_->Prepare();
    // The running page number is the file name, which the "1.html" of the frame set and the
    // navigator's prefix + number + ".html" rely on.
    TvlmExportFile out(PictureFolder() + std::to_string(pagesStarted_) + ".html", true);
    WriteTable(out);
    out.Commit();
    // Empties the matrix so that the next page file does not repeat this page's objects.
    matrix_->Clear();
}

std::string TvlmHTMLExport::FormatName() const {
    return "HTML";
}

void TvlmHTMLExport::WriteOutput() {
    if (!Multipage) {
        if (ShowProgress) ExportProgress().Start(pagesStarted_ - 1, vlmGet("ProgressWait"), true, true);
        matrix_->Prepare();
        // With a navigator the table moves to main.html in the side folder, because FileName is
        // needed for the frame set. The file is opened before Cancel is checked; leaving without
        // Commit discards it.
        TvlmExportFile out(Navigator ? PictureFolder() + "main.html" : FileName, Navigator);
        if (ShowProgress && ExportProgress().CancelRequested()) {
            // Hidden here, the pressed Cancel ends with this run and cannot stop the next.
            ExportProgress().Hide();
            return;
        }
        WriteTable(out);
        out.Commit();
        if (ShowProgress) ExportProgress().Hide();
    }
    if (Navigator) {
        // The frame set comes after the table, page and navigator files it refers to, so the
        // target takes its new content once they exist.
        WriteNavigator();
        WriteFrameset();
    }
    // Without the frame set, several pages have no one file to show but the first page's.
    if (OpenAfterExport)
        plat::UiServices().OpenDocument(Multipage && !Navigator ? PictureFolder() + "1.html" : FileName);
}

void TvlmHTMLExport::WriteNavigator() {
    // The navigator sits with the pages it opens, and its links resolve against itself.
    const std::string prefix = LinkPrefix();
    std::string repName;
    // Without a source report the name stays empty; otherwise it is the file name without its
    // folder.
    if (SourceReport) {
        const std::string& f = SourceReport->FileName;
        size_t slash = f.find_last_of('/');
        repName = plat::AnsiToUtf8(slash == std::string::npos ? f : f.substr(slash + 1));
    }
    std::string text = kNavigator;
    // Replaces the first occurrence of a mark and leaves the text as it is when the mark is
    // absent.
    auto put = [&text](const std::string& mark, const std::string& value) {
        size_t at = text.find(mark);
        if (at != std::string::npos) text.replace(at, mark.size(), value);
    };
    put("%1", std::to_string(pagesStarted_));
    put("%2", JsString(repName));
    // Tells the script how to open page 3: "1" loads prefix + "3.html", "0" jumps to prefix +
    // "main.html#3", an anchor written by WriteTable.
    put("%3", Multipage ? "1" : "0");
    put("%4", JsString(prefix));
    TvlmExportFile out(PictureFolder() + "nav.html", true);
    out.Line(text);
    out.Commit();
}

void TvlmHTMLExport::WriteFrameset() {
    TvlmExportFile out(FileName);
    out.Line("<html><head>");
    out.Line("<title>" + Title() + "</title>");
    out.Line("<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\"></head>");
    out.Line("<script language=\"javascript\" type=\"text/javascript\"> var vlCurPage = 1; </script>");
    out.Line("<frameset rows=\"32,*\" frameborder=\"no\" frameborder=\"0\" framespacing=\"0\" cols=\"*\">");
    out.Line("<frame name=\"topFrame\" src=\"" + FramePrefix() + "nav.html\" noresize scrolling=\"no\">");
    // mainFrame is the name the navigator's script addresses through parent. It starts with page
    // 1, matching vlCurPage = 1 in the navigator.
    out.Line("<frame name=\"mainFrame\" src=\"" + FramePrefix() + (Multipage ? "1.html\">" : "main.html\">"));
    out.Line("</frameset><noframes><body bgcolor=\"#FFFFFF\" text=\"#000000\"></body></noframes>");
    out.Line("</html>");
    out.Commit();
}

// ---- the table ----

std::string TvlmHTMLExport::CellText(const TvlmIEMObject& object) const {
    std::string text;
    // RawMarkup takes precedence over style tags: the text then goes out as it stands, apart from
    // line breaks, quotes and stray control characters.
    if (object.StyleTags && !RawMarkup) {
        text = TrimText(TaggedHtml(object));
    } else {
        std::string utf8 = plat::AnsiToUtf8(CleanExportText(object.Text()));
        // One pass, however many lines: a memo may hold millions of line breaks.
        std::string escaped;
        escaped.reserve(utf8.size());
        // A byte-wise scan is sound in UTF-8, where the bytes of a multi-byte character are 0x80
        // or above and cannot be mistaken for CR, LF or markup. "a<b\r\nc" becomes "a&lt;b<br>c";
        // a lone CR or LF does not become a <br>.
        for (size_t i = 0; i < utf8.size(); ++i) {
            const char c = utf8[i];
            if (c == '\r' && i + 1 < utf8.size() && utf8[i + 1] == '\n') {
                escaped += "<br>";
                ++i;
            } else if (!RawMarkup) {
                AppendEscapedMarkup(escaped, c);
            } else if (c == '"') {
                escaped += "&quot;";
            } else if (!IsStrayControl(static_cast<unsigned char>(c))) {
                escaped += c;
            }
        }
        text = TrimText(escaped);
    }
    return text.empty() ? "&nbsp" : text;
}

std::string TvlmHTMLExport::Cell(const TvlmIEMObject& object, int32_t colSpan, int32_t rowSpan) {
    std::string s = "<td";
    // Spans of 1 are the HTML default and are left out to keep large tables smaller.
    if (colSpan >= 2) s += " colspan=\"" + std::to_string(colSpan) + "\"";
    if (rowSpan >= 2) s += " rowspan=\"" + std::to_string(rowSpan) + "\"";
    // The class number must equal the index in the style loop of WriteTable, which writes the rule
    // of the same name.
    if (ExportStyles) s += " class=\"s" + std::to_string(object.StyleIndex) + "\"";
    // A blank cell still gets a space as filler; at 1px that space does not push a low row taller.
    if (TrimText(object.Text()).empty()) s += " style=\"font-size:1px\"";
    s += ">";
    // Pages of the report, anchors and web or mail addresses become links; anything else
    // (javascript:, data:, file: ...) would run or open in the reader's browser, so it is
    // left out and the cell shows its text alone.
    std::string link = TrimText(object.Link);
    if (!link.empty()) {
        if (link[0] == '@') {
            // "@3" means page 3 of the report: the file "3.html" behind the link prefix with
            // Multipage, otherwise the anchor "#3" in the same document.
            const std::string page = TrimText(link.substr(1));
            if (Multipage)
                link = LinkPrefix() + UrlPath(page) + ".html";
            else
                link = "#" + UrlPath(page);
        } else if (link[0] == '#') {
            link = EscapeMarkup(plat::AnsiToUtf8(link));
        } else if (std::optional<std::string> safe = plat::SafeExternalUrl(plat::AnsiToUtf8(link))) {
            link = EscapeMarkup(*safe);
        } else {
            // The empty link also suppresses the closing tag at the end, so opening and closing
            // stay paired.
            link.clear();
        }
        if (!link.empty()) s += "<a href=\"" + link + "\">";
    }
    if (object.HasText) {
        s += CellText(object);
    } else if (object.Picture && !object.Picture->Empty()) {
        // The page streamed into a device so far cannot be taken back; the picture is refused
        // rather than written into the device's folder.
        if (!sideFiles_) throw plat::Error(NoSideFilesMessage(FileName));
        const std::string name = "img" + std::to_string(pictureCounter_) + (UseJpeg ? ".jpg" : ".bmp");
        // The picture is written when its cell is built, under the same name the img tag uses.
        // PictureFolder gives the place on disk and LinkPrefix the same place as seen from the
        // page.
        WritePictureFile(PictureFolder() + name, UseJpeg ? plat::EncodeJpeg(object.Picture->Bitmap(), 75)
                                                         : plat::EncodeBmp24(object.Picture->Bitmap()));
        s += "<img src=\"" + LinkPrefix() + name + "\" alt=\"\"/>";
        // Advanced after a successful write; being a member, it keeps counting from one page file
        // to the next.
        ++pictureCounter_;
    } else {
        s += "&nbsp";
    }
    if (!link.empty()) s += "</a>";
    return s + "</td>";
}

void TvlmHTMLExport::WriteTable(TvlmExportFile& out) {
    // The caller must have called Prepare on the matrix. Rows and columns are read as the gaps
    // between neighbouring grid lines, so n lines make n - 1 cells.
    TvlmIEMatrix& m = *matrix_;
    // Progress belongs to the single-document run; with Multipage the Cancel checks below answer
    // false without asking the progress window.
    const bool progress = !Multipage && ShowProgress;
    auto cancelled = [progress] { return progress && ExportProgress().CancelRequested(); };
    out.Line("<html><head>");
    out.Line("<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">");
    out.Line("<meta name=Generator content=\"Velmar3 report viewer\">");
    out.Line("<title>" + Title() + "</title>");
    if (ExportStyles) {
        out.Line("<style type=\"text/css\"><!-- ");
        out.Line(".page_break {page-break-before: always;}");
        for (int32_t i = 0; i < m.StyleCount(); ++i) {
            const TvlmIEMStyle& st = m.StyleAt(i);
            out.Line(".s" + std::to_string(i) + " {");
            const int32_t fs = st.Font.Style();
            // Font sizes are points and become pixels at 96 to the inch: 10 pt gives 13.33,
            // written as 13px.
            out.Line(" font-family: " + CssName(st.Font.Name()) +
                     ";\r\n font-size: " + std::to_string(plat::Round(st.Font.Size() * 96.0 / 72.0)) +
                     "px;\r\n color: " + HtmlColor(st.Font.Color()) + ";" +
                     ((fs & fsBold) ? " font-weight: bold;" : "") +
                     ((fs & fsItalic) ? " font-style: italic;" : " font-style: normal;") +
                     ((fs & fsUnderline) ? " text-decoration: underline;" : ""));
            out.Line(" background-color: " + HtmlColor(st.Color) + ";");
            if (st.FrameTyp & 15) {
                // Dashed and dotted frames keep their look; the browser draws the pattern.
                static const char* const kStyles[] = {"solid",  "dashed", "dotted",
                                                      "dashed", "dotted", "double"};
                // A frame style outside the six known patterns is drawn solid.
                out.Line(" border-color:" + HtmlColor(st.FrameColor) +
                         "; border-style: " + kStyles[st.FrameStyle < 6 ? st.FrameStyle : 0] + ";");
                const std::string width = std::to_string(plat::Round(st.FrameWidth)) + "px;";
                const char* sides[] = {"left", "right", "top", "bottom"};
                // Bits 0 to 3 stand for left, right, top and bottom. A FrameTyp of 5 gives left
                // and top the frame width and the others 0px; the zeros are needed because
                // border-style above applies to all four sides.
                for (int k = 0; k < 4; ++k)
                    out.Line(std::string(" border-") + sides[k] +
                             "-width: " + ((st.FrameTyp & (1 << k)) ? width : "0px;"));
            }
            // The mask keeps the horizontal index within four names, and an unknown vertical value
            // falls back to "Top".
            out.Line(std::string(" text-align: ") + kHAlign[st.HAlign & 3] +
                     "; vertical-align: " + kVAlign[st.VAlign < 3 ? st.VAlign : 0] + ";");
            out.Line("}");
        }
        out.Line("--></style>");
    }
    out.Line("</head>");
    out.Line("<body  bgcolor=\"#FFFFFF\" text=\"#000000\">");
    // Target for links to page 1; the anchors of later pages are written where their tables begin.
    out.Line("<a name=\"1\"></a>");
    // The opening tag is kept without its ">" because it is used again for each further page, with
    // the page_break class added.
    std::string table = "<table";
    if (FixedWidth) table += " width=\"" + std::to_string(plat::Round(m.MaxRight - m.ContentLeft)) + "\"";
    table += " border=\"0\" cellspacing=\"0\" cellpadding=\"0\"";
    // Fixed layout keeps the columns at the widths of the first row whatever a cell holds.
    if (FixedWidth) table += " style=\"table-layout:fixed\"";
    // A thin row of empty cells that states the column widths, repeated at the top of each table
    // because a fixed layout takes them from the first row. Grid lines at 0, 50.4 and 120 give
    // widths of 50 and 70.
    std::string header = "<tr height=\"1\">";
    for (int32_t c = 0; c + 1 < m.ColCount(); ++c)
        header += "<td width=\"" + std::to_string(plat::Round(m.X(c + 1) - m.X(c))) + "\"></td>";
    header += "</tr>";
    out.Line(table + ">");
    out.Line(header);
    bool tableOpen = true;
    int32_t page = 0;
    for (int32_t r = 0; r + 1 < m.RowCount(); ++r) {
        if (cancelled()) break;
        bool pageEnds = false;
        // The row whose lower edge reaches the page's offset is the last of that page. Both sides
        // are rounded so that a small fraction does not delay the break: 999.8 and 1000.2 both
        // count as 1000. A row ends at most one page.
        if (page < m.PageCount() && plat::Round(m.Y(r + 1)) >= plat::Round(m.PageAt(page).Offset)) {
            ++page;
            if (progress) ExportProgress().SetPosition(page);
            pageEnds = true;
        }
        // Heights are scaled down by 1.03, so 20.6 becomes 20. A row that rounds to 0 is raised to
        // 1 so that it keeps a height.
        int64_t h = plat::Round((m.Y(r + 1) - m.Y(r)) / 1.03);
        out.Line("<tr height=\"" + std::to_string(h == 0 ? 1 : h) + "\">");
        std::string cells;
        for (int32_t c = 0; c + 1 < m.ColCount(); ++c) {
            if (cancelled()) break;
            const int32_t index = m.CellAt(c, r);
            TvlmIEMObject* o = m.ObjectByIndex(index);
            // A grid position without an object needs an empty cell, or the cells after it would
            // slide to the left.
            if (!o) {
                cells += "<td></td>";
            } else if (!o->Written) {
                // An object covers several grid positions but gets one td, at the first position
                // met. One spanning two columns and two rows is written once, and its other three
                // positions add nothing, because colspan and rowspan already fill them.
                o->Written = 1;
                const TvlmIEMObjectList& p = m.PlacementOf(index);
                cells += Cell(*o, p.ColSpan, p.RowSpan);
            }
        }
        // If spans from above cover the whole row, the string is empty and Line writes nothing,
        // while the tr itself still counts for those rowspans.
        out.Line(cells);
        out.Line("</tr>");
        if (pageEnds) {
            out.Line("</table>");
            tableOpen = false;
            // A new table is opened only if another row follows. With 5 grid lines the rows are 0
            // to 3: after row 2 the test is 4 < 5, after row 3 it is 5 < 5 and no empty table is
            // left at the end.
            if (r + 2 < m.RowCount()) {
                // page was already advanced above, so the end of the first page writes anchor 2.
                out.Line("<a name=\"" + std::to_string(page + 1) + "\"></a>");
                out.Line(table + " class=\"page_break\">");
                out.Line(header);
                tableOpen = true;
            }
        }
    }
    // Closes the table unless the last row also ended a page and closed it there.
    if (tableOpen) out.Line("</table>");
    out.Line("</body></html>");
}
