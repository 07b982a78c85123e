// Panels, bevels, radio groups and pictures on Qt widgets.
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QPixmap>
#include <QRadioButton>

#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/qt/bridge.h"

using vcl_qt::FromQ;
using vcl_qt::Guarded;
using vcl_qt::ToQ;

// ---- TCustomPanel ----

TCustomPanel::TCustomPanel(TComponent* AOwner) : TCustomControl(AOwner), frame_(new QFrame())
{
    // The label is a child of frame_ and is deleted with it. It exists before SetBounds because
    // Resized uses it.
    caption_ = new QLabel(frame_);
    caption_->setTextFormat(Qt::PlainText);
    // Lets mouse events pass through the caption to the panel beneath, so a click on the text
    // counts as a click on the panel.
    caption_->setAttribute(Qt::WA_TransparentForMouseEvents);
    SetWidget(frame_);
    SetBounds(0, 0, 185, 41);
    ApplyFrame();
    SetAlignment(taCenter);
}

void TCustomPanel::ApplyFrame()
{
    // Zero is no QFrame shadow value, so it can mark "neither raised nor lowered", which becomes
    // Plain below.
    int shadow = 0;
    // Qt draws one shadow for the whole frame, so two bevels are merged into one: raised wins over
    // lowered, whichever side it is on.
    if (bevelOuter_ == bvRaised || bevelInner_ == bvRaised)
        shadow = QFrame::Raised;
    else if (bevelOuter_ == bvLowered || bevelInner_ == bvLowered)
        shadow = QFrame::Sunken;
    bool any = bevelOuter_ != bvNone || bevelInner_ != bvNone;
    frame_->setFrameShape(any ? QFrame::Panel : QFrame::NoFrame);
    frame_->setFrameShadow(shadow ? static_cast<QFrame::Shadow>(shadow) : QFrame::Plain);
    // Each bevel that is not bvNone adds one bevelWidth_: width 2 with both bevels gives 4.
    // Without bevels the sum is 0 and is lifted to 1, which doesn't show because the shape is
    // NoFrame.
    int width = bevelWidth_ * ((bevelOuter_ != bvNone) + (bevelInner_ != bvNone));
    frame_->setLineWidth(std::max(1, width));
}

void TCustomPanel::SetBevelInner(TBevelCut v)
{
    bevelInner_ = v;
    ApplyFrame();
}

void TCustomPanel::SetBevelOuter(TBevelCut v)
{
    bevelOuter_ = v;
    ApplyFrame();
}

void TCustomPanel::SetBevelWidth(int v)
{
    bevelWidth_ = std::max(1, v);
    ApplyFrame();
}

void TCustomPanel::SetAlignment(TAlignment v)
{
    alignment_ = v;
    Qt::Alignment a = v == taCenter         ? Qt::AlignCenter
                      : v == taRightJustify ? (Qt::AlignRight | Qt::AlignVCenter)
                                            : (Qt::AlignLeft | Qt::AlignVCenter);
    caption_->setAlignment(a);
}

void TCustomPanel::SetText(const AnsiString& v)
{
    text_ = v;
    // The label gets the text without its mnemonic marker, while text_ keeps the value as given.
    caption_->setText(vcl_qt::StripMnemonic(ToQ(v)));
    caption_->setGeometry(frame_->contentsRect());
    // The caption goes to the bottom of the stacking order so it doesn't cover controls placed on
    // the panel.
    caption_->lower();
    frame_->setAccessibleName(ToQ(v));
}

void TCustomPanel::Resized()
{
    caption_->setGeometry(frame_->contentsRect());
    TCustomControl::Resized();
}

// ---- TBevel ----

TBevel::TBevel(TComponent* AOwner) : TGraphicControl(AOwner), frame_(new QFrame())
{
    // The bevel is decoration, so mouse events go to what lies under it.
    frame_->setAttribute(Qt::WA_TransparentForMouseEvents);
    SetWidget(frame_);
    SetBounds(0, 0, 50, 50);
    Apply();
}

// Maps shape_ and style_ onto the frame anew each time, so both setters can simply store their
// value and call it. A spacer draws nothing but keeps its bounds.
void TBevel::Apply()
{
    switch (shape_) {
    case bsTopLine:
    case bsBottomLine:
        frame_->setFrameShape(QFrame::HLine);
        break;
    case bsLeftLine:
    case bsRightLine:
        frame_->setFrameShape(QFrame::VLine);
        break;
    case bsSpacer:
        frame_->setFrameShape(QFrame::NoFrame);
        break;
    default:
        frame_->setFrameShape(QFrame::Box);
        break;
    }
    frame_->setFrameShadow(style_ == bsRaised ? QFrame::Raised : QFrame::Sunken);
}

