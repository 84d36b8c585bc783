/*
 * Turns component trees into XML elements and back, using class information to list, read and set
 * properties. Writing builds one string of name="value" attributes per object and puts it in an
 * element or on the stream. Reading splits that string, resolves each name against the object's
 * class information and converts the value to the property's kind. References to other components
 * are queued in fixups_ during parsing and resolved by name against Owner or Names once the
 * objects exist, so FixupReferences must run after TextToProperties and before Loaded. Conversion
 * failures for single attributes are gathered in Errors rather than ending the load.
 */
#include "storage/serializer.h"

#include <algorithm>
#include <cstring>

#include "objects/component.h"
#include "objects/persistent.h"
#include "platform/codepage.h"
#include "platform/errors.h"
#include "platform/numbers.h"
#include "storage/load_limits.h"
#include "storage/resources.h"
#include "storage/xml_document.h"

namespace {

// Strips control characters as well as blanks from both ends. The unsigned cast matters: with a
// signed char, bytes from 0x80 up would compare below ' ' and be trimmed away. The result is a
// view into the argument and lives no longer than it.
std::string_view Trim(std::string_view s) {
    size_t b = 0, e = s.size();
    while (b < e && static_cast<unsigned char>(s[b]) <= ' ') ++b;
    while (e > b && static_cast<unsigned char>(s[e - 1]) <= ' ') --e;
    return s.substr(b, e - b);
}

// Changes only A to Z, so bytes of non-ASCII characters pass through untouched and the result does
// not depend on the locale.
std::string LowerAscii(std::string_view s) {
    std::string r(s);
    for (char& c : r)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    return r;
}

// Returns null when the class has no factory or makes something that is not a component. Ownership
// leaves obj only after the cast succeeds, so an object of the wrong type is destroyed on return.
std::unique_ptr<TvlmComponent> InstantiateComponent(const TClassInfo& cls) {
    if (!cls.Create()) return nullptr;
    std::unique_ptr<TPersistent> obj = cls.Create()();
    auto* comp = dynamic_cast<TvlmComponent*>(obj.get());
    if (!comp) return nullptr;
    obj.release();
    return std::unique_ptr<TvlmComponent>(comp);
}

}  // namespace

// Keeps Errors sorted and free of duplicates. The binary search depends on that order, so new
// messages must be added through here; a message repeated by many objects appears once.
void TvlmXMLSerializer::AddError(const std::string& message) {
    auto it = std::lower_bound(Errors.begin(), Errors.end(), message);
    if (it == Errors.end() || *it != message) Errors.insert(it, message);
}

// ---- writing ----

