// Picture, line, shape and subreport objects.
#pragma once

#include "objects/component.h"

// The size of this view can follow its image: the constructor ties Picture's change notice to
// PictureReplaced, which calls SetAutoSize again while auto-size is on.
class TvlmPictureView : public TvlmView {
  public:
    TvlmPictureView();
    static const TClassInfo& Class();
    // Class() needs no object, while ClassInfo() answers for the actual type of an object; a
    // subclass without its own override would report its parent's info.
    const TClassInfo& ClassInfo() const override { return Class(); }

    bool AutoSize() const { return autoSize_; }
    void SetAutoSize(bool v);
    bool Center = false;
    bool KeepAspectRatio = true;
    // These starting values are repeated as defaults in the property table, so change both places
    // together.
    bool Stretched = true;
    TPicture Picture;
    // Set whenever the picture is replaced after construction.
    bool PictureChanged = false;

    std::string Diff(const TvlmComponent* source) const override;
    std::string Description() const override;
    void Draw(plat::Canvas& canvas, double scaleX, double scaleY, double offsetX, double offsetY) override;

  private:
    void PictureReplaced();
    // Private because turning it on has an effect: SetAutoSize also copies the picture's size to
    // the view.
    bool autoSize_ = false;
};

class TvlmCustomLineView : public TvlmStretcheable {
  public:
    TvlmCustomLineView();
    static const TClassInfo& Class();
    const TClassInfo& ClassInfo() const override { return Class(); }
    bool Diagonal = false;
    std::string Description() const override;
    void Draw(plat::Canvas& canvas, double scaleX, double scaleY, double offsetX, double offsetY) override;
};

// Adds no state or drawing of its own, only a separate class name and factory, so that objects can
// be created and reported as this type.
class TvlmLineView : public TvlmCustomLineView {
  public:
    static const TClassInfo& Class();
    const TClassInfo& ClassInfo() const override { return Class(); }
};

class TvlmShapeView : public TvlmView {
  public:
    TvlmShapeView();
    static const TClassInfo& Class();
    const TClassInfo& ClassInfo() const override { return Class(); }
    int32_t Shape = skRectangle;
    std::string Diff(const TvlmComponent* source) const override;
    std::string Description() const override;
    void Draw(plat::Canvas& canvas, double scaleX, double scaleY, double offsetX, double offsetY) override;

  private:
    void DrawShape();
};

class TvlmSubreport : public TvlmView {
  public:
    TvlmSubreport();
    static const TClassInfo& Class();
    const TClassInfo& ClassInfo() const override { return Class(); }
    TvlmComponent* SubPage = nullptr;  // the page it stands for; not owned
    bool PrintOnParent = false;
    std::string Description() const override;
    void Draw(plat::Canvas& canvas, double scaleX, double scaleY, double offsetX, double offsetY) override;
};
