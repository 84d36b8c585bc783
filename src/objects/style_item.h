// Named styles of a report: a style item carries a fill colour, a font and a frame that a
// memo naming it takes over; the collection keeps the names unique.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "objects/enums.h"
#include "objects/frame.h"
#include "objects/persistent.h"

class TvlmStyles;

class TvlmStyleItem : public TPersistent {
  public:
    static const TClassInfo& Class();
    const TClassInfo& ClassInfo() const override { return Class(); }

    const std::string& Name() const { return name_; }
    // Fails with "Duplicate name" when another item of the same collection already has the
    // name (letter case ignored); the name then stays as it was.
    void SetName(const std::string& name);
    // The collection holding the item; none for a free-standing item. Not owned.
    TvlmStyles* Collection() const { return collection_; }

    int32_t Color = clNone;
    TFont Font;
    TvlmFrame Frame;

  private:
    friend class TvlmStyles;
    TvlmStyles* collection_ = nullptr;
    std::string name_;
};

class TvlmStyles {
  public:
    TvlmStyles() = default;
    // Items point back at their collection, so it stays where it was made.
    TvlmStyles(const TvlmStyles&) = delete;
    TvlmStyles& operator=(const TvlmStyles&) = delete;

    // Appends an item named "Style" and the smallest number no item uses yet.
    TvlmStyleItem* Add();
    int Count() const { return static_cast<int>(items_.size()); }
    // Throws plat::ListIndexError outside 0..Count-1.
    TvlmStyleItem* Items(int index) const;
    // The item named name (letter case ignored), or none.
    TvlmStyleItem* Find(std::string_view name) const;
    void Delete(int index);
    void Clear() { items_.clear(); }

  private:
    std::vector<std::unique_ptr<TvlmStyleItem>> items_;
};
