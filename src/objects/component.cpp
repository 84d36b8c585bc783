/*
 * Keeps the tree of report objects: parents own their children through unique pointers, and
 * attaching, detaching and clearing move that ownership. Page positions, the page and the report
 * are worked out on demand and cached per component against one shared counter, which tree and
 * position changes make stale. Fonts flow down from parent to child while a component follows its
 * parent's font. Aligned views are placed by sorting siblings and looking for neighbours. Copies
 * go through the serializer, and the difference code writes only what departs from a source
 * component or the defaults. The property builders at the end feed the class descriptions.
 */
#include "objects/component.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "objects/page.h"
#include "platform/codepage.h"
#include "platform/errors.h"
#include "platform/numbers.h"
#include "storage/report.h"
#include "storage/resources.h"
#include "storage/serializer.h"
#include "storage/xml_document.h"

// ---- TvlmComponent ----

TvlmComponent::TvlmComponent() {
    // Any edit made directly on the font also ends the use of the parent's font, because the
    // callback runs FontChanged. The lambda holds this component's address, so it is tied to this
    // very object.
    font_.OnChange = [this] { FontChanged(); };
}

TvlmComponent::~TvlmComponent() {
    // Children go first; detaching from the parent is the parent's business (it owns us).
    Clear();
}

const TClassInfo& TvlmComponent::Class() {
    // The null factory marks the class as one that cannot be created from a tag. As a
    // function-local static the description is built at first use, so other descriptions can name
    // it as their base whatever the start-up order.
    static const TClassInfo cls("TvlmComponent", nullptr, nullptr,
                                {viewprops::Name(), viewprops::Tag(), viewprops::Left(), viewprops::Top(),
                                 viewprops::Width(), viewprops::Height(), viewprops::Visible()});
    return cls;
}

// Moves an owned component to the end of another parent's list. The first attachment has to go
// through AddChild, since only there is an owning pointer handed over. With the parent unchanged,
// it just takes the parent's font again if the component follows it.
void TvlmComponent::SetParent(TvlmComponent* p) {
    if (p != parent_) {
        if (!parent_) throw plat::Error(vlmGet("obMoveWithoutParent"));
        if (!p) {
            // Nobody would own the component: keep it where it was.
            throw plat::Error(vlmGet("obDetachBySetParent"));
        }
        std::unique_ptr<TvlmComponent> self = Detach();
        p->objects_.push_back(std::move(self));
        parent_ = p;
        PlaceChanged();
    }
    if (p) SetParentFont(parentFont_);
}

// The parent takes ownership and the returned pointer is only borrowed. The child must not be
// null. The parent link is set before the font call, because SetParentFont copies nothing while
// there is no parent.
TvlmComponent* TvlmComponent::AddChild(std::unique_ptr<TvlmComponent> child) {
    TvlmComponent* c = child.get();
    objects_.push_back(std::move(child));
    c->parent_ = this;
    c->PlaceChanged();
    c->SetParentFont(c->parentFont_);
    return c;
}

// Hands ownership to the caller: dropping the result destroys the component. A component without a
// parent yields null and stays as it is.
std::unique_ptr<TvlmComponent> TvlmComponent::Detach() {
    if (!parent_) return nullptr;
    auto& list = parent_->objects_;
    // From the back: building moves each new object out of the last place of its owner.
    for (size_t i = list.size(); i-- > 0;) {
        if (list[i].get() == this) {
            std::unique_ptr<TvlmComponent> self = std::move(list[i]);
            list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
            parent_ = nullptr;
            PlaceChanged();
            return self;
        }
    }
    return nullptr;
}

// Looks at direct children only; gives -1 for anything deeper or foreign.
int TvlmComponent::IndexOf(const TvlmComponent* c) const {
    for (size_t i = 0; i < objects_.size(); ++i)
        if (objects_[i].get() == c) return static_cast<int>(i);
    return -1;
}

