// The class library's control base classes on Qt 6 Widgets: TControl and TWinControl.
//
// Each control wraps one Qt widget (Widget()). Ownership follows the class library: the Owner
// (a form) deletes its controls; the Parent (`Button1->Parent = Panel1;`) is only the visual
// container. A control owns its widget and deletes it in its own destructor. A parent deleted
// before its children first takes their widgets out of its own, so Qt never deletes a control's
// widget with its parent's and a control's widget lives exactly as long as the control. Should
// anything else delete a widget, the base classes notice (Widget() becomes nullptr) and carry on
// without it, so nothing is deleted twice; subclasses that keep pointers to their own widget rely
// on the rule above and must not have their widget deleted from outside. A control without a
// Parent shows nothing.
//
// Events raised by the user reach the handlers through an exception boundary: a class-library
// Exception (or a non-empty plain-text throw) that escapes a handler is shown by
// Application->ShowException and the event loop goes on. Setting a property from code runs the
// handlers that the class library runs (a check box's OnClick) directly, so that code sees their
// exceptions itself.
//
// For subclasses (new controls in the same style): create the Qt widget in the constructor and
// hand it over with SetWidget(widget); connect its signals with Context() as the context object,
// so that no signal reaches a control that is being destroyed; call WatchInput(inner) for inner
// widgets whose mouse and key events count as the control's (a view's viewport).
//
// Dragging (the class library's, inside the program; nothing leaves it for the desktop): a drag
// begins with BeginDrag or, under DragMode dmAutomatic, with a left press on the control (which
// then runs no OnMouseDown; a list view begins it when a row is dragged instead). While it lasts
// the pointer shows the source's DragCursor over a control whose OnDragOver accepts the source
// and crNoDrop elsewhere, and the mouse belongs to the drag. Releasing the button drops: the
// control under the pointer is asked once more (dsDragLeave), runs OnDragDrop if it accepts, and
// the source's OnEndDrag names it (nullptr and 0, 0 when nothing took the drop). Escape cancels.
// One drag at a time; a disabled control passes the question on to its parent.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/vcl/AnsiString.h"
#include "platform/vcl/Classes.h"
#include "platform/vcl/Graphics.h"
#include "platform/vcl/Property.h"
#include "platform/vcl/SysSet.h"
#include "platform/win32/wintypes.h"

class QWidget;
class QObject;

struct TMessage;
class TPopupMenu;
class TWinControl;
class TCustomForm;
namespace vcl_qt {
class Bridge;
}

enum TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient };
// A form's border; a control's BorderStyle (TBorderStyle) is bsNone or bsSingle.
enum TFormBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin };
using TBorderStyle = TFormBorderStyle;
enum TAlignment { taLeftJustify, taRightJustify, taCenter };
enum TMouseButton { mbLeft, mbRight, mbMiddle };
enum TShiftStateValue { ssShift, ssAlt, ssCtrl, ssLeft, ssRight, ssMiddle, ssDouble };
using TShiftState = Set<TShiftStateValue>;

using TModalResult = int;
constexpr TModalResult mrNone = 0;
constexpr TModalResult mrOk = 1;
constexpr TModalResult mrCancel = 2;
constexpr TModalResult mrAbort = 3;
constexpr TModalResult mrRetry = 4;
constexpr TModalResult mrIgnore = 5;
constexpr TModalResult mrYes = 6;
constexpr TModalResult mrNo = 7;
constexpr TModalResult mrAll = 8;

using TMouseEvent =
    std::function<void(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y)>;
using TMouseMoveEvent = std::function<void(TObject* Sender, TShiftState Shift, int X, int Y)>;
using TKeyEvent = std::function<void(TObject* Sender, WORD& Key, TShiftState Shift)>;
using TKeyPressEvent = std::function<void(TObject* Sender, char& Key)>;
enum TDragMode { dmManual, dmAutomatic };
enum TDragState { dsDragEnter, dsDragLeave, dsDragMove };
using TDragOverEvent =
    std::function<void(TObject* Sender, TObject* Source, int X, int Y, TDragState State, bool& Accept)>;
using TDragDropEvent = std::function<void(TObject* Sender, TObject* Source, int X, int Y)>;
using TEndDragEvent = std::function<void(TObject* Sender, TObject* Target, int X, int Y)>;

