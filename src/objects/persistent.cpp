/*
 * Implements the string list, font and picture objects that components expose as properties. Font
 * setters compare before storing and call Changed only for a real difference. A picture is kept as
 * a class name and its raw stored bytes; loading from a file or a stream ends in SetGraphic, which
 * drops any remembered decoding error and notifies the owner. FileBytes strips the storage prefix,
 * Size reads dimensions from the file header alone, and Decoded passes both on to obtain a
 * drawable graphic.
 */
#include "objects/persistent.h"

#include <cstring>

#include "platform/errors.h"
#include "platform/graphic.h"
#include "platform/numbers.h"

// ---- TStringList ----

std::string TStringList::Text() const {
    // Every line gets a break, the last one included, so an empty list and a list with one empty
    // line give different texts.
    std::string t;
    for (const std::string& l : Lines) {
        t += l;
        t += "\r\n";
    }
    return t;
}

void TStringList::SetText(std::string_view text) {
    // CR LF, a lone CR and a lone LF each end one line. A break at the very end adds no empty
    // line, so the output of Text reads back as the same lines; "a", CR LF, CR LF, "b" gives "a",
    // "" and "b".
    Lines.clear();
    size_t i = 0, n = text.size();
    while (i < n) {
        size_t start = i;
        while (i < n && text[i] != '\r' && text[i] != '\n') ++i;
        Lines.emplace_back(text.substr(start, i - start));
        if (i < n && text[i] == '\r') ++i;
        if (i < n && text[i] == '\n') ++i;
    }
}

// ---- TFont ----

const TEnumInfo FontPitchEnum{"TFontPitch", {"fpDefault", "fpVariable", "fpFixed"}};
const TEnumInfo FontStyleEnum{"TFontStyle", {"fsBold", "fsItalic", "fsUnderline", "fsStrikeOut"}};

namespace {
int32_t MulDiv(int64_t a, int64_t b, int64_t c) {
    // Rounds halves away from zero, as the platform's MulDiv does.
    int64_t p = a * b;
    // Division truncates towards zero, so half of c is added with the sign of p. Size 10 gives
    // (960 + 36) / 72 = 13; c must be positive.
    int64_t q = (p >= 0 ? p + c / 2 : p - c / 2) / c;
    return static_cast<int32_t>(q);
}
}  // namespace

int32_t TFont::Size() const {
    // Height is in pixels at 96 per inch and negative for a size in points, so -13 reads as 10.
    return -MulDiv(data_.height, 72, 96);
}

void TFont::SetCharset(int32_t v) {
    if (data_.charset == v) return;
    data_.charset = v;
    Changed();
}
void TFont::SetColor(int32_t v) {
    if (data_.color == v) return;
    data_.color = v;
    Changed();
}
void TFont::SetHeight(int32_t v) {
    if (data_.height == v) return;
    data_.height = v;
    Changed();
}
void TFont::SetName(const std::string& v) {
    if (data_.name == v) return;
    data_.name = v;
    Changed();
}
void TFont::SetPitch(TFontPitch v) {
    if (data_.pitch == v) return;
    data_.pitch = v;
    Changed();
}
void TFont::SetSize(int32_t points) {
    // The conversion loses detail: heights -14 and -15 both read as size 11, but size 11 sets -15.
    // Height is therefore the stored property, and Size is not.
    SetHeight(-MulDiv(points, 96, 72));
}
void TFont::SetStyle(int32_t v) {
    // Masked before the comparison, so bits beyond the four styles neither get stored nor cause a
    // notification.
    v &= 15;
    if (data_.style == v) return;
    data_.style = v;
    Changed();
}
void TFont::Assign(const TFont& o) {
    // Copies all attributes at once, so listeners hear of one change rather than one per
    // attribute.
    if (data_ == o.data_) return;
    data_ = o.data_;
    Changed();
}