std::vector<TvlmComponent*> TvlmComponent::AllObjects() const {
    std::vector<TvlmComponent*> out;
    // Iterative depth-first walk: each child before its own descendants.
    std::vector<std::pair<const TvlmComponent*, size_t>> stack{{this, 0}};
    // Each stack entry is a node and the index of its next child to visit. A root holding A (with
    // child A1) and B gives A, A1, B; the root itself is not in the result.
    while (!stack.empty()) {
        auto& [node, next] = stack.back();
        if (next >= node->objects_.size()) {
            stack.pop_back();
            continue;
        }
        TvlmComponent* child = node->objects_[next++].get();
        out.push_back(child);
        // This may reallocate the stack and invalidate the node and next references, so it has to
        // be their last use in the round; next was already advanced above.
        if (!child->objects_.empty()) stack.emplace_back(child, 0);
    }
    return out;
}

// The first match in depth-first order wins, and this component's own name is not tested. Each
// call lists the whole subtree, so TvlmNameIndex suits repeated lookups better.
TvlmComponent* TvlmComponent::FindObject(std::string_view name) const {
    for (TvlmComponent* c : AllObjects())
        if (plat::AnsiSameText(c->name_, name)) return c;
    return nullptr;
}

// Shared by all trees in the process. It starts at 1 so that 0, which PlaceChanged stores in a
// single component, can never equal the current value.
std::atomic<uint64_t> TvlmComponent::treeEpoch_{1};

// A component without children invalidates only its own cached place, as no other place is derived
// from it. With children, every descendant's place depends on it, so the shared counter is raised
// and all cached places become stale at once. Call it after the position or parent has changed, or
// a place read in between would be cached with the old values.
void TvlmComponent::PlaceChanged() {
    if (objects_.empty())
        place_.epoch = 0;
    else
        treeEpoch_.fetch_add(1, std::memory_order_relaxed);
}

const TvlmComponent::Place& TvlmComponent::CurrentPlace() const {
    const uint64_t epoch = treeEpoch_.load(std::memory_order_relaxed);
    if (place_.epoch == epoch) return place_;
    // The ancestors whose places are stale, nearest first; then filled from the top down.
    std::vector<const TvlmComponent*> stale;
    // The walk stops at the first ancestor whose place is current, since that one already includes
    // everything above it.
    for (const TvlmComponent* c = this; c && c->place_.epoch != epoch; c = c->parent_) stale.push_back(c);
    // Going from the outermost stale ancestor inwards guarantees that a parent's place is filled
    // before its child reads it. For a band at Top 100 holding a memo at Top 5, the band gets 100
    // first and the memo then 105.
    for (auto it = stale.rbegin(); it != stale.rend(); ++it) {
        const TvlmComponent* c = *it;
        Place p;
        p.epoch = epoch;
        p.absLeft = c->left_;
        p.absTop = c->top_;
        if (const TvlmComponent* up = c->parent_) {
            const Place& q = up->place_;
            // Dialog pages are forms of their own: positions inside them start there.
            if (&up->ClassInfo() != &TvlmDialogPage::Class()) {
                p.absLeft += q.absLeft;
                p.absTop += q.absTop;
            }
            p.page = q.page;
            p.report = q.report;
        }
        auto* self = const_cast<TvlmComponent*>(c);
        // A page is its own page and a report its own report, overriding what was inherited from
        // the parent.
        if (c->IsPage()) p.page = static_cast<TvlmPage*>(self);
        if (c->IsReport()) p.report = static_cast<TvlmReport*>(self);
        c->place_ = p;
    }
    return place_;
}

// Null when neither the component nor an ancestor is a page; a page returns itself.
TvlmPage* TvlmComponent::Page() {
    return CurrentPlace().page;
}

TvlmReport* TvlmComponent::Report() {
    return CurrentPlace().report;
}

