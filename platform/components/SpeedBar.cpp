#include "platform/components/SpeedBar.h"

#include <QHelpEvent>
#include <QIcon>
#include <QPainter>
#include <QPixmap>
#include <QToolButton>
#include <QToolTip>
#include <QWidget>
#include <algorithm>

#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/qt/bridge.h"

namespace {
// Tiles the wallpaper over the bar; without one nothing is painted here.
class BarWidget : public QWidget {
public:
    explicit BarWidget(TSpeedBar* bar) : bar_(bar) {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        const QPixmap& wall = bar_->Wallpaper->Pixmap();
        if (!wall.isNull())
            p.drawTiledPixmap(rect(), wall);
    }

private:
    TSpeedBar* bar_;
};

// Tool tips of the buttons stay up as long as the application's HintHidePause says.
class HintFilter : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        // Returning false lets the event go on to the button as usual.
        if (e->type() != QEvent::ToolTip)
            return false;
        auto* w = qobject_cast<QWidget*>(watched);
        if (!w || w->toolTip().isEmpty())
            return false;
        // Before an Application exists the tip stays for 2500 milliseconds.
        int pause = Application ? Application->HintHidePause.Get() : 2500;
        QToolTip::showText(static_cast<QHelpEvent*>(e)->globalPos(), w->toolTip(), w, QRect(), pause);
        // Stops the event here, or Qt would show the tip again with its own display time.
        return true;
    }
};

HintFilter* Hints()
{
    static HintFilter filter; // watched buttons forget a filter that goes first
    return &filter;
}

QString HintText(const AnsiString& hint)
{
    // Pos counts from 1 and gives 0 when nothing is found. "Open|Opens a file" has the bar at 5,
    // so the first 4 characters, "Open", are the tip; a hint without a bar is used whole.
    int bar = hint.Pos("|");
    return vcl_qt::ToQ(bar > 0 ? hint.SubString(1, bar - 1) : hint);
}
} // namespace

// ---- TSpeedItem ----

TSpeedItem::TSpeedItem(TComponent* AOwner) : TComponent(AOwner)
{
    // A glyph may be loaded or altered at any time, before or after the item joins a bar;
    // ApplyGlyph does nothing until there is a button.
    glyph_->Changed = [this] { ApplyGlyph(); };
}

TSpeedItem::~TSpeedItem()
{
    // Takes the item out of the bar's lists and deletes its button, which would otherwise still
    // call Click on a destroyed item.
    if (bar_)
        bar_->Forget(this);
}

void TSpeedItem::SetBtnCaption(const AnsiString& v)
{
    // Stored even without a button; AddItem calls this setter again with the stored text once the
    // button exists.
    btnCaption_ = v;
    if (button_)
        button_->setText(vcl_qt::StripMnemonic(vcl_qt::ToQ(v)));
}

void TSpeedItem::SetHint(const AnsiString& v)
{
    hint_ = v;
    if (button_) {
        // The tip shows only the part before the bar character, while the accessible description
        // keeps the whole hint.
        button_->setToolTip(HintText(v));
        button_->setAccessibleDescription(vcl_qt::ToQ(v));
    }
}

void TSpeedItem::SetEnabled(bool v)
{
    enabled_ = v;
    if (button_)
        button_->setEnabled(v);
}

void TSpeedItem::SetVisible(bool v)
{
    // An unchanged value returns early and saves a new layout of the whole bar.
    if (visible_ == v)
        return;
    visible_ = v;
    if (bar_)
        bar_->Arrange();
}

void TSpeedItem::Click()
{
    // A disabled item ignores calls from code too, not just clicks on its button.
    if (enabled_ && OnClick)
        OnClick(this);
}

void TSpeedItem::SetNumGlyphs(int v)
{
    numGlyphs_ = std::clamp(v, 1, 4);
    ApplyGlyph();
}

void TSpeedItem::SetIconName(const AnsiString& v)
{
    iconName_ = v;
    ApplyGlyph();
}

