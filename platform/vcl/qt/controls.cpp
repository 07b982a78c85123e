// TControl, TWinControl and the event bridge.
#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QContextMenuEvent>
#include <QCursor>
#include <QDropEvent>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPalette>
#include <QToolTip>

#include <algorithm>

#include "platform/vcl/Forms.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/qt/bridge.h"
#include "platform/vcl/qt/shell.h"
#include "platform/win32/paths.h"
#include "platform/win32/shellapi.h"
#include "platform/win32/winuser.h"

namespace {
// The dynamic property that links a widget back to its TControl. SetWidget writes it, FromWidget
// reads it and the TControl destructor clears it.
const char* const kControlProperty = "kv_control";
}

struct TControl::WidgetRef {
    // QPointer turns null when Qt deletes the widget, for example along with its parent widget.
    // Widget() then returns null instead of a dangling pointer, which is why callers test it.
    QPointer<QWidget> widget;
};

// ---- conversions ----

namespace vcl_qt {

// Letters, digits and function keys are runs in both numberings, so an offset is enough: Key_F5 is
// 0x70 + 4 = 0x74. Qt reports the symbol typed while Win32 names the physical key, so symbol pairs
// such as ":" and ";" share one code, following the US layout. A result of 0 makes eventFilter
// leave the key to the widget.
WORD VirtualKey(int k)
{
    if (k >= Qt::Key_A && k <= Qt::Key_Z)
        return static_cast<WORD>('A' + (k - Qt::Key_A));
    if (k >= Qt::Key_0 && k <= Qt::Key_9)
        return static_cast<WORD>('0' + (k - Qt::Key_0));
    if (k >= Qt::Key_F1 && k <= Qt::Key_F24)
        return static_cast<WORD>(0x70 + (k - Qt::Key_F1));
    switch (k) {
    case Qt::Key_Backspace:
        return 0x08;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        return 0x09;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return 0x0D;
    case Qt::Key_Shift:
        return 0x10;
    case Qt::Key_Control:
        return 0x11;
    case Qt::Key_Alt:
        return 0x12;
    case Qt::Key_Pause:
        return 0x13;
    case Qt::Key_Escape:
        return 0x1B;
    case Qt::Key_Space:
        return 0x20;
    case Qt::Key_PageUp:
        return 0x21;
    case Qt::Key_PageDown:
        return 0x22;
    case Qt::Key_End:
        return 0x23;
    case Qt::Key_Home:
        return 0x24;
    case Qt::Key_Left:
        return 0x25;
    case Qt::Key_Up:
        return 0x26;
    case Qt::Key_Right:
        return 0x27;
    case Qt::Key_Down:
        return 0x28;
    case Qt::Key_Insert:
        return 0x2D;
    case Qt::Key_Delete:
        return 0x2E;
    case Qt::Key_Menu:
        return 0x5D;
    case Qt::Key_Asterisk:
        return 0x6A;
    case Qt::Key_Plus:
    case Qt::Key_Equal:
        return 0xBB;
    case Qt::Key_Comma:
    case Qt::Key_Less:
        return 0xBC;
    case Qt::Key_Minus:
    case Qt::Key_Underscore:
        return 0xBD;
    case Qt::Key_Period:
    case Qt::Key_Greater:
        return 0xBE;
    case Qt::Key_Slash:
    case Qt::Key_Question:
        return 0xBF; // the key that carries "/" on a US keyboard
    case Qt::Key_Semicolon:
    case Qt::Key_Colon:
        return 0xBA;
    case Qt::Key_QuoteLeft:
    case Qt::Key_AsciiTilde:
        return 0xC0;
    case Qt::Key_BracketLeft:
    case Qt::Key_BraceLeft:
        return 0xDB;
    case Qt::Key_Backslash:
    case Qt::Key_Bar:
        return 0xDC; // the key that carries "\"
    case Qt::Key_BracketRight:
    case Qt::Key_BraceRight:
        return 0xDD;
    case Qt::Key_Apostrophe:
    case Qt::Key_QuoteDbl:
        return 0xDE;
    default:
        return 0;
    }
}

// Translates Qt's flags into the set that the handlers receive. ssDouble has no flag in Qt, so
// eventFilter adds it for double clicks.
TShiftState ShiftState(Qt::KeyboardModifiers m, Qt::MouseButtons b)
{
    TShiftState s;
    if (m & Qt::ShiftModifier)
        s << ssShift;
    if (m & Qt::ControlModifier)
        s << ssCtrl;
    if (m & Qt::AltModifier)
        s << ssAlt;
    if (b & Qt::LeftButton)
        s << ssLeft;
    if (b & Qt::RightButton)
        s << ssRight;
    if (b & Qt::MiddleButton)
        s << ssMiddle;
    return s;
}

QFont ToQFont(const TFont& font)
{
    QFont f(ToQ(font.ResolvedFamily()));
    int h = font.Height;
    // A negative height is the character size itself: -12 gives 12 pixels. A positive 20 gives 20
    // * 4 / 5 = 16 pixels, and the lower bound of 1 matters for a height of 1, where the division
    // gives 0. Height 0 sets no size and keeps Qt's default.
    if (h < 0)
        f.setPixelSize(-h);
    else if (h > 0)
        f.setPixelSize(std::max(1, h * 4 / 5)); // a positive height counts the line's leading too
    TFontStyles st = font.Style;
    f.setBold(st.Contains(fsBold));
    f.setItalic(st.Contains(fsItalic));
    f.setUnderline(st.Contains(fsUnderline));
    f.setStrikeOut(st.Contains(fsStrikeOut));
    if (font.Pitch == fpFixed)
        f.setFixedPitch(true);
    return f;
}

// Red sits in the lowest byte: 0x000080FF gives red 255, green 128, blue 0. A value with any bit
// set in the top byte is not a plain colour and gives an invalid QColor, which SetColor and
// ApplyFont test for.
QColor ToQColor(TColor c)
{
    auto v = static_cast<std::uint32_t>(c);
    if ((v & 0xFF000000u) != 0)
        return {};
    return QColor(static_cast<int>(v & 0xFF), static_cast<int>((v >> 8) & 0xFF),
                  static_cast<int>((v >> 16) & 0xFF));
}

Qt::CursorShape ToQCursor(TCursor c)
{
    switch (c) {
    case crHourGlass:
        return Qt::WaitCursor;
    case crAppStart:
        return Qt::BusyCursor;
    case crCross:
        return Qt::CrossCursor;
    case crIBeam:
        return Qt::IBeamCursor;
    case crSizeAll:
        return Qt::SizeAllCursor;
    case crNo:
        return Qt::ForbiddenCursor;
    case crHandPoint:
        return Qt::PointingHandCursor;
    case crDrag:
        return Qt::DragMoveCursor;
    case crNoDrop:
        return Qt::ForbiddenCursor;
    case crNone:
        return Qt::BlankCursor;
    default:
        return Qt::ArrowCursor;
    }
}

QString StripMnemonic(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        // Skips the "&" and copies whatever follows, so a doubled one comes out once: "Save &&
        // &Quit" becomes "Save & Quit". An "&" at the very end has nothing to mark and is kept.
        if (text[i] == u'&' && i + 1 < text.size()) {
            ++i;
        }
        out += text[i];
    }
    return out;
}