void TvlmComponent::Clear() {
    // Destroys from the back, each component after its descendants, without recursion: a
    // component whose children are still there goes back on the stack under them.
    std::vector<std::unique_ptr<TvlmComponent>> pending;
    auto takeChildren = [&pending](TvlmComponent& c) {
        for (auto& child : c.objects_) {
            child->parent_ = nullptr;
            pending.push_back(std::move(child));
        }
        c.objects_.clear();
    };
    takeChildren(*this);
    PlaceChanged();
    // A component is destroyed only once its own list is empty, so the Clear in its destructor
    // finds nothing and the call depth does not grow with the depth of the tree.
    while (!pending.empty()) {
        if (pending.back()->objects_.empty()) {
            pending.pop_back();
            continue;
        }
        std::unique_ptr<TvlmComponent> c = std::move(pending.back());
        pending.pop_back();
        // Refers to the component, not to the stack entry, so it stays valid when the pushes below
        // reallocate the stack.
        TvlmComponent& node = *c;
        pending.push_back(std::move(c));
        takeChildren(node);
    }
}

// An empty name is accepted without a check, and outside a report no duplicates are looked for.
// The report is compared separately because FindObject skips the component it is called on. A
// change of letter case alone is allowed, as the match found is then the component itself.
void TvlmComponent::SetName(const std::string& name) {
    if (name == name_) return;
    if (!name.empty()) {
        if (TvlmReport* r = Report()) {
            TvlmComponent* other = plat::AnsiSameText(r->Name(), name) ? r : r->FindObject(name);
            if (other && other != this) throw plat::Error(vlmGet("prDupl"));
        }
    }
    name_ = name;
}

// Drops a leading "Tvlm" and the first "View" found after that: "TvlmMemoView" gives "Memo" and
// "TvlmMasterData" gives "MasterData".
std::string TvlmComponent::NameStem() const {
    std::string n = ClassName();
    if (n.rfind("Tvlm", 0) == 0) n.erase(0, 4);
    size_t v = n.find("View");
    if (v != std::string::npos) n.erase(v, 4);
    return n;
}

// Takes the lowest free number: with Memo1 and MEMO2 present the result is Memo3, as names are
// compared in upper case. Outside a report only the parent and its subtree count as taken. The
// name is stored directly, since the set has already ruled out a clash.
void TvlmComponent::CreateUniqueName() {
    TvlmComponent* root = Report();
    if (!root) root = parent_;
    std::set<std::string> names;
    if (root) {
        names.insert(plat::AnsiUpperCase(root->name_));
        for (TvlmComponent* c : root->AllObjects())
            if (c != this) names.insert(plat::AnsiUpperCase(c->name_));
    }
    std::string stem = NameStem();
    for (int n = 1;; ++n) {
        std::string candidate = stem + std::to_string(n);
        if (!names.count(plat::AnsiUpperCase(candidate))) {
            name_ = candidate;
            return;
        }
    }
}

// In the designer a component with rfDontMove silently keeps its position. An unchanged value
// returns early, so cached places are not made stale for nothing.
void TvlmComponent::SetLeft(double v) {
    if (IsDesigning && (Restrictions & Bit(rfDontMove))) return;
    if (left_ == v) return;
    left_ = v;
    PlaceChanged();
}
void TvlmComponent::SetTop(double v) {
    if (IsDesigning && (Restrictions & Bit(rfDontMove))) return;
    if (top_ == v) return;
    top_ = v;
    PlaceChanged();
}
// Needs no PlaceChanged: a cached place holds positions, page and report, but no size.
void TvlmComponent::SetWidth(double v) {
    if (IsDesigning && (Restrictions & Bit(rfDontSize))) return;
    width_ = v;
}
void TvlmComponent::SetHeight(double v) {
    if (IsDesigning && (Restrictions & Bit(rfDontSize))) return;
    height_ = v;
}
// Goes through the four setters so that their restrictions and overrides apply; with only
// rfDontMove set, the size still changes.
void TvlmComponent::SetBounds(double l, double t, double w, double h) {
    SetLeft(l);
    SetTop(t);
    SetWidth(w);
    SetHeight(h);
}

double TvlmComponent::AbsLeft() const {
    return CurrentPlace().absLeft;
}

