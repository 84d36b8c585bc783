// Number, colour and string forms of the PDF writer, the line output with its object
// offsets, and deflate.
#include <zlib.h>

#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>

#include "pdf_image/pdf_file.h"
#include "platform/canvas.h"
#include "platform/codepage.h"
#include "platform/errors.h"
#include "platform/stream.h"
#include "storage/resources.h"

// ---- output ----

TvlmPDFOutput::TvlmPDFOutput(plat::Stream& stream) : stream_(stream), start_(stream.Position()) {
    offsets_.assign(4, 0);
}

// Does not flush, so bytes still in buffer_ reach the stream only if Flush was called before.
TvlmPDFOutput::~TvlmPDFOutput() = default;

// written_ grows at once, though the bytes may wait in buffer_ until 1 MiB has gathered, so it
// counts what was handed in and not what has reached the stream.
void TvlmPDFOutput::Raw(std::string_view bytes) {
    buffer_.append(bytes);
    written_ += bytes.size();
    if (buffer_.size() >= (1u << 20)) Flush();
}

void TvlmPDFOutput::Line(std::string_view text) {
    Raw(text);
    Raw("\r\n");
}

void TvlmPDFOutput::BeginObject(int32_t number) {
    if (number <= 0) throw plat::Error(vlmGet("pdBadObjectNumber"));
    size_t n = static_cast<size_t>(number);
    if (offsets_.size() <= n) offsets_.resize(n + 1, 0);
    offsets_[n] = Position();
    Line(std::to_string(number) + " 0 obj");
}

void TvlmPDFOutput::Flush() {
    if (buffer_.empty()) return;
    stream_.Write(buffer_.data(), buffer_.size());
    buffer_.clear();
}

std::string TvlmPDFFile::Deflate(std::string_view bytes) {
    uLongf size = compressBound(static_cast<uLong>(bytes.size()));
    std::string out(size, '\0');
    int rc = compress2(reinterpret_cast<Bytef*>(out.data()), &size,
                       reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uLong>(bytes.size()), 9);
    if (rc != Z_OK)
        throw plat::Error(plat::Text("gzCompressFailed", {plat::Text("gzZlibError", {std::to_string(rc)})}));
    out.resize(size);
    return out;
}

// ---- toolkit ----

namespace {

// The language of the user's locale ("zh" of "zh_TW.UTF-8"); empty for C and POSIX.
std::string LocaleLanguage() {
    // The first variable that is set and not empty decides, even when it names no language:
    // LC_ALL=C gives an empty result without a look at LANG.
    for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* v = std::getenv(var);
        if (!v || !*v) continue;
        std::string s(v);
        size_t end = s.find_first_of("_.@-");
        s = s.substr(0, end);
        bool letters = s.size() >= 2 && s.size() <= 3;
        for (char c : s) letters = letters && c >= 'a' && c <= 'z';
        return letters ? s : std::string();
    }
    return {};
}

std::string CodePageLanguage(int codePage) {
    switch (codePage) {
        case 950:
        case 936:
            return "zh";
        case 932:
            return "ja";
        case 949:
            return "ko";
        case 1251:
            return "ru";
        case 1250:
            return "pl";
        default:
            return "en";
    }
}

// Writes three digits even for small values, so that a digit that follows cannot be taken into the
// escape: 0x1B becomes \033.
void Octal(std::string& out, unsigned char b) {
    out += '\\';
    out += static_cast<char>('0' + ((b >> 6) & 7));
    out += static_cast<char>('0' + ((b >> 3) & 7));
    out += static_cast<char>('0' + (b & 7));
}

