/*
 * Converts report text between the ANSI code page, its OEM counterpart, UTF-8 and Unicode, and
 * folds letter case byte by byte through 256-entry tables. Conversions involving a code page go
 * through Converter, a wrapper over iconv with UTF-32LE as the Unicode side, while UTF-8 is
 * encoded and decoded by hand. The current code page and its tables are process-wide state:
 * SetCodePage replaces both, and otherwise Tables builds them on first use. Case mapping and
 * comparison read only these tables, which BuildTables derives by passing each high byte through
 * Unicode and back.
 */
#include "platform/codepage.h"

#include <iconv.h>

#include <array>
#include <cerrno>
#include <mutex>

#include "platform/c_handles.h"
#include "platform/errors.h"

namespace plat {

namespace {

// Byte-indexed rules of one code page. A byte without a case partner maps to itself, so lookups
// need no special case; lead has entries set only when doubleByte is true.
struct CaseTables {
    std::array<unsigned char, 256> upper{};
    std::array<unsigned char, 256> lower{};
    std::array<bool, 256> lead{};
    bool doubleByte = false;
};

int g_codePage = 950;
CaseTables g_tables;
// Set by BuildTables. When SetCodePage runs before the first lookup, this turns the one-time build
// in Tables into a no-op.
bool g_tablesReady = false;

// Yields a name for any number, known or not: 950 becomes "CP950" and 437 "CP437" by the default
// branch. Whether iconv supports the name shows only when a Converter is opened with it.
std::string IconvName(int cp) {
    switch (cp) {
        case 1250:
        case 1251:
        case 1252:
        case 1253:
        case 1254:
        case 1255:
        case 1256:
        case 1257:
        case 1258:
            return "WINDOWS-" + std::to_string(cp);
        case 874:
            return "WINDOWS-874";
        case 932:
            return "WINDOWS-31J";
        case 936:
            return "WINDOWS-936";
        case 65001:
            return "UTF-8";
        default:
            return "CP" + std::to_string(cp);
    }
}

// One iconv conversion of a whole buffer; invalid input is replaced, never fatal.
class Converter {
  public:
    Converter(const std::string& to, const std::string& from) : cd_(OpenIconv(to, from)) {}
    // Has to be checked before Run, which uses the descriptor without testing it.
    bool ok() const { return cd_ != nullptr; }
    // Converts; on an undecodable input sequence, skips `skip` bytes and emits `replacement`.
    std::string Run(std::string_view in, std::string_view replacement, size_t unitSize) {
        std::string out;
        // One input byte can grow into a four-byte UTF-32 unit, so four times the input covers the
        // usual worst case; E2BIG below handles the rest.
        out.resize(in.size() * 4 + 16);
        char* src = const_cast<char*>(in.data());
        size_t srcLeft = in.size();
        size_t used = 0;
        // Puts the descriptor back into its initial shift state, so one Converter can serve many
        // Run calls, as BuildTables needs.
        iconv(cd_.get(), nullptr, nullptr, nullptr, nullptr);
        while (srcLeft > 0) {
            // Recomputed every round, because a resize may have moved the buffer.
            char* dst = &out[used];
            size_t dstLeft = out.size() - used;
            size_t rc = iconv(cd_.get(), &src, &srcLeft, &dst, &dstLeft);
            used = out.size() - dstLeft;
            if (rc != static_cast<size_t>(-1)) break;
            // iconv has already advanced src and srcLeft past what it converted, so after growing
            // the buffer the loop resumes where it stopped.
            if (errno == E2BIG) {
                out.resize(out.size() * 2);
                continue;
            }
            // EILSEQ or EINVAL: replace one input unit and go on.
            size_t skip = std::min(unitSize, srcLeft);
            // unitSize is 1 for code page bytes and 4 for UTF-32. A bad two-byte character
            // therefore loses only its first byte, and the second is decoded afresh.
            src += skip;
            srcLeft -= skip;
            if (out.size() - used < replacement.size()) out.resize(out.size() * 2 + replacement.size());
            out.replace(used, replacement.size(), replacement);
            used += replacement.size();
        }
        out.resize(used);
        return out;
    }

