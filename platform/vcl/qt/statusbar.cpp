// TStatusBar: one widget that paints its panels (bevel, text, or the program's owner drawing on
// the bar's canvas), with one transparent child per panel that carries the panel's place and its
// accessible text, so that assistive technology reads every panel, owner-drawn ones included.
#include <QAccessible>
#include <QAccessibleWidget>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>
#include <QWidget>
#include <qdrawutil.h>

#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/qt/bridge.h"
#include "platform/vcl/qt/statusbar_impl.h"

namespace vcl_qt {

namespace {
// Turns changes to the bar's panels into child widgets, geometry and painting. A setter that
// alters what is shown ends in PanelsChanged, which runs Rebuild: it matches the number of
// children to the panels, places them, asks for a repaint and announces their names again. A
// resize needs only Layout. Paint and Layout both take their places from PanelRect, so what is
// drawn and what assistive technology finds agree. The panels' data stays in the class-library
// objects and is read afresh each time.
QAccessibleInterface* PanelAccessible(const QString& className, QObject* object);

void InstallFactoryOnce()
{
    static bool installed = false;
    if (!installed) {
        installed = true;
        QAccessible::installFactory(PanelAccessible);
    }
}
} // namespace

class StatusBarWidget : public QWidget {
public:
    explicit StatusBarWidget(StatusBarImpl* impl) : impl_(impl)
    {
        setAttribute(Qt::WA_OpaquePaintEvent, false);
    }

protected:
    void paintEvent(QPaintEvent*) override { impl_->Paint(this); }
    void resizeEvent(QResizeEvent* e) override
    {
        QWidget::resizeEvent(e);
        impl_->Layout();
    }

private:
    StatusBarImpl* impl_;
};

StatusPanelWidget::StatusPanelWidget(StatusBarImpl* impl, int index, QWidget* parent)
    : QWidget(parent), impl_(impl), index_(index)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
}

QString StatusPanelWidget::AccessibleText() const
{
    TStatusBar* bar = impl_->Owner();
    // A child can outlive its panel for a moment: TStatusPanels::Clear empties the list before
    // Rebuild deletes the children.
    if (index_ < 0 || index_ >= bar->Panels->Count)
        return {};
    TStatusPanel* p = bar->Panels->Items[index_];
    // Both branches come to one rule, whatever the style: the AccessibleName wins when it is set,
    // otherwise the Text is read.
    if (p->Style == psOwnerDraw || !p->AccessibleName->IsEmpty())
        return ToQ(p->AccessibleName->IsEmpty() ? p->Text.Get() : p->AccessibleName.Get());
    return ToQ(p->Text);
}

namespace {
class PanelInterface : public QAccessibleWidget {
public:
    explicit PanelInterface(StatusPanelWidget* w) : QAccessibleWidget(w, QAccessible::StaticText) {}
    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name || t == QAccessible::Value)
            return static_cast<StatusPanelWidget*>(widget())->AccessibleText();
        return QAccessibleWidget::text(t);
    }
};

QAccessibleInterface* PanelAccessible(const QString&, QObject* object)
{
    // StatusPanelWidget has no Q_OBJECT, so the class name Qt passes can't tell it from a plain
    // QWidget; the cast does. Null lets Qt go on to the other factories.
    if (auto* w = dynamic_cast<StatusPanelWidget*>(object))
        return new PanelInterface(w);
    return nullptr;
}
} // namespace

StatusBarImpl::StatusBarImpl(TStatusBar* owner) : owner_(owner)
{
    EnsureApp();
    InstallFactoryOnce();
    widget_ = new StatusBarWidget(this);
    SetAccessibleRole(widget_, QAccessible::StatusBar);
    widget_->setAccessibleName(QStringLiteral("Status bar"));
}

QWidget* StatusBarImpl::Widget() const
{
    return widget_;
}

// Adds up the widths of the panels before the index. The last panel is stretched to the bar's
// right edge: with widths 100, 50 and 50 in a bar of 300, panel 2 gets x 150 and width 150. An
// unknown index gives an empty rectangle.
QRect StatusBarImpl::PanelRect(int index) const
{
    if (!widget_)
        return {};
    TStatusPanels* panels = owner_->Panels;
    int x = 0;
    int h = widget_->height();
    for (int i = 0; i < panels->Count; ++i) {
        int w = std::max(0, panels->Items[i]->Width.Get());
        bool last = i == panels->Count - 1;
        if (last)
            w = std::max(w, widget_->width() - x);
        if (i == index)
            return QRect(x, 0, w, h);
        x += w;
    }
    return {};
}