std::string TvlmXMLSerializer::PropertiesToText(TPersistent& obj, const std::string& prefix) {
    std::string out;
    // Each attribute starts with a blank, so the result can be appended directly to a class name
    // or to an earlier attribute. The value is copied as it is; callers must escape free text
    // first, because TextToProperties ends a value at the next quote.
    auto put = [&](const std::string& name, std::string_view value) {
        out += ' ';
        out += prefix;
        out += name;
        out += "=\"";
        out.append(value);
        out += '"';
    };
    for (const TPropInfo& p : obj.ClassInfo().Props()) {
        if (!p.IsStored(obj)) continue;
        switch (p.Kind) {
            case TPropKind::Integer:
            case TPropKind::Set: {
                int64_t v = p.GetOrd(obj);
                // A value equal to Default is left out unless SerializeDefaults is set. On
                // reading, a missing attribute leaves the object as it was constructed, so Default
                // has to agree with the value a new object starts with.
                if (v != p.Default || SerializeDefaults) put(p.Name, std::to_string(v));
                break;
            }
            case TPropKind::Enumeration: {
                int64_t v = p.GetOrd(obj);
                if (v != p.Default || SerializeDefaults) {
                    const auto& m = p.Enum->Members;
                    // Writes the member name; an ordinal outside the list is written as a number
                    // instead of indexing past the end of Members.
                    put(p.Name, v >= 0 && static_cast<size_t>(v) < m.size() ? m[static_cast<size_t>(v)]
                                                                            : std::to_string(v));
                }
                break;
            }
            case TPropKind::Float:
                // Floats have no default check, so a stored one is written even when
                // SerializeDefaults is off.
                put(p.Name, plat::FloatToText(p.GetFloat(obj)));
                break;
            case TPropKind::String: {
                std::string v = p.GetStr(obj);
                if (!v.empty() || SerializeDefaults) put(p.Name, EscapeXMLText(v));
                break;
            }
            case TPropKind::StringList: {
                std::string text = p.GetList(obj)->Text();
                // Drops one final line break, so "a\r\nb\r\n" is written as "a\r\nb". Only the
                // last pair goes; blank lines before it are kept.
                if (text.size() >= 2 && text.compare(text.size() - 2, 2, "\r\n") == 0)
                    text.resize(text.size() - 2);
                put(p.Name + ".Text", EscapeXMLText(text));
                break;
            }
            case TPropKind::Object: {
                TPersistent* nested = p.GetObject(obj);
                // The prefix grows with each level: a property Size inside an object property Font
                // comes out as Font.Size, which ApplyAttribute later splits at the dots.
                if (nested) out += PropertiesToText(*nested, prefix + p.Name + ".");
                break;
            }
            case TPropKind::Component: {
                TvlmComponent* ref = p.GetRef(obj);
                if (ref) {
                    // ReferenceName gives an empty string for a target outside Owner's tree, and
                    // for any target while Owner is null; the attribute is then omitted.
                    std::string name = ReferenceName(Owner, ref);
                    if (!name.empty()) put(p.Name, EscapeXMLText(name));
                }
                break;
            }
        }
    }
    TDefinedProperties defined;
    obj.DefineProperties(defined);
    if (!defined.empty()) {
        std::string bytes;
        for (const auto& [name, data] : defined) {
            // Each entry is a length byte, the name, a type byte, a four-byte little-endian size
            // and the data. A name of 4 bytes with 3 bytes of data takes 1 + 4 + 1 + 4 + 3 = 13
            // bytes, or 26 hex digits. Names are cut at 255 bytes so that the length byte stays
            // true. ReadDefinedProperties must change together with this layout.
            bytes += static_cast<char>(std::min<size_t>(name.size(), 255));
            bytes.append(name, 0, 255);
            bytes += static_cast<char>(10);  // binary value
            uint32_t n = static_cast<uint32_t>(data.size());
            for (int i = 0; i < 4; ++i) bytes += static_cast<char>((n >> (8 * i)) & 0xFF);
            bytes += data;
        }
        put("PropData", StreamToHex(bytes));
    }
    return out;
}

std::string TvlmXMLSerializer::WriteComponentStr(TvlmComponent& obj) {
    return obj.ClassName() + PropertiesToText(obj, "");
}

// With an item given, the tree is only written into it and saving is left to the caller. Without
// one, a temporary document is built and saved to Stream, which must then be set.
void TvlmXMLSerializer::WriteRootComponent(TvlmComponent& component, bool saveChildren, TvlmXMLItem* item) {
    std::unique_ptr<TvlmXMLDocument> doc;
    if (!item) {
        doc = std::make_unique<TvlmXMLDocument>();
        doc->AutoIndent = true;
        item = doc->Root();
    }
    // Must be set before any properties are written, since references are named relative to Owner.
    if (!Owner) Owner = &component;
    // Iterative, so that no tree depth can exhaust the stack.
    std::vector<std::pair<TvlmComponent*, TvlmXMLItem*>> work{{&component, item}};
    while (!work.empty()) {
        auto [c, it] = work.back();
        work.pop_back();
        it->SetName(c->ClassName());
        it->SetText("Name=\"" + EscapeXMLText(c->Name()) + "\"" + PropertiesToText(*c, ""));
        if (!saveChildren) continue;
        std::vector<std::pair<TvlmComponent*, TvlmXMLItem*>> kids;
        // The child elements are added in order here, then pushed in reverse so that the first
        // child is popped first. The stack holds pointers to these elements, so they must stay
        // valid while siblings are added.
        for (int i = 0; i < c->ObjectCount(); ++i) kids.emplace_back(c->Objects(i), it->Add());
        for (auto k = kids.rbegin(); k != kids.rend(); ++k) work.push_back(*k);
    }
    if (doc) {
        if (!Stream) throw plat::Error(vlmGet("stNoStreamToWrite"));
        doc->SaveToStream(*Stream);
    }
}