// Reached from Guarded's catch clause, so the exception is still the current one while
// HandleException runs. The inner try is needed because an exception leaving a noexcept function
// would end the program.
void HandleCurrentException(TObject* sender) noexcept
{
    try {
        if (Application)
            Application->HandleException(sender);
    } catch (...) {
        // The exception box itself failed (no display left): nothing more can be shown.
    }
}

// ---- accessible roles ----

namespace {
const char* const RoleProperty = "kvAccessibleRole";

// A plain widget that reads as the role its property names, whatever it is set to later.
class RoledWidget : public QAccessibleWidget {
public:
    explicit RoledWidget(QWidget* w) : QAccessibleWidget(w) {}
    QAccessible::Role role() const override
    {
        return static_cast<QAccessible::Role>(widget()->property(RoleProperty).toInt());
    }
};

QAccessibleInterface* RoledWidgetFactory(const QString&, QObject* object)
{
    auto* w = qobject_cast<QWidget*>(object);
    if (w && w->property(RoleProperty).isValid())
        return new RoledWidget(w);
    return nullptr;
}
} // namespace

void SetAccessibleRole(QWidget* widget, QAccessible::Role role)
{
    static const bool installed = (QAccessible::installFactory(RoledWidgetFactory), true);
    (void)installed;
    widget->setProperty(RoleProperty, static_cast<int>(role));
}

// ---- the bridge ----

void Bridge::Watch(QWidget* widget)
{
    widget->installEventFilter(this);
}

// Receives messages posted to the control and hands them to its window procedure. A MessageEvent
// counts as handled even when the control has no window, since QObject has no use for it.
bool Bridge::event(QEvent* event)
{
    if (event->type() == MessageEvent::EventType()) {
        auto* m = static_cast<MessageEvent*>(event);
        if (auto* wc = dynamic_cast<TWinControl*>(control_))
            Guarded(wc, [&] { DeliverMessage(wc, m->message.Msg, m->message.WParam, m->message.LParam); });
        return true;
    }
    return QObject::event(event);
}

