/*
 * Publishes a style's name, colour, font and frame as properties and keeps the styles of one
 * collection apart by name. Find is the shared lookup: SetName uses it to refuse a taken name, Add
 * to pick a free one. The collection owns its items, and each points back at it so that a rename
 * can check the others.
 */
#include "objects/style_item.h"

#include "platform/codepage.h"
#include "platform/errors.h"
#include "storage/resources.h"

// ---- TvlmStyleItem ----

void TvlmStyleItem::SetName(const std::string& name) {
    if (name == name_) return;
    // Empty names skip the check, so several items may be unnamed. Find may return this very item,
    // which lets "Style1" become "STYLE1".
    if (collection_ && !name.empty()) {
        TvlmStyleItem* other = collection_->Find(name);
        if (other && other != this) throw plat::Error(vlmGet("obDuplicateStyle"));
    }
    name_ = name;
}

const TClassInfo& TvlmStyleItem::Class() {
    using namespace props;
    static const TClassInfo cls(
        "TvlmStyleItem", nullptr, [] { return std::make_unique<TvlmStyleItem>(); },
        {
            Str(
                "Name", [](const TPersistent& p) { return As<TvlmStyleItem>(p).Name(); },
                [](TPersistent& p, const std::string& v) { As<TvlmStyleItem>(p).SetName(v); }),
            IntField("Color", clNone, &TvlmStyleItem::Color),
            Object("Font", [](TPersistent& p) -> TPersistent* { return &As<TvlmStyleItem>(p).Font; }),
            Object("Frame", [](TPersistent& p) -> TPersistent* { return &As<TvlmStyleItem>(p).Frame; }),
        });
    return cls;
}

// ---- TvlmStyles ----

TvlmStyleItem* TvlmStyles::Add() {
    auto item = std::make_unique<TvlmStyleItem>();
    // With Style1 and Style3 present, the loop stops at Style2.
    for (int n = 1;; ++n) {
        std::string candidate = "Style" + std::to_string(n);
        if (!Find(candidate)) {
            item->name_ = candidate;
            break;
        }
    }
    item->collection_ = this;
    items_.push_back(std::move(item));
    // The item lives on the heap, so this pointer survives later growth of the vector, until
    // Delete or Clear.
    return items_.back().get();
}

TvlmStyleItem* TvlmStyles::Items(int index) const {
    if (index < 0 || index >= Count()) throw plat::ListIndexError(plat::ListIndexMessage(index));
    return items_[static_cast<size_t>(index)].get();
}

TvlmStyleItem* TvlmStyles::Find(std::string_view name) const {
    for (const auto& item : items_)
        if (plat::AnsiSameText(item->name_, name)) return item.get();
    return nullptr;
}

void TvlmStyles::Delete(int index) {
    Items(index);  // range check
    items_.erase(items_.begin() + index);
}