const TClassInfo& TFont::Class() {
    using namespace props;
    static const TClassInfo cls(
        "TFont", nullptr, nullptr,
        {
            Int(
                "Charset", NoDefault, [](const TPersistent& p) { return As<TFont>(p).Charset(); },
                [](TPersistent& p, int64_t v) { As<TFont>(p).SetCharset(static_cast<int32_t>(v)); }),
            Int(
                "Color", NoDefault, [](const TPersistent& p) { return As<TFont>(p).Color(); },
                [](TPersistent& p, int64_t v) { As<TFont>(p).SetColor(static_cast<int32_t>(v)); }),
            Int(
                "Height", NoDefault, [](const TPersistent& p) { return As<TFont>(p).Height(); },
                [](TPersistent& p, int64_t v) { As<TFont>(p).SetHeight(static_cast<int32_t>(v)); }),
            Str(
                "Name", [](const TPersistent& p) { return As<TFont>(p).Name(); },
                [](TPersistent& p, const std::string& v) { As<TFont>(p).SetName(v); }),
            Enum(
                "Pitch", FontPitchEnum, fpDefault, [](const TPersistent& p) { return As<TFont>(p).Pitch(); },
                [](TPersistent& p, int64_t v) {
                    // Values outside the enumeration become 0, fpDefault, before the cast.
                    As<TFont>(p).SetPitch(static_cast<TFontPitch>(v >= 0 && v <= 2 ? v : 0));
                }),
            NotStored(Int(
                "Size", NoDefault, [](const TPersistent& p) { return As<TFont>(p).Size(); },
                [](TPersistent& p, int64_t v) { As<TFont>(p).SetSize(static_cast<int32_t>(v)); })),
            // Style declares no default, so it is always written.
            [] {
                TPropInfo s = Set(
                    "Style", FontStyleEnum, [](const TPersistent& p) { return As<TFont>(p).Style(); },
                    [](TPersistent& p, int64_t v) { As<TFont>(p).SetStyle(static_cast<int32_t>(v)); });
                s.Default = NoDefault;
                return s;
            }(),
        });
    return cls;
}
const TClassInfo& TFont::ClassInfo() const {
    return Class();
}

// ---- TPicture ----

const TClassInfo& TPicture::Class() {
    // No listed properties: the content travels through DefineProperties and ReadDefinedProperty
    // instead.
    static const TClassInfo cls("TPicture", nullptr, nullptr, {});
    return cls;
}
const TClassInfo& TPicture::ClassInfo() const {
    return Class();
}

std::shared_ptr<const plat::Graphic> TPicture::Decoded() const {
    if (Empty()) return nullptr;
    // A picture that failed once fails again with the same message, without another decoding
    // attempt, until SetGraphic replaces it.
    if (!decodeError_.empty()) throw plat::FormatError(decodeError_);
    try {
        auto [w, h] = Size();
        return plat::SharedGraphic(graphicClass_, FileBytes(), w, h);
    } catch (const plat::Error& e) {
        // Only the platform's own errors are remembered; other exceptions pass through, and the
        // next call tries again.
        decodeError_ = std::string("Picture (") + graphicClass_ + "): " + e.what();
        throw plat::FormatError(decodeError_);
    }
}

void TPicture::SetGraphic(std::string graphicClass, std::string graphicData) {
    // Must be cleared with the old content, or Decoded would report the previous picture's failure
    // for the new one.
    decodeError_.clear();
    graphicClass_ = std::move(graphicClass);
    graphicData_ = std::move(graphicData);
    if (graphicClass_.empty()) graphicData_.clear();
    // Runs last so that the handler sees the new content.
    if (OnChange) OnChange();
}

namespace {
uint32_t Le32(std::string_view d, size_t at) {
    // Reading past the end yields 0, which lets Size probe short data without checking each field
    // first.
    if (at + 4 > d.size()) return 0;
    return static_cast<uint32_t>(static_cast<unsigned char>(d[at])) |
           static_cast<uint32_t>(static_cast<unsigned char>(d[at + 1])) << 8 |
           static_cast<uint32_t>(static_cast<unsigned char>(d[at + 2])) << 16 |
           static_cast<uint32_t>(static_cast<unsigned char>(d[at + 3])) << 24;
}
uint16_t Le16(std::string_view d, size_t at) {
    if (at + 2 > d.size()) return 0;
    return static_cast<uint16_t>(static_cast<unsigned char>(d[at]) | static_cast<unsigned char>(d[at + 1])
                                                                         << 8);
}
uint16_t Be16(std::string_view d, size_t at) {
    if (at + 2 > d.size()) return 0;
    return static_cast<uint16_t>(static_cast<unsigned char>(d[at]) << 8 |
                                 static_cast<unsigned char>(d[at + 1]));
}
bool HasSizePrefix(const std::string& cls) {
    return cls != "TIcon";
}
}  // namespace

std::string TPicture::FileBytes() const {
    if (!HasSizePrefix(graphicClass_)) return graphicData_;
    // Too short to hold the four-byte length, so there is no file content.
    if (graphicData_.size() < 4) return {};
    uint32_t len = Le32(graphicData_, 0);
    // The stated length is limited to what is present: a prefix of 100 followed by 60 bytes yields
    // 60. Bytes beyond the stated length are dropped.
    return graphicData_.substr(4, std::min<size_t>(len, graphicData_.size() - 4));
}

void TPicture::SetFromFile(const std::string& graphicClass, std::string_view fileBytes) {
    std::string data;
    if (HasSizePrefix(graphicClass)) {
        uint32_t n = static_cast<uint32_t>(fileBytes.size());
        // Lowest byte first, matching Le32: 300 bytes are written as 2C 01 00 00.
        for (int i = 0; i < 4; ++i) data += static_cast<char>((n >> (8 * i)) & 0xFF);
    }
    data.append(fileBytes);
    SetGraphic(graphicClass, std::move(data));
}