namespace {
TMouseButton ToButton(Qt::MouseButton b)
{
    switch (b) {
    case Qt::RightButton:
        return mbRight;
    case Qt::MiddleButton:
        return mbMiddle;
    default:
        return mbLeft;
    }
}

// Whether a window that accepts dropped files takes this drag. Never while a modal form or box of
// the program is open: the drop would act behind the question the user is answering. Only as a
// copy: a move would let the file manager delete the originals once the drop is done, so a source
// that offers no copy is refused. And only when it carries a file of this machine.
bool TakesDrop(const QDropEvent* de)
{
    return QApplication::activeModalWidget() == nullptr && (de->possibleActions() & Qt::CopyAction) &&
           !LocalFiles(de->mimeData()).empty();
}
} // namespace

bool Bridge::eventFilter(QObject* watched, QEvent* event)
{
    TControl* c = control_;
    QWidget* w = c->Widget();
    auto* watchedWidget = qobject_cast<QWidget*>(watched);
    if (!w || !watchedWidget)
        return false;
    auto local = [&](QPointF p) {
        QPoint q = watchedWidget->mapTo(w, p.toPoint());
        if (watchedWidget == w)
            q = p.toPoint();
        return q;
    };
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* me = static_cast<QMouseEvent*>(event);
        QPoint p = local(me->position());
        NotePress(me->globalPosition().toPoint());
        if (me->button() == Qt::LeftButton && c->DragMode == dmAutomatic) {
            Guarded(c, [&] { c->BeginDrag(true); });
            return true; // the press belongs to the drag
        }
        pressedInside_ = me->button() == Qt::LeftButton;
        Guarded(c, [&] {
            c->DoMouseDown(ToButton(me->button()), ShiftState(me->modifiers(), me->buttons()), p.x(), p.y());
        });
        break;
    }
    case QEvent::MouseButtonRelease: {
        auto* me = static_cast<QMouseEvent*>(event);
        QPoint p = local(me->position());
        Guarded(c, [&] {
            c->DoMouseUp(ToButton(me->button()), ShiftState(me->modifiers(), me->buttons()), p.x(), p.y());
        });
        if (pressedInside_ && me->button() == Qt::LeftButton && c->ClickOnRelease() && w->rect().contains(p))
            Guarded(c, [&] { c->Click(); });
        pressedInside_ = false;
        break;
    }
    case QEvent::MouseButtonDblClick: {
        auto* me = static_cast<QMouseEvent*>(event);
        QPoint p = local(me->position());
        NotePress(me->globalPosition().toPoint());
        if (me->button() == Qt::LeftButton && c->DragMode == dmAutomatic) {
            Guarded(c, [&] { c->BeginDrag(true); });
            return true;
        }
        Guarded(c, [&] {
            TShiftState s = ShiftState(me->modifiers(), me->buttons());
            s << ssDouble;
            c->DoMouseDown(ToButton(me->button()), s, p.x(), p.y());
        });
        if (me->button() == Qt::LeftButton)
            Guarded(c, [&] { c->DblClick(); });
        break;
    }
    case QEvent::MouseMove: {
        auto* me = static_cast<QMouseEvent*>(event);
        QPoint p = local(me->position());
        if (c->OnMouseMove)
            Guarded(c, [&] { c->DoMouseMove(ShiftState(me->modifiers(), me->buttons()), p.x(), p.y()); });
        break;
    }
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
        auto* wc = dynamic_cast<TWinControl*>(c);
        if (!wc)
            break;
        auto* ke = static_cast<QKeyEvent*>(event);
        WORD key = VirtualKey(ke->key());
        if (key == 0)
            break;
        WORD original = key;
        TShiftState shift = ShiftState(ke->modifiers());
        bool press = event->type() == QEvent::KeyPress;
        Guarded(c, [&] {
            TCustomForm* form = c->GetParentForm();
            if (form && form != wc && form->KeyPreview) {
                if (press)
                    form->DoKeyDown(key, shift);
                else
                    form->DoKeyUp(key, shift);
            }
            if (key != 0) {
                if (press)
                    wc->DoKeyDown(key, shift);
                else
                    wc->DoKeyUp(key, shift);
            }
            if (press && key != 0 && !ke->text().isEmpty() && ke->text()[0].unicode() < 0x80 &&
                (wc->OnKeyPress || (form && form->KeyPreview && form->OnKeyPress))) {
                char ch = static_cast<char>(ke->text()[0].unicode());
                wc->DoKeyPress(ch);
                if (ch == 0)
                    key = 0;
            }
        });
        if (key == 0 && original != 0)
            return true; // used up by the handler
        break;
    }
    case QEvent::ContextMenu: {
        TPopupMenu* menu = c->PopupMenu;
        if (menu && c->Enabled) {
            auto* ce = static_cast<QContextMenuEvent*>(event);
            QPoint g = ce->globalPos();
            Guarded(c, [&] {
                menu->PopupComponent = c;
                menu->Popup(g.x(), g.y());
            });
            return true;
        }
        break;
    }
    case QEvent::ToolTip: {
        auto* he = static_cast<QHelpEvent*>(event);
        QString tip = w->toolTip();
        if (!tip.isEmpty()) {
            int pause = Application ? Application->HintHidePause.Get() : 2500;
            QToolTip::showText(he->globalPos(), tip, watchedWidget, QRect(), pause);
            return true;
        }
        break;
    }
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto* wc = dynamic_cast<TWinControl*>(c);
        if (!wc || !AcceptsDrops(wc))
            break;
        auto* de = static_cast<QDropEvent*>(event);
        if (TakesDrop(de)) {
            de->setDropAction(Qt::CopyAction);
            de->accept();
        } else {
            de->ignore();
        }
        return true;
    }
    case QEvent::Drop: {
        auto* wc = dynamic_cast<TWinControl*>(c);
        if (!wc || !AcceptsDrops(wc))
            break;
        auto* de = static_cast<QDropEvent*>(event);
        if (!TakesDrop(de)) {
            de->ignore();
            return true;
        }
        std::vector<std::string> names = WindowsNames(LocalFiles(de->mimeData()));
        de->setDropAction(Qt::CopyAction);
        de->accept();
        // Posted as Windows does, so the drag source learns at once that the drop was taken and
        // never waits through what the window then does with it (a dialog, a job).
        HDROP drop = MakeDrop(std::move(names));
        if (!PostMessageA(wc->Handle, WM_DROPFILES, reinterpret_cast<WPARAM>(drop), 0))
            DragFinish(drop);
        return true;
    }
    case QEvent::Resize:
        if (watched == w)
            Guarded(c, [&] { c->Resized(); });
        break;
    case QEvent::FocusIn:
        if (watched == w)
            if (auto* wc = dynamic_cast<TWinControl*>(c); wc && wc->OnEnter)
                Guarded(c, [&] { wc->OnEnter(wc); });
        break;
    case QEvent::FocusOut:
        if (watched == w)
            if (auto* wc = dynamic_cast<TWinControl*>(c); wc && wc->OnExit)
                Guarded(c, [&] { wc->OnExit(wc); });
        break;
    default:
        break;
    }
    return false;
}

} // namespace vcl_qt