void StatusBarImpl::Rebuild()
{
    if (!widget_)
        return;
    int n = owner_->SimplePanel ? 0 : owner_->Panels->Count;
    // Trimmed and grown only at the end, so that child i stays tied to panel i through its fixed
    // index.
    while (static_cast<int>(children_.size()) > n) {
        delete children_.back().data();
        children_.pop_back();
    }
    while (static_cast<int>(children_.size()) < n) {
        auto* c = new StatusPanelWidget(this, static_cast<int>(children_.size()), widget_);
        // Qt doesn't show a child that is added to a parent already visible.
        c->show();
        children_.push_back(c);
    }
    Layout();
    // In simple mode the bar itself reads out its one text.
    widget_->setAccessibleName(owner_->SimplePanel ? ToQ(owner_->SimpleText) : QStringLiteral("Status bar"));
    widget_->update();
    for (auto& c : children_)
        if (c) {
            QAccessibleEvent ev(c.data(), QAccessible::NameChanged);
            QAccessible::updateAccessibility(&ev);
        }
}

void StatusBarImpl::NameChanged(int index)
{
    if (index < 0 || index >= static_cast<int>(children_.size()) || !children_[index])
        return;
    QAccessibleEvent ev(children_[index].data(), QAccessible::NameChanged);
    QAccessible::updateAccessibility(&ev);
}

void StatusBarImpl::Layout()
{
    for (std::size_t i = 0; i < children_.size(); ++i)
        if (children_[i])
            children_[i]->setGeometry(PanelRect(static_cast<int>(i)));
}

void StatusBarImpl::Paint(QWidget* w)
{
    QPainter painter(w);
    const QPalette& pal = w->palette();
    painter.fillRect(w->rect(), pal.window());
    painter.setFont(w->font());
    if (owner_->SimplePanel) {
        QRect r = w->rect().adjusted(2, 1, -2, -1);
        painter.setPen(pal.color(QPalette::WindowText));
        painter.drawText(r, Qt::AlignLeft | Qt::AlignVCenter, ToQ(owner_->SimpleText));
        return;
    }
    TStatusPanels* panels = owner_->Panels;
    for (int i = 0; i < panels->Count; ++i) {
        TStatusPanel* p = panels->Items[i];
        QRect r = PanelRect(i);
        if (r.width() <= 0)
            continue;
        QRect box = r.adjusted(0, 1, -2, -1);
        if (p->Bevel != pbNone)
            qDrawShadePanel(&painter, box, pal, p->Bevel == pbLowered, 1);
        QRect inner = box.adjusted(1, 1, -1, -1);
        if (p->Style == psOwnerDraw) {
            if (owner_->OnDrawPanel) {
                // The handler may change pen, font or clip; the next panels need the painter as it
                // was.
                painter.save();
                TCanvas canvas(&painter);
                canvas.Font->Assign(owner_->Font);
                // While the handler runs, GetCanvas hands out this canvas, which draws on the bar.
                // It must not be reachable afterwards, since canvas and painter both end with this
                // paint.
                owner_->canvas_ = &canvas;
                // TRect excludes its right and bottom edges, while QRect::right() and bottom()
                // name the last pixel, hence the + 1. For the first of several panels, 100 wide in
                // a bar 19 high, box is 98 by 17 at (0, 1), inner is 96 by 15 at (1, 2), and the
                // handler gets {1, 2, 97, 17}.
                TRect rect{inner.left(), inner.top(), inner.right() + 1, inner.bottom() + 1};
                Guarded(owner_, [&] { owner_->OnDrawPanel(owner_, p, rect); });
                owner_->canvas_ = nullptr;
                painter.restore();
            }
            continue;
        }
        Qt::Alignment a = Qt::AlignVCenter;
        switch (p->Alignment.Get()) {
        case taRightJustify:
            a |= Qt::AlignRight;
            break;
        case taCenter:
            a |= Qt::AlignHCenter;
            break;
        default:
            a |= Qt::AlignLeft;
            break;
        }
        painter.setPen(pal.color(QPalette::WindowText));
        QRect textRect = inner.adjusted(2, 0, -2, 0);
        QString text = painter.fontMetrics().elidedText(ToQ(p->Text), Qt::ElideRight, textRect.width());
        painter.drawText(textRect, a, text);
    }
}

