// TStatusBar's Qt side (statusbar.cpp).
#pragma once

#include <QImage>
#include <QPainter>
#include <QPointer>
#include <QWidget>
#include <memory>
#include <vector>

#include "platform/vcl/ComCtrls.h"

namespace vcl_qt {

class StatusBarImpl;

// A transparent child over one panel: its geometry is the panel's, its accessible text the
// panel's text (or, for an owner-drawn panel, its AccessibleName).
class StatusPanelWidget : public QWidget {
public:
    StatusPanelWidget(StatusBarImpl* impl, int index, QWidget* parent);
    QString AccessibleText() const;
    int Index() const { return index_; }

private:
    StatusBarImpl* impl_;
    int index_;
};

class StatusBarImpl {
public:
    explicit StatusBarImpl(TStatusBar* owner);
    QWidget* Widget() const;
    TStatusBar* Owner() const { return owner_; }
    QRect PanelRect(int index) const;
    // Panels added, removed or changed: lays out and repaints the bar.
    void Rebuild();
    // The accessible name of one panel changed: tells assistive technology, repaints nothing.
    void NameChanged(int index);
    void Layout();
    void Paint(QWidget* w);
    TCanvas* IdleCanvas();

private:
    TStatusBar* owner_;
    QPointer<QWidget> widget_;
    std::vector<QPointer<StatusPanelWidget>> children_;
    std::unique_ptr<QImage> scratch_;
    std::unique_ptr<QPainter> scratchPainter_;
    std::unique_ptr<TCanvas> idleCanvas_;
};

} // namespace vcl_qt