using vcl_qt::Guarded;
using vcl_qt::ToQ;

// ---- TControl ----

TControl::TControl(TComponent* AOwner)
    : TComponent(AOwner), bridge_(std::make_unique<vcl_qt::Bridge>(this)),
      widget_(std::make_unique<WidgetRef>())
{
    // Qt allows no widget before the application object exists, and derived constructors create
    // theirs right after this one.
    vcl_qt::EnsureApp();
    font_->Changed = [this] { FontChanged(); };
}

TControl::~TControl()
{
    vcl_qt::ForgetDragControl(this);
    if (popupMenu_)
        popupMenu_->ForgetControl(this);
    if (parent_)
        parent_->RemoveControl(this);
    parent_ = nullptr;
    font_->Changed = nullptr;
    // The bridge goes first: no signal or event reaches this half-destroyed control any more.
    bridge_.reset();
    if (QWidget* w = widget_->widget.data()) {
        w->setProperty(kControlProperty, QVariant());
        delete w;
    }
}

QWidget* TControl::Widget() const
{
    return widget_->widget.data();
}

QObject* TControl::Context() const
{
    return bridge_.get();
}

// Climbs from the widget to the nearest one that carries the link, so an inner part of a composite
// control leads to the control itself. Returns null when no widget on the way belongs to a
// control.
TControl* TControl::FromWidget(const QWidget* widget)
{
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        QVariant v = w->property(kControlProperty);
        if (v.isValid())
            return static_cast<TControl*>(v.value<void*>());
    }
    return nullptr;
}

// Ties the control to its widget. The reference is stored first because ApplyGeometry finds the
// widget through Widget(). Bounds, name and enabled state set earlier are applied here, so the
// order in which a program sets them does not matter.
void TControl::SetWidget(QWidget* widget)
{
    widget_->widget = widget;
    widget->setProperty(kControlProperty, QVariant::fromValue<void*>(this));
    bridge_->Watch(widget);
    if (!Name.IsEmpty())
        widget->setObjectName(ToQ(Name));
    ApplyGeometry();
    widget->setEnabled(enabled_);
}

void TControl::WatchInput(QWidget* inner)
{
    bridge_->Watch(inner);
}