void TSpeedItem::ApplyGlyph()
{
    if (!button_)
        return;
    const QPixmap& strip = glyph_->Pixmap();
    const QSize size = strip.isNull() ? QSize(32, 32) : QSize(strip.width() / numGlyphs_, strip.height());
    QIcon icon;
    const QString name = vcl_qt::ToQ(iconName_);
    if (!name.isEmpty() && QIcon::hasThemeIcon(name)) {
        icon = QIcon::fromTheme(name);
    } else if (!strip.isNull()) {
        icon.addPixmap(strip.copy(0, 0, size.width(), size.height()), QIcon::Normal);
        if (numGlyphs_ >= 2)
            icon.addPixmap(strip.copy(size.width(), 0, size.width(), size.height()), QIcon::Disabled);
    }
    button_->setIcon(icon);
    button_->setIconSize(size);
}

// ---- TSpeedBar ----

TSpeedBar::TSpeedBar(TComponent* AOwner) : TWinControl(AOwner)
{
    vcl_qt::EnsureApp();
    auto* w = new BarWidget(this);
    SetWidget(w);
    vcl_qt::SetAccessibleRole(w, QAccessible::ToolBar);
    w->setAccessibleName(QStringLiteral("Tool bar"));
    wallpaper_->Changed = [this] {
        if (QWidget* w = Widget())
            w->update();
    };
    Align = alTop;
    Height = 64;
}

TSpeedBar::~TSpeedBar()
{
    // Items can outlive the bar. A null bar_ makes their destructor skip Forget, and a null
    // button_ keeps their setters away from a deleted button.
    for (TSpeedItem* item : items_) {
        item->bar_ = nullptr;
        item->button_ = nullptr; // the bar's widget owns the buttons
    }
}

int TSpeedBar::AddSection(const AnsiString& caption)
{
    sections_.push_back(caption);
    // The returned index is what AddItem expects as its section.
    return static_cast<int>(sections_.size()) - 1;
}

AnsiString TSpeedBar::SectionCaption(int section) const
{
    if (section < 0 || section >= SectionCount)
        throw EListError("List index out of bounds");
    return sections_[static_cast<std::size_t>(section)];
}

void TSpeedBar::AddItem(int section, TSpeedItem* item)
{
    if (section < 0 || section >= SectionCount)
        throw EListError("List index out of bounds");
    // An item belongs to at most one bar and is added once; a null item or one already on a bar is
    // ignored. A bad section raises before this test.
    if (!item || item->bar_)
        return;
    item->bar_ = this;
    item->section_ = section;
    auto* b = new QToolButton(Widget());
    // Must be set before the setters below run, since they skip the button while button_ is null.
    item->button_ = b;
    b->setAutoRaise(Options.Contains(sbFlatBtns));
    b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    // A click leaves the keyboard focus in the control the user was working in.
    b->setFocusPolicy(Qt::NoFocus);
    b->installEventFilter(Hints());
    // The raw item pointer holds because the button goes first: Forget deletes it while the item
    // is being destroyed.
    QObject::connect(b, &QToolButton::clicked, Context(),
                     [item] { vcl_qt::Guarded(item, [&] { item->Click(); }); });
    // Passes on the values set before the item had a button.
    item->SetBtnCaption(item->btnCaption_);
    item->SetHint(item->hint_);
    item->SetEnabled(item->enabled_);
    item->ApplyGlyph();
    // After the last item of its section.
    auto pos = std::find_if(items_.begin(), items_.end(),
                            [section](TSpeedItem* i) { return i->section_ > section; });
    // With items in sections 0, 0, 1, a new one for section 0 goes to position 2, before the first
    // higher section. If no section is higher, it goes to the end.
    items_.insert(pos, item);
    created_.push_back(item);
    Arrange();
}

TSpeedItem* TSpeedBar::Items(int index) const
{
    if (index < 0 || index >= ItemsCount)
        throw EListError("List index out of bounds");
    return items_[static_cast<std::size_t>(index)];
}

void TSpeedBar::Forget(TSpeedItem* item)
{
    // The item leaves both lists before Arrange walks items_, so the half-destroyed item is not
    // touched.
    items_.erase(std::remove(items_.begin(), items_.end(), item), items_.end());
    created_.erase(std::remove(created_.begin(), created_.end(), item), created_.end());
    delete item->button_;
    item->button_ = nullptr;
    Arrange();
}

void TSpeedBar::Resized()
{
    TWinControl::Resized();
    // The width decides how many buttons fit in a row, so a resize places them anew.
    Arrange();
}

