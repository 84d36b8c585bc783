#include "pdf_image/pdf_file_sfnt.h"

#include <hb-subset.h>
#include <hb.h>

#include <algorithm>
#include <string_view>

#include "platform/errors.h"
#include "platform/font.h"
#include "platform/harfbuzz_handles.h"

namespace vlmpdf {

namespace {

// Reading past the end gives 0 instead of failing, so a file too short for a signature is simply
// not taken for a collection.
uint32_t Get32(std::string_view d, size_t at) {
    if (at + 4 > d.size()) return 0;
    auto b = [&](size_t i) { return static_cast<uint32_t>(static_cast<unsigned char>(d[at + i])); };
    return (b(0) << 24) | (b(1) << 16) | (b(2) << 8) | b(3);
}

// The cast through 16 bits brings back the sign: bytes FF 38 give -200.
int32_t GetS16(std::string_view d, size_t at) {
    if (at + 2 > d.size()) return 0;
    auto v = static_cast<uint16_t>((static_cast<unsigned char>(d[at]) << 8) |
                                   static_cast<unsigned char>(d[at + 1]));
    return static_cast<int16_t>(v);
}

// Overwrites four bytes in place without a range check; the caller must make sure that at + 4 lies
// within the string.
void Put32(std::string& d, size_t at, uint32_t v) {
    d[at] = static_cast<char>(v >> 24);
    d[at + 1] = static_cast<char>(v >> 16);
    d[at + 2] = static_cast<char>(v >> 8);
    d[at + 3] = static_cast<char>(v);
}

void Append16(std::string& d, uint32_t v) {
    d += static_cast<char>((v >> 8) & 0xFF);
    d += static_cast<char>(v & 0xFF);
}

void Append32(std::string& d, uint32_t v) {
    Append16(d, v >> 16);
    Append16(d, v & 0xFFFF);
}

// Adds up big-endian words and lets the sum wrap at 32 bits. A short tail counts as if padded with
// zeros, so 00 00 00 01 02 gives 0x02000001, and a table has the same sum before and after
// padding.
uint32_t Checksum(std::string_view d) {
    uint32_t sum = 0;
    for (size_t i = 0; i < d.size(); i += 4) {
        uint32_t w = 0;
        for (size_t k = 0; k < 4; ++k)
            w = (w << 8) | (i + k < d.size() ? static_cast<unsigned char>(d[i + k]) : 0u);
        sum += w;
    }
    return sum;
}

// The view points into the blob and is valid only while the blob lives. No data gives an empty
// view.
std::string_view BlobBytes(hb_blob_t* blob) {
    unsigned int len = 0;
    const char* data = hb_blob_get_data(blob, &len);
    return data ? std::string_view(data, len) : std::string_view();
}

// The face's file mapped, and the face within it.
class HbFace {
  public:
    explicit HbFace(const plat::FontFace& face) {
        blob_.reset(hb_blob_create_from_file_or_fail(face.FilePath().c_str()));
        if (!blob_) throw plat::FileError(plat::Text("plFontFile", {face.FilePath()}));
        face_.reset(hb_face_create(blob_.get(), static_cast<unsigned>(std::max(0, face.FaceIndex()))));
    }

    hb_face_t* Face() const { return face_.get(); }
    std::string_view File() const { return BlobBytes(blob_.get()); }
    // Returns a copy because the table's blob is released on return. A table the face lacks comes
    // back empty.
    std::string Table(hb_tag_t tag) const {
        const plat::HbBlob table(hb_face_reference_table(face_.get(), tag));
        return std::string(BlobBytes(table.get()));
    }

