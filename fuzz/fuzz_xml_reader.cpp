// Feeds arbitrary bytes to the prepared-report XML reader, completely and partially
// loaded, and writes back what was read (fetching unloaded elements from the source).
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/errors.h"
#include "platform/stream.h"
#include "storage/xml_document.h"

namespace {

void LoadAndSave(std::string_view bytes, bool partial) {
    plat::ViewStream source(bytes);
    TvlmXMLDocument doc;
    try {
        doc.LoadFromStream(source, partial);
    } catch (const plat::Error&) {
        // Bad input must end as an error; what was read so far is still written below.
    }
    try {
        plat::MemoryStream out;
        doc.SaveToStream(out);
        TvlmXMLItem* root = doc.Root();
        for (int i = 0; i < root->Count() && i < 8; ++i) {
            TvlmXMLItem* item = root->Items(i);
            doc.LoadItem(item);
            item->Prop("text");
        }
        root->Prop("a");
    } catch (const plat::Error&) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    LoadAndSave(bytes, false);
    LoadAndSave(bytes, true);
    return 0;
}