// Places the buttons from left to right in items_ order and starts a new row when the next one
// does not fit. The bar's own height is not adjusted.
void TSpeedBar::Arrange()
{
    int x = BtnOffsetHorz;
    int y = BtnOffsetVert;
    int width = Width;
    for (TSpeedItem* item : items_) {
        QToolButton* b = item->button_;
        if (!b)
            continue;
        if (!item->visible_) {
            // A hidden item takes no room; the next one moves into its place.
            b->hide();
            continue;
        }
        // With offset 4, button width 50 and bar width 160, buttons go to x = 4 and 58; the third
        // would end at 112 + 50 = 162, so it wraps. The first test keeps a row's first button in
        // place even on a bar narrower than one button.
        if (x > BtnOffsetHorz && x + BtnWidth > width) {
            x = BtnOffsetHorz;
            y += BtnHeight + BtnOffsetVert;
        }
        b->setGeometry(x, y, BtnWidth, BtnHeight);
        b->show();
        x += BtnWidth + BtnOffsetHorz;
    }
}

void TSpeedBar::MoveItem(TSpeedItem* item, int delta)
{
    auto it = std::find(items_.begin(), items_.end(), item);
    if (it == items_.end())
        return;
    auto pos = static_cast<int>(it - items_.begin());
    // Clamping makes a move past either end stop there: with 5 items, position 4 and delta 1 stay
    // at 4 and nothing changes. The list holds at least this item, so the upper bound is not below
    // 0.
    int to = std::clamp(pos + delta, 0, ItemsCount - 1);
    if (to == pos)
        return;
    // The target counts positions after removal: moving A by 1 in A, B, C leaves B, C and inserts
    // at 1, giving B, A, C. The item's section stays as it was.
    items_.erase(it);
    items_.insert(items_.begin() + to, item);
    Arrange();
}

// Writes "number:shown" pairs in display order, numbered by created_. Items added as A, B, C,
// displayed as C, A, B with B hidden, give "2:1,0:1,1:0".
AnsiString TSpeedBar::SaveLayout() const
{
    AnsiString out;
    for (TSpeedItem* item : items_) {
        auto index = std::find(created_.begin(), created_.end(), item) - created_.begin();
        if (!out.IsEmpty())
            out += ",";
        out += AnsiString(static_cast<int>(index)) + ":" + (item->visible_ ? "1" : "0");
    }
    return out;
}

// Builds the new order aside and then replaces items_, which keeps holding every item exactly once
// whatever the string contains. An empty string keeps the present order and visibility.
void TSpeedBar::RestoreLayout(const AnsiString& layout)
{
    std::vector<TSpeedItem*> order;
    std::vector<bool> shown;
    const std::string& s = layout.str();
    std::size_t pos = 0;
    while (pos <= s.size() && !s.empty()) {
        std::size_t end = s.find(',', pos);
        if (end == std::string::npos)
            end = s.size();
        std::string entry = s.substr(pos, end - pos);
        pos = end + 1;
        std::size_t colon = entry.find(':');
        if (colon == std::string::npos)
            continue;
        // Text that is not a number becomes -1, which the range test below rejects along with
        // numbers beyond the items present.
        int index = StrToIntDef(AnsiString(entry.substr(0, colon)), -1);
        std::string flag = entry.substr(colon + 1);
        if (index < 0 || index >= static_cast<int>(created_.size()) || (flag != "0" && flag != "1"))
            continue;
        TSpeedItem* item = created_[static_cast<std::size_t>(index)];
        // For a repeated number the first entry counts.
        if (std::find(order.begin(), order.end(), item) != order.end())
            continue;
        order.push_back(item);
        shown.push_back(flag == "1");
        if (end == s.size())
            break;
    }
    // Items the string does not mention follow in their present order with their present
    // visibility: for A, B, C, the string "2:0" gives C hidden, then A and B.
    for (TSpeedItem* item : items_)
        if (std::find(order.begin(), order.end(), item) == order.end()) {
            order.push_back(item);
            shown.push_back(item->visible_);
        }
    items_ = order;
    // Writes the field directly, as the Visible setter would arrange the bar once per changed
    // item.
    for (std::size_t i = 0; i < items_.size(); ++i)
        items_[i]->visible_ = shown[i];
    Arrange();
}

// ---- The customisation window ----