  private:
    IconvHandle cd_;
};

// The byte order is spelled out so that iconv adds no byte order mark and the bytes match what
// U32Bytes and U32ToBytes write.
const char* kUtf32 = "UTF-32LE";

std::string U32Bytes(char32_t c) {
    std::string s(4, '\0');
    for (int i = 0; i < 4; ++i) s[i] = static_cast<char>((c >> (8 * i)) & 0xFF);
    return s;
}

// Assembles each character from its highest byte down: AC 20 00 00 gives U+20AC. Leftover bytes
// short of a full group of four are dropped.
std::u32string BytesToU32(const std::string& bytes) {
    std::u32string r(bytes.size() / 4, U'\0');
    for (size_t i = 0; i < r.size(); ++i) {
        char32_t c = 0;
        for (int k = 3; k >= 0; --k) c = (c << 8) | static_cast<unsigned char>(bytes[i * 4 + k]);
        r[i] = c;
    }
    return r;
}

std::string U32ToBytes(std::u32string_view s) {
    std::string b(s.size() * 4, '\0');
    for (size_t i = 0; i < s.size(); ++i)
        for (int k = 0; k < 4; ++k) b[i * 4 + k] = static_cast<char>((s[i] >> (8 * k)) & 0xFF);
    return b;
}

// Letter case of the characters single-byte code pages hold (Latin-1, Latin Extended-A,
// Greek, Cyrillic); the C library's wide-character functions know only ASCII in the "C"
// locale the program runs in.
char32_t UnicodeUpper(char32_t c) {
    // U+00F7 is the division sign; without the exception it would turn into the multiplication
    // sign U+00D7.
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return c - 0x20;
    if (c == 0xFF) return 0x178;
    if (c >= 0x100 && c <= 0x17F) {
        // Latin Extended-A pairs capitals with small letters at adjacent code points, usually
        // capital even and small odd (U+0101 to U+0100). In these two stretches the capital is the
        // odd one, so U+013A goes to U+0139.
        bool oddUpperRange = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
        // These have no partner next to them; the parity rule would, for example, turn dotless i
        // (U+0131) into U+0130.
        if (c == 0x131 || c == 0x138 || c == 0x149 || c == 0x17F) return c;
        if (oddUpperRange) return (c % 2 == 0) ? c - 1 : c;
        return (c % 2 == 1) ? c - 1 : c;
    }
    // Final sigma, U+03C2, stays as it is: subtracting 0x20 would give U+03A2, which is
    // unassigned.
    if (c >= 0x3B1 && c <= 0x3C9 && c != 0x3C2) return c - 0x20;
    if (c >= 0x430 && c <= 0x44F) return c - 0x20;
    if (c >= 0x450 && c <= 0x45F) return c - 0x50;
    if (c >= 0x490 && c <= 0x4BF && c % 2 == 1) return c - 1;
    if (c >= U'a' && c <= U'z') return c - 32;
    return c;
}

// Mirror of UnicodeUpper with the same parity stretches. U+0178 needs its own test ahead of the
// range, since its small letter U+00FF lies outside Latin Extended-A.
char32_t UnicodeLower(char32_t c) {
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 0x20;
    if (c == 0x178) return 0xFF;
    if (c >= 0x100 && c <= 0x17F) {
        bool oddUpperRange = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
        if (c == 0x130 || c == 0x138 || c == 0x149 || c == 0x17F) return c;
        if (oddUpperRange) return (c % 2 == 1) ? c + 1 : c;
        return (c % 2 == 0) ? c + 1 : c;
    }
    if (c >= 0x391 && c <= 0x3A9 && c != 0x3A2) return c + 0x20;
    if (c >= 0x410 && c <= 0x42F) return c + 0x20;
    if (c >= 0x400 && c <= 0x40F) return c + 0x50;
    if (c >= 0x490 && c <= 0x4BF && c % 2 == 0) return c + 1;
    if (c >= U'A' && c <= U'Z') return c + 32;
    return c;
}

// Fills a local copy and assigns it at the end. ASCII letters are mapped for every code page;
// bytes from 0x80 up change only in single-byte pages, and stay themselves in double-byte pages,
// in UTF-8, or when iconv cannot open the page.
void BuildTables(int cp) {
    CaseTables t;
    for (int i = 0; i < 256; ++i) t.upper[i] = t.lower[i] = static_cast<unsigned char>(i);
    for (int c = 'a'; c <= 'z'; ++c) {
        t.upper[c] = static_cast<unsigned char>(c - 32);
        t.lower[c - 32] = static_cast<unsigned char>(c);
    }
    t.doubleByte = cp == 932 || cp == 936 || cp == 949 || cp == 950;
    if (t.doubleByte) {
        for (int i = 0x81; i <= 0xFE; ++i) t.lead[i] = true;
        if (cp == 932)
            for (int i = 0xA0; i <= 0xDF; ++i) t.lead[i] = false;  // half-width katakana
    } else if (cp != 65001) {
        // Single-byte code page: letters above 127 follow Unicode's case mapping.
        Converter dec(kUtf32, IconvName(cp));
        Converter enc(IconvName(cp), kUtf32);
        if (dec.ok() && enc.ok()) {
            for (int i = 128; i < 256; ++i) {
                std::string one(1, static_cast<char>(i));
                std::u32string u = BytesToU32(dec.Run(one, U32Bytes(0xFFFD), 1));
                // A byte the code page leaves undefined keeps its identity mapping.
                if (u.size() != 1 || u[0] == 0xFFFD) continue;
                auto map = [&](char32_t m, std::array<unsigned char, 256>& table) {
                    if (m == u[0]) return;
                    // The zero byte serves as the mark for "not in this code page", in which case
                    // the entry stays unchanged. In 1252, byte 0xFF decodes to U+00FF, whose
                    // capital U+0178 encodes to 0x9F, so upper[0xFF] becomes 0x9F.
                    std::string back = enc.Run(U32Bytes(m), std::string(1, '\0'), 4);
                    if (back.size() == 1 && back[0] != '\0') table[i] = static_cast<unsigned char>(back[0]);
                };
                map(UnicodeUpper(u[0]), t.upper);
                map(UnicodeLower(u[0]), t.lower);
            }
        }
    }
    g_tables = t;
    g_tablesReady = true;
}

const CaseTables& Tables() {
    // Worker threads may be the first to ask (the viewer starts loading files before anything
    // else runs): the tables are built once, whoever comes first.
    static std::once_flag built;
    std::call_once(built, [] {
        if (!g_tablesReady) BuildTables(g_codePage);
    });
    return g_tables;
}

std::string MapCase(std::string_view s, const std::array<unsigned char, 256>& table) {
    const CaseTables& t = Tables();
    std::string r(s);
    for (size_t i = 0; i < r.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(r[i]);
        // A trail byte can have the value of an ASCII letter: in A4 61 under 950, changing 61 to
        // 41 would make a different character. A lead byte at the very end has no trail and goes
        // through the table, which leaves it alone.
        if (t.doubleByte && t.lead[c] && i + 1 < r.size()) {
            ++i;  // leave the trail byte alone
            continue;
        }
        r[i] = static_cast<char>(table[c]);
    }
    return r;
}

}  // namespace

int CodePage() {
    return g_codePage;
}

void SetCodePage(int codePage) {
    // Probing comes first, so a rejected code page leaves the current one and its tables in force.
    Converter probe(kUtf32, IconvName(codePage));
    if (!probe.ok()) throw ConversionError(Text("plCodePage", {std::to_string(codePage)}));
    g_codePage = codePage;
    BuildTables(codePage);
}

bool IsDoubleByteCodePage() {
    return Tables().doubleByte;
}

bool IsLeadByte(unsigned char c) {
    const CaseTables& t = Tables();
    return t.doubleByte && t.lead[c];
}

std::u32string AnsiToUnicode(std::string_view ansi) {
    bool ascii = true;
    for (char c : ansi)
        if (static_cast<unsigned char>(c) >= 0x80) ascii = false;
    // Pure ASCII is widened directly, without opening a converter.
    if (ascii) return std::u32string(ansi.begin(), ansi.end());
    Converter dec(kUtf32, IconvName(g_codePage));
    if (!dec.ok()) return std::u32string(ansi.begin(), ansi.end());
    return BytesToU32(dec.Run(ansi, U32Bytes(0xFFFD), 1));
}

std::string UnicodeToAnsi(std::u32string_view text) {
    bool ascii = true;
    for (char32_t c : text)
        if (c >= 0x80) ascii = false;
    if (ascii) return std::string(text.begin(), text.end());
    Converter enc(IconvName(g_codePage), kUtf32);
    if (!enc.ok()) return std::string(text.size(), '?');
    // Four input bytes make one character, so each one the code page lacks yields a single '?'.
    return enc.Run(U32ToBytes(text), "?", 4);
}

int OemCodePage() {
    switch (g_codePage) {
        case 1250:
            return 852;
        case 1251:
            return 866;
        case 1252:
            return 437;
        default:
            return g_codePage;
    }
}

std::string AnsiToOem(std::string_view ansi) {
    int oem = OemCodePage();
    bool ascii = true;
    for (char c : ansi)
        if (static_cast<unsigned char>(c) >= 0x80) ascii = false;
    if (ascii || oem == g_codePage) return std::string(ansi);
    Converter enc(IconvName(oem), kUtf32);
    if (!enc.ok()) return std::string(ansi);
    // Goes through Unicode, so an ANSI byte that did not decode arrives as U+FFFD and is written
    // as '?' when the OEM page lacks that character.
    return enc.Run(U32ToBytes(AnsiToUnicode(ansi)), "?", 4);
}

std::u32string OemToUnicode(std::string_view oem) {
    int cp = OemCodePage();
    if (cp == g_codePage) return AnsiToUnicode(oem);
    bool ascii = true;
    for (char c : oem)
        if (static_cast<unsigned char>(c) >= 0x80) ascii = false;
    if (ascii) return std::u32string(oem.begin(), oem.end());
    Converter dec(kUtf32, IconvName(cp));
    if (!dec.ok()) return std::u32string(oem.begin(), oem.end());
    return BytesToU32(dec.Run(oem, U32Bytes(0xFFFD), 1));
}

std::string UnicodeToUtf8(std::u32string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char32_t c : text) {
        // Surrogates and values past U+10FFFF have no UTF-8 form; they are written as U+FFFD, the
        // bytes EF BF BD.
        if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            // Three bytes carry 4, 6 and 6 bits: U+20AC becomes E2 82 AC.
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

std::u32string Utf8ToUnicode(std::string_view s) {
    std::u32string out;
    out.reserve(s.size());
    size_t i = 0;
    while (i < s.size()) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        // Sequence length from the leading bits (110, 1110, 11110); 0 marks a byte that cannot
        // start a sequence, such as a stray continuation byte.
        int len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        // Also catches a sequence cut off by the end of the text, before the loop below could read
        // past it.
        if (len == 0 || i + len > s.size()) {
            out += 0xFFFD;
            ++i;
            continue;
        }
        char32_t v = len == 1 ? c : len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : (c & 0x07);
        bool ok = true;
        for (int k = 1; k < len; ++k) {
            unsigned char d = static_cast<unsigned char>(s[i + k]);
            if ((d & 0xC0) != 0x80) ok = false;
            v = (v << 6) | (d & 0x3F);
        }
        if (!ok) {
            out += 0xFFFD;
            // Moves on by one byte only, so valid text after a broken start survives: E2 41 42
            // gives U+FFFD, 'A', 'B'.
            ++i;
            continue;
        }
        out += v;
        i += len;
    }
    return out;
}

std::string AnsiToUtf8(std::string_view ansi) {
    return UnicodeToUtf8(AnsiToUnicode(ansi));
}
std::string Utf8ToAnsi(std::string_view utf8) {
    return UnicodeToAnsi(Utf8ToUnicode(utf8));
}

std::u32string UnicodeUpperCase(std::u32string_view text) {
    std::u32string out(text);
    for (char32_t& c : out) c = UnicodeUpper(c);
    return out;
}

char32_t UnicodeUpperChar(char32_t c) {
    return UnicodeUpper(c);
}

std::string AnsiUpperCase(std::string_view s) {
    return MapCase(s, Tables().upper);
}
std::string AnsiLowerCase(std::string_view s) {
    return MapCase(s, Tables().lower);
}

bool AnsiSameText(std::string_view a, std::string_view b) {
    // Case mapping works byte for byte and never changes the length, so texts of different length
    // cannot match.
    if (a.size() != b.size()) return false;
    const CaseTables& t = Tables();
    for (size_t i = 0; i < a.size(); ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
        if (t.doubleByte && t.lead[x] && i + 1 < a.size()) {
            // Two-byte characters must match exactly. Equal lead bytes also keep both texts in
            // step, which is why testing only the lead of a is enough.
            if (x != y || a[i + 1] != b[i + 1]) return false;
            ++i;
            continue;
        }
        if (t.upper[x] != t.upper[y]) return false;
    }
    return true;
}

size_t AnsiFindText(std::string_view haystack, std::string_view needle, size_t from) {
    // Upper-casing keeps every byte's position, so from and the result are byte offsets into the
    // original haystack. An empty needle is found at from as long as that is within the text.
    std::string h = AnsiUpperCase(haystack), n = AnsiUpperCase(needle);
    return h.find(n, from);
}

}  // namespace plat