double TvlmComponent::AbsTop() const {
    return CurrentPlace().absTop;
}

void TvlmComponent::SetFont(const TFont& f) {
    font_.Assign(f);
    parentFont_ = false;
}

// The flag is written last because SetFont clears it. Without a parent only the flag is set, and
// AddChild copies the font later.
void TvlmComponent::SetParentFont(bool v) {
    if (v && parent_) SetFont(parent_->font_);
    parentFont_ = v;
}

void TvlmComponent::FontChanged() {
    parentFont_ = false;
    // A change passes down to every descendant that takes its parent's font. Each of them
    // reports its own change back here; while one walk runs, those reports only queue the
    // component, so a deep tree never deepens the stack.
    static thread_local std::vector<TvlmComponent*>* walk = nullptr;
    if (walk) {
        walk->push_back(this);
        return;
    }
    std::vector<TvlmComponent*> queue{this};
    walk = &queue;
    // Resets the pointer even if a font assignment throws; otherwise the next change on this
    // thread would push into a vector that no longer exists.
    struct EndWalk {
        ~EndWalk() { walk = nullptr; }
    } endWalk;
    // A child that follows its parent copies the font, and its own report puts it in the queue, so
    // its children get their turn. A child with its own font is skipped, and with it everything
    // below.
    while (!queue.empty()) {
        TvlmComponent* c = queue.back();
        queue.pop_back();
        for (auto& child : c->objects_)
            if (child->parentFont_) child->SetParentFont(true);
    }
}

void TvlmComponent::ArrangeChildren() {
    ArrangeByAlign(width_, height_);
}

void TvlmComponent::ArrangeByAlign(double parentWidth, double parentHeight) {
    // Children that are not bands, ordered by a text key: "0" + distance for Left <= 0,
    // "1" + Left otherwise; of equal keys the later child comes first.
    struct Item {
        std::string key;
        TvlmComponent* c;
    };
    std::vector<Item> order;
    for (auto it = objects_.rbegin(); it != objects_.rend(); ++it) {
        TvlmComponent* c = it->get();
        if (c->IsBand()) continue;
        char buf[64];
        double l = c->left_;
        // The fixed width makes text order match number order, since a space sorts before a digit:
        // Left 5 gives "1     5.00", before "1    12.00". A Left of -3 gives "0     3.00" and so
        // precedes every positive one. Values that agree to two decimals count as equal.
        std::snprintf(buf, sizeof buf, "%c%9.2f", l > 0 ? '1' : '0', l > 0 ? l : -l);
        order.push_back(Item{buf, c});
    }
    // Children were taken last first, so a stable sort puts the later of equal keys first.
    std::stable_sort(order.begin(), order.end(), [](const Item& a, const Item& b) { return a.key < b.key; });
    // A neighbour is looked for among this many children on either side: every band a
    // report lays out has far fewer, and a file with a hundred thousand aligned views in
    // one band still opens in linear time.
    constexpr size_t kNeighbourReach = 4096;
    // The children's page positions, kept here as they move: asking a child after a
    // sibling moved would walk its ancestors again, once for every neighbour compared.
    struct Spot {
        double left, top, width, height;
    };
    std::vector<Spot> spots(order.size());
    auto measure = [&](size_t i) {
        const TvlmComponent* c = order[i].c;
        spots[i] = {c->AbsLeft(), c->AbsTop(), c->width_, c->height_};
    };
    for (size_t i = 0; i < order.size(); ++i) measure(i);
    // Tells whether two children share some vertical extent. Those that merely touch do not: a
    // child from 0 to 10 and one starting at 10 are not neighbours.
    auto overlaps = [&](size_t a, size_t b) {
        const double at = spots[a].top, bt = spots[b].top;
        return !(at >= bt + spots[b].height || bt >= at + spots[a].height);
    };
    // The order stays as first sorted, although children move during the loop; spots is refreshed
    // instead, so later children see where earlier ones ended up. Components that are not views,
    // and unaligned views, are not moved but still serve as neighbours.
    for (size_t i = 0; i < order.size(); ++i) {
        TvlmComponent* c = order[i].c;
        if (!c->IsView()) continue;
        int32_t align = static_cast<TvlmView*>(c)->Align;
        switch (align) {
            case baCenter:
                c->SetLeft((parentWidth - c->width_) / 2);
                break;
            case baBottom:
                c->SetTop(parentHeight - c->height_);
                break;
            case baLeft:
            case baRight:
            case baWidth: {
                if (align == baLeft || align == baWidth) {
                    TvlmComponent* leftN = nullptr;
                    const size_t first = i > kNeighbourReach ? i - kNeighbourReach : 0;
                    // Searches backwards from the child, so the nearest in sorted order is taken.
                    // The page positions serve only for comparing; the new Left comes from the
                    // neighbour's own left_, which is relative to the parent as SetLeft expects.
                    for (size_t j = i; j-- > first;) {
                        if (overlaps(j, i) && spots[j].left < spots[i].left) {
                            leftN = order[j].c;
                            break;
                        }
                    }
                    c->SetLeft(leftN ? leftN->left_ + leftN->width_ : 0);
                    // For baWidth the search to the right compares right edges, so it needs the
                    // child's position after the move to the left.
                    measure(i);
                }
                if (align == baRight || align == baWidth) {
                    TvlmComponent* rightN = nullptr;
                    const size_t end = std::min(order.size(), i + 1 + kNeighbourReach);
                    for (size_t j = i + 1; j < end; ++j) {
                        if (overlaps(j, i) &&
                            spots[j].left + spots[j].width > spots[i].left + spots[i].width) {
                            rightN = order[j].c;
                            break;
                        }
                    }
                    // Without a right neighbour the parent's width is the limit. Take a baWidth
                    // child between a neighbour at Left 0 with width 50 and one at Left 150: its
                    // Left becomes 50 and its width 150 - 50 = 100.
                    double edge = rightN ? rightN->left_ : parentWidth;
                    if (align == baRight)
                        c->SetLeft(edge - c->width_);
                    else
                        c->SetWidth(edge - c->left_);
                }
                break;
            }
            default:
                break;
        }
        // Reads the result back from the child rather than assuming it, because the setters may
        // refuse a change.
        measure(i);
    }
}