namespace {
// Lists the bar's items in display order and lets the user hide, show or move them. Toggle and
// Move change the bar first and then refill the list from it, so the rows mirror its state.
class TCustomizeForm : public TForm {
public:
    TCustomizeForm(TComponent* owner, TSpeedBar* bar) : TForm(owner), bar_(bar)
    {
        Caption = "Customize Toolbar";
        BorderStyle = bsDialog;
        Position = poScreenCenter;
        ClientWidth = 330;
        ClientHeight = 240;
        ItemList = new TListView(this);
        ItemList->Name = "ItemList";
        ItemList->Parent = this;
        ItemList->SetBounds(8, 8, 220, 224);
        ItemList->ViewStyle = vsReport;
        ItemList->RowSelect = true;
        ItemList->ReadOnly = true;
        for (auto [caption, width] :
             {std::pair<const char*, int>{"Button", 100}, {"Section", 60}, {"Shown", 50}}) {
            TListColumn* c = ItemList->Columns->Add();
            c->Caption = caption;
            c->Width = width;
        }
        auto button = [this](const char* name, const char* caption, int top) {
            auto* b = new TButton(this);
            b->Name = name;
            b->Parent = this;
            b->Caption = caption;
            b->SetBounds(236, top, 86, 25);
            return b;
        };
        ShowHideBtn = button("ShowHideBtn", "&Show/Hide", 8);
        UpBtn = button("UpBtn", "Move &left", 40);
        DownBtn = button("DownBtn", "Move &right", 72);
        CloseBtn = button("CloseBtn", "&Close", 207);
        CloseBtn->ModalResult = mrOk;
        // Makes Esc act as this button, which ends the modal loop through its ModalResult.
        CloseBtn->Cancel = true;
        ShowHideBtn->OnClick = [this](TObject*) { Toggle(); };
        UpBtn->OnClick = [this](TObject*) { Move(-1); };
        DownBtn->OnClick = [this](TObject*) { Move(+1); };
        ItemList->OnDblClick = [this](TObject*) { Toggle(); };
        // Comes last, since it needs the list and its columns.
        Fill(0);
    }

    TListView* ItemList;
    TButton* ShowHideBtn;
    TButton* UpBtn;
    TButton* DownBtn;
    TButton* CloseBtn;

private:
    void Fill(int select)
    {
        ItemList->Items->BeginUpdate();
        ItemList->Items->Clear();
        for (int i = 0; i < bar_->ItemsCount; ++i) {
            TSpeedItem* item = bar_->Items(i);
            TListItem* row = ItemList->Items->Add();
            // An item without a Caption is listed under the text of its button.
            row->Caption = item->Caption->IsEmpty() ? item->BtnCaption.Get() : item->Caption.Get();
            row->SubItems->Add(bar_->SectionCaption(item->Section));
            row->SubItems->Add(item->Visible ? "yes" : "no");
            // Links the row to its item for Chosen; the item is not owned by the row.
            row->Data = item;
        }
        ItemList->Items->EndUpdate();
        // On a bar without items even row 0 does not exist, and nothing is selected.
        if (select >= 0 && select < ItemList->Items->Count) {
            ItemList->Items->Item[select]->Selected = true;
            ItemList->Items->Item[select]->Focused = true;
        }
    }
    TSpeedItem* Chosen() const
    {
        TListItem* row = ItemList->Selected;
        // Null without a selection, which makes Toggle and Move do nothing.
        return row ? static_cast<TSpeedItem*>(row->Data.Get()) : nullptr;
    }
    void Toggle()
    {
        if (TSpeedItem* item = Chosen()) {
            // Read before Fill, which clears the rows and with them the selection.
            int at = ItemList->Selected.Get()->Index;
            item->Visible = !item->Visible;
            Fill(at);
        }
    }
    void Move(int delta)
    {
        if (TSpeedItem* item = Chosen()) {
            bar_->MoveItem(item, delta);
            // MoveItem may stop at an end, so the new position is looked up rather than computed.
            // Selecting the item again lets repeated clicks carry it further.
            for (int i = 0; i < bar_->ItemsCount; ++i)
                if (bar_->Items(i) == item)
                    Fill(i);
        }
    }
    TSpeedBar* bar_;
};
} // namespace

void TSpeedBar::Customize()
{
    // The form has no owner, so the unique_ptr deletes it once the modal loop ends. Changes
    // already made to the bar stay, however the window is closed.
    auto form = std::make_unique<TCustomizeForm>(nullptr, this);
    form->ShowModal();
}
