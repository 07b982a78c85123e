// Dragging a control onto others (Controls.h): one drag session at a time, watching the whole
// application's mouse and keys while it lasts, as the class library's drag captures the mouse.
#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>

#include "platform/vcl/qt/bridge.h"

namespace vcl_qt {

namespace {

QPoint lastPress;
bool pressNoted = false;

// The control under a global position that a drag asks: the topmost, or for a disabled one the
// nearest enabled control around it.
TControl* TargetAt(QPoint global)
{
    for (QWidget* w = QApplication::widgetAt(global); w;) {
        TControl* c = TControl::FromWidget(w);
        if (!c)
            return nullptr;
        if (c->Enabled)
            return c;
        QWidget* own = c->Widget();
        w = own ? own->parentWidget() : nullptr;
    }
    return nullptr;
}

// Where a global position lies in a control's client coordinates.
QPoint ClientPoint(TControl* c, QPoint global)
{
    auto* wc = dynamic_cast<TWinControl*>(c);
    QWidget* w = wc ? wc->ClientWidget() : c->Widget();
    return w ? w->mapFromGlobal(global) : QPoint();
}

class DragSession : public QObject {
public:
    DragSession(TControl* source, QPoint start, int threshold)
        : QObject(qApp), source_(source), start_(start), at_(start), threshold_(threshold)
    {
        qApp->installEventFilter(this);
    }

    TControl* Source() const { return finished_ ? nullptr : source_; }

    // The pointer has moved far enough (or the drag began at once): the mouse is the drag's.
    void Activate()
    {
        if (active_ || finished_)
            return;
        active_ = true;
        QGuiApplication::setOverrideCursor(QCursor(ToQCursor(crNoDrop)));
        cursorSet_ = true;
        if (QWidget* w = source_->Widget(); w && w->isVisible()) {
            w->grabMouse();
            grabbed_ = w;
        }
        MoveTo(at_);
    }

    void MoveTo(QPoint global)
    {
        at_ = global;
        if (!active_ || finished_)
            return;
        TControl* under = TargetAt(global);
        if (under != target_) {
            if (TControl* old = target_) {
                Ask(old, dsDragLeave);
                if (finished_)
                    return;
            }
            target_ = under;
            accepted_ = under && Ask(under, dsDragEnter);
        } else if (under) {
            accepted_ = Ask(under, dsDragMove);
        }
        if (finished_)
            return;
        accepted_ = accepted_ && target_;
        TCursor shown = accepted_ && source_ ? source_->DragCursor : crNoDrop;
        QGuiApplication::changeOverrideCursor(QCursor(ToQCursor(shown)));
    }

    // Ends the drag: a drop where the pointer is, or a cancel. The handlers run after the mouse
    // and the pointer's shape are given back.
    void Finish(bool drop)
    {
        if (finished_)
            return;
        finished_ = true;
        bool dropped = false;
        if (active_ && target_)
            dropped = Ask(target_, dsDragLeave) && drop;
        TControl* target = target_;
        TControl* source = source_;
        QPointer<QWidget> sourceWidget = source ? source->Widget() : nullptr;
        QPointer<QWidget> targetWidget = target ? target->Widget() : nullptr;
        const QPoint at = at_;
        End();
        dropped = dropped && target && targetWidget;
        const QPoint p = dropped ? ClientPoint(target, at) : QPoint();
        if (dropped && source && sourceWidget)
            Guarded(target, [&] { target->DragDrop(source, p.x(), p.y()); });
        if (source && sourceWidget)
            Guarded(source,
                    [&] { source->DoEndDrag(dropped && targetWidget ? target : nullptr, p.x(), p.y()); });
    }

