/*
 * Builds the property records and class descriptions by which objects are read and written, and
 * keeps the registry that turns a class name into its description. Each props builder fills the
 * accessors of one kind and leaves the rest empty, so Kind decides which may be called; calling an
 * empty std::function throws. The registry fills itself on first access.
 */
#include "objects/class_info.h"

#include "platform/codepage.h"

// Member order matters: Bool maps false to 0 and true to 1, which index this list.
const TEnumInfo BooleanEnum{"Boolean", {"False", "True"}};

// The position in Members is the ordinal, so "true" in BooleanEnum gives 1. An unknown name gives
// -1, which callers must rule out before using the result.
int TEnumInfo::Find(std::string_view member) const {
    for (size_t i = 0; i < Members.size(); ++i)
        if (plat::AnsiSameText(Members[i], member)) return static_cast<int>(i);
    return -1;
}

TClassInfo::TClassInfo(std::string name, const TClassInfo* base, Factory factory,
                       std::vector<TPropInfo> props)
    : name_(std::move(name)), base_(base), factory_(std::move(factory)), props_(std::move(props)) {}

// Iterates by reference because the returned pointer refers into props_ and stays valid as long as
// the description does.
const TPropInfo* TClassInfo::FindProp(std::string_view name) const {
    for (const TPropInfo& p : props_)
        if (plat::AnsiSameText(p.Name, name)) return &p;
    return nullptr;
}

// Compares addresses, starting with the class itself, so a class inherits from itself.
// TvlmMasterData reaches TvlmBand at the third comparison, after itself and TvlmDataBand.
bool TClassInfo::InheritsFrom(const TClassInfo& other) const {
    for (const TClassInfo* c = this; c; c = c->base_)
        if (c == &other) return true;
    return false;
}

TClassRegistry& TClassRegistry::Instance() {
    static TClassRegistry registry;
    // The registry is passed in directly: calling Instance() from within this initialiser would
    // re-enter it, which is undefined.
    static bool filled = [] {
        RegisterStandardClasses(registry);
        return true;
    }();
    (void)filled;
    return registry;
}

// The first class registered under a name wins. Only the pointer is kept, so the description must
// outlive the registry's use.
void TClassRegistry::Register(const TClassInfo& cls) {
    for (const TClassInfo* c : classes_)
        if (c == &cls || plat::AnsiSameText(c->Name(), cls.Name())) return;
    classes_.push_back(&cls);
}

const TClassInfo* TClassRegistry::Find(std::string_view name) const {
    for (const TClassInfo* c : classes_)
        if (plat::AnsiSameText(c->Name(), name)) return c;
    return nullptr;
}

namespace props {

TPropInfo Int(std::string name, int32_t def, std::function<int64_t(const TPersistent&)> get,
              std::function<void(TPersistent&, int64_t)> set) {
    TPropInfo p;
    p.Name = std::move(name);
    p.Kind = TPropKind::Integer;
    p.Default = def;
    p.GetOrd = std::move(get);
    p.SetOrd = std::move(set);
    return p;
}

// Keeps the address of e, so the enumeration must outlive the property.
TPropInfo Enum(std::string name, const TEnumInfo& e, int32_t def,
               std::function<int64_t(const TPersistent&)> get,
               std::function<void(TPersistent&, int64_t)> set) {
    TPropInfo p = Int(std::move(name), def, std::move(get), std::move(set));
    p.Kind = TPropKind::Enumeration;
    p.Enum = &e;
    return p;
}

// Any nonzero ordinal sets true, so 2 acts like 1.
TPropInfo Bool(std::string name, bool def, std::function<bool(const TPersistent&)> get,
               std::function<void(TPersistent&, bool)> set) {
    return Enum(
        std::move(name), BooleanEnum, def ? 1 : 0, [get](const TPersistent& o) { return get(o) ? 1 : 0; },
        [set](TPersistent& o, int64_t v) { set(o, v != 0); });
}

TPropInfo Set(std::string name, const TEnumInfo& e, std::function<int64_t(const TPersistent&)> get,
              std::function<void(TPersistent&, int64_t)> set) {
    // A set's default is the empty set.
    TPropInfo p = Int(std::move(name), 0, std::move(get), std::move(set));
    // Enum names the bits here: mask 5 means members 0 and 2.
    p.Kind = TPropKind::Set;
    p.Enum = &e;
    return p;
}

// Takes no default, so Default stays NoDefault.
TPropInfo Float(std::string name, std::function<double(const TPersistent&)> get,
                std::function<void(TPersistent&, double)> set) {
    TPropInfo p;
    p.Name = std::move(name);
    p.Kind = TPropKind::Float;
    p.GetFloat = std::move(get);
    p.SetFloat = std::move(set);
    return p;
}

TPropInfo Str(std::string name, std::function<std::string(const TPersistent&)> get,
              std::function<void(TPersistent&, const std::string&)> set) {
    TPropInfo p;
    p.Name = std::move(name);
    p.Kind = TPropKind::String;
    p.GetStr = std::move(get);
    p.SetStr = std::move(set);
    return p;
}

// There is no setter; changes are made through the returned list.
TPropInfo List(std::string name, std::function<TStringList*(TPersistent&)> get) {
    TPropInfo p;
    p.Name = std::move(name);
    p.Kind = TPropKind::StringList;
    p.GetList = std::move(get);
    return p;
}

TPropInfo Object(std::string name, std::function<TPersistent*(TPersistent&)> get) {
    TPropInfo p;
    p.Name = std::move(name);
    p.Kind = TPropKind::Object;
    p.GetObject = std::move(get);
    return p;
}

// The setter may refuse a value, as TvlmBand::SetChild does by storing null.
TPropInfo Ref(std::string name, std::function<TvlmComponent*(const TPersistent&)> get,
              std::function<void(TPersistent&, TvlmComponent*)> set) {
    TPropInfo p;
    p.Name = std::move(name);
    p.Kind = TPropKind::Component;
    p.GetRef = std::move(get);
    p.SetRef = std::move(set);
    return p;
}

}  // namespace props
