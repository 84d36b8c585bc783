// Persistent values nested in report objects: the base class, string lists, fonts and
// pictures. Each describes its published properties through a TClassInfo.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "objects/class_info.h"

namespace plat {
class Graphic;
}

// Binary defined properties of an object (the PropData payload): name and bytes.
using TDefinedProperties = std::vector<std::pair<std::string, std::string>>;

class TPersistent {
  public:
    virtual ~TPersistent() = default;
    virtual const TClassInfo& ClassInfo() const = 0;
    const std::string& ClassName() const { return ClassInfo().Name(); }

    // Extra binary properties written after the published ones; none by default.
    virtual void DefineProperties(TDefinedProperties& out) const { (void)out; }
    // Reads one binary property; returns false when the name is not known.
    virtual bool ReadDefinedProperty(std::string_view name, std::string_view data) {
        (void)name;
        (void)data;
        return false;
    }
};

// List of text lines. Text joins the lines with CR LF after each line; setting Text splits
// at CR LF, LF or CR.
class TStringList {
  public:
    std::vector<std::string> Lines;

    int Count() const { return static_cast<int>(Lines.size()); }
    void Clear() { Lines.clear(); }
    void Add(std::string line) { Lines.push_back(std::move(line)); }
    std::string Text() const;
    void SetText(std::string_view text);
    bool operator==(const TStringList& o) const { return Lines == o.Lines; }
};

enum TFontPitch { fpDefault, fpVariable, fpFixed };
extern const TEnumInfo FontPitchEnum;
extern const TEnumInfo FontStyleEnum;  // fsBold, fsItalic, fsUnderline, fsStrikeOut

// Font style bits.
enum : int32_t { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };

constexpr int32_t DEFAULT_CHARSET = 1;

class TFont : public TPersistent {
  public:
    TFont() = default;
    TFont(const TFont& o) : TPersistent(), data_(o.data_) {}
    TFont& operator=(const TFont& o) {
        Assign(o);
        return *this;
    }

    const TClassInfo& ClassInfo() const override;
    static const TClassInfo& Class();

    int32_t Charset() const { return data_.charset; }
    int32_t Color() const { return data_.color; }
    // Character height in pixels at 96 dpi, negative (an em size).
    int32_t Height() const { return data_.height; }
    const std::string& Name() const { return data_.name; }
    TFontPitch Pitch() const { return data_.pitch; }
    // Points: -Height * 72 / 96, rounded.
    int32_t Size() const;
    int32_t Style() const { return data_.style; }

    void SetCharset(int32_t v);
    void SetColor(int32_t v);
    void SetHeight(int32_t v);
    void SetName(const std::string& v);
    void SetPitch(TFontPitch v);
    void SetSize(int32_t points);
    void SetStyle(int32_t v);
    // Copies every value; notifies once.
    void Assign(const TFont& o);
    bool operator==(const TFont& o) const { return data_ == o.data_; }

    // Called after every change; set by the owner. Not copied.
    std::function<void()> OnChange;

  private:
    void Changed() {
        if (OnChange) OnChange();
    }
    struct Data {
        int32_t charset = DEFAULT_CHARSET;
        int32_t color = 0;
        int32_t height = -13;  // 10 pt
        std::string name = "Arial";
        TFontPitch pitch = fpDefault;
        int32_t style = 0;
        bool operator==(const Data&) const = default;
    } data_;
};

// A picture: the graphic's class name ("TBitmap", "TJPEGImage", "TMetafile", "TIcon") and
// its own data, kept as bytes. Decoding belongs to the drawing code.
class TPicture : public TPersistent {
  public:
    const TClassInfo& ClassInfo() const override;
    static const TClassInfo& Class();

    bool Empty() const { return graphicClass_.empty(); }
    const std::string& GraphicClass() const { return graphicClass_; }
    // The graphic's data in its stream form (for TBitmap, TJPEGImage and TMetafile a
    // 32-bit size followed by the file; for TIcon the icon file).
    const std::string& GraphicData() const { return graphicData_; }
    void SetGraphic(std::string graphicClass, std::string graphicData);
    void Clear() { SetGraphic({}, {}); }
    void Assign(const TPicture& o) { SetGraphic(o.graphicClass_, o.graphicData_); }
    bool operator==(const TPicture& o) const {
        return graphicClass_ == o.graphicClass_ && graphicData_ == o.graphicData_;
    }
    // The graphic's file bytes (the stream form without the size in front).
    std::string FileBytes() const;
    // Builds the stream form from a graphic class and its file bytes.
    void SetFromFile(const std::string& graphicClass, std::string_view fileBytes);
    // Pixel size read from the graphic's header; (0, 0) when unknown or empty.
    std::pair<int32_t, int32_t> Size() const;

    // The decoded graphic; none for an empty picture. A broken picture, or one that does not
    // fit in the memory pictures may take, throws plat::FormatError (every time it is asked).
    // Decoded pictures are shared and kept within a memory budget (plat::SharedGraphic), so
    // the caller holds the picture while it draws.
    std::shared_ptr<const plat::Graphic> Decoded() const;

    // "Data": length byte + class name, then the graphic data.
    void DefineProperties(TDefinedProperties& out) const override;
    bool ReadDefinedProperty(std::string_view name, std::string_view data) override;

    std::function<void()> OnChange;

  private:
    std::string graphicClass_;
    std::string graphicData_;
    mutable std::string decodeError_;
};