    // The control went away: as source it ends the drag without any event.
    void Forget(TControl* c)
    {
        if (c == target_) {
            target_ = nullptr;
            accepted_ = false;
        }
        if (c == source_) {
            source_ = nullptr;
            if (!finished_) {
                finished_ = true;
                End();
            }
        }
    }

protected:
    bool eventFilter(QObject*, QEvent* e) override
    {
        switch (e->type()) {
        case QEvent::MouseMove: {
            QPoint g = static_cast<QMouseEvent*>(e)->globalPosition().toPoint();
            if (!active_) {
                if ((g - start_).manhattanLength() < threshold_)
                    return false;
                at_ = g;
                Activate();
                return true;
            }
            MoveTo(g);
            return true;
        }
        case QEvent::MouseButtonRelease: {
            auto* me = static_cast<QMouseEvent*>(e);
            if (me->button() != Qt::LeftButton && me->button() != Qt::RightButton)
                return active_;
            const bool wasActive = active_;
            if (QPoint g = me->globalPosition().toPoint(); wasActive && g != at_)
                MoveTo(g);
            Finish(true);
            return wasActive; // a drop is the drag's; a click that never became one is the control's
        }
        case QEvent::KeyPress:
            if (static_cast<QKeyEvent*>(e)->key() == Qt::Key_Escape) {
                Finish(false);
                return true;
            }
            return active_;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            return active_;
        default:
            return false;
        }
    }

private:
    bool Ask(TControl* c, TDragState state)
    {
        if (!c->Widget())
            return false;
        const QPoint p = ClientPoint(c, at_);
        bool accept = false;
        Guarded(c, [&] { c->DragOver(source_, p.x(), p.y(), state, accept); });
        return accept;
    }

    // Gives the mouse and the pointer back and leaves the application's events alone.
    void End();

    TControl* source_;
    TControl* target_ = nullptr;
    QPoint start_, at_;
    int threshold_;
    bool active_ = false;
    bool accepted_ = false;
    bool finished_ = false;
    bool cursorSet_ = false;
    QPointer<QWidget> grabbed_;
};

// The session going on (owned by Qt's application object until it deletes itself).
QPointer<DragSession> current;

void DragSession::End()
{
    qApp->removeEventFilter(this);
    if (grabbed_)
        grabbed_->releaseMouse();
    if (cursorSet_)
        QGuiApplication::restoreOverrideCursor();
    cursorSet_ = false;
    if (current == this)
        current = nullptr;
    deleteLater();
}

} // namespace

void NotePress(QPoint global)
{
    lastPress = global;
    pressNoted = true;
}

void DragTo(QPoint global)
{
    if (current)
        current->MoveTo(global);
}

void ForgetDragControl(TControl* control)
{
    if (current)
        current->Forget(control);
}

} // namespace vcl_qt

// ---- TControl ----

void TControl::BeginDrag(bool Immediate, int Threshold)
{
    if (vcl_qt::current)
        return;
    vcl_qt::EnsureApp();
    const QPoint start = vcl_qt::pressNoted ? vcl_qt::lastPress : QCursor::pos();
    vcl_qt::current =
        new vcl_qt::DragSession(this, start, Threshold < 0 ? QApplication::startDragDistance() : Threshold);
    if (Immediate)
        vcl_qt::current->Activate();
}

void TControl::EndDrag(bool Drop)
{
    if (Dragging())
        vcl_qt::current->Finish(Drop);
}

bool TControl::Dragging() const
{
    return vcl_qt::current && vcl_qt::current->Source() == this;
}

void TControl::DragOver(TObject* Source, int X, int Y, TDragState State, bool& Accept)
{
    Accept = false;
    if (OnDragOver) {
        Accept = true;
        OnDragOver(this, Source, X, Y, State, Accept);
    }
}

void TControl::DragDrop(TObject* Source, int X, int Y)
{
    if (OnDragDrop)
        OnDragDrop(this, Source, X, Y);
}

void TControl::DoEndDrag(TObject* Target, int X, int Y)
{
    if (OnEndDrag)
        OnEndDrag(this, Target, X, Y);
}
