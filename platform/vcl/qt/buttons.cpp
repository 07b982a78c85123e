// Bitmap buttons, speed buttons, page controls and the clipboard.
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QPixmap>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QUrl>

#include "platform/vcl/Buttons.h"
#include "platform/vcl/Clipbrd.h"
#include "platform/vcl/PageControl.h"
#include "platform/vcl/qt/bridge.h"
#include "platform/vcl/qt/shell.h"
#include "platform/win32/paths.h"

using vcl_qt::FromQ;
using vcl_qt::Guarded;
using vcl_qt::ToQ;

// ---- TBitBtn ----

TBitBtn::TBitBtn(TComponent* AOwner) : TButton(AOwner, new QPushButton())
{
    // The hook captures this, so the icon follows later changes of the glyph, and the destructor
    // has to take the hook away again.
    glyph_->Changed = [this] { ApplyGlyph(); };
}

TBitBtn::~TBitBtn()
{
    // Cleared first, so that a glyph change during teardown cannot call into a half-destroyed
    // button.
    glyph_->Changed = nullptr;
}

// Shows the glyph's first picture as the icon, or removes the icon when the pixmap is null. With
// NumGlyphs 2, a 32x16 pixmap gives a 16x16 icon. A NumGlyphs below 1 counts as 1, which also
// keeps the division valid.
void TBitBtn::ApplyGlyph()
{
    auto* b = static_cast<QPushButton*>(Widget());
    if (!b)
        return;
    const QPixmap& p = glyph_->Pixmap();
    if (p.isNull()) {
        b->setIcon(QIcon());
        return;
    }
    // Several glyphs side by side: the first is the normal one.
    int n = std::max(1, NumGlyphs);
    QPixmap first = p.copy(0, 0, p.width() / n, p.height());
    b->setIcon(QIcon(first));
    b->setIconSize(first.size());
}

// Copies the caption and modal result that belong to the kind. A kind that is not in the table
// changes nothing but kind_.
void TBitBtn::SetKind(TBitBtnKind v)
{
    kind_ = v;
    struct K {
        TBitBtnKind kind;
        const char* caption;
        TModalResult result;
    };
    static const K kinds[] = {{bkOK, "OK", mrOk},
                              {bkCancel, "Cancel", mrCancel},
                              {bkHelp, "&Help", mrNone},
                              {bkYes, "&Yes", mrYes},
                              {bkNo, "&No", mrNo},
                              {bkClose, "&Close", mrNone},
                              {bkAbort, "Abort", mrAbort},
                              {bkRetry, "&Retry", mrRetry},
                              {bkIgnore, "&Ignore", mrIgnore},
                              {bkAll, "&All", mrAll}};
    for (const K& k : kinds)
        if (k.kind == v) {
            Caption = k.caption;
            ModalResult = k.result;
            if (v == bkOK || v == bkYes)
                Default = true;
            if (v == bkCancel || v == bkNo)
                Cancel = true;
        }
}

// ---- TSpeedButton ----

TSpeedButton::TSpeedButton(TComponent* AOwner) : TGraphicControl(AOwner), button_(new QToolButton())
{
    // A checkable QToolButton flips its own checked state on a click, before the clicked signal
    // arrives. Click therefore ends up in ApplyDown, which puts the state back to what down_ says.
    button_->setCheckable(true);
    button_->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    button_->setFocusPolicy(Qt::NoFocus);
    SetWidget(button_);
    SetBounds(0, 0, 23, 22);
    glyph_->Changed = [this] { ApplyGlyph(); };
    QObject::connect(button_, &QToolButton::clicked, Context(),
                     [this] { Guarded(this, [this] { Click(); }); });
}

TSpeedButton::~TSpeedButton()
{
    glyph_->Changed = nullptr;
}

void TSpeedButton::SetText(const AnsiString& v)
{
    text_ = v;
    button_->setText(ToQ(v));
    // The style depends on both the glyph and the text, so it is chosen again here as well as in
    // ApplyGlyph.
    button_->setToolButtonStyle(glyph_->Empty ? Qt::ToolButtonTextOnly : Qt::ToolButtonTextUnderIcon);
    UpdateHint(); // the accessible name: the caption, or the hint while there is none
}

void TSpeedButton::ApplyGlyph()
{
    const QPixmap& p = glyph_->Pixmap();
    int n = std::max(1, NumGlyphs);
    if (p.isNull()) {
        button_->setIcon(QIcon());
        button_->setToolButtonStyle(Qt::ToolButtonTextOnly);
    } else {
        QPixmap first = p.copy(0, 0, p.width() / n, p.height());
        button_->setIcon(QIcon(first));
        button_->setIconSize(first.size());
        button_->setToolButtonStyle(text_.IsEmpty() ? Qt::ToolButtonIconOnly : Qt::ToolButtonTextUnderIcon);
    }
}

