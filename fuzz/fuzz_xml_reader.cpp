// Feeds arbitrary bytes to the prepared-report XML reader, completely and partially
// loaded, and writes back what was read (fetching unloaded elements from the source).
// Loads that defer the children of the first levels must fail exactly when a complete
// load fails, and otherwise write the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/errors.h"
#include "platform/stream.h"
#include "storage/xml_document.h"

namespace {

struct Outcome {
    std::string loadError;  // empty when the load succeeded
    std::string saved;      // both layouts, or the error of writing
};

std::string SaveBoth(TvlmXMLDocument& doc) {
    std::string out;
    for (bool indent : {false, true}) {
        doc.AutoIndent = indent;
        plat::MemoryStream stream;
        try {
            doc.SaveToStream(stream);
            out += stream.Data();
        } catch (const plat::Error& e) {
            out += std::string("error: ") + e.what();
        }
        out += '\n';
    }
    return out;
}

void Check(bool condition, const char* what) {
    if (condition) return;
    std::fprintf(stderr, "deferred load differs: %s\n", what);
    std::abort();
}

Outcome LoadAndSave(std::string_view bytes, bool partial, int deferLevel) {
    plat::ViewStream source(bytes);
    TvlmXMLDocument doc;
    Outcome outcome;
    try {
        doc.LoadFromStream(source, partial, deferLevel);
    } catch (const plat::Error& e) {
        // Bad input must end as an error; what was read so far is still written below.
        outcome.loadError = e.what();
        if (outcome.loadError.empty()) outcome.loadError = "?";
    }
    outcome.saved = SaveBoth(doc);
    if (deferLevel > 0 && outcome.loadError.empty()) {
        // Building every deferred element, and dropping them again, changes nothing.
        std::vector<TvlmXMLItem*> deferred;
        std::function<void(TvlmXMLItem*)> walk = [&](TvlmXMLItem* item) {
            if (item->Deferred()) deferred.push_back(item);
            for (int i = 0; i < item->Count(); ++i) walk(item->Items(i));
        };
        walk(doc.Root());
        for (TvlmXMLItem* item : deferred) doc.LoadItem(item);
        Check(SaveBoth(doc) == outcome.saved, "after LoadItem");
        for (TvlmXMLItem* item : deferred) doc.DeferItem(item);
        Check(SaveBoth(doc) == outcome.saved, "after DeferItem");
    }
    try {
        TvlmXMLItem* root = doc.Root();
        for (int i = 0; i < root->Count() && i < 8; ++i) {
            TvlmXMLItem* item = root->Items(i);
            doc.LoadItem(item);
            item->Prop("text");
        }
        root->Prop("a");
    } catch (const plat::Error&) {
    }
    return outcome;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    for (bool partial : {false, true}) {
        Outcome complete = LoadAndSave(bytes, partial, -1);
        for (int level : {1, 2}) {
            Outcome deferred = LoadAndSave(bytes, partial, level);
            Check(deferred.loadError == complete.loadError, "load error");
            if (complete.loadError.empty()) Check(deferred.saved == complete.saved, "saved bytes");
        }
    }
    return 0;
}