// Raised for operations a control cannot do in its state ("Cannot focus a disabled or invisible
// window", "Cannot make a visible window modal").
class EInvalidOperation : public Exception {
public:
    using Exception::Exception;
};

class TControl : public TComponent {
    std::unique_ptr<TFont> font_ = std::make_unique<TFont>(); // declared before Font, which refers to it

    int GetLeft() const;
    void SetLeft(int v) { SetBounds(v, top_, width_, height_); }
    int GetTop() const;
    void SetTop(int v) { SetBounds(left_, v, width_, height_); }
    int GetWidth() const;
    void SetWidth(int v) { SetBounds(left_, top_, v, height_); }
    int GetHeight() const;
    void SetHeight(int v) { SetBounds(left_, top_, width_, v); }
    bool GetVisible() const { return visible_; }
    bool GetEnabled() const { return enabled_; }
    TWinControl* GetParent() const { return parent_; }
    AnsiString GetHint() const { return hint_; }
    void SetHint(const AnsiString& v);
    bool GetShowHint() const;
    void SetShowHint(bool v);
    bool GetParentShowHint() const { return parentShowHint_; }
    void SetParentShowHint(bool v);
    TCursor GetCursor() const { return cursor_; }
    void SetCursor(TCursor v);
    TAlign GetAlign() const { return align_; }
    void SetAlign(TAlign v);
    TColor GetColor() const { return color_; }
    void SetColor(TColor v);
    bool GetParentFont() const { return parentFont_; }
    void SetParentFont(bool v);
    TPopupMenu* GetPopupMenu() const { return popupMenu_; }
    void SetPopupMenu(TPopupMenu* v);
    AnsiString GetAccessibleName() const { return accessibleName_; }
    void SetAccessibleName(const AnsiString& v);
    int GetClientWidth() const;
    void SetClientWidthP(int v) { SetClientWidth(v); }
    int GetClientHeight() const;
    void SetClientHeightP(int v) { SetClientHeight(v); }

protected:
    // Shows Color: the widget's background (a list view paints its rows' background instead).
    virtual void ApplyColor();
    // The control's text (Caption or Text, whichever the subclass publishes).
    virtual AnsiString GetText() const { return text_; }
    virtual void SetText(const AnsiString& v);
    virtual void SetVisible(bool v);
    virtual void SetEnabled(bool v);
    virtual void SetParent(TWinControl* v);
    virtual void SetClientWidth(int v) { SetWidth(v); }
    virtual void SetClientHeight(int v) { SetHeight(v); }

public:
    explicit TControl(TComponent* AOwner);
    ~TControl() override;

    Property<&TControl::GetLeft, &TControl::SetLeft> Left{this};
    Property<&TControl::GetTop, &TControl::SetTop> Top{this};
    Property<&TControl::GetWidth, &TControl::SetWidth> Width{this};
    Property<&TControl::GetHeight, &TControl::SetHeight> Height{this};
    Property<&TControl::GetClientWidth, &TControl::SetClientWidthP> ClientWidth{this};
    Property<&TControl::GetClientHeight, &TControl::SetClientHeightP> ClientHeight{this};
    Property<&TControl::GetVisible, &TControl::SetVisible> Visible{this};
    Property<&TControl::GetEnabled, &TControl::SetEnabled> Enabled{this};
    Property<&TControl::GetParent, &TControl::SetParent> Parent{this};
    Property<&TControl::GetText, &TControl::SetText> Caption{this};
    Property<&TControl::GetText, &TControl::SetText> Text{this};
    // The part before a '|' is the tool tip and the accessible description (the rest is the
    // class library's long hint, for a status line).
    Property<&TControl::GetHint, &TControl::SetHint> Hint{this};
    // Tool tips show while ShowHint is in force: the control's own value once set, else its
    // parent's (ParentShowHint, true until ShowHint is set).
    Property<&TControl::GetShowHint, &TControl::SetShowHint> ShowHint{this};
    Property<&TControl::GetParentShowHint, &TControl::SetParentShowHint> ParentShowHint{this};
    Property<&TControl::GetCursor, &TControl::SetCursor> Cursor{this};
    Property<&TControl::GetAlign, &TControl::SetAlign> Align{this};
    Property<&TControl::GetColor, &TControl::SetColor> Color{this};
    // The control's font; it follows the parent's font (ParentFont) until changed.
    ObjectProperty<TFont> Font{font_.get()};
    Property<&TControl::GetParentFont, &TControl::SetParentFont> ParentFont{this};
    Property<&TControl::GetPopupMenu, &TControl::SetPopupMenu> PopupMenu{this};
    // The name that assistive technology reads for a control that shows no text of its own (a
    // picture, an owner-drawn surface). Not a class-library property.
    Property<&TControl::GetAccessibleName, &TControl::SetAccessibleName> AccessibleName{this};
    int Tag = 0;
    // See the header comment.
    TDragMode DragMode = dmManual;
    TCursor DragCursor = crDrag;

