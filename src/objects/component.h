// The report component tree: TvlmComponent (name, parent, children, bounds, font),
// TvlmReportComponent (drawing entry), TvlmView (frame, fill) and TvlmStretcheable.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "objects/enums.h"
#include "objects/frame.h"
#include "objects/persistent.h"

class TvlmPage;
class TvlmReport;
namespace plat {
class Canvas;
}

class TvlmComponent : public TPersistent {
  public:
    TvlmComponent();
    ~TvlmComponent() override;
    TvlmComponent(const TvlmComponent&) = delete;
    TvlmComponent& operator=(const TvlmComponent&) = delete;

    static const TClassInfo& Class();
    const TClassInfo& ClassInfo() const override { return Class(); }

    // ---- tree ----
    TvlmComponent* Parent() const { return parent_; }
    // Moves this component into p's children (p takes ownership). A component without a
    // parent must be adopted through AddChild instead.
    virtual void SetParent(TvlmComponent* p);
    // Appends a parentless component as the last child, as SetParent does.
    TvlmComponent* AddChild(std::unique_ptr<TvlmComponent> child);
    // Takes this component out of its parent; the caller becomes the owner.
    std::unique_ptr<TvlmComponent> Detach();
    int ObjectCount() const { return static_cast<int>(objects_.size()); }
    TvlmComponent* Objects(int index) const { return objects_[static_cast<size_t>(index)].get(); }
    int IndexOf(const TvlmComponent* c) const;
    // All descendants, depth first, each before its own descendants.
    std::vector<TvlmComponent*> AllObjects() const;
    // The descendant named name (case-insensitive), or none.
    TvlmComponent* FindObject(std::string_view name) const;
    // Nearest component, this one included, that is a page / the report.
    TvlmPage* Page();
    TvlmReport* Report();
    // Frees every child, and their descendants without recursion, so that no depth of tree
    // can exhaust the stack.
    virtual void Clear();

    // ---- name ----
    const std::string& Name() const { return name_; }
    // Fails with the "prDupl" message when another component of the report has the name.
    void SetName(const std::string& name);
    void CreateUniqueName();
    // Class name without the "Tvlm" prefix and without "View"; a source object keeps its
    // description text in DescriptionText instead (prepared pages).
    virtual std::string NameStem() const;

    // ---- bounds ----
    double Left() const { return left_; }
    double Top() const { return top_; }
    double Width() const { return width_; }
    double Height() const { return height_; }
    virtual void SetLeft(double v);
    virtual void SetTop(double v);
    virtual void SetWidth(double v);
    virtual void SetHeight(double v);
    void SetBounds(double l, double t, double w, double h);
    double AbsLeft() const;
    double AbsTop() const;

    // ---- font ----
    const TFont& Font() const { return font_; }
    TFont& Font() { return font_; }
    virtual void SetFont(const TFont& f);
    bool ParentFont() const { return parentFont_; }
    virtual void SetParentFont(bool v);
    virtual void FontChanged();

    bool Visible() const { return visible_; }
    virtual void SetVisible(bool v) { visible_ = v; }

    int32_t Tag = 0;
    int32_t GroupIndex = 0;
    int32_t Restrictions = 0;  // TvlmRestrictions bits
    bool IsDesigning = false;
    bool IsLoading = false;
    bool IsPrinting = false;
    bool StoreFullDescription = false;
    std::string AliasName;
    TvlmComponent* LinkedSource = nullptr;  // not owned
    std::string DescriptionText;            // a source object's full description
    std::string OnAfterData, OnAfterPrint, OnBeforePrint, OnPreviewClick;

    // Called once all properties have been read.
    virtual void Loaded() {}
    // Applies Align of the children views.
    virtual void ArrangeChildren();
    // Attribute text of a prepared object against its source object.
    virtual std::string Diff(const TvlmComponent* source) const;
    // Complete description without Name, plus (with a source) the every-object differences.
    std::string FullDescriptionDiff(const TvlmComponent* source) const;
    // Display name from the resource table; the class name by default.
    virtual std::string Description() const { return ClassName(); }
    // Copies every published property (not the children) through the serializer.
    void Assign(const TvlmComponent& source);
    void AssignWithChildren(const TvlmComponent& source);

    virtual bool IsView() const { return false; }
    virtual bool IsBand() const { return false; }
    virtual bool IsPage() const { return false; }
    virtual bool IsReport() const { return false; }
    virtual bool IsTextObject() const { return false; }

    // The lines of a text object (the "x" short form); none for other classes.
    virtual TStringList* TextLines() { return nullptr; }

  protected:
    // The every-object level of Diff.
    void DiffCommon(std::string& out, const TvlmComponent* source) const;
    // The general arrangement by Align over this component's children.
    void ArrangeByAlign(double parentWidth, double parentHeight);