// Serves code that uses the canvas outside a paint; what it draws goes to a 1 by 1 image and isn't
// seen. Made once, on first use. The canvas needs the painter and the painter the image; the
// header declares them so that they are destroyed in reverse.
TCanvas* StatusBarImpl::IdleCanvas()
{
    if (!idleCanvas_) {
        scratch_ = std::make_unique<QImage>(1, 1, QImage::Format_ARGB32);
        scratchPainter_ = std::make_unique<QPainter>(scratch_.get());
        idleCanvas_ = std::make_unique<TCanvas>(scratchPainter_.get());
    }
    return idleCanvas_.get();
}

} // namespace vcl_qt

// ---- TStatusPanel(s) ----

void TStatusPanel::SetText(const AnsiString& v)
{
    // A text set again unchanged costs no rebuild and sends no accessibility event.
    if (v == text_)
        return;
    text_ = v;
    owner_->bar_->PanelsChanged();
}

// Setting a value a panel already has changes nothing: a drawing handler may set them on every
// paint, and a repaint asked for from inside a paint would paint again without end.
void TStatusPanel::SetWidth(int v)
{
    if (v == width_)
        return;
    width_ = v;
    owner_->bar_->PanelsChanged();
}

void TStatusPanel::SetAlignment(TAlignment v)
{
    if (v == alignment_)
        return;
    alignment_ = v;
    owner_->bar_->PanelsChanged();
}

void TStatusPanel::SetBevel(TStatusPanelBevel v)
{
    if (v == bevel_)
        return;
    bevel_ = v;
    owner_->bar_->PanelsChanged();
}

void TStatusPanel::SetStyle(TStatusPanelStyle v)
{
    if (v == style_)
        return;
    style_ = v;
    owner_->bar_->PanelsChanged();
}

void TStatusPanel::SetAccessibleName(const AnsiString& v)
{
    if (v == accessibleName_)
        return;
    accessibleName_ = v;
    // Only what assistive technology reads changes; nothing is drawn differently.
    if (owner_->bar_->impl_)
        owner_->bar_->impl_->NameChanged(index_);
}

TStatusPanels::~TStatusPanels() = default;

TStatusPanel* TStatusPanels::GetItem(int index) const
{
    if (index < 0 || index >= GetCount())
        throw EListError("List index out of bounds");
    return panels_[static_cast<std::size_t>(index)].get();
}

TStatusPanel* TStatusPanels::Add()
{
    // GetCount() is read before the push, so the new panel gets its own index: the first 0, the
    // next 1. The vector holds pointers, so panels already handed out keep their address as it
    // grows.
    panels_.push_back(std::make_unique<TStatusPanel>(this, GetCount()));
    bar_->PanelsChanged();
    return panels_.back().get();
}

void TStatusPanels::Clear()
{
    panels_.clear();
    bar_->PanelsChanged();
}

// ---- TStatusBar ----

TStatusBar::TStatusBar(TComponent* AOwner)
    : TWinControl(AOwner), impl_(std::make_unique<vcl_qt::StatusBarImpl>(this))
{
    SetWidget(impl_->Widget());
    Align = alBottom;
    Height = 19;
}

TStatusBar::~TStatusBar() = default;

void TStatusBar::PanelsChanged()
{
    if (impl_)
        impl_->Rebuild();
}

void TStatusBar::SetSimplePanel(bool v)
{
    simplePanel_ = v;
    PanelsChanged();
}

void TStatusBar::SetSimpleText(const AnsiString& v)
{
    simpleText_ = v;
    PanelsChanged();
}

void TStatusBar::SetSizeGrip(bool v)
{
    sizeGrip_ = v;
}

TRect TStatusBar::PanelRect(int index) const
{
    // An unknown index comes out as {0, 0, 0, 0}, because an empty QRect has its right and bottom
    // at -1.
    QRect r = impl_->PanelRect(index);
    return TRect{r.left(), r.top(), r.right() + 1, r.bottom() + 1};
}

TCanvas* TStatusBar::GetCanvas() const
{
    return canvas_ ? canvas_ : impl_->IdleCanvas();
}
