// Panels, bevels, radio groups and pictures.
//
//  - TRadioGroup: a framed group of radio buttons, one per line of Items. ItemIndex clamps: a
//    value above the last item selects the last item, a value below 0 selects none (-1). Every
//    change of ItemIndex, from code or by the user, runs OnClick; setting the index it has runs
//    nothing.
//  - TImage shows its Picture; a picture carries its AccessibleName (or else its Hint) for
//    assistive technology.
#pragma once

#include <memory>
#include <vector>

#include "platform/vcl/Classes.h"
#include "platform/vcl/Controls.h"
#include "platform/vcl/Graphics.h"

class QFrame;
class QGroupBox;
class QLabel;
class QRadioButton;

enum TBevelCut { bvNone, bvLowered, bvRaised, bvSpace };
enum TBevelShape { bsBox, bsFrame, bsTopLine, bsBottomLine, bsLeftLine, bsRightLine, bsSpacer };
enum TBevelStyle { bsLowered, bsRaised };

class TCustomPanel : public TCustomControl {
    TBevelCut GetBevelInner() const { return bevelInner_; }
    void SetBevelInner(TBevelCut v);
    TBevelCut GetBevelOuter() const { return bevelOuter_; }
    void SetBevelOuter(TBevelCut v);
    int GetBevelWidth() const { return bevelWidth_; }
    void SetBevelWidth(int v);
    TAlignment GetAlignment() const { return alignment_; }
    void SetAlignment(TAlignment v);

protected:
    void SetText(const AnsiString& v) override;
    bool ClickOnRelease() const override { return true; }
    void Resized() override;

public:
    explicit TCustomPanel(TComponent* AOwner);
    Property<&TCustomPanel::GetBevelInner, &TCustomPanel::SetBevelInner> BevelInner{this};
    Property<&TCustomPanel::GetBevelOuter, &TCustomPanel::SetBevelOuter> BevelOuter{this};
    Property<&TCustomPanel::GetBevelWidth, &TCustomPanel::SetBevelWidth> BevelWidth{this};
    Property<&TCustomPanel::GetAlignment, &TCustomPanel::SetAlignment> Alignment{this};

private:
    void ApplyFrame();
    QFrame* frame_;
    QLabel* caption_;
    TBevelCut bevelInner_ = bvNone;
    TBevelCut bevelOuter_ = bvRaised;
    int bevelWidth_ = 1;
    TAlignment alignment_ = taCenter;
};

class TPanel : public TCustomPanel {
public:
    explicit TPanel(TComponent* AOwner) : TCustomPanel(AOwner) {}
};

class TBevel : public TGraphicControl {
    TBevelShape GetShape() const { return shape_; }
    void SetShape(TBevelShape v);
    TBevelStyle GetStyle() const { return style_; }
    void SetStyle(TBevelStyle v);

public:
    explicit TBevel(TComponent* AOwner);
    Property<&TBevel::GetShape, &TBevel::SetShape> Shape{this};
    Property<&TBevel::GetStyle, &TBevel::SetStyle> Style{this};

private:
    void Apply();
    QFrame* frame_;
    TBevelShape shape_ = bsBox;
    TBevelStyle style_ = bsLowered;
};

class TRadioGroup : public TCustomControl {
    class GroupItems;
    friend class GroupItems;
    std::unique_ptr<GroupItems> items_; // declared before Items, which refers to it
    TStrings* ItemsObject() const;

    int GetItemIndex() const { return itemIndex_; }
    void SetItemIndex(int v);
    int GetColumns() const { return columns_; }
    void SetColumns(int v);

protected:
    AnsiString GetText() const override { return text_; }
    void SetText(const AnsiString& v) override;
    void Resized() override;

public:
    explicit TRadioGroup(TComponent* AOwner);
    ~TRadioGroup() override;

    ObjectProperty<TStrings> Items{ItemsObject()};
    Property<&TRadioGroup::GetItemIndex, &TRadioGroup::SetItemIndex> ItemIndex{this};
    Property<&TRadioGroup::GetColumns, &TRadioGroup::SetColumns> Columns{this};

    // The radio button of item i (for the layer's tests and accessibility).
    QRadioButton* Button(int index) const;

private:
    void Rebuild();
    void LayoutButtons();
    void ApplyChecks();
    QGroupBox* box_;
    std::vector<QRadioButton*> buttons_;
    int itemIndex_ = -1;
    int columns_ = 1;
};

class TImage : public TGraphicControl {
    std::unique_ptr<TPicture> picture_ = std::make_unique<TPicture>(); // declared before Picture

    bool GetStretch() const { return stretch_; }
    void SetStretch(bool v);
    bool GetCenter() const { return center_; }
    void SetCenter(bool v);

protected:
    bool ClickOnRelease() const override { return true; }

public:
    explicit TImage(TComponent* AOwner);
    ~TImage() override;
    ObjectProperty<TPicture> Picture{picture_.get()};
    Property<&TImage::GetStretch, &TImage::SetStretch> Stretch{this};
    Property<&TImage::GetCenter, &TImage::SetCenter> Center{this};
    bool Transparent = false;
    bool AutoSize = false;

private:
    void Apply();
    QLabel* label_;
    bool stretch_ = false;
    bool center_ = false;
};