void TvlmXMLSerializer::WriteComponent(TvlmComponent& obj) {
    if (!Stream) throw plat::Error(vlmGet("stNoStreamToWrite"));
    Stream->Write("<" + WriteComponentStr(obj) + "/>");
}

// ---- reading ----

void TvlmXMLSerializer::TextToProperties(std::string_view text, TPersistent& obj) {
    // Scans from quote to quote: what precedes the first is the name, what lies between the two is
    // the value. In A="1" B="2" the quotes are at 2 and 4, so the next scan starts at 4 + 2 = 6,
    // on B, past the closing quote and one separator.
    size_t pos = 0;
    while (pos < text.size()) {
        size_t q1 = text.find('"', pos);
        if (q1 == std::string_view::npos) break;
        std::string_view rawName = text.substr(pos, q1 - pos);
        if (!rawName.empty() && rawName.back() == '=') rawName.remove_suffix(1);
        std::string name = LowerAscii(Trim(rawName));
        if (name.empty()) break;
        size_t q2 = text.find('"', q1 + 1);
        // A value with no closing quote runs to the end of the text; it is still applied, and the
        // loop then stops.
        std::string_view value =
            q2 == std::string_view::npos ? text.substr(q1 + 1) : text.substr(q1 + 1, q2 - q1 - 1);
        try {
            ApplyAttribute(name, value, obj);
        } catch (const std::bad_alloc&) {
            // Running out of memory must end the load. Other failures are recorded below and the
            // scan goes on, so one bad value does not cost the object its remaining attributes.
            throw;
        } catch (const std::exception& e) {
            AddError(e.what());
        }
        if (q2 == std::string_view::npos) break;
        pos = q2 + 2;
    }
}

