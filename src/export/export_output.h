// What the table exports share: an output file that takes its name only when complete, and
// the text forms of colours, numbers and markup they write.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace plat {
class AtomicFileWriter;
class FileStream;
}  // namespace plat

// A file written under a temporary name in the target's folder and renamed over the target
// by Commit; destroyed without Commit, it leaves no trace. Errors are plat::FileError
// naming the target. A side file (a page or frame of a larger export) replaces a link of its
// name instead of writing through it.
class TvlmExportFile {
  public:
    explicit TvlmExportFile(const std::string& path, bool sideFile = false);
    ~TvlmExportFile();
    TvlmExportFile(const TvlmExportFile&) = delete;
    TvlmExportFile& operator=(const TvlmExportFile&) = delete;

    void Write(std::string_view bytes);
    // A non-empty string followed by CR LF; an empty one writes nothing.
    void Line(std::string_view text);
    const std::string& TempPath() const;
    // True for a device or FIFO, written in place: nothing written can be gone back to.
    bool Direct() const;
    void Commit();

  private:
    void Flush();
    std::string path_;
    std::string buffer_;
    std::unique_ptr<plat::AtomicFileWriter> writer_;
    std::unique_ptr<plat::FileStream> stream_;
};

// Writes a picture file beside an exported page (created exclusively, never through a link;
// not synced).
void WritePictureFile(const std::string& path, std::string_view bytes);

// "#rrggbb" of a stored colour (system colours resolved; no colour gives white).
std::string HtmlColor(int32_t color);
// A number with "." and at most 15 significant digits, whatever the locale.
std::string GeneralFloat(double v);
// Control characters that text formats cannot carry (XML refuses them, NUL ends strings in
// readers): every C0 character but TAB, LF and CR. Exports drop them.
constexpr bool IsStrayControl(char32_t c) {
    return c < 0x20 && c != U'\t' && c != U'\n' && c != U'\r';
}
// Escapes & < > (and " with quotes) of UTF-8 or ASCII text for markup; stray control
// characters are dropped.
std::string EscapeMarkup(std::string_view text, bool quotes = true);
// The same for one character, appended.
void AppendEscapedMarkup(std::string& out, char c, bool quotes = true);
// Text without the characters code 1 and without one trailing CR LF.
std::string CleanExportText(std::string_view text);
// Text with the blanks and control characters at both ends removed.
std::string TrimText(std::string_view text);
// The file name without folder and extension.
std::string FileStem(const std::string& path);
std::string FileFolder(const std::string& path);  // with a trailing "/", or "" for none