// Copies by way of text: the source's properties are written out and applied here, so a field the
// serializer does not write is not carried over.
void TvlmComponent::Assign(const TvlmComponent& source) {
    TvlmXMLSerializer s;
    std::string text = s.PropertiesToText(const_cast<TvlmComponent&>(source), "");
    s.ApplyText(text, *this);
}

// The source is written out completely before Clear, so it may even be one of this component's own
// descendants. The old name is put back directly, past the duplicate check in SetName.
void TvlmComponent::AssignWithChildren(const TvlmComponent& source) {
    TvlmXMLDocument doc;
    TvlmXMLSerializer s;
    s.WriteRootComponent(const_cast<TvlmComponent&>(source), true, doc.Root());
    std::string keepName = name_;
    Clear();
    s.ReadRootComponent(*this, doc.Root());
    name_ = keepName;
}

// ---- TvlmNameIndex ----

TvlmNameIndex::TvlmNameIndex(const TvlmComponent& root) {
    // The root itself is not indexed. The index holds plain pointers under the names of this
    // moment: it does not follow a later renaming, and its entries must not be used after a
    // component is destroyed.
    for (TvlmComponent* c : root.AllObjects()) Add(c);
}

void TvlmNameIndex::Add(TvlmComponent* c) {
    // Keeps the first component of a repeated name, so in depth-first order the result agrees with
    // FindObject.
    byName_.try_emplace(plat::AnsiUpperCase(c->Name()), c);
}

TvlmComponent* TvlmNameIndex::Find(std::string_view name) const {
    auto it = byName_.find(plat::AnsiUpperCase(name));
    return it == byName_.end() ? nullptr : it->second;
}

