// Encodings of the PDF fonts: which characters the codes of a simple font's encoding stand
// for (to measure their widths), the differences arrays, and the predefined CMaps of the
// double-byte code pages.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace vlmpdf {

// The single-byte code page a simple font's encoding follows: 1252 (WinAnsi alone), 1251
// (the Russian differences) or 1250 (the Central European ones).
int SimpleEncodingCodePage(int32_t charset, int systemCodePage);
// The character code c (0..255) stands for under that encoding; 0 where it has none.
char32_t SimpleEncodingChar(int encodingCodePage, unsigned char c);
// The differences array line(s) of the encoding dictionary ("" for plain WinAnsi).
const char* DifferencesText(int encodingCodePage);

// A predefined CMap from the UCS-2 codes of the characters to the CIDs of the code page's
// character collection. Keyed by Unicode, its code space holds every CID, which the
// readers that index their ToUnicode maps by CID within the encoding's code space need.
struct CodePageCMap {
    const char* name;      // e.g. "UniCNS-UCS2-H"
    const char* ordering;  // character collection of Adobe, e.g. "CNS1"
    int supplement;
    // Characters with widths of their own (the half-width ones): first, last, first CID.
    std::vector<std::array<int, 3>> halfWidthCids;
};
// The CMap of a double-byte code page, or none.
const CodePageCMap* CMapOfCodePage(int codePage);

}  // namespace vlmpdf
