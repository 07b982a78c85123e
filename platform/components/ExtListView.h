// TExtListView: the list view with the extended styles the main window's member list uses.
#pragma once

#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/SysSet.h"

enum TLVExtendedStyle {
    lvxGridLines,
    lvxSubItemImages,
    lvxCheckboxes,
    lvxTrackSelect,
    lvxHeaderDragDrop,
    lvxFullRowSelect,
    lvxOneClickActivate,
    lvxTwoClickActivate
};
using TLVExtendedStyles = Set<TLVExtendedStyle>;

class TExtListView : public TCustomListView {
    TLVExtendedStyles GetExtendedStyles() const;
    void SetExtendedStyles(TLVExtendedStyles v);

public:
    explicit TExtListView(TComponent* AOwner) : TCustomListView(AOwner) {}

    // Full-row selection and header drag and drop map to RowSelect and HeaderDragDrop; the
    // others are kept.
    Property<&TExtListView::GetExtendedStyles, &TExtListView::SetExtendedStyles> ExtendedStyles{this};

private:
    TLVExtendedStyles other_;
};

inline TLVExtendedStyles TExtListView::GetExtendedStyles() const
{
    TLVExtendedStyles s = other_;
    if (RowSelect)
        s << lvxFullRowSelect;
    if (HeaderDragDrop)
        s << lvxHeaderDragDrop;
    return s;
}

inline void TExtListView::SetExtendedStyles(TLVExtendedStyles v)
{
    RowSelect = v.Contains(lvxFullRowSelect);
    HeaderDragDrop = v.Contains(lvxHeaderDragDrop);
    other_ = v - TLVExtendedStyles{lvxFullRowSelect, lvxHeaderDragDrop};
}
