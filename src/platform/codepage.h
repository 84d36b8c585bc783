// Code pages: the ANSI code page every report text is stored in (default 950, a setting),
// conversion to and from Unicode, and the code page's letter-case rules.
#pragma once

#include <string>
#include <string_view>

namespace plat {

// The ANSI code page (950 unless changed, e.g. by --codepage).
int CodePage();
// Changes the ANSI code page; throws ConversionError when iconv does not know it.
void SetCodePage(int codePage);
// True for code pages whose characters may take two bytes (932, 936, 949, 950).
bool IsDoubleByteCodePage();
// True when the byte starts a two-byte character in the current code page.
bool IsLeadByte(unsigned char c);

// The OEM code page that goes with the ANSI one (950 -> 950, 1252 -> 437, 1251 -> 866,
// 1250 -> 852; any other code page is its own OEM code page).
int OemCodePage();
// ANSI text in the OEM code page, for character printers. Characters the OEM code page
// lacks become '?'; the result of a double-byte ANSI code page keeps its bytes.
std::string AnsiToOem(std::string_view ansi);
// OEM bytes back to Unicode (for showing what a character printer gets); bytes that do not
// decode become U+FFFD.
std::u32string OemToUnicode(std::string_view oem);

// ANSI bytes <-> Unicode. Bytes that do not decode become U+FFFD; characters the code page
// lacks become '?'. Neither direction throws.
std::u32string AnsiToUnicode(std::string_view ansi);
std::string UnicodeToAnsi(std::u32string_view text);
std::string AnsiToUtf8(std::string_view ansi);
std::string Utf8ToAnsi(std::string_view utf8);
std::u32string Utf8ToUnicode(std::string_view utf8);
std::string UnicodeToUtf8(std::u32string_view text);

// Letter case in the code page's language: single-byte letters change, the second byte
// of a double-byte character never does.
std::string AnsiUpperCase(std::string_view s);
std::string AnsiLowerCase(std::string_view s);
// Upper case of Unicode text (Latin, Greek and Cyrillic letters; others unchanged).
std::u32string UnicodeUpperCase(std::u32string_view text);
char32_t UnicodeUpperChar(char32_t c);
// Case-insensitive equality by the same rules.
bool AnsiSameText(std::string_view a, std::string_view b);
// Position of needle in haystack ignoring case, or npos.
size_t AnsiFindText(std::string_view haystack, std::string_view needle, size_t from = 0);

}  // namespace plat
