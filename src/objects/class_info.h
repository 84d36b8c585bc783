// Class descriptions: what the serializer, Assign and the class registry know of a class.
// Each class lists its published properties in declaration order (inherited first), with
// kind, default, stored rule, getter and setter; nothing is discovered at run time.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class TPersistent;
class TvlmComponent;
class TStringList;

// The 32-bit default value that means "this property has no default".
constexpr int32_t NoDefault = INT32_MIN;

enum class TPropKind {
    Integer,      // also colours, chars, cursors
    Enumeration,  // Booleans included (members "False", "True")
    Set,          // bit mask by member ordinal
    Float,        // also date-time
    String,       // also script event names, kept as text
    StringList,   // written as Name.Text="..."
    Object,       // nested persistent value (Font, Frame, Picture ...)
    Component,    // reference to another component, written by name
};

struct TEnumInfo {
    std::string Name;
    std::vector<std::string> Members;  // ordinal order
    // Ordinal of a member name (case-insensitive), or -1.
    int Find(std::string_view member) const;
};

extern const TEnumInfo BooleanEnum;

struct TPropInfo {
    std::string Name;
    TPropKind Kind = TPropKind::Integer;
    const TEnumInfo* Enum = nullptr;  // members of an enumeration, or of a set's elements
    int32_t Default = NoDefault;
    // Stored rule: null means stored; NeverStored for "stored False" properties.
    std::function<bool(const TPersistent&)> Stored;
    bool NeverStored = false;

    std::function<int64_t(const TPersistent&)> GetOrd;
    std::function<void(TPersistent&, int64_t)> SetOrd;
    std::function<double(const TPersistent&)> GetFloat;
    std::function<void(TPersistent&, double)> SetFloat;
    std::function<std::string(const TPersistent&)> GetStr;
    std::function<void(TPersistent&, const std::string&)> SetStr;
    std::function<TStringList*(TPersistent&)> GetList;
    std::function<TPersistent*(TPersistent&)> GetObject;
    std::function<TvlmComponent*(const TPersistent&)> GetRef;
    std::function<void(TPersistent&, TvlmComponent*)> SetRef;

    bool IsStored(const TPersistent& obj) const { return !NeverStored && (!Stored || Stored(obj)); }
};

class TClassInfo {
  public:
    using Factory = std::function<std::unique_ptr<TPersistent>()>;

    TClassInfo(std::string name, const TClassInfo* base, Factory factory, std::vector<TPropInfo> props);

    const std::string& Name() const { return name_; }
    const TClassInfo* Base() const { return base_; }
    // Null for abstract classes and plain persistent values.
    const Factory& Create() const { return factory_; }
    // Published properties in writing order.
    const std::vector<TPropInfo>& Props() const { return props_; }
    const TPropInfo* FindProp(std::string_view name) const;  // case-insensitive
    bool InheritsFrom(const TClassInfo& other) const;

  private:
    std::string name_;
    const TClassInfo* base_;
    Factory factory_;
    std::vector<TPropInfo> props_;
};

// The process-wide registry of persistent classes that element tags resolve to.
class TClassRegistry {
  public:
    // The registry, holding every report class once it is first asked for.
    static TClassRegistry& Instance();
    // Registering a class twice has no effect.
    void Register(const TClassInfo& cls);
    const TClassInfo* Find(std::string_view name) const;  // case-insensitive
    std::vector<const TClassInfo*> Classes() const { return classes_; }

  private:
    std::vector<const TClassInfo*> classes_;
};

// Registers the report classes (defined with the classes' registry list).
void RegisterStandardClasses(TClassRegistry& registry);

// Property definition helpers for class descriptions. T is the class that holds the field.
namespace props {

template <class T>
T& As(TPersistent& p) {
    return static_cast<T&>(p);
}
template <class T>
const T& As(const TPersistent& p) {
    return static_cast<const T&>(p);
}

TPropInfo Int(std::string name, int32_t def, std::function<int64_t(const TPersistent&)> get,
              std::function<void(TPersistent&, int64_t)> set);
TPropInfo Enum(std::string name, const TEnumInfo& e, int32_t def,
               std::function<int64_t(const TPersistent&)> get,
               std::function<void(TPersistent&, int64_t)> set);
TPropInfo Bool(std::string name, bool def, std::function<bool(const TPersistent&)> get,
               std::function<void(TPersistent&, bool)> set);
TPropInfo Set(std::string name, const TEnumInfo& e, std::function<int64_t(const TPersistent&)> get,
              std::function<void(TPersistent&, int64_t)> set);
TPropInfo Float(std::string name, std::function<double(const TPersistent&)> get,
                std::function<void(TPersistent&, double)> set);
TPropInfo Str(std::string name, std::function<std::string(const TPersistent&)> get,
              std::function<void(TPersistent&, const std::string&)> set);
TPropInfo List(std::string name, std::function<TStringList*(TPersistent&)> get);
TPropInfo Object(std::string name, std::function<TPersistent*(TPersistent&)> get);
TPropInfo Ref(std::string name, std::function<TvlmComponent*(const TPersistent&)> get,
              std::function<void(TPersistent&, TvlmComponent*)> set);

// Field-based shorthands: a public data member of T, set directly.
template <class T, class F>
TPropInfo IntField(std::string name, int32_t def, F T::*field) {
    return Int(
        std::move(name), def, [field](const TPersistent& p) { return static_cast<int64_t>(As<T>(p).*field); },
        [field](TPersistent& p, int64_t v) { As<T>(p).*field = static_cast<F>(v); });
}
template <class T, class F>
TPropInfo EnumField(std::string name, const TEnumInfo& e, int32_t def, F T::*field) {
    return Enum(
        std::move(name), e, def,
        [field](const TPersistent& p) { return static_cast<int64_t>(As<T>(p).*field); },
        [field](TPersistent& p, int64_t v) { As<T>(p).*field = static_cast<F>(v); });
}
template <class T>
TPropInfo BoolField(std::string name, bool def, bool T::*field) {
    return Bool(
        std::move(name), def, [field](const TPersistent& p) { return As<T>(p).*field; },
        [field](TPersistent& p, bool v) { As<T>(p).*field = v; });
}
template <class T, class F>
TPropInfo SetField(std::string name, const TEnumInfo& e, F T::*field) {
    return Set(
        std::move(name), e, [field](const TPersistent& p) { return static_cast<int64_t>(As<T>(p).*field); },
        [field](TPersistent& p, int64_t v) { As<T>(p).*field = static_cast<F>(v); });
}
template <class T>
TPropInfo FloatField(std::string name, double T::*field) {
    return Float(
        std::move(name), [field](const TPersistent& p) { return As<T>(p).*field; },
        [field](TPersistent& p, double v) { As<T>(p).*field = v; });
}
template <class T>
TPropInfo StrField(std::string name, std::string T::*field) {
    return Str(
        std::move(name), [field](const TPersistent& p) { return As<T>(p).*field; },
        [field](TPersistent& p, const std::string& v) { As<T>(p).*field = v; });
}
template <class T>
TPropInfo ListField(std::string name, TStringList T::*field) {
    return List(std::move(name), [field](TPersistent& p) { return &(As<T>(p).*field); });
}

// Adds a stored rule to a property.
inline TPropInfo StoredWhen(TPropInfo p, std::function<bool(const TPersistent&)> rule) {
    p.Stored = std::move(rule);
    return p;
}
inline TPropInfo NotStored(TPropInfo p) {
    p.NeverStored = true;
    return p;
}

}  // namespace props