  private:
    plat::HbBlob blob_;
    plat::HbFace face_;
};

constexpr hb_tag_t kGlyf = HB_TAG('g', 'l', 'y', 'f');
constexpr hb_tag_t kHead = HB_TAG('h', 'e', 'a', 'd');

}  // namespace

// Fonts with CFF outlines carry no glyf table, so an empty one means false, as does a file that
// cannot be read.
bool HasTrueTypeOutlines(const plat::FontFace& face) {
    try {
        HbFace f(face);
        return !f.Table(kGlyf).empty();
    } catch (const plat::Error&) {
        return false;
    }
}

bool HasCffOutlines(const plat::FontFace& face) {
    try {
        HbFace f(face);
        return !f.Table(HB_TAG('C', 'F', 'F', ' ')).empty();
    } catch (const plat::Error&) {
        return false;
    }
}

std::string StandaloneFont(const plat::FontFace& face) {
    HbFace f(face);
    std::string_view file = f.File();
    if (Get32(file, 0) != HB_TAG('t', 't', 'c', 'f')) return std::string(file);

    // A collection shares tables between faces and points into one file; a face of it is
    // rebuilt with its own table directory.
    uint32_t count = Get32(file, 8);
    auto index = static_cast<uint32_t>(std::max(0, face.FaceIndex()));
    if (index >= count)
        throw plat::FileError(plat::Text("pdNoFaceInCollection", {face.FilePath(), std::to_string(index)}));
    uint32_t version = Get32(file, Get32(file, 12 + 4 * static_cast<size_t>(index)));

    std::vector<hb_tag_t> tags;
    for (unsigned start = 0;;) {
        hb_tag_t buf[64];
        unsigned n = 64;
        unsigned total = hb_face_get_table_tags(f.Face(), start, &n, buf);
        tags.insert(tags.end(), buf, buf + n);
        start += n;
        if (n == 0 || start >= total) break;
    }
    std::sort(tags.begin(), tags.end());
    tags.erase(std::unique(tags.begin(), tags.end()), tags.end());

    std::vector<std::string> tables;
    for (hb_tag_t t : tags) tables.push_back(f.Table(t));
    const uint32_t n = static_cast<uint32_t>(tags.size());
    uint32_t pow2 = 1, log2 = 0;
    while (pow2 * 2 <= n) pow2 *= 2, ++log2;

    std::string out;
    Append32(out, version);
    Append16(out, n);
    Append16(out, pow2 * 16);
    Append16(out, log2);
    Append16(out, n * 16 - pow2 * 16);
    size_t offset = 12 + 16 * static_cast<size_t>(n);
    size_t headAt = 0;
    for (uint32_t i = 0; i < n; ++i) {
        std::string& t = tables[i];
        if (tags[i] == kHead && t.size() >= 12) {
            Put32(t, 8, 0);  // checkSumAdjustment is computed over the finished file
            headAt = offset;
        }
        Append32(out, tags[i]);
        Append32(out, Checksum(t));
        Append32(out, static_cast<uint32_t>(offset));
        Append32(out, static_cast<uint32_t>(t.size()));
        offset += (t.size() + 3) & ~size_t{3};
    }
    for (const std::string& t : tables) {
        out += t;
        out.append((4 - t.size() % 4) % 4, '\0');
    }
    if (headAt) Put32(out, headAt + 8, 0xB1B0AFBAu - Checksum(out));
    return out;
}

std::string SubsetFont(const plat::FontFace& face, const std::vector<uint32_t>& glyphs,
                       const std::vector<char32_t>& characters) {
    HbFace f(face);
    const plat::HbSubsetInput input(hb_subset_input_create_or_fail());
    if (!input) throw plat::Error(plat::Text("pdCannotSubset", {face.FilePath()}));
    hb_set_t* glyphSet = hb_subset_input_glyph_set(input.get());
    for (uint32_t g : glyphs) hb_set_add(glyphSet, g);
    hb_set_t* unicodes = hb_subset_input_unicode_set(input.get());
    for (char32_t c : characters) hb_set_add(unicodes, static_cast<hb_codepoint_t>(c));
    // Content streams address glyphs by their ids in the whole face.
    hb_subset_input_set_flags(input.get(), HB_SUBSET_FLAGS_RETAIN_GIDS);
    const plat::HbFace subset(hb_subset_or_fail(f.Face(), input.get()));
    if (!subset) throw plat::Error(plat::Text("pdCannotSubset", {face.FilePath()}));
    const plat::HbBlob blob(hb_face_reference_blob(subset.get()));
    std::string out(BlobBytes(blob.get()));
    if (out.empty()) throw plat::Error(plat::Text("pdCannotSubset", {face.FilePath()}));
    return out;
}

// Both values are set only when the result is true. The second one ends at byte 72, hence the
// length test.
bool TypoMetrics(const plat::FontFace& face, int32_t& ascender, int32_t& descender) {
    try {
        HbFace f(face);
        std::string os2 = f.Table(HB_TAG('O', 'S', '/', '2'));
        if (os2.size() < 72) return false;
        ascender = GetS16(os2, 68);
        descender = GetS16(os2, 70);
        return true;
    } catch (const plat::Error&) {
        return false;
    }
}

std::string PostScriptName(const plat::FontFace& face) {
    try {
        HbFace f(face);
        char buf[128];
        // Goes in as the buffer's capacity and comes back as the length written, so a name longer
        // than 127 bytes is cut short.
        unsigned size = sizeof buf;
        unsigned len =
            hb_ot_name_get_utf8(f.Face(), HB_OT_NAME_ID_POSTSCRIPT_NAME, HB_LANGUAGE_INVALID, &size, buf);
        if (len == 0) return {};
        return std::string(buf, std::min<unsigned>(size, sizeof buf - 1));
    } catch (const plat::Error&) {
        return {};
    }
}

}  // namespace vlmpdf
