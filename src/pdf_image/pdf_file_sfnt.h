// Font files for PDF embedding: a face of a collection taken out as a font of its own,
// glyph subsets, and the few table values the font descriptors need.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace plat {
class FontFace;
}

namespace vlmpdf {

// Whether the face has TrueType outlines (a glyf table), the only kind a FontFile2 holds.
bool HasTrueTypeOutlines(const plat::FontFace& face);
// Whether the face is an OpenType font with PostScript outlines (a CFF table).
bool HasCffOutlines(const plat::FontFace& face);
// The face as a TrueType file: a plain font file as it is, a face of a collection with its
// tables copied into a file of its own. Throws plat::FileError when the file cannot be read.
std::string StandaloneFont(const plat::FontFace& face);
// A subset with the given glyphs (and .notdef and whatever they are built from), glyph ids
// unchanged. Throws plat::Error when the face cannot be subset.
std::string SubsetFont(const plat::FontFace& face, const std::vector<uint32_t>& glyphs,
                       const std::vector<char32_t>& characters);
// OS/2 typographic ascender and descender in font units; false without an OS/2 table.
bool TypoMetrics(const plat::FontFace& face, int32_t& ascender, int32_t& descender);
// The PostScript name (name ID 6) of the face, or empty.
std::string PostScriptName(const plat::FontFace& face);

}  // namespace vlmpdf