std::pair<int32_t, int32_t> TPicture::Size() const {
    std::string f = FileBytes();
    std::string_view d(f);
    // A bitmap stored top-down has a negative height, so -600 becomes 600.
    auto clamp = [](int64_t v) { return static_cast<int32_t>(v < 0 ? -v : v > 1000000 ? 1000000 : v); };
    // 26 bytes are enough for the width and height fields of both header forms below.
    if (graphicClass_ == "TBitmap" && d.size() >= 26 && d.substr(0, 2) == "BM") {
        uint32_t hdr = Le32(d, 14);
        // The 12-byte header form has 16-bit dimensions; the others read here use signed 32-bit
        // ones.
        if (hdr == 12) return {Le16(d, 18), Le16(d, 20)};
        return {clamp(static_cast<int32_t>(Le32(d, 18))), clamp(static_cast<int32_t>(Le32(d, 22)))};
    }
    if (graphicClass_ == "TJPEGImage") {
        // Starts after the two-byte start marker and walks from segment to segment.
        size_t i = 2;
        while (i + 9 < d.size()) {
            if (static_cast<unsigned char>(d[i]) != 0xFF) return {0, 0};
            unsigned char m = static_cast<unsigned char>(d[i + 1]);
            // These markers open a frame header, which holds the height and then the width. C4, C8
            // and CC lie in the same range but do not describe a frame.
            if (m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC)
                return {Be16(d, i + 7), Be16(d, i + 5)};
            // The length counts its own two bytes but not the marker: a segment at 2 with length
            // 16 leads to 20.
            i += 2 + Be16(d, i + 2);
        }
        return {0, 0};
    }
    if (graphicClass_ == "TIcon" && d.size() >= 8) {
        int w = static_cast<unsigned char>(d[6]), h = static_cast<unsigned char>(d[7]);
        // One byte cannot hold 256, so the icon format writes it as 0. Only the first image's
        // entry is read.
        return {w ? w : 256, h ? h : 256};
    }
    if (graphicClass_ == "TMetafile") {
        if (Le32(d, 0) == 0x9AC6CDD7u && d.size() >= 16) {
            int16_t l = static_cast<int16_t>(Le16(d, 6)), t = static_cast<int16_t>(Le16(d, 8));
            int16_t r = static_cast<int16_t>(Le16(d, 10)), b = static_cast<int16_t>(Le16(d, 12));
            // Units per inch; a zero falls back to 1440 and avoids dividing by zero. A box 2880
            // units wide then gives 192 pixels.
            int inch = Le16(d, 14) ? Le16(d, 14) : 1440;
            return {clamp(plat::Round((r - l) * 96.0 / inch)), clamp(plat::Round((b - t) * 96.0 / inch))};
        }
        if (Le32(d, 0) == 1 && d.size() >= 40) {
            // Enhanced metafile: the frame rectangle is in hundredths of a millimetre.
            int32_t l = static_cast<int32_t>(Le32(d, 24)), t = static_cast<int32_t>(Le32(d, 28));
            int32_t r = static_cast<int32_t>(Le32(d, 32)), b = static_cast<int32_t>(Le32(d, 36));
            // 2540 hundredths of a millimetre make an inch, so a 21000 wide frame gives 794
            // pixels. Subtracting as doubles avoids 32-bit overflow.
            return {clamp(plat::Round((static_cast<double>(r) - l) * 96.0 / 2540.0)),
                    clamp(plat::Round((static_cast<double>(b) - t) * 96.0 / 2540.0))};
        }
    }
    return {0, 0};
}

void TPicture::DefineProperties(TDefinedProperties& out) const {
    if (Empty()) return;
    std::string bytes;
    // The layout is one length byte, the class name, then the stored bytes with any size prefix:
    // "TBitmap" is preceded by 7. The cut keeps the length within its byte.
    std::string cls = graphicClass_.substr(0, 63);
    bytes += static_cast<char>(cls.size());
    bytes += cls;
    bytes += graphicData_;
    out.emplace_back("Data", std::move(bytes));
}

bool TPicture::ReadDefinedProperty(std::string_view name, std::string_view data) {
    if (name != "Data") return false;
    if (data.empty()) {
        Clear();
        return true;
    }
    size_t len = static_cast<unsigned char>(data[0]);
    // Damaged data leaves an empty picture but counts as handled. A name that exactly fills the
    // data is accepted, with no graphic bytes.
    if (len == 0 || 1 + len > data.size()) {
        Clear();
        return true;
    }
    std::string cls(data.substr(1, len));
    // An unknown class also empties the picture, but returns false, as for a property name not
    // handled here.
    if (cls != "TBitmap" && cls != "TJPEGImage" && cls != "TMetafile" && cls != "TIcon") {
        Clear();
        return false;
    }
    SetGraphic(cls, std::string(data.substr(1 + len)));
    return true;
}