    TNotifyEvent OnClick;
    TNotifyEvent OnDblClick;
    TMouseEvent OnMouseDown;
    TMouseEvent OnMouseUp;
    TMouseMoveEvent OnMouseMove;
    TDragOverEvent OnDragOver;
    TDragDropEvent OnDragDrop;
    TEndDragEvent OnEndDrag;

    // Begins a drag of this control: at once when Immediate, else once the pointer has moved
    // Threshold pixels from the last press (-1: the desktop's drag distance); a release before
    // that ends it without a drop. Does nothing while a drag is going on.
    void BeginDrag(bool Immediate, int Threshold = -1);
    // Ends this control's drag: Drop true drops it where the pointer is, false cancels it.
    void EndDrag(bool Drop);
    // A drag of this control has begun and not ended.
    bool Dragging() const;
    // A drag is over the control: OnDragOver's answer (false without a handler; a handler's
    // Accept starts true).
    virtual void DragOver(TObject* Source, int X, int Y, TDragState State, bool& Accept);
    virtual void DragDrop(TObject* Source, int X, int Y);
    virtual void DoEndDrag(TObject* Target, int X, int Y);

    void SetBounds(int ALeft, int ATop, int AWidth, int AHeight);
    void Show() { Visible = true; }
    void Hide() { Visible = false; }
    // Paints the control at once (a list view: with the rows added so far).
    virtual void Repaint();
    void Invalidate();
    void Refresh() { Repaint(); }
    void BringToFront();
    // Runs OnClick (as a click by the user does).
    virtual void Click();
    // The form this control sits on (through its parents), nullptr when none.
    TCustomForm* GetParentForm() const;

    // The wrapped widget; nullptr when Qt has destroyed it.
    QWidget* Widget() const;
    // The control that wraps a widget (or the nearest ancestor widget that one wraps).
    static TControl* FromWidget(const QWidget* widget);

    // Called by the layer for the user's input; a subclass that reports input itself (a list
    // that first applies a click's selection) calls them at the right moment.
    virtual void DoMouseDown(TMouseButton Button, TShiftState Shift, int X, int Y);
    virtual void DoMouseUp(TMouseButton Button, TShiftState Shift, int X, int Y);
    virtual void DoMouseMove(TShiftState Shift, int X, int Y);
    virtual void DblClick();
    // Re-applies the hint to the widget (a parent's ShowHint changed).
    void UpdateHint();

    // The context object for signal connections (see the header comment) and the receiver of
    // the window's posted messages.
    QObject* Context() const;

protected:
    // Makes widget this control's widget, taking ownership. Called once, from the constructor.
    void SetWidget(QWidget* widget);
    // Counts an inner widget's mouse and key input as this control's.
    void WatchInput(QWidget* inner);
    // True for controls that have no click signal of their own (a panel, a label, an image):
    // a left press and release inside the control then run Click().
    virtual bool ClickOnRelease() const { return false; }
    // The font changed (or, with ParentFont, the parent's): apply it to the widget.
    virtual void ApplyFont();
    // The widget's geometry changed: subclasses that lay out contents react.
    virtual void Resized() {}
    // Stores the bounds that the widget already has (a window the user moved or resized).
    void StoreBounds(int l, int t, int w, int h)
    {
        left_ = l;
        top_ = t;
        width_ = w;
        height_ = h;
    }
    // Keeps AnsiString text_ without touching the widget (for subclasses that store it).
    AnsiString text_;

private:
    friend class TWinControl;
    friend class vcl_qt::Bridge;
    void ApplyGeometry();
    void ApplyVisible();
    void FontChanged();
    void ParentFontChanged(const TFont* parentFont);