void TSpeedButton::SetFlat(bool v)
{
    flat_ = v;
    button_->setAutoRaise(v);
}

// down_ is the truth and Qt's checked state only mirrors it. Paths that refuse a change call this
// too, to undo a toggle Qt has already made.
void TSpeedButton::ApplyDown()
{
    button_->setChecked(down_);
}

void TSpeedButton::SetDown(bool v)
{
    if (groupIndex_ == 0)
        v = false; // only grouped buttons stay down
    if (v == down_) {
        ApplyDown();
        return;
    }
    if (!v && !AllowAllUp) {
        // The group always keeps one button down.
        ApplyDown();
        return;
    }
    down_ = v;
    // Going down releases the sibling of the same group under the same Parent. The siblings are
    // changed through down_ directly, because their own SetDown(false) would refuse while their
    // AllowAllUp is off.
    if (v && Parent) {
        TWinControl* p = Parent;
        for (int i = 0; i < p->ControlCount; ++i)
            if (auto* other = dynamic_cast<TSpeedButton*>(p->Controls[i]);
                other && other != this && other->groupIndex_ == groupIndex_ && other->down_) {
                other->down_ = false;
                other->ApplyDown();
            }
    }
    ApplyDown();
}

// The group state is settled before the inherited Click, so an OnClick handler already reads the
// new down state. An ungrouped button keeps down_ false, and ApplyDown unchecks it again after
// Qt's toggle.
void TSpeedButton::Click()
{
    if (groupIndex_ != 0) {
        if (!down_)
            SetDown(true);
        else if (AllowAllUp)
            SetDown(false);
    }
    ApplyDown();
    TGraphicControl::Click();
}

// ---- TTabSheet / TPageControl ----

TTabSheet::TTabSheet(TComponent* AOwner) : TWinControl(AOwner)
{
    SetWidget(new QWidget());
}

TTabSheet::~TTabSheet()
{
    // The page is taken out while its widget still exists; the widget itself is deleted later, in
    // the TControl destructor.
    if (pageControl_)
        pageControl_->RemovePage(this);
}

// Moves the sheet between page controls, leaving the old one before joining the new. The calls
// name TWinControl::SetParent explicitly, because the override below would lead straight back
// here.
void TTabSheet::SetPageControl(TPageControl* v)
{
    if (v == pageControl_)
        return;
    if (pageControl_) {
        pageControl_->RemovePage(this);
        TWinControl::SetParent(nullptr);
    }
    pageControl_ = v;
    if (v) {
        TWinControl::SetParent(v); // the sheet's controls find their form through it
        v->AddPage(this);
    }
}

// Lets a sheet join or leave a page control through the ordinary Parent property: a page control
// or null as the parent is handed to SetPageControl.
void TTabSheet::SetParent(TWinControl* v)
{
    if (auto* pc = dynamic_cast<TPageControl*>(v))
        SetPageControl(pc);
    else if (!v)
        SetPageControl(nullptr);
    else
        TWinControl::SetParent(v);
}

// The position in the page control's list of sheets, or -1 for a sheet that belongs to none.
// Sheets with a hidden tab still count, so this can differ from the position the user sees.
int TTabSheet::GetPageIndex() const
{
    if (!pageControl_)
        return -1;
    for (int i = 0; i < pageControl_->PageCount; ++i)
        if (pageControl_->Pages[i] == this)
            return i;
    return -1;
}

void TTabSheet::SetText(const AnsiString& v)
{
    // Stored even without a page control: AddPage reads text_ when the sheet joins one later.
    text_ = v;
    if (pageControl_ && Widget()) {
        int i = pageControl_->tabs_->indexOf(Widget());
        if (i >= 0)
            pageControl_->tabs_->setTabText(i, ToQ(v));
    }
}

void TTabSheet::SetTabVisible(bool v)
{
    // Kept for AddPage in the same way, so a sheet hidden before it joins starts with its tab
    // hidden.
    tabVisible_ = v;
    if (pageControl_ && Widget()) {
        int i = pageControl_->tabs_->indexOf(Widget());
        if (i >= 0)
            pageControl_->tabs_->setTabVisible(i, v);
    }
}

TPageControl::TPageControl(TComponent* AOwner) : TWinControl(AOwner), tabs_(new QTabWidget())
{
    SetWidget(tabs_);
    SetBounds(0, 0, 289, 193);
    QObject::connect(tabs_, &QTabWidget::currentChanged, Context(), [this](int) {
        // QTabWidget also emits currentChanged when code adds, removes or selects a tab. AddPage,
        // RemovePage and SetActivePage raise this flag around such calls, so their switches do not
        // reach OnChange.
        if (settingFromCode_)
            return;
        if (OnChange)
            Guarded(this, [this] { OnChange(this); });
    });
}