int TControl::GetLeft() const
{
    return left_;
}
int TControl::GetTop() const
{
    return top_;
}
int TControl::GetWidth() const
{
    return width_;
}
int TControl::GetHeight() const
{
    return height_;
}

int TControl::GetClientWidth() const
{
    // Only a window control whose client area is a separate inner widget needs to ask Qt;
    // otherwise the client area is as wide as the control.
    if (auto* wc = dynamic_cast<const TWinControl*>(this))
        if (QWidget* cw = wc->ClientWidget(); cw && cw != Widget())
            return cw->width();
    return width_;
}

int TControl::GetClientHeight() const
{
    if (auto* wc = dynamic_cast<const TWinControl*>(this))
        if (QWidget* cw = wc->ClientWidget(); cw && cw != Widget())
            return cw->height();
    return height_;
}

// Stores the bounds, with negative sizes raised to 0, and then moves the widget. An aligned
// control has its position decided by its parent, so the parent lays its children out again, and
// that may override the values given here.
void TControl::SetBounds(int ALeft, int ATop, int AWidth, int AHeight)
{
    left_ = ALeft;
    top_ = ATop;
    width_ = std::max(0, AWidth);
    height_ = std::max(0, AHeight);
    ApplyGeometry();
    if (Widget())
        Resized(); // hidden widgets get their resize event only when shown; lay out now
    if (parent_ && align_ != alNone)
        parent_->Realign();
}

void TControl::ApplyGeometry()
{
    if (QWidget* w = Widget()) {
        if (w->isWindow()) {
            w->move(left_, top_);
            // Equal minimum and maximum sizes mean a fixed window, which would ignore the plain
            // resize below. Its limits have to move along with the new size.
            if (w->minimumSize() == w->maximumSize() && w->minimumSize() != QSize(0, 0))
                w->setFixedSize(width_, height_); // a dialog's fixed size follows the program's
            w->resize(width_, height_);
        } else {
            w->setGeometry(left_, top_, width_, height_);
        }
    }
}

// A control without a parent stays hidden even when visible_ is set, because Qt would open a
// parentless widget as a window of its own. Real windows are skipped here.
void TControl::ApplyVisible()
{
    QWidget* w = Widget();
    if (!w || w->isWindow())
        return;
    w->setVisible(visible_ && parent_ != nullptr);
}

void TControl::SetVisible(bool v)
{
    if (visible_ == v)
        return;
    visible_ = v;
    ApplyVisible();
    // Realign passes over invisible children, so the siblings take the freed space or give it
    // back.
    if (parent_ && align_ != alNone)
        parent_->Realign();
}

void TControl::SetEnabled(bool v)
{
    enabled_ = v;
    if (QWidget* w = Widget())
        w->setEnabled(v);
}

// Moves the control and its widget to a new parent, or detaches both on null. The old parent lets
// go first, so the control is never listed twice. Inherited settings can only be worked out after
// parent_ is set, so font, hint and alignment come last.
void TControl::SetParent(TWinControl* v)
{
    if (v == parent_)
        return;
    if (v == this)
        throw EInvalidOperation("A control cannot have itself as its parent");
    if (parent_)
        parent_->RemoveControl(this);
    parent_ = v;
    if (QWidget* w = Widget()) {
        if (v && v->ClientWidget()) {
            w->setParent(v->ClientWidget());
            ApplyGeometry();
        } else {
            w->setParent(nullptr);
        }
    }
    if (v) {
        v->InsertControl(this);
        if (parentFont_)
            ParentFontChanged(v->font_.get());
    }
    // QWidget::setParent hides the widget, so it has to be shown again after the move.
    ApplyVisible();
    UpdateHint();
    if (v && align_ != alNone)
        v->Realign();
}

void TControl::SetText(const AnsiString& v)
{
    text_ = v;
}

void TControl::SetHint(const AnsiString& v)
{
    hint_ = v;
    UpdateHint();
}

// While ParentShowHint is on, the answer comes from the nearest ancestor that has switched it off,
// or from the topmost control's own setting.
bool TControl::GetShowHint() const
{
    if (parentShowHint_)
        return parent_ ? parent_->GetShowHint() : showHint_;
    return showHint_;
}

void TControl::SetShowHint(bool v)
{
    showHint_ = v;
    // Setting the property directly ends the inheritance from the parent, otherwise the new value
    // would have no effect.
    parentShowHint_ = false;
    UpdateHint();
}

void TControl::SetParentShowHint(bool v)
{
    parentShowHint_ = v;
    UpdateHint();
}