    std::unique_ptr<vcl_qt::Bridge> bridge_;
    struct WidgetRef;
    std::unique_ptr<WidgetRef> widget_;
    TWinControl* parent_ = nullptr;
    int left_ = 0, top_ = 0, width_ = 0, height_ = 0;
    bool visible_ = true;
    bool enabled_ = true;
    AnsiString hint_;
    bool showHint_ = false;
    bool parentShowHint_ = true;
    TCursor cursor_ = crDefault;
    TAlign align_ = alNone;
    TColor color_ = clDefault;
    bool parentFont_ = true;
    bool applyingParentFont_ = false;
    TPopupMenu* popupMenu_ = nullptr;
    AnsiString accessibleName_;
};

// A control that can hold other controls, take the focus and receive keys.
class TWinControl : public TControl {
    int GetTabOrder() const;
    void SetTabOrder(int v);
    bool GetTabStop() const { return tabStop_; }
    void SetTabStop(bool v);
    int GetControlCount() const { return static_cast<int>(controls_.size()); }
    TControl* GetControl(int index) const;
    HWND GetHandle() const;

public:
    explicit TWinControl(TComponent* AOwner);
    ~TWinControl() override;

    Property<&TWinControl::GetTabOrder, &TWinControl::SetTabOrder> TabOrder{this};
    Property<&TWinControl::GetTabStop, &TWinControl::SetTabStop> TabStop{this};
    // Kept for the forms that set it: the desktop's style draws a control's border one way, so
    // a raised or flat look has no visible effect here.
    bool Ctl3D = true;
    Property<&TWinControl::GetControlCount> ControlCount{this};
    IndexedProperty<&TWinControl::GetControl> Controls{this};
    // The window handle: valid while the control lives; PostMessageA and the window procedure
    // functions of winuser.h take it.
    Property<&TWinControl::GetHandle> Handle{this};

    TKeyEvent OnKeyDown;
    TKeyEvent OnKeyUp;
    TKeyPressEvent OnKeyPress;
    TNotifyEvent OnEnter;
    TNotifyEvent OnExit;

    // Raises EInvalidOperation "Cannot focus a disabled or invisible window" when the control or
    // its form cannot take the focus.
    virtual void SetFocus();
    bool Focused() const;
    bool CanFocus() const;

    // Messages sent or posted to Handle arrive here on the window thread (through the window
    // procedure, see winuser.h). The default does nothing but free an unread file drop.
    virtual void Dispatch(TMessage& Message);

    // Called by the layer for keys; return with Key 0 to use the key up.
    virtual void DoKeyDown(WORD& Key, TShiftState Shift);
    virtual void DoKeyUp(WORD& Key, TShiftState Shift);
    virtual void DoKeyPress(char& Key);

    // Lays out the children by their Align (top, bottom, left, right, then the client).
    void Realign();
    // The widget that children's widgets go into (the form's client area, a page, a frame).
    virtual QWidget* ClientWidget() const;
    // Resolves a Handle back to its live control (nullptr when none). Any thread.
    static TWinControl* FromHandle(HWND handle);

protected:
    void SetClientWidth(int v) override;
    void SetClientHeight(int v) override;
    void ApplyFont() override;
    // Shows TabStop: whether Tab moves the focus to the control (it still takes a click's).
    virtual void ApplyTabStop();
    void Resized() override { Realign(); }

private:
    friend class TControl;
    void InsertControl(TControl* c);
    void RemoveControl(TControl* c);
    void ApplyTabOrder();

    std::vector<TControl*> controls_;
    int tabOrder_ = -1;
    bool tabStop_ = true;
    bool realigning_ = false;
};

// A control painted by the program (the class library's TGraphicControl); here a plain widget.
class TGraphicControl : public TControl {
public:
    explicit TGraphicControl(TComponent* AOwner) : TControl(AOwner) {}
};

class TCustomControl : public TWinControl {
public:
    explicit TCustomControl(TComponent* AOwner) : TWinControl(AOwner) {}
};