void TvlmXMLSerializer::ApplyAttribute(std::string_view name, std::string_view value, TPersistent& obj) {
    // One-letter names are short forms for position and size. The name is already in lower case,
    // so the cases need no capitals. The x form fills the component's text lines and is ignored
    // for objects that have none.
    if (name.size() == 1) {
        switch (name[0]) {
            case 'l':
                name = "left";
                break;
            case 't':
                name = "top";
                break;
            case 'w':
                name = "width";
                break;
            case 'h':
                name = "height";
                break;
            case 'x': {
                auto* comp = dynamic_cast<TvlmComponent*>(&obj);
                if (TStringList* lines = comp ? comp->TextLines() : nullptr)
                    lines->SetText(UnescapeXMLText(value));
                return;
            }
            default:
                break;
        }
    }
    // Follows a dotted name from object to object: for "font.size" the loop moves cur to the font
    // object and leaves "size" as the last part. A list's ".text" ending is handled on the way.
    // Unknown parts, null objects and parts that are not objects end the call without an error.
    TPersistent* cur = &obj;
    size_t start = 0;
    for (;;) {
        size_t dot = name.find('.', start);
        if (dot == std::string_view::npos) break;
        std::string_view part = name.substr(start, dot - start);
        std::string_view rest = name.substr(dot + 1);
        const TPropInfo* p = cur->ClassInfo().FindProp(part);
        if (!p) return;
        if (p->Kind == TPropKind::StringList && rest == "text") {
            p->GetList(*cur)->SetText(UnescapeXMLText(value));
            return;
        }
        if (p->Kind != TPropKind::Object) return;
        cur = p->GetObject(*cur);
        if (!cur) return;
        start = dot + 1;
    }
    std::string_view last = name.substr(start);
    if (last == "propdata") {
        // The decoded string is a temporary that lives until this call returns, so the views taken
        // from it inside are valid only during the call.
        ReadDefinedProperties(HexToStream(value), *cur);
        return;
    }
    const TPropInfo* p = cur->ClassInfo().FindProp(last);
    if (!p) return;
    switch (p->Kind) {
        case TPropKind::Integer:
            p->SetOrd(*cur, plat::TextToInt(value));
            break;
        case TPropKind::Set: {
            int32_t v = plat::TextToInt(value);
            // Keeps one bit per member: with 3 members the mask is 7, so 13 is stored as 13 & 7 =
            // 5.
            int32_t mask = static_cast<int32_t>((1u << p->Enum->Members.size()) - 1);
            p->SetOrd(*cur, v & mask);
            break;
        }
        case TPropKind::Enumeration: {
            int32_t v;
            int count = static_cast<int>(p->Enum->Members.size());
            // A number is tried first, then a member name, so both forms the writer produces can
            // be parsed here. The exceptions reach TextToProperties, which records the message and
            // leaves the property unchanged.
            if (plat::TryTextToInt(value, v)) {
                // An ordinal outside the members would leave the object in a state no
                // drawing code expects.
                if (v < 0 || v >= count) throw plat::ConversionError(vlmGet("stInvalidValue"));
            } else {
                v = p->Enum->Find(value);
                if (v < 0) throw plat::ConversionError(vlmGet("stInvalidValue"));
            }
            p->SetOrd(*cur, v);
            break;
        }
        case TPropKind::Float:
            p->SetFloat(*cur, plat::TextToFloat(value));
            break;
        case TPropKind::String:
            p->SetStr(*cur, UnescapeXMLText(value));
            break;
        case TPropKind::Component:
            // The target may not have been created yet, so only its name is kept, still escaped
            // and copied because the view will not outlast the text. cur must stay alive until
            // FixupReferences runs.
            fixups_.push_back(TvlmFixupItem{cur, p, std::string(value)});
            break;
        // These kinds take no value under their plain name; they are reached through a dotted name
        // in the loop above.
        case TPropKind::StringList:
        case TPropKind::Object:
            break;
    }
}

void TvlmXMLSerializer::ReadDefinedProperties(std::string_view b, TPersistent& obj) {
    // Errors here are dropped: reading stops at the first entry that does not parse.
    size_t i = 0;
    while (i < b.size()) {
        size_t nameLen = static_cast<unsigned char>(b[i++]);
        // The 5 covers the type byte and the four size bytes, so the reads up to the data need no
        // further checks.
        if (nameLen == 0 || i + nameLen + 5 > b.size()) return;
        std::string_view name = b.substr(i, nameLen);
        i += nameLen;
        if (b[i++] != 10) return;
        uint32_t len = 0;
        for (int k = 0; k < 4; ++k)
            len |= static_cast<uint32_t>(static_cast<unsigned char>(b[i + k])) << (8 * k);
        i += 4;
        // Compared with what remains rather than adding len to i. The earlier check guarantees
        // that i is not past the end, so the subtraction cannot wrap.
        if (len > b.size() - i) return;
        try {
            if (!obj.ReadDefinedProperty(name, b.substr(i, len))) return;
        } catch (const plat::Error&) {
            return;
        }
        i += len;
    }
}

// Resolves the queued references and empties the queue. A supplied Names index is used if there is
// one; otherwise an index over Owner is built once for the whole batch, and own keeps it alive
// during the loop. A name that is not found leaves its property untouched and adds no error.
void TvlmXMLSerializer::FixupReferences() {
    if (fixups_.empty()) return;
    std::unique_ptr<TvlmNameIndex> own;
    const TvlmNameIndex* names = Names;
    if (!names && Owner) names = (own = std::make_unique<TvlmNameIndex>(*Owner)).get();
    for (const TvlmFixupItem& f : fixups_) {
        std::string name = UnescapeXMLText(f.Value);
        TvlmComponent* target = names ? names->Find(name) : nullptr;
        // Past the descendants, only a report's siblings can still answer.
        if (!target && Owner && Owner->IsReport() && Owner->Parent()) {
            try {
                target = FindComponentByPath(Owner, name);
            } catch (const plat::ClassNotFoundError&) {
                target = nullptr;
            }
        }
        if (target) f.PropInfo->SetRef(*f.Obj, target);
    }
    fixups_.clear();
}