void TControl::UpdateHint()
{
    if (QWidget* w = Widget()) {
        QString full = ToQ(hint_);
        // A hint can hold a short and a long part: "Save|Writes the file to disk" gives the tool
        // tip "Save". Without a bar the whole text is the short part.
        QString shortHint = full.section(u'|', 0, 0);
        w->setToolTip(GetShowHint() ? shortHint : QString());
        w->setAccessibleDescription(shortHint);
        // A button that shows no text (a picture on a tool bar) is named by its hint, which says
        // what it does; a caption or an AccessibleName of its own comes first.
        if (accessibleName_.IsEmpty())
            if (auto* b = qobject_cast<QAbstractButton*>(w))
                w->setAccessibleName(b->text().isEmpty() ? shortHint : QString());
    }
    // Children may inherit ShowHint, so a change here has to reach the whole subtree.
    if (auto* wc = dynamic_cast<TWinControl*>(this))
        for (TControl* child : wc->controls_)
            child->UpdateHint();
}

void TControl::SetCursor(TCursor v)
{
    cursor_ = v;
    if (QWidget* w = Widget()) {
        if (v == crDefault)
            w->unsetCursor();
        else
            w->setCursor(vcl_qt::ToQCursor(v));
    }
}

void TControl::SetAlign(TAlign v)
{
    align_ = v;
    if (parent_)
        parent_->Realign();
}

void TControl::SetColor(TColor v)
{
    color_ = v;
    ApplyColor();
}

void TControl::ApplyColor()
{
    QColor q = vcl_qt::ToQColor(color_);
    QWidget* w = Widget();
    if (!w)
        return;
    if (q.isValid()) {
        QPalette p = w->palette();
        p.setColor(w->backgroundRole(), q);
        w->setPalette(p);
        w->setAutoFillBackground(true);
    } else {
        w->setPalette(QPalette());
        w->setAutoFillBackground(false);
    }
}

void TControl::SetParentFont(bool v)
{
    parentFont_ = v;
    if (v && parent_)
        ParentFontChanged(parent_->font_.get());
}

// Runs after a change of font_. A change made by the program ends the inheritance from the parent;
// one that ParentFontChanged is copying in does not, which the flag tells apart.
void TControl::FontChanged()
{
    if (!applyingParentFont_)
        parentFont_ = false;
    ApplyFont();
}

void TControl::ParentFontChanged(const TFont* parentFont)
{
    if (!parentFont_)
        return;
    // The flag spans Assign because the copy sets off FontChanged, which would otherwise turn
    // parentFont_ off and cut this control off from later changes.
    applyingParentFont_ = true;
    font_->Assign(parentFont);
    applyingParentFont_ = false;
}

void TControl::ApplyFont()
{
    if (QWidget* w = Widget()) {
        w->setFont(vcl_qt::ToQFont(*font_));
        QColor c = vcl_qt::ToQColor(font_->Color);
        // A system colour gives an invalid QColor and leaves the palette as it is. Three roles are
        // set because widgets differ in which one they draw their text with.
        if (c.isValid()) {
            QPalette p = w->palette();
            p.setColor(QPalette::WindowText, c);
            p.setColor(QPalette::Text, c);
            p.setColor(QPalette::ButtonText, c);
            w->setPalette(p);
        }
    }
}

// The old menu forgets this control before the new one remembers it, so that only the current menu
// knows it. The destructor relies on this when it tells popupMenu_ alone.
void TControl::SetPopupMenu(TPopupMenu* v)
{
    if (popupMenu_ == v)
        return;
    if (popupMenu_)
        popupMenu_->ForgetControl(this);
    popupMenu_ = v;
    if (v)
        v->RememberControl(this);
}

void TControl::SetAccessibleName(const AnsiString& v)
{
    accessibleName_ = v;
    if (QWidget* w = Widget())
        w->setAccessibleName(ToQ(v));
    if (v.IsEmpty())
        UpdateHint(); // a button without text goes back to its hint
}

void TControl::Repaint()
{
    if (QWidget* w = Widget())
        w->repaint();
}

void TControl::Invalidate()
{
    if (QWidget* w = Widget())
        w->update();
}

void TControl::BringToFront()
{
    if (QWidget* w = Widget())
        w->raise();
}

void TControl::Click()
{
    if (OnClick)
        OnClick(this);
}

void TControl::DblClick()
{
    if (OnDblClick)
        OnDblClick(this);
}

void TControl::DoMouseDown(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    if (OnMouseDown)
        OnMouseDown(this, Button, Shift, X, Y);
}

void TControl::DoMouseUp(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    if (OnMouseUp)
        OnMouseUp(this, Button, Shift, X, Y);
}

void TControl::DoMouseMove(TShiftState Shift, int X, int Y)
{
    if (OnMouseMove)
        OnMouseMove(this, Shift, X, Y);
}