  private:
    // Where this component sits: absolute position, page and report. Drawing asks for it
    // once per object, so it is kept and computed from the parent's, which makes a walk
    // over a tree of any depth linear. Valid while epoch equals the tree epoch.
    struct Place {
        uint64_t epoch = 0;
        double absLeft = 0, absTop = 0;
        TvlmPage* page = nullptr;
        TvlmReport* report = nullptr;
    };
    const Place& CurrentPlace() const;
    // A change that moves a component with descendants makes every kept place stale; a
    // change to a leaf only its own.
    void PlaceChanged();
    static std::atomic<uint64_t> treeEpoch_;

    std::vector<std::unique_ptr<TvlmComponent>> objects_;
    TvlmComponent* parent_ = nullptr;
    mutable Place place_;
    std::string name_;
    double left_ = 0, top_ = 0, width_ = 0, height_ = 0;
    TFont font_;
    bool parentFont_ = true;
    bool visible_ = true;
};

class TvlmReportComponent : public TvlmComponent {
  public:
    static const TClassInfo& Class();
    const TClassInfo& ClassInfo() const override { return Class(); }
    // Drawing entry; bands draw nothing.
    virtual void Draw(plat::Canvas& canvas, double scaleX, double scaleY, double offsetX, double offsetY);
    virtual std::string ComponentText() const { return {}; }
};

class TvlmView : public TvlmReportComponent {
  public:
    TvlmView();
    static const TClassInfo& Class();
    const TClassInfo& ClassInfo() const override { return Class(); }
    bool IsView() const override { return true; }

    int32_t Align = baNone;
    int32_t BrushStyle = bsSolid;
    int32_t Color = clNone;
    int32_t Cursor = 0;
    std::string DataField;
    std::string DataSetName;
    TvlmFrame Frame;
    bool Printable = true;
    int32_t ShiftMode = smAlways;
    std::string TagStr;
    std::string URL;

    // Drawing state of the current drawing (device pixels).
    plat::Canvas* Canvas = nullptr;
    double ScaleX = 1, ScaleY = 1, OffsetX = 0, OffsetY = 0;
    int32_t DevLeft = 0, DevTop = 0, DevRight = 0, DevBottom = 0, DevWidth = 0, DevHeight = 0;
    int32_t DevFrameWidth = 0;

    std::string Diff(const TvlmComponent* source) const override;

    // Drawing: a plain view prepares, fills and frames itself.
    void Draw(plat::Canvas& canvas, double scaleX, double scaleY, double offsetX, double offsetY) override;
    // Stores the drawing arguments and computes the device rectangle and frame width.
    virtual void PrepareDraw(plat::Canvas* canvas, double scaleX, double scaleY, double offsetX,
                             double offsetY);
    virtual void DrawBackground();
    virtual void DrawFrame();
    // A line Thickness pixels thick drawn as parallel one-pixel-apart lines.
    void DrawBand(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t thickness);

  protected:
    void DiffView(std::string& out, const TvlmComponent* source) const;
    void DrawFrameSide(int32_t x1, int32_t y1, int32_t x2, int32_t y2, TvlmFrameType side, bool a, bool b);
};

class TvlmStretcheable : public TvlmView {
  public:
    static const TClassInfo& Class();
    const TClassInfo& ClassInfo() const override { return Class(); }
    int32_t StretchMode = smDontStretch;
    // Height the content needs; the base answers Height.
    virtual double CalcHeight() { return Height(); }
};

// Components by name (ignoring case, the first one added wins): what FindObject answers,
// built once for many look-ups instead of one walk over the tree per name.
class TvlmNameIndex {
  public:
    TvlmNameIndex() = default;
    // Every descendant of root, in the order FindObject meets them.
    explicit TvlmNameIndex(const TvlmComponent& root);
    void Add(TvlmComponent* c);
    TvlmComponent* Find(std::string_view name) const;

  private:
    std::unordered_map<std::string, TvlmComponent*> byName_;
};

// Attribute helpers shared by the difference writers.
namespace diff {
void Attr(std::string& out, std::string_view name, std::string_view rawValue);
void Float(std::string& out, std::string_view name, double v, double ref);
void Int(std::string& out, std::string_view name, int64_t v, int64_t ref);
void Bool(std::string& out, std::string_view name, bool v, bool ref);
void Str(std::string& out, std::string_view name, const std::string& v, const std::string& ref);
bool FloatDiffers(double a, double b);
}  // namespace diff

// Common published-property definitions of views, in their writing order.
namespace viewprops {
std::vector<TPropInfo> Common(bool stretcheable);  // indexes 0..18 (and 19 StretchMode)
TPropInfo Font();
TPropInfo ParentFont();
TPropInfo Frame();
TPropInfo Color(int32_t def = clNone);
TPropInfo BrushStyle();
TPropInfo DataField();
TPropInfo DataSet();
TPropInfo DataSetName();
TPropInfo Name();
TPropInfo Tag();
TPropInfo Left();
TPropInfo Top();
TPropInfo Width();
TPropInfo Height();
TPropInfo Visible();
TPropInfo Restrictions();
std::vector<TPropInfo> Concat(std::vector<TPropInfo> a, std::vector<TPropInfo> b);
}  // namespace viewprops