std::string Fixed(double v, int decimals) {
    // Room for the longest double in fixed form: 309 digits before the point, a sign, the point
    // and the four decimals Number asks for.
    std::array<char, 400> buf{};
    auto r = std::to_chars(buf.data(), buf.data() + buf.size(), v, std::chars_format::fixed, decimals);
    if (r.ec != std::errc()) return "0";
    std::string s(buf.data(), r.ptr);
    // Something that rounds to zero is written without a sign.
    if (s[0] == '-' && s.find_first_not_of("-0.") == std::string::npos) s.erase(0, 1);
    return s;
}

}  // namespace

TvlmPDFToolkit::TvlmPDFToolkit() {
    std::string lang = LocaleLanguage();
    SetLangCode(lang.empty() ? CodePageLanguage(plat::CodePage()) : lang);
}

void TvlmPDFToolkit::SetLangCode(std::string code) {
    if (code.size() > 19) code.resize(19);
    langCode_ = std::move(code);
}

std::string TvlmPDFToolkit::UnicodePrefix() const {
    // Without a language there is no language mark, only the byte order mark.
    if (langCode_.empty()) return std::string("\xFE\xFF", 2);
    std::string p("\xFE\xFF\x00\x1B", 4);
    p += langCode_;
    p += std::string("\x00\x1B", 2);
    return p;
}

std::string TvlmPDFToolkit::Number(double v) {
    // PDF numbers have no form for infinity or NaN, so both become 0.
    if (!std::isfinite(v)) v = 0;
    return Fixed(v, 4);
}

std::string TvlmPDFToolkit::ColorText(int32_t color) {
    plat::Rgb rgb = plat::ColorToRgb(color);
    std::string out;
    for (int shift : {16, 8, 0}) {
        double v = static_cast<double>((rgb >> shift) & 0xFF) / 255.0;
        std::array<char, 32> buf{};
        // Two significant digits: 128 gives 0.5 and 255 gives 1. Even the smallest step, 1/255,
        // comes out as 0.0039 and not with an exponent, which PDF does not allow.
        auto r = std::to_chars(buf.data(), buf.data() + buf.size(), v, std::chars_format::general, 2);
        if (!out.empty()) out += ' ';
        out.append(buf.data(), r.ptr);
    }
    return out;
}

bool TvlmPDFToolkit::NeedsUnicode(std::string_view ansi) {
    for (unsigned char c : ansi)
        if (c > 'z' || c < ' ') return true;
    return false;
}

std::string TvlmPDFToolkit::TextString(std::string_view ansi) const {
    std::string out;
    if (!NeedsUnicode(ansi)) {
        // Unbalanced parentheses or a backslash would end or bend the string.
        for (char c : ansi) {
            if (c == '\\' || c == '(' || c == ')') out += '\\';
            out += c;
        }
        return out;
    }
    for (unsigned char b : UnicodePrefix()) Octal(out, b);
    for (char32_t c : plat::AnsiToUnicode(ansi)) {
        auto unit = [&out](uint32_t u) {
            Octal(out, static_cast<unsigned char>(u >> 8));
            Octal(out, static_cast<unsigned char>(u & 0xFF));
        };
        // Beyond the 16-bit range a character takes a surrogate pair: U+1F600 leaves 0xF600, which
        // gives 0xD83D and 0xDE00.
        if (c >= 0x10000 && c <= 0x10FFFF) {
            uint32_t v = static_cast<uint32_t>(c) - 0x10000;
            unit(0xD800 + (v >> 10));
            unit(0xDC00 + (v & 0x3FF));
        } else {
            unit(c > 0xFFFF ? 0xFFFD : static_cast<uint32_t>(c));
        }
    }
    return out;
}

std::string TvlmPDFToolkit::ContentString(std::string_view ansi) {
    if (ansi.size() >= 2 && ansi.substr(ansi.size() - 2) == "\r\n") ansi.remove_suffix(2);
    std::string out;
    out.reserve(ansi.size() + 8);
    for (char c : ansi) {
        if (c == '\x01') continue;
        if (c == '\\' || c == '(' || c == ')') out += '\\';
        out += c;
    }
    return out;
}
