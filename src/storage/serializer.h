// Turns report objects into XML attribute text and elements, and back, working only from
// the class descriptions.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "objects/class_info.h"
#include "platform/stream.h"

class TPersistent;
class TvlmComponent;
class TvlmNameIndex;
class TvlmXMLItem;

// A component reference read from a file, resolved once every object exists.
struct TvlmFixupItem {
    TPersistent* Obj;
    const TPropInfo* PropInfo;
    std::string Value;  // the name as read, still escaped
};

class TvlmXMLSerializer {
  public:
    // Messages collected while reading: sorted, duplicates ignored.
    std::vector<std::string> Errors;
    TvlmComponent* Owner = nullptr;  // roots name lookups; not owned
    bool SerializeDefaults = false;
    plat::Stream* Stream = nullptr;  // for the whole-document and single-element forms
    // Where references are looked up when set (the caller keeps it up to date with the
    // components under Owner); otherwise each FixupReferences indexes Owner's tree once.
    const TvlmNameIndex* Names = nullptr;

    // Attribute text of one object, each attribute preceded by a blank.
    std::string PropertiesToText(TPersistent& obj, const std::string& prefix);
    // Applies attribute text; an attribute that fails adds its message to Errors.
    void TextToProperties(std::string_view text, TPersistent& obj);
    // Class name followed by PropertiesToText.
    std::string WriteComponentStr(TvlmComponent& obj);
    // A new component from "ClassName attributes", made a child of owner; none for blank
    // text. An unknown class throws plat::ClassNotFoundError.
    TvlmComponent* ReadComponentStr(TvlmComponent* owner, std::string_view text);
    // Writes a component (and with saveChildren its descendants) into item; without an
    // item, into a new indented document saved to Stream.
    void WriteRootComponent(TvlmComponent& component, bool saveChildren, TvlmXMLItem* item);
    // Fills component from item and creates its descendants; without an item, loads a
    // document from Stream first.
    void ReadRootComponent(TvlmComponent& component, TvlmXMLItem* item);
    // <ClassName attributes/> to Stream.
    void WriteComponent(TvlmComponent& obj);
    // One element from Stream as a new child of owner.
    TvlmComponent* ReadComponent(TvlmComponent* owner);
    void FixupReferences();

    // Reads attribute text into an existing object the way ReadComponentStr does
    // (loading flag, references, post-load notification). Used by Assign.
    void ApplyText(std::string_view text, TvlmComponent& obj);

    void AddError(const std::string& message);

  private:
    void ApplyAttribute(std::string_view name, std::string_view value, TPersistent& obj);
    void ReadDefinedProperties(std::string_view bytes, TPersistent& obj);

    std::vector<TvlmFixupItem> fixups_;
};

// Two upper-case hexadecimal digits per byte.
std::string StreamToHex(std::string_view bytes);
// Pairs of hexadecimal digits (either case) to bytes; an odd last digit is ignored, a pair
// that is not hexadecimal ends the conversion.
std::string HexToStream(std::string_view hex);
// "Global.Child[.Grandchild]" or a plain name among the components under owner.
TvlmComponent* FindComponentByPath(TvlmComponent* owner, std::string_view name);
// The name a reference to c is written as, seen from owner; empty when it cannot be named.
std::string ReferenceName(TvlmComponent* owner, TvlmComponent* c);