void TBevel::SetShape(TBevelShape v)
{
    shape_ = v;
    Apply();
}

void TBevel::SetStyle(TBevelStyle v)
{
    style_ = v;
    Apply();
}

// ---- TRadioGroup ----

class TRadioGroup::GroupItems : public TStrings {
public:
    explicit GroupItems(TRadioGroup* group) : group_(group) {}
    void Insert(int index, const AnsiString& s) override
    {
        if (index < 0 || index > static_cast<int>(items_.size()))
            IndexError(index);
        items_.insert(items_.begin() + index, s);
        // An insertion at or before the selected item moves the selection along with it: with item
        // 2 selected, inserting at 0 makes it 3. itemIndex_ is changed directly, so Click is not
        // called. With no selection, -1 is below every valid index and stays.
        if (group_->itemIndex_ >= index)
            ++group_->itemIndex_;
        group_->Rebuild();
    }
    void Delete(int index) override
    {
        if (index < 0 || index >= static_cast<int>(items_.size()))
            IndexError(index);
        items_.erase(items_.begin() + index);
        // Deleting the selected item leaves nothing selected; deleting an earlier one shifts the
        // index down, so 3 becomes 2 after deleting item 1. This must happen before Rebuild, which
        // sets the checks from itemIndex_.
        if (group_->itemIndex_ == index)
            group_->itemIndex_ = -1;
        else if (group_->itemIndex_ > index)
            --group_->itemIndex_;
        group_->Rebuild();
    }
    void Clear() override
    {
        items_.clear();
        group_->itemIndex_ = -1;
        group_->Rebuild();
    }
    const std::vector<AnsiString>& All() const { return items_; }

protected:
    AnsiString Get(int index) const override
    {
        if (index < 0 || index >= static_cast<int>(items_.size()))
            IndexError(index);
        return items_[static_cast<std::size_t>(index)];
    }
    void Put(int index, const AnsiString& s) override
    {
        if (index < 0 || index >= static_cast<int>(items_.size()))
            IndexError(index);
        items_[static_cast<std::size_t>(index)] = s;
        group_->Rebuild();
    }
    int GetCount() const override { return static_cast<int>(items_.size()); }

private:
    // Back pointer to the group that owns this list, so it is not deleted here.
    TRadioGroup* group_;
    std::vector<AnsiString> items_;
};

TStrings* TRadioGroup::ItemsObject() const
{
    return items_.get();
}

// GroupItems only stores the pointer it is given, so passing this during construction is fine. The
// buttons are created later by Rebuild, as children of box_.
TRadioGroup::TRadioGroup(TComponent* AOwner)
    : TCustomControl(AOwner), items_(std::make_unique<GroupItems>(this)), box_(new QGroupBox())
{
    SetWidget(box_);
    SetBounds(0, 0, 185, 105);
}

// Defined here, where GroupItems is a complete type, as destroying the unique_ptr requires.
TRadioGroup::~TRadioGroup() = default;

// Returns null for an index without a button, so callers must check the result.
QRadioButton* TRadioGroup::Button(int index) const
{
    if (index < 0 || index >= static_cast<int>(buttons_.size()))
        return nullptr;
    return buttons_[static_cast<std::size_t>(index)];
}

void TRadioGroup::SetText(const AnsiString& v)
{
    text_ = v;
    box_->setTitle(ToQ(v));
}

// Brings the buttons in line with the items: surplus ones go from the end, missing ones are
// appended, then all texts, positions and checks are refreshed. Buttons are reused by position, so
// deleting item 0 of three removes the last button and relabels the others.
void TRadioGroup::Rebuild()
{
    const auto& items = items_->All();
    while (buttons_.size() > items.size()) {
        delete buttons_.back();
        buttons_.pop_back();
    }
    while (buttons_.size() < items.size()) {
        auto* b = new QRadioButton(box_);
        // Capturing the index by value works because buttons are added and removed only at the
        // end, so a button keeps its position for life.
        int index = static_cast<int>(buttons_.size());
        QObject::connect(b, &QRadioButton::clicked, Context(), [this, index] {
            // Clicking the already selected button changes nothing and triggers no further Click.
            if (index != itemIndex_)
                Guarded(this, [this, index] { SetItemIndex(index); });
        });
        b->show();
        buttons_.push_back(b);
    }
    for (std::size_t i = 0; i < items.size(); ++i)
        buttons_[i]->setText(ToQ(items[i]));
    LayoutButtons();
    ApplyChecks();
}