// ---- differences ----

namespace diff {

// Differences up to 0.0001 count as none, so rounding noise such as 10.00005 against 10 writes no
// attribute.
bool FloatDiffers(double a, double b) {
    return std::fabs(a - b) > 0.0001;
}

// Appends name="value", with a space before it unless the text is still empty. The value goes in
// as given, so text must already be escaped, as Str does.
void Attr(std::string& out, std::string_view name, std::string_view rawValue) {
    if (!out.empty()) out += ' ';
    out.append(name);
    out += "=\"";
    out.append(rawValue);
    out += '"';
}
void Float(std::string& out, std::string_view name, double v, double ref) {
    if (FloatDiffers(v, ref)) Attr(out, name, plat::FloatToText(v));
}
void Int(std::string& out, std::string_view name, int64_t v, int64_t ref) {
    if (v != ref) Attr(out, name, std::to_string(v));
}
void Bool(std::string& out, std::string_view name, bool v, bool ref) {
    if (v != ref) Attr(out, name, v ? "1" : "0");
}
void Str(std::string& out, std::string_view name, const std::string& v, const std::string& ref) {
    if (v != ref) Attr(out, name, EscapeXMLText(v));
}

}  // namespace diff

// Without a source the comparison is against zero position, size and tag, a visible component and
// the parent's font in use. If only Top differs, say 8 against 5, the result is t="8".
void TvlmComponent::DiffCommon(std::string& out, const TvlmComponent* s) const {
    bool alignedView = IsView() && static_cast<const TvlmView*>(this)->Align != baNone;
    if (!alignedView) diff::Float(out, "l", left_, s ? s->left_ : 0);
    // A band writes its top even when it equals the source's.
    if (IsBand())
        diff::Attr(out, "t", plat::FloatToText(top_));
    else
        diff::Float(out, "t", top_, s ? s->top_ : 0);
    bool autoWidth = false;
    if (IsTextObject()) {
        // AutoWidth is not a member at this level, so it is looked up by name in the class
        // description. A class that does not publish it has its width compared as usual.
        const TPropInfo* p = ClassInfo().FindProp("AutoWidth");
        autoWidth = p && p->GetOrd(*this) != 0;
    }
    if (!autoWidth) diff::Float(out, "w", width_, s ? s->width_ : 0);
    diff::Float(out, "h", height_, s ? s->height_ : 0);
    diff::Bool(out, "Visible", visible_, s ? s->visible_ : true);
    // While the parent's font is in use the font attributes are left out, because the font is then
    // only a copy of the parent's.
    if (!parentFont_) {
        TFont def;
        const TFont& f = s ? s->font_ : def;
        diff::Str(out, "Font.Name", font_.Name(), f.Name());
        diff::Int(out, "Font.Size", font_.Size(), f.Size());
        diff::Int(out, "Font.Color", font_.Color(), f.Color());
        diff::Int(out, "Font.Style", font_.Style(), f.Style());
        diff::Int(out, "Font.Charset", font_.Charset(), f.Charset());
    }
    diff::Bool(out, "ParentFont", parentFont_, s ? s->parentFont_ : true);
    diff::Int(out, "Tag", Tag, s ? s->Tag : 0);
}

std::string TvlmComponent::Diff(const TvlmComponent* source) const {
    std::string out;
    DiffCommon(out, source);
    return out;
}

// Writes the full property text and, given a source, adds the common differences after it. The
// leading space is removed so that the result begins with an attribute.
std::string TvlmComponent::FullDescriptionDiff(const TvlmComponent* source) const {
    TvlmXMLSerializer s;
    std::string out = s.PropertiesToText(const_cast<TvlmComponent&>(*this), "");
    if (!out.empty() && out[0] == ' ') out.erase(0, 1);
    if (source) {
        std::string d;
        DiffCommon(d, source);
        if (!out.empty()) out += ' ';
        out += d;
    }
    return out;
}

// ---- TvlmReportComponent, TvlmView, TvlmStretcheable ----