// Climbs to the topmost control and returns it if it is a form, so a form without a parent returns
// itself. Null means the chain does not end in a form, as for a control not yet placed.
TCustomForm* TControl::GetParentForm() const
{
    const TControl* c = this;
    while (c->parent_)
        c = c->parent_;
    return dynamic_cast<TCustomForm*>(const_cast<TControl*>(c));
}

// ---- TWinControl ----

TWinControl::TWinControl(TComponent* AOwner) : TControl(AOwner)
{
    vcl_qt::RegisterWindow(this);
}

TWinControl::~TWinControl()
{
    // Comes first, so that handle lookups stop finding the window before its children are let go.
    vcl_qt::UnregisterWindow(this);
    // Children that outlive this control keep their widgets: taken out before Qt would delete
    // them with ours, so a control's widget lives exactly as long as the control.
    for (TControl* c : controls_) {
        // Cleared directly, because going through RemoveControl would change controls_ in the
        // middle of this loop. The children's own destructors then see no parent to call.
        c->parent_ = nullptr;
        if (QWidget* w = c->Widget()) {
            w->hide();
            w->setParent(nullptr);
        }
    }
    controls_.clear();
}

// The handle is the object's own address, so it is valid as soon as the control exists and needs
// no widget.
HWND TWinControl::GetHandle() const
{
    return static_cast<HWND>(const_cast<TWinControl*>(this));
}

// By default children sit directly on the control's widget. A control with a separate inner area
// returns that instead, and child placement and the client sizes follow it.
QWidget* TWinControl::ClientWidget() const
{
    return Widget();
}

TControl* TWinControl::GetControl(int index) const
{
    if (index < 0 || index >= static_cast<int>(controls_.size()))
        throw EListError("List index out of bounds");
    return controls_[static_cast<std::size_t>(index)];
}

void TWinControl::InsertControl(TControl* c)
{
    controls_.push_back(c);
    // A negative tab order means none was set yet, so the new child goes last among the window
    // controls: the third one gets 2. Graphic controls take no focus and are not counted.
    if (auto* wc = dynamic_cast<TWinControl*>(c); wc && wc->tabOrder_ < 0) {
        int n = 0;
        for (TControl* o : controls_)
            if (dynamic_cast<TWinControl*>(o))
                ++n;
        wc->tabOrder_ = n - 1;
    }
}

void TWinControl::RemoveControl(TControl* c)
{
    controls_.erase(std::remove(controls_.begin(), controls_.end(), c), controls_.end());
    // The remaining aligned children move into the space that was freed.
    if (align_ != alNone || !controls_.empty())
        Realign();
}

int TWinControl::GetTabOrder() const
{
    return tabOrder_ < 0 ? 0 : tabOrder_;
}

void TWinControl::SetTabOrder(int v)
{
    tabOrder_ = v;
    if (TWinControl* p = GetParent())
        p->ApplyTabOrder();
}

// Sorts the window children by tab order and links neighbours: for A, B, C the calls are A to B,
// then B to C. The sort is stable, so children with equal numbers keep the order in which they
// were inserted.
void TWinControl::ApplyTabOrder()
{
    std::vector<TWinControl*> wins;
    for (TControl* c : controls_)
        if (auto* wc = dynamic_cast<TWinControl*>(c))
            wins.push_back(wc);
    std::stable_sort(wins.begin(), wins.end(),
                     [](TWinControl* a, TWinControl* b) { return a->tabOrder_ < b->tabOrder_; });
    for (std::size_t i = 0; i + 1 < wins.size(); ++i) {
        QWidget* a = wins[i]->Widget();
        QWidget* b = wins[i + 1]->Widget();
        if (a && b)
            QWidget::setTabOrder(a, b);
    }
}

void TWinControl::SetTabStop(bool v)
{
    tabStop_ = v;
    ApplyTabStop();
}

void TWinControl::ApplyTabStop()
{
    if (QWidget* w = Widget())
        w->setFocusPolicy(tabStop_ ? Qt::StrongFocus
                                   : (w->focusPolicy() == Qt::NoFocus ? Qt::NoFocus : Qt::ClickFocus));
}

// One hidden or disabled ancestor is enough to refuse, so the whole chain up to the form is
// checked. The control must also have a widget and belong to a form.
bool TWinControl::CanFocus() const
{
    for (const TControl* c = this; c; c = c->GetParent())
        if (!c->GetVisible() || !c->GetEnabled())
            return false;
    TCustomForm* form = GetParentForm();
    return form != nullptr && Widget() != nullptr;
}