void TRadioGroup::LayoutButtons()
{
    if (buttons_.empty())
        return;
    // As the class library lays them out: rows of equal height below the caption, in columns.
    QRect r = box_->contentsRect();
    int top = std::max(r.top(), box_->fontMetrics().height());
    int cols = std::max(1, columns_);
    // Rounds up, so five buttons in two columns need (5 + 1) / 2 = 3 rows.
    int rows = (static_cast<int>(buttons_.size()) + cols - 1) / cols;
    // The lower bounds of 1 keep the sizes positive when the box is very small.
    int rowHeight = std::max(1, (box_->height() - top - 4) / std::max(1, rows));
    int colWidth = std::max(1, (box_->width() - 16) / cols);
    for (std::size_t i = 0; i < buttons_.size(); ++i) {
        // Buttons fill a column from top to bottom before starting the next: with three rows,
        // button 4 lands in column 1, row 1.
        int col = static_cast<int>(i) / rows;
        int row = static_cast<int>(i) % rows;
        // A button takes its preferred height, at least 17, but no more than its row; the
        // setGeometry call centres it in the row.
        int h = std::min(rowHeight, std::max(buttons_[i]->sizeHint().height(), 17));
        buttons_[i]->setGeometry(8 + col * colWidth, top + row * rowHeight + (rowHeight - h) / 2,
                                 colWidth - 4, h);
    }
}

void TRadioGroup::Resized()
{
    LayoutButtons();
}

void TRadioGroup::ApplyChecks()
{
    for (std::size_t i = 0; i < buttons_.size(); ++i) {
        QRadioButton* b = buttons_[i];
        // Qt won't let the checked button of an exclusive group be unchecked, so exclusivity is
        // lifted while the checks are set. Without this, itemIndex_ -1 could not clear the group.
        // setChecked doesn't emit clicked, so SetItemIndex is not called again from here.
        b->setAutoExclusive(false);
        b->setChecked(static_cast<int>(i) == itemIndex_);
        b->setAutoExclusive(true);
    }
}

// Out-of-range values are clamped: with three items, 7 becomes 2 and -5 becomes -1; with no items,
// the result is -1. Click is called for a real change, whether it came from the user or from code.
void TRadioGroup::SetItemIndex(int v)
{
    int count = static_cast<int>(items_->All().size());
    if (v < -1)
        v = -1;
    if (v >= count)
        v = count - 1;
    if (v == itemIndex_) {
        // The checks are set again even without a change, so the buttons agree with itemIndex_.
        ApplyChecks();
        return;
    }
    itemIndex_ = v;
    ApplyChecks();
    Click();
}

void TRadioGroup::SetColumns(int v)
{
    columns_ = std::max(1, v);
    LayoutButtons();
}

// ---- TImage ----

TImage::TImage(TComponent* AOwner) : TGraphicControl(AOwner), label_(new QLabel())
{
    label_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    SetWidget(label_);
    SetBounds(0, 0, 105, 105);
    // Redraws the label whenever the bitmap reports a change. The callback holds a plain this
    // pointer, which is why the destructor clears it.
    picture_->Bitmap->Changed = [this] { Apply(); };
}

TImage::~TImage()
{
    picture_->Bitmap->Changed = nullptr;
}

void TImage::Apply()
{
    const TBitmap* bmp = picture_->Bitmap;
    label_->setPixmap(bmp->Pixmap());
    label_->setScaledContents(stretch_);
    label_->setAlignment(center_ ? Qt::AlignCenter : (Qt::AlignLeft | Qt::AlignTop));
    // An empty bitmap leaves the bounds alone, so an auto-sized image doesn't collapse to nothing.
    if (AutoSize && !bmp->Empty)
        SetBounds(Left, Top, bmp->Width, bmp->Height);
    // An accessible name that is already set is kept; otherwise the hint is used, or the component
    // name if there is no hint.
    if (AccessibleName.Get().IsEmpty())
        label_->setAccessibleName(ToQ(Hint.Get().IsEmpty() ? Name : Hint.Get()));
}

void TImage::SetStretch(bool v)
{
    stretch_ = v;
    Apply();
}

void TImage::SetCenter(bool v)
{
    center_ = v;
    Apply();
}