const TClassInfo& TvlmReportComponent::Class() {
    // The property list handed over is complete, with the inherited entries included, so this
    // class simply repeats its base's list.
    static const TClassInfo cls("TvlmReportComponent", &TvlmComponent::Class(), nullptr,
                                TvlmComponent::Class().Props());
    return cls;
}

// Draws nothing; a component with something to show overrides it.
void TvlmReportComponent::Draw(plat::Canvas&, double, double, double, double) {}

TvlmView::TvlmView() {
    StoreFullDescription = true;
}

const TClassInfo& TvlmView::Class() {
    static const TClassInfo cls("TvlmView", &TvlmReportComponent::Class(), nullptr, viewprops::Common(false));
    return cls;
}

void TvlmView::DiffView(std::string& out, const TvlmComponent* source) const {
    static const TvlmView defaults;
    // A source that is not a view is replaced by a default view here, which also keeps the cast
    // valid. DiffCommon still compares with the source itself.
    const TvlmView* s = source && source->IsView() ? static_cast<const TvlmView*>(source) : &defaults;
    diff::Int(out, "BrushStyle", BrushStyle, s->BrushStyle);
    diff::Int(out, "Align", Align, s->Align);
    diff::Int(out, "Color", Color, s->Color);
    diff::Int(out, "Frame.Color", Frame.Color, s->Frame.Color);
    diff::Bool(out, "Frame.DropShadow", Frame.DropShadow, s->Frame.DropShadow);
    diff::Int(out, "Frame.ShadowColor", Frame.ShadowColor, s->Frame.ShadowColor);
    diff::Float(out, "Frame.ShadowWidth", Frame.ShadowWidth, s->Frame.ShadowWidth);
    diff::Int(out, "Frame.Style", Frame.Style, s->Frame.Style);
    diff::Int(out, "Frame.Typ", Frame.Typ, s->Frame.Typ);
    diff::Float(out, "Frame.Width", Frame.Width, s->Frame.Width);
    diff::Int(out, "Cursor", Cursor, s->Cursor);
    diff::Bool(out, "Printable", Printable, s->Printable);
    diff::Str(out, "TagStr", TagStr, s->TagStr);
    diff::Str(out, "URL", URL, s->URL);
}

std::string TvlmView::Diff(const TvlmComponent* source) const {
    std::string out;
    DiffCommon(out, source);
    DiffView(out, source);
    return out;
}

const TClassInfo& TvlmStretcheable::Class() {
    static const TClassInfo cls("TvlmStretcheable", &TvlmView::Class(), nullptr, viewprops::Common(true));
    return cls;
}

// ---- common property definitions ----

