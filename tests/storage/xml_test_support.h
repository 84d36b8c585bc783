// Helpers shared by the tests of the XML document: loading and saving through memory, the
// tree as one line, and a stream that hands out a few bytes at a time.
#pragma once

#include <algorithm>
#include <memory>
#include <string>

#include "platform/stream.h"
#include "storage/xml_document.h"

namespace xmltest {

inline const std::string kDecl = "<?xml version=\"1.0\" encoding=\"utf-8\"?>";

inline std::unique_ptr<TvlmXMLDocument> Load(const std::string& bytes, bool partial = false) {
    auto doc = std::make_unique<TvlmXMLDocument>();
    plat::MemoryStream stream(bytes);
    doc->LoadFromStream(stream, partial);
    return doc;
}

inline std::string Save(TvlmXMLDocument& doc) {
    plat::MemoryStream out;
    doc.SaveToStream(out);
    return out.Data();
}

// The tree as one line: name[text]{children}, to compare structures in one assertion.
inline std::string Dump(const TvlmXMLItem* item) {
    std::string s = item->Name() + "[" + item->Text() + "]";
    if (!item->Loaded) s += "(unloaded)";
    if (item->Count() == 0) return s;
    s += "{";
    for (int i = 0; i < item->Count(); ++i) s += (i ? "," : "") + Dump(item->Items(i));
    return s + "}";
}

// Hands out at most a few bytes per read, so that every tag, comment opener and comment
// closer lands across block boundaries somewhere.
class TrickleStream : public plat::MemoryStream {
  public:
    TrickleStream(std::string data, size_t step) : plat::MemoryStream(std::move(data)), step_(step) {}
    size_t Read(void* buffer, size_t n) override {
        return plat::MemoryStream::Read(buffer, std::min(n, step_));
    }

  private:
    size_t step_;
};

inline std::string TestData(const std::string& name) {
    return plat::ReadWholeFile(std::string(VL3_TEST_DATA) + "/" + name);
}

}  // namespace xmltest