// Applies attribute text to an existing object. Loaded runs only on success and not for reports.
// On an exception the queue is cleared, so no later call works on pointers to this object.
void TvlmXMLSerializer::ApplyText(std::string_view text, TvlmComponent& obj) {
    if (!Owner) Owner = &obj;
    obj.IsLoading = true;
    try {
        TextToProperties(text, obj);
        FixupReferences();
    } catch (...) {
        obj.IsLoading = false;
        fixups_.clear();
        throw;
    }
    obj.IsLoading = false;
    if (!obj.IsReport()) obj.Loaded();
}

// Expects a class name, a blank and then attributes, and replaces Owner with the given owner.
// Empty text returns null, while an unknown class or a null owner throws.
TvlmComponent* TvlmXMLSerializer::ReadComponentStr(TvlmComponent* owner, std::string_view text) {
    Owner = owner;
    text = Trim(text);
    if (text.empty()) return nullptr;
    size_t blank = text.find(' ');
    std::string_view clsName = text.substr(0, blank);
    std::string_view attrs = blank == std::string_view::npos ? std::string_view{} : text.substr(blank + 1);
    const TClassInfo* cls = TClassRegistry::Instance().Find(clsName);
    std::unique_ptr<TvlmComponent> made = cls ? InstantiateComponent(*cls) : nullptr;
    if (!made) throw plat::ClassNotFoundError(plat::ClassNotFoundMessage(std::string(clsName)));
    TvlmComponent* obj = made.get();
    // Ownership passes to the owner before the properties are read, so the object remains in the
    // tree even if reading them throws.
    if (owner)
        owner->AddChild(std::move(made));
    else
        throw plat::Error(vlmGet("stNoOwner"));
    obj->IsLoading = true;
    try {
        TextToProperties(attrs, *obj);
    } catch (...) {
        // The object already belongs to its owner, so it is brought out of the loading state as on
        // success before the exception goes on.
        FixupReferences();
        obj->IsLoading = false;
        if (!obj->IsReport()) obj->Loaded();
        throw;
    }
    FixupReferences();
    obj->IsLoading = false;
    if (!obj->IsReport()) obj->Loaded();
    return obj;
}

TvlmComponent* TvlmXMLSerializer::ReadComponent(TvlmComponent* owner) {
    if (!Stream) throw plat::Error(vlmGet("stNoStreamToRead"));
    TvlmXMLItem item;
    {
        TvlmXMLReader reader(*Stream);
        reader.ReadItem(&item, true);
    }
    // Rebuilds the form ReadComponentStr parses: element name, blank, attribute text.
    return ReadComponentStr(owner, item.Name() + " " + item.Text());
}

