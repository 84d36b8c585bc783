// Attribute text from a file applied to report objects: every class, any bytes.
#include <cstddef>
#include <cstdint>
#include <string>

#include "objects/class_info.h"
#include "objects/component.h"
#include "objects/page.h"
#include "platform/errors.h"
#include "storage/serializer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const auto classes = TClassRegistry::Instance().Classes();
    if (size == 0) return 0;
    std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    const TClassInfo* cls = classes[data[0] % classes.size()];
    TvlmReportPage page;
    TvlmXMLSerializer s;
    try {
        // As a prepared page builds its objects: class name, blank, attribute text.
        TvlmComponent* c = s.ReadComponentStr(&page, cls->Name() + " " + text);
        if (c) {
            TvlmXMLSerializer w;
            w.Owner = &page;
            std::string back = w.WriteComponentStr(*c);
            c->Diff(nullptr);
            (void)back;
        }
    } catch (const plat::Error&) {
    }
    return 0;
}
