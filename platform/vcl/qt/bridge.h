// The window layer's Qt side: conversions, the event boundary and the per-control event bridge.
// Internal to platform/vcl (and the component packs built on it).
#pragma once

#include <QAccessible>
#include <QEvent>
#include <QFont>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include "platform/vcl/Controls.h"
#include "platform/vcl/Messages.h"

class QApplication;

namespace vcl_qt {

inline QString ToQ(const AnsiString& s)
{
    return QString::fromUtf8(s.c_str(), s.Length());
}
inline AnsiString FromQ(const QString& s)
{
    return AnsiString(s.toUtf8().toStdString());
}

// Starts Qt's application object when it is not running yet (offscreen when the environment says
// so). Every control calls it before it makes a widget.
QApplication* EnsureApp();

// Hands the exception being handled to Application->HandleException. Call inside a catch block.
void HandleCurrentException(TObject* sender) noexcept;

// Runs f with the event boundary around it: nothing escapes into Qt.
template <class F> void Guarded(TObject* sender, F&& f) noexcept
{
    try {
        f();
    } catch (...) {
        HandleCurrentException(sender);
    }
}

// Qt key -> Win32 virtual key (0 for keys without one), and the modifier and button states.
WORD VirtualKey(int qtKey);
TShiftState ShiftState(Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons = Qt::NoButton);
QFont ToQFont(const TFont& font);
// Plain colours only; system colours give an invalid QColor (keep the style's own).
QColor ToQColor(TColor color);
Qt::CursorShape ToQCursor(TCursor cursor);
// The class library's "&x" mnemonics in a text that Qt shows literally (a label): "&&" -> "&",
// "&x" -> "x".
QString StripMnemonic(const QString& text);

// Gives a widget of no more specific Qt class the role that assistive technology reads for it (a
// plain widget reads as a "filler"): a frame for a window, a dialog, a status bar, a tool bar.
// Setting it again changes the role the widget reads as from then on.
void SetAccessibleRole(QWidget* widget, QAccessible::Role role);

// A message posted to a window (PostMessageA), delivered to the control's bridge.
class MessageEvent : public QEvent {
public:
    static QEvent::Type EventType();
    explicit MessageEvent(const TMessage& m) : QEvent(EventType()), message(m) {}
    TMessage message;
};

// One per control: filters the widget's events into the control's virtual handlers and is the
// context object of the control's signal connections.
class Bridge : public QObject {
public:
    explicit Bridge(TControl* control) : control_(control) {}
    TControl* Control() const { return control_; }
    void Watch(QWidget* widget);
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool event(QEvent* event) override;

private:
    TControl* control_;
    bool pressedInside_ = false;
};

// Dragging (Controls.h): the last press, where a drag begun in its OnMouseDown measures from; an
// active drag moved to a global position by the control that began it; a control that goes
// away takes no further part in a drag.
void NotePress(QPoint global);
void DragTo(QPoint global);
void ForgetDragControl(TControl* control);

// Delivers a message to a window through its window procedure (winuser.h).
LRESULT DeliverMessage(TWinControl* control, UINT msg, WPARAM wParam, LPARAM lParam);
// Registers and unregisters a window for Handle lookups and PostMessageA.
void RegisterWindow(TWinControl* control);
void UnregisterWindow(TWinControl* control);
// Whether a window accepts dropped files (DragAcceptFiles).
bool AcceptsDrops(TWinControl* control);
void SetAcceptsDrops(TWinControl* control, bool accept);

} // namespace vcl_qt