TPageControl::~TPageControl()
{
    // Sheets can outlive the page control, and their destructors would otherwise call RemovePage
    // on a dead object.
    for (TTabSheet* p : pages_)
        p->pageControl_ = nullptr;
}

void TPageControl::AddPage(TTabSheet* sheet)
{
    pages_.push_back(sheet);
    if (QWidget* w = sheet->Widget()) {
        settingFromCode_ = true;
        tabs_->addTab(w, ToQ(sheet->text_));
        tabs_->setTabVisible(tabs_->indexOf(w), sheet->tabVisible_);
        settingFromCode_ = false;
        // Only the page shown is visible: the others, not laid out yet, must not count as shown.
        w->setVisible(tabs_->currentWidget() == w);
    }
}

void TPageControl::RemovePage(TTabSheet* sheet)
{
    pages_.erase(std::remove(pages_.begin(), pages_.end(), sheet), pages_.end());
    if (QWidget* w = sheet->Widget()) {
        settingFromCode_ = true;
        int i = tabs_->indexOf(w);
        if (i >= 0)
            tabs_->removeTab(i);
        // removeTab leaves the page widget alive. Taking its parent away keeps Qt from deleting it
        // together with the tab widget, since it belongs to the sheet.
        w->setParent(nullptr);
        settingFromCode_ = false;
    }
}

// An index outside 0 to PageCount - 1 throws, unlike SetActivePageIndex, which ignores it.
TTabSheet* TPageControl::GetPage(int index) const
{
    if (index < 0 || index >= static_cast<int>(pages_.size()))
        throw EListError("List index out of bounds");
    return pages_[static_cast<std::size_t>(index)];
}

TTabSheet* TPageControl::GetActivePage() const
{
    QWidget* w = tabs_->currentWidget();
    for (TTabSheet* p : pages_)
        if (p->Widget() == w)
            return p;
    return nullptr;
}

// A null sheet, or one from another page control, is ignored and the current page stays.
void TPageControl::SetActivePage(TTabSheet* v)
{
    if (!v || v->pageControl_ != this || !v->Widget())
        return;
    settingFromCode_ = true;
    tabs_->setCurrentWidget(v->Widget());
    settingFromCode_ = false;
}

int TPageControl::GetActivePageIndex() const
{
    TTabSheet* p = GetActivePage();
    return p ? p->PageIndex : -1;
}

void TPageControl::SetActivePageIndex(int v)
{
    if (v >= 0 && v < static_cast<int>(pages_.size()))
        SetActivePage(pages_[static_cast<std::size_t>(v)]);
}

// ---- TClipboard ----

namespace {
// The file names on the clipboard (Linux paths), from the desktop's two formats.
std::vector<std::string> ClipboardFiles()
{
    vcl_qt::EnsureApp();
    return vcl_qt::LocalFiles(QGuiApplication::clipboard()->mimeData());
}
} // namespace

TClipboard* Clipboard()
{
    static TClipboard* clipboard = new TClipboard(); // lives until exit
    return clipboard;
}

TClipboard::~TClipboard()
{
    Release();
}

void TClipboard::Open()
{
    ++openCount_;
}

void TClipboard::Close()
{
    // Open and Close nest: after two Opens, only the second Close releases the held handle. A
    // Close without an Open does nothing.
    if (openCount_ > 0 && --openCount_ == 0)
        Release();
}

// Clearing held_ makes a second call harmless, so Close, GetAsHandle and the destructor can each
// call this.
void TClipboard::Release()
{
    if (held_) {
        DragFinish(static_cast<HDROP>(held_));
        held_ = nullptr;
    }
}

bool TClipboard::HasFormat(WORD format) const
{
    vcl_qt::EnsureApp();
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    if (!data)
        return false;
    switch (format) {
    case CF_HDROP:
        // Builds the real file list, so the answer is true exactly when GetAsHandle would find
        // names at that moment.
        return !ClipboardFiles().empty();
    case CF_TEXT:
    case CF_UNICODETEXT:
        return data->hasText();
    default:
        return false;
    }
}

HANDLE TClipboard::GetAsHandle(WORD format)
{
    if (format != CF_HDROP)
        return nullptr;
    std::vector<std::string> names = vcl_qt::WindowsNames(ClipboardFiles());
    if (names.empty())
        return nullptr;
    Release();
    held_ = vcl_qt::MakeDrop(std::move(names));
    return held_;
}

void TClipboard::Clear()
{
    vcl_qt::EnsureApp();
    QGuiApplication::clipboard()->clear();
}

AnsiString TClipboard::GetAsText() const
{
    vcl_qt::EnsureApp();
    return FromQ(QGuiApplication::clipboard()->text());
}

void TClipboard::SetAsText(const AnsiString& v)
{
    vcl_qt::EnsureApp();
    QGuiApplication::clipboard()->setText(ToQ(v));
}