namespace viewprops {

using namespace props;

// Marked as never stored, so IsStored is false for it. Setting it goes through SetName and can
// therefore throw on a duplicate.
TPropInfo Name() {
    return NotStored(Str(
        "Name", [](const TPersistent& p) { return As<TvlmComponent>(p).Name(); },
        [](TPersistent& p, const std::string& v) { As<TvlmComponent>(p).SetName(v); }));
}
TPropInfo Tag() {
    return IntField("Tag", 0, &TvlmComponent::Tag);
}
// Uses the setter instead of the field, so that reading a value also invalidates cached places and
// respects overrides such as those of bands. The other bounds do likewise.
TPropInfo Left() {
    return Float(
        "Left", [](const TPersistent& p) { return As<TvlmComponent>(p).Left(); },
        [](TPersistent& p, double v) { As<TvlmComponent>(p).SetLeft(v); });
}
TPropInfo Top() {
    return Float(
        "Top", [](const TPersistent& p) { return As<TvlmComponent>(p).Top(); },
        [](TPersistent& p, double v) { As<TvlmComponent>(p).SetTop(v); });
}
TPropInfo Width() {
    return Float(
        "Width", [](const TPersistent& p) { return As<TvlmComponent>(p).Width(); },
        [](TPersistent& p, double v) { As<TvlmComponent>(p).SetWidth(v); });
}
TPropInfo Height() {
    return Float(
        "Height", [](const TPersistent& p) { return As<TvlmComponent>(p).Height(); },
        [](TPersistent& p, double v) { As<TvlmComponent>(p).SetHeight(v); });
}
TPropInfo Visible() {
    return Bool(
        "Visible", true, [](const TPersistent& p) { return As<TvlmComponent>(p).Visible(); },
        [](TPersistent& p, bool v) { As<TvlmComponent>(p).SetVisible(v); });
}
TPropInfo Restrictions() {
    return SetField("Restrictions", RestrictionEnum, &TvlmComponent::Restrictions);
}
// Stored only while the component has a font of its own; otherwise it would repeat the parent's.
TPropInfo Font() {
    return StoredWhen(
        Object("Font", [](TPersistent& p) -> TPersistent* { return &As<TvlmComponent>(p).Font(); }),
        [](const TPersistent& p) { return !As<TvlmComponent>(p).ParentFont(); });
}
TPropInfo ParentFont() {
    return Bool(
        "ParentFont", true, [](const TPersistent& p) { return As<TvlmComponent>(p).ParentFont(); },
        [](TPersistent& p, bool v) { As<TvlmComponent>(p).SetParentFont(v); });
}
TPropInfo Frame() {
    return Object("Frame", [](TPersistent& p) -> TPersistent* { return &As<TvlmView>(p).Frame; });
}
// The default is a parameter so that each class can state its own colour as the one that counts as
// unchanged.
TPropInfo Color(int32_t def) {
    return IntField("Color", def, &TvlmView::Color);
}
TPropInfo BrushStyle() {
    return EnumField("BrushStyle", BrushStyleEnum, bsSolid, &TvlmView::BrushStyle);
}
TPropInfo DataField() {
    return StrField("DataField", &TvlmView::DataField);
}
TPropInfo DataSet() {
    // Data sets belong to report building; a reference never resolves in prepared pages.
    return Ref(
        "DataSet", [](const TPersistent&) -> TvlmComponent* { return nullptr; },
        [](TPersistent&, TvlmComponent*) {});
}
TPropInfo DataSetName() {
    return StrField("DataSetName", &TvlmView::DataSetName);
}

std::vector<TPropInfo> Common(bool stretcheable) {
    // The sequence here is the writing order of the properties. Font, ParentFont, Frame and the
    // colour and data entries are not part of it; a class that publishes them has to add them.
    std::vector<TPropInfo> v{
        Name(),
        Tag(),
        EnumField("Align", AlignEnum, baNone, &TvlmView::Align),
        IntField("Cursor", 0, &TvlmView::Cursor),
        BoolField("Printable", true, &TvlmView::Printable),
        EnumField("ShiftMode", ShiftModeEnum, smAlways, &TvlmView::ShiftMode),
        StrField("TagStr", &TvlmView::TagStr),
        StrField("URL", &TvlmView::URL),
        Left(),
        Top(),
        Width(),
        Height(),
        IntField("GroupIndex", NoDefault, &TvlmComponent::GroupIndex),
        Restrictions(),
        Visible(),
        StrField("OnAfterData", &TvlmComponent::OnAfterData),
        StrField("OnAfterPrint", &TvlmComponent::OnAfterPrint),
        StrField("OnBeforePrint", &TvlmComponent::OnBeforePrint),
        StrField("OnPreviewClick", &TvlmComponent::OnPreviewClick),
    };
    if (stretcheable)
        v.push_back(EnumField("StretchMode", StretchModeEnum, smDontStretch, &TvlmStretcheable::StretchMode));
    return v;
}

// Keeps the order: all of a, then all of b. Both are taken by value, so the caller's lists stay
// intact unless moved in.
std::vector<TPropInfo> Concat(std::vector<TPropInfo> a, std::vector<TPropInfo> b) {
    for (auto& p : b) a.push_back(std::move(p));
    return a;
}

}  // namespace viewprops