// Throws instead of doing nothing when focus is impossible. That includes a form that is not on
// screen yet, so a program cannot call this before the form is shown.
void TWinControl::SetFocus()
{
    QWidget* w = Widget();
    TCustomForm* form = GetParentForm();
    if (!w || !form || !form->Widget() || !form->Widget()->isVisible() || !CanFocus())
        throw EInvalidOperation("Cannot focus a disabled or invisible window");
    w->setFocus(Qt::OtherFocusReason);
}

bool TWinControl::Focused() const
{
    QWidget* w = Widget();
    if (!w)
        return false;
    QWidget* f = QApplication::focusWidget();
    return f && (f == w || (w->focusProxy() && f == w->focusProxy()) ||
                 (f->parentWidget() == w && !TControl::FromWidget(f)));
}

// The end of the line for messages that no derived class handled: the result is 0. A drop carries
// a handle that someone has to finish, so it is done here.
void TWinControl::Dispatch(TMessage& Message)
{
    Message.Result = 0;
    if (Message.Msg == WM_DROPFILES)
        DragFinish(reinterpret_cast<HDROP>(Message.WParam)); // nobody read the drop
}

void TWinControl::DoKeyDown(WORD& Key, TShiftState Shift)
{
    if (OnKeyDown)
        OnKeyDown(this, Key, Shift);
}

void TWinControl::DoKeyUp(WORD& Key, TShiftState Shift)
{
    if (OnKeyUp)
        OnKeyUp(this, Key, Shift);
}

void TWinControl::DoKeyPress(char& Key)
{
    if (OnKeyPress)
        OnKeyPress(this, Key);
}

void TWinControl::SetClientWidth(int v)
{
    QWidget* cw = ClientWidget();
    // The difference between the outer and the client width is the frame. At width 300 with a
    // client area of 290, asking for 400 sets the width to 410. Without a separate client widget
    // the two are the same.
    int extra = (cw && cw != Widget()) ? GetWidth() - cw->width() : 0;
    SetWidth(v + std::max(0, extra));
}

void TWinControl::SetClientHeight(int v)
{
    QWidget* cw = ClientWidget();
    int extra = (cw && cw != Widget()) ? GetHeight() - cw->height() : 0;
    SetHeight(v + std::max(0, extra));
}

void TWinControl::ApplyFont()
{
    TControl::ApplyFont();
    // Children that follow the parent's font get a copy, and each copy sets off their own
    // ApplyFont, so the change travels down the tree.
    for (TControl* c : controls_)
        if (c->parentFont_) {
            c->ParentFontChanged(font_.get());
        }
}

// Lays out the aligned children in the client area, each group taking its share of what the
// earlier ones left. In 300x200, a top child 30 high, a bottom one 20 high and a left one 50 wide
// leave alClient the rectangle at (50, 30), sized 250x150. Children without alignment stay put.
void TWinControl::Realign()
{
    // Moving children can cause resize events that ask for another layout; such calls return at
    // once while this one is running.
    if (realigning_)
        return;
    QWidget* cw = ClientWidget();
    if (!cw)
        return;
    realigning_ = true;
    int left = 0, top = 0, right = cw->width(), bottom = cw->height();
    // Writes the fields directly instead of calling SetBounds, which would ask the parent to
    // realign for each child. Sizes are raised to 0 when the space has run out.
    auto place = [](TControl* c, int l, int t, int w, int h) {
        c->left_ = l;
        c->top_ = t;
        c->width_ = std::max(0, w);
        c->height_ = std::max(0, h);
        c->ApplyGeometry();
    };
    // Picks the visible children with one alignment in the order they were inserted, so the first
    // alTop child ends up topmost.
    auto ordered = [&](TAlign a) {
        std::vector<TControl*> v;
        for (TControl* c : controls_)
            if (c->align_ == a && c->visible_)
                v.push_back(c);
        return v;
    };
    // Top and bottom go first and get the full width, so the left and right children only fill the
    // height between them. Across the alignment direction a child is stretched; along it, it keeps
    // its own size.
    for (TControl* c : ordered(alTop)) {
        place(c, left, top, right - left, c->height_);
        top += c->height_;
    }
    for (TControl* c : ordered(alBottom)) {
        bottom -= c->height_;
        place(c, left, bottom, right - left, c->height_);
    }
    for (TControl* c : ordered(alLeft)) {
        place(c, left, top, c->width_, bottom - top);
        left += c->width_;
    }
    for (TControl* c : ordered(alRight)) {
        right -= c->width_;
        place(c, right, top, c->width_, bottom - top);
    }
    // Comes last because it takes what is left. Several alClient children get the same rectangle
    // and lie on top of each other.
    for (TControl* c : ordered(alClient))
        place(c, left, top, right - left, bottom - top);
    realigning_ = false;
}
