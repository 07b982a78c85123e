// The RX Library's tool bar: TSpeedBar with named sections of TSpeedItems.
//
// Each item shows as a flat button with its picture and its button text under it; its Caption
// names it in the customisation window and its Hint shows as the tool tip. The picture is the
// desktop icon theme's for the item's IconName when the theme has one, else the item's Glyph.
// The bar's Wallpaper is tiled behind the buttons. The buttons stand left
// to right in the order the items were added (section by section), BtnWidth x BtnHeight apart by
// BtnOffsetHorz / BtnOffsetVert. A click on the bar outside the buttons runs the bar's OnClick.
// Customize() opens the customisation window (a modal form captioned "Customize Toolbar"): the
// user shows or hides items and moves them left or right; each change shows at once. The layout
// (order and shown state of the items) travels as text through SaveLayout / RestoreLayout, which
// TFormStorage stores.
#pragma once

#include <memory>
#include <vector>

#include "platform/vcl/Controls.h"
#include "platform/vcl/Graphics.h"

class QToolButton;
class TSpeedBar;

class TSpeedItem : public TComponent {
    AnsiString GetBtnCaption() const { return btnCaption_; }
    void SetBtnCaption(const AnsiString& v);
    AnsiString GetCaption() const { return caption_; }
    void SetCaption(const AnsiString& v) { caption_ = v; }
    AnsiString GetHint() const { return hint_; }
    void SetHint(const AnsiString& v);
    bool GetEnabled() const { return enabled_; }
    void SetEnabled(bool v);
    bool GetVisible() const { return visible_; }
    void SetVisible(bool v);
    int GetSection() const { return section_; }
    int GetNumGlyphs() const { return numGlyphs_; }
    void SetNumGlyphs(int v);
    AnsiString GetIconName() const { return iconName_; }
    void SetIconName(const AnsiString& v);

    std::unique_ptr<TBitmap> glyph_ = std::make_unique<TBitmap>(); // before Glyph

public:
    explicit TSpeedItem(TComponent* AOwner);
    ~TSpeedItem() override;

    // The text under the button.
    Property<&TSpeedItem::GetBtnCaption, &TSpeedItem::SetBtnCaption> BtnCaption{this};
    // The item's name in the customisation window.
    Property<&TSpeedItem::GetCaption, &TSpeedItem::SetCaption> Caption{this};
    Property<&TSpeedItem::GetHint, &TSpeedItem::SetHint> Hint{this};
    Property<&TSpeedItem::GetEnabled, &TSpeedItem::SetEnabled> Enabled{this};
    // Shown on the bar (the customisation window changes it).
    Property<&TSpeedItem::GetVisible, &TSpeedItem::SetVisible> Visible{this};
    Property<&TSpeedItem::GetSection> Section{this};
    ObjectProperty<TBitmap> Glyph{glyph_.get()};
    // How many pictures of equal widths Glyph holds side by side (1 to 4): the button's own, then
    // its disabled look (the pressed and down pictures that may follow are not drawn by flat
    // buttons). With one, the disabled look is made from the picture by greying it.
    Property<&TSpeedItem::GetNumGlyphs, &TSpeedItem::SetNumGlyphs> NumGlyphs{this};
    // The layer's own: the freedesktop icon name of the button's picture ("document-new"). When
    // the desktop's icon theme has it, its picture (and the theme's disabled look) is drawn in
    // place of Glyph, at the size of one of Glyph's pictures (32 x 32 without one).
    Property<&TSpeedItem::GetIconName, &TSpeedItem::SetIconName> IconName{this};
    TNotifyEvent OnClick;

    // What pressing the button does: OnClick, when the item is enabled.
    void Click();
    TSpeedBar* SpeedBar() const { return bar_; }
    // The layer's own: the button (nullptr until the item is on a bar).
    QToolButton* Button() const { return button_; }

private:
    friend class TSpeedBar;
    void ApplyGlyph();
    TSpeedBar* bar_ = nullptr;
    QToolButton* button_ = nullptr;
    AnsiString btnCaption_;
    AnsiString caption_;
    AnsiString hint_;
    AnsiString iconName_;
    int numGlyphs_ = 1;
    bool enabled_ = true;
    bool visible_ = true;
    int section_ = -1;
};

enum TSpeedbarOption {
    sbAllowDrag,
    sbAllowResize,
    sbFlatBtns,
    sbGrayedBtns,
    sbTransparentBtns,
    sbStretchBitmap
};
using TSpeedbarOptions = Set<TSpeedbarOption>;

class TSpeedBar : public TWinControl {
    std::unique_ptr<TBitmap> wallpaper_ = std::make_unique<TBitmap>(); // before Wallpaper
    int GetSectionCount() const { return static_cast<int>(sections_.size()); }
    int GetItemsCount() const { return static_cast<int>(items_.size()); }

protected:
    bool ClickOnRelease() const override { return true; }
    void Resized() override;

public:
    explicit TSpeedBar(TComponent* AOwner);
    ~TSpeedBar() override;

    // Adds a section and returns its index.
    int AddSection(const AnsiString& caption);
    AnsiString SectionCaption(int section) const;
    // Puts an item at the end of a section; raises EListError for a section that does not exist.
    void AddItem(int section, TSpeedItem* item);
    Property<&TSpeedBar::GetSectionCount> SectionCount{this};
    Property<&TSpeedBar::GetItemsCount> ItemsCount{this};
    // The items in the order the bar shows them (hidden ones included).
    TSpeedItem* Items(int index) const;

    int BtnWidth = 50;
    int BtnHeight = 56;
    int BtnOffsetHorz = 4;
    int BtnOffsetVert = 4;
    TSpeedbarOptions Options{sbFlatBtns, sbTransparentBtns};
    // Buttons cannot be moved outside the customisation window (they never can here).
    bool Locked = true;
    ObjectProperty<TBitmap> Wallpaper{wallpaper_.get()};

    // Opens the customisation window modally.
    void Customize();
    // The layout as text: for each item in order its index (the order of AddItem) and 1 or 0 for
    // shown, as "0:1,1:1,2:0".
    AnsiString SaveLayout() const;
    // Takes a layout made by SaveLayout; unknown or malformed entries are skipped, items it does not
    // name keep their place after the ones it does.
    void RestoreLayout(const AnsiString& layout);
    // Moves an item one place left (-1) or right (+1) in the order.
    void MoveItem(TSpeedItem* item, int delta);

    // Places the buttons again.
    void Arrange();

private:
    friend class TSpeedItem;
    void Forget(TSpeedItem* item);
    std::vector<AnsiString> sections_;
    std::vector<TSpeedItem*> items_;   // display order
    std::vector<TSpeedItem*> created_; // AddItem order: the indexes of the layout text
};