// Loads a tree into an existing component. The top element creates nothing: its class must be
// registered, but it is not compared with the component's own class. Children are created and
// owned by their parents.
void TvlmXMLSerializer::ReadRootComponent(TvlmComponent& component, TvlmXMLItem* item) {
    std::unique_ptr<TvlmXMLDocument> doc;
    if (!item) {
        if (!Stream) throw plat::Error(vlmGet("stNoStreamToRead"));
        doc = std::make_unique<TvlmXMLDocument>();
        doc->LoadFromStream(*Stream, false);
        item = doc->Root();
    }
    if (!Owner) Owner = &component;
    std::vector<TvlmComponent*> created;
    // Iterative walk: (element, the object it becomes or, for children, its parent).
    struct Work {
        TvlmXMLItem* item;
        TvlmComponent* parent;  // null for the top element
    };
    std::vector<Work> work{{item, nullptr}};
    while (!work.empty()) {
        Work w = work.back();
        work.pop_back();
        const TClassInfo* cls = TClassRegistry::Instance().Find(w.item->Name());
        TvlmComponent* obj = nullptr;
        if (cls) {
            if (!w.parent) {
                obj = &component;
            } else if (std::unique_ptr<TvlmComponent> made = InstantiateComponent(*cls)) {
                obj = w.parent->AddChild(std::move(made));
            }
        }
        if (!obj) {
            // The element's children are not queued, so an unknown class drops its whole subtree
            // while its siblings still load.
            AddError(vlmGet("xrCantFindClass") + " " + w.item->Name());
            continue;
        }
        obj->IsLoading = true;
        TextToProperties(w.item->Text(), *obj);
        created.push_back(obj);
        // The top component counts too, so a limit of 100 allows it and 99 descendants.
        if (created.size() > LoadLimits().ObjectsPerPage) throw plat::Error(vlmGet("clTooManyObjects"));
        // Pushed last to first so that children are popped, and added to their parent, in document
        // order.
        for (int i = w.item->Count(); i-- > 0;) work.push_back(Work{w.item->Items(i), obj});
    }
    // Waits for the whole tree, so an object can refer to one that comes later in the document.
    // Loaded follows in creation order, parents before children, when references are already set.
    FixupReferences();
    for (TvlmComponent* c : created) {
        c->IsLoading = false;
        if (!c->IsReport()) c->Loaded();
    }
}

// ---- free routines ----

std::string StreamToHex(std::string_view bytes) {
    // Writes the high half of each byte first: 0x4A gives 4 and then 10, the digits "4A".
    static const char* digits = "0123456789ABCDEF";
    std::string out(bytes.size() * 2, '0');
    for (size_t i = 0; i < bytes.size(); ++i) {
        unsigned char b = static_cast<unsigned char>(bytes[i]);
        out[2 * i] = digits[b >> 4];
        out[2 * i + 1] = digits[b & 15];
    }
    return out;
}

std::string HexToStream(std::string_view hex) {
    auto val = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    std::string out;
    out.reserve(hex.size() / 2);
    // Takes digits in pairs, in either case: "4A" gives 4 * 16 + 10 = 74. Decoding stops at the
    // first pair with another character, blanks included, and keeps the bytes so far; a single
    // digit left at the end is ignored.
    for (size_t i = 0; i + 1 < hex.size(); i += 2) {
        int hi = val(hex[i]), lo = val(hex[i + 1]);
        if (hi < 0 || lo < 0) break;
        out += static_cast<char>(hi * 16 + lo);
    }
    return out;
}

TvlmComponent* FindComponentByPath(TvlmComponent* owner, std::string_view name) {
    if (!owner) return nullptr;
    if (name.find('.') != std::string_view::npos) {
        // Global forms and data modules do not exist in this program: such names never
        // resolve.
        return nullptr;
    }
    // Looks through the owner's direct children first, then, for a report with a parent, through
    // the report's siblings. Case is ignored and the first match wins, so a child hides a sibling
    // of the same name.
    std::string part(name.substr(0, 255));
    for (int i = 0; i < owner->ObjectCount(); ++i)
        if (plat::AnsiSameText(owner->Objects(i)->Name(), part)) return owner->Objects(i);
    if (owner->IsReport() && owner->Parent()) {
        TvlmComponent* up = owner->Parent();
        for (int i = 0; i < up->ObjectCount(); ++i)
            if (plat::AnsiSameText(up->Objects(i)->Name(), part)) return up->Objects(i);
    }
    return nullptr;
}

std::string ReferenceName(TvlmComponent* owner, TvlmComponent* c) {
    if (!c) return {};
    // Only components inside the owner's tree are named: a reference that left the tree may
    // point to a component that no longer exists, and is never followed.
    if (owner) {
        // The walk starts at c itself, so a reference to the owner counts as inside. A null owner
        // yields an empty name, which PropertiesToText takes as a reason to write no attribute.
        for (TvlmComponent* up = c; up; up = up->Parent())
            if (up == owner) return c->Name();
    }
    return {};
}
