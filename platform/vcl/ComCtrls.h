// The class library's common controls: the list view (TListView and its items and columns) and
// the status bar (TStatusBar and its panels).
//
// The list view is a model over a compact row store shown by a Qt item view, not one widget per
// row. Each row is a TListItem holding its caption and sub-items in one byte arena.
//
// Display order, sorting and the "complete row" rule:
//  - Items[i] is the i-th row as the list shows it. Add appends a row at the end.
//  - While SortType is not stNone the list keeps itself sorted: a row is placed by OnCompare (or,
//    without a handler, by caption for stText/stBoth and by Data for stData) once it is complete,
//    that is once its Caption has been set and it holds a sub-item for every column after the
//    first. Rows that are still being filled stay at the end and are never compared, so a
//    comparison may read every sub-item of both rows. Placing happens on the next read of the
//    display order (Items[i], Index, Selected, GetItemAt), at EndUpdate and before the window
//    repaints; setting the caption of a row (stText, stBoth) or its Data (stData, stBoth)
//    places it again.
//  - Setting SortType to a value other than stNone, AlphaSort and CustomSort sort at once.
//  - A long sort lets the window handle its events every few dozen milliseconds, so the window
//    keeps answering while a million rows are sorted. A sort whose rows change meanwhile (added,
//    deleted, sorted again by a handler) gives up without a result; a list that keeps itself
//    sorted then sorts again at the next look.
//  - Sorting is stable and asks only whether one row belongs after another (OnCompare's result
//    greater than zero), so rows that compare equal keep their order. An exception raised by
//    OnCompare abandons that sort: the rows keep the order they had, and the exception reaches the
//    caller (or, for a sort that runs before a repaint, the application's error box).
//
// Selection follows the list view's native rules: a plain click selects only the clicked row, Ctrl
// toggles it, Shift selects the range from the anchor (Ctrl+Shift adds it), a click on empty space
// clears the selection; a right click on an unselected row selects only that row, on a selected
// row it keeps the selection, on empty space it clears it. OnMouseDown runs after the click's
// selection has been applied, so a handler reads the selection the click made.
//
// Changes of a row: OnChanging runs before its caption (ctText), its image (ctImage) or its state
// (ctState: selected or focused) changes, from code or by the user, and may refuse the change;
// OnChange runs after it, and for a change of the selection OnSelectItem after that. Only real
// changes count: setting a caption or image to the value it has runs neither, and sub-items and
// Data run neither. With single selection a row selected takes the place of the one selected
// before only when both may change; otherwise neither does.
//
// Editing a caption in place (unless ReadOnly): F2 edits the focused row; a click on the caption
// of a row that was already selected, in a list that had the focus, edits it once the double-click
// time has passed without a second click. OnEditing may refuse; Enter or moving the focus away
// ends the edit, OnEdited may change the text (setting it back to the row's caption keeps the
// caption), and the row's Caption is then set to it, as code sets it; Escape cancels and runs no
// OnEdited.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/vcl/Classes.h"
#include "platform/vcl/Controls.h"
#include "platform/vcl/ImgList.h"
#include "platform/vcl/PageControl.h" // TPageControl, TTabSheet, TRichEdit

// A property whose value is an object pointer, read through with ->: `ListView->Selected->Caption`.
template <auto GetFn, auto SetFn = nullptr> class PointerProperty : public Property<GetFn, SetFn> {
public:
    using Property<GetFn, SetFn>::Property;
    using Property<GetFn, SetFn>::operator=;
    PointerProperty& operator=(const PointerProperty& other)
    {
        Property<GetFn, SetFn>::operator=(other.Get());
        return *this;
    }
    typename Property<GetFn, SetFn>::Value operator->() const { return this->Get(); }
};

class TListItem;
class TListItems;
class TListColumn;
class TListColumns;
class TCustomListView;
class TStatusBar;
class TStatusPanel;
namespace vcl_qt {
class ListViewImpl;
class StatusBarImpl;
} // namespace vcl_qt

enum TViewStyle { vsIcon, vsSmallIcon, vsList, vsReport };
enum TSortType { stNone, stData, stText, stBoth };
enum TItemState { isNone, isCut, isDropHilited, isFocused, isSelected };
using TItemStates = Set<TItemState>;
enum TSearchDirection { sdLeft, sdRight, sdAbove, sdBelow, sdAll };
enum TIconArrangement { iaTop, iaLeft };

using TLVCompareEvent =
    std::function<void(TObject* Sender, TListItem* Item1, TListItem* Item2, int Data, int& Compare)>;
using TLVColumnClickEvent = std::function<void(TObject* Sender, TListColumn* Column)>;
using TLVDeletedEvent = std::function<void(TObject* Sender, TListItem* Item)>;
using TLVSelectItemEvent = std::function<void(TObject* Sender, TListItem* Item, bool Selected)>;
enum TItemChange { ctText, ctImage, ctState };
using TLVChangeEvent = std::function<void(TObject* Sender, TListItem* Item, TItemChange Change)>;
using TLVChangingEvent =
    std::function<void(TObject* Sender, TListItem* Item, TItemChange Change, bool& AllowChange)>;
using TLVEditingEvent = std::function<void(TObject* Sender, TListItem* Item, bool& AllowEdit)>;
using TLVEditedEvent = std::function<void(TObject* Sender, TListItem* Item, AnsiString& S)>;
// CustomSort's comparison: negative, zero or positive, as OnCompare's result.
using TLVCompare = std::function<int(TListItem* Item1, TListItem* Item2, int Data)>;

// A row's sub-items: the texts shown in the columns after the first.
class TListItemStrings : public TStrings {
public:
    explicit TListItemStrings(TListItem* item) noexcept : item_(item) {}
    void Insert(int index, const AnsiString& s) override;
    void Delete(int index) override;
    void Clear() override;

protected:
    AnsiString Get(int index) const override;
    void Put(int index, const AnsiString& s) override;
    int GetCount() const override;

private:
    TListItem* item_;
};

class TListItem : public TObject {
    AnsiString GetCaption() const;
    void SetCaption(const AnsiString& v);
    int GetImageIndex() const noexcept { return imageIndex_; }
    void SetImageIndex(int v);
    bool GetSelected() const noexcept { return (flags_ & kSelected) != 0; }
    void SetSelected(bool v);
    bool GetFocused() const;
    void SetFocused(bool v);
    void* GetData() const noexcept { return data_; }
    void SetData(void* v);
    int GetIndex() const;

public:
    explicit TListItem(TCustomListView* view);
    ~TListItem() override;

    Property<&TListItem::GetCaption, &TListItem::SetCaption> Caption{this};
    TListItemStrings* const SubItems = &subItems_;
    Property<&TListItem::GetImageIndex, &TListItem::SetImageIndex> ImageIndex{this};
    Property<&TListItem::GetSelected, &TListItem::SetSelected> Selected{this};
    Property<&TListItem::GetFocused, &TListItem::SetFocused> Focused{this};
    Property<&TListItem::GetData, &TListItem::SetData> Data{this};
    // The row's position in display order.
    Property<&TListItem::GetIndex> Index{this};
    TListItems* Owner() const noexcept;
    TCustomListView* ListView() const noexcept { return view_; }

    // Removes the row from its list and deletes it (OnDeletion runs first).
    void Delete();

    // The layer's view of the row (no AnsiString made): field 0 is the caption, field k the
    // sub-item k-1; an absent field is empty.
    std::string_view Field(int field) const noexcept;
    // Where the row's texts are stored, for prefetching ahead of a sort's comparisons.
    const char* TextStorage() const noexcept { return text_.data(); }
    int FieldCount() const noexcept { return fields_; }
    // Caption set and a sub-item for every column after the first.
    bool Complete() const noexcept;

private:
    friend class TListItemStrings;
    friend class TListItems;
    friend class TCustomListView;
    friend class vcl_qt::ListViewImpl;
    static constexpr std::uint8_t kSelected = 1;
    static constexpr std::uint8_t kCaptionSet = 2;
    // Where the first fields end, so that a sort's comparisons find a field without scanning the
    // row (0xFFFF: not known, for texts too long for 16 bits; the row is scanned then).
    static constexpr int kIndexedFields = 6;
    void Reindex() noexcept;

    // Byte offset of field k in text_ (fields are separated by '\0').
    std::size_t FieldStart(int field) const noexcept;
    void SetField(int field, std::string_view text);
    void InsertField(int field, std::string_view text);
    void RemoveField(int field);
    void Changed(bool placement);

    TCustomListView* view_;
    TListItemStrings subItems_{this};
    std::string text_;
    void* data_ = nullptr;
    std::int32_t imageIndex_ = -1;
    std::uint32_t index_ = 0;
    std::uint16_t fields_ = 1;
    std::uint8_t flags_ = 0;
    std::uint16_t ends_[kIndexedFields] = {0, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF};
};

// The rows of a list view, in display order.
class TListItems : public TObject {
    int GetCount() const;
    TListItem* GetItem(int index) const;

public:
    explicit TListItems(TCustomListView* view) : view_(view) {}

    // Appends a new row (OnInsert runs) and returns it.
    TListItem* Add();
    // Inserts a new row before display position index.
    TListItem* Insert(int index);
    // Removes every row; OnDeletion runs for each.
    void Clear();
    void Delete(int index);
    // Batches changes: the view is told once, at the last EndUpdate.
    void BeginUpdate();
    void EndUpdate();

    Property<&TListItems::GetCount> Count{this};
    // Raises EListError "List index out of bounds" outside 0..Count-1.
    IndexedProperty<&TListItems::GetItem> Item{this};
    TListItem* operator[](int index) const { return GetItem(index); }

    TCustomListView* Owner() const { return view_; }

private:
    TCustomListView* view_;
};

class TListColumn : public TObject {
    AnsiString GetCaption() const { return caption_; }
    void SetCaption(const AnsiString& v);
    int GetWidth() const;
    void SetWidth(int v);
    TAlignment GetAlignment() const { return alignment_; }
    void SetAlignment(TAlignment v);
    int GetIndex() const { return index_; }

public:
    TListColumn(TListColumns* owner, int index) : owner_(owner), index_(index) {}

    Property<&TListColumn::GetCaption, &TListColumn::SetCaption> Caption{this};
    Property<&TListColumn::GetWidth, &TListColumn::SetWidth> Width{this};
    Property<&TListColumn::GetAlignment, &TListColumn::SetAlignment> Alignment{this};
    // The column's position in the Columns collection (what it shows), not where the header
    // shows it after a drag.
    Property<&TListColumn::GetIndex> Index{this};
    // Kept for the forms that set it; the last column always fills the rest of the width.
    bool AutoSize = false;

private:
    friend class TListColumns;
    friend class vcl_qt::ListViewImpl;
    TListColumns* owner_;
    int index_;
    AnsiString caption_;
    int width_ = 50;
    TAlignment alignment_ = taLeftJustify;
};

class TListColumns : public TObject {
    int GetCount() const { return static_cast<int>(columns_.size()); }
    TListColumn* GetItem(int index) const;

public:
    explicit TListColumns(TCustomListView* view) : view_(view) {}
    ~TListColumns() override;

    TListColumn* Add();
    void Clear();
    Property<&TListColumns::GetCount> Count{this};
    // Raises EListError "List index out of bounds" outside 0..Count-1.
    IndexedProperty<&TListColumns::GetItem> Items{this};
    TListColumn* operator[](int index) const { return GetItem(index); }
    TCustomListView* Owner() const { return view_; }

private:
    friend class TListColumn;
    TCustomListView* view_;
    std::vector<std::unique_ptr<TListColumn>> columns_;
};

// How the icon and small icon views lay out their rows.
class TIconOptions : public TObject {
    TIconArrangement GetArrangement() const { return arrangement_; }
    void SetArrangement(TIconArrangement v);
    bool GetAutoArrange() const { return autoArrange_; }
    void SetAutoArrange(bool v);
    bool GetWrapText() const { return wrapText_; }
    void SetWrapText(bool v);

public:
    explicit TIconOptions(TCustomListView* view) : view_(view) {}
    void Assign(const TIconOptions* source);

    // iaTop fills rows from left to right, each row below the last; iaLeft fills columns from
    // top to bottom, each column right of the last.
    Property<&TIconOptions::GetArrangement, &TIconOptions::SetArrangement> Arrangement{this};
    // The rows flow again when the view's size changes; otherwise they keep their places until
    // the rows change (scroll bars reach those out of sight).
    Property<&TIconOptions::GetAutoArrange, &TIconOptions::SetAutoArrange> AutoArrange{this};
    // The icon view wraps a caption onto more lines under its icon; otherwise it shows one line.
    Property<&TIconOptions::GetWrapText, &TIconOptions::SetWrapText> WrapText{this};

private:
    TCustomListView* view_;
    TIconArrangement arrangement_ = iaTop;
    bool autoArrange_ = false;
    bool wrapText_ = true;
};

class TCustomListView : public TWinControl {
    // Declared first: Columns, Items and IconOptions refer to them.
    std::unique_ptr<TListColumns> columns_ = std::make_unique<TListColumns>(this);
    std::unique_ptr<TListItems> items_ = std::make_unique<TListItems>(this);
    std::unique_ptr<TIconOptions> iconOptions_ = std::make_unique<TIconOptions>(this);

    TViewStyle GetViewStyle() const { return viewStyle_; }
    void SetViewStyle(TViewStyle v);
    TSortType GetSortType() const { return sortType_; }
    void SetSortType(TSortType v);
    bool GetMultiSelect() const { return multiSelect_; }
    void SetMultiSelect(bool v);
    bool GetReadOnly() const { return readOnly_; }
    void SetReadOnly(bool v);
    bool GetRowSelect() const { return rowSelect_; }
    void SetRowSelect(bool v);
    bool GetHideSelection() const { return hideSelection_; }
    void SetHideSelection(bool v);
    bool GetShowColumnHeaders() const { return showColumnHeaders_; }
    void SetShowColumnHeaders(bool v);
    bool GetColumnClick() const { return columnClick_; }
    void SetColumnClick(bool v);
    int GetAllocBy() const { return allocBy_; }
    void SetAllocBy(int v);
    TImageList* GetSmallImages() const { return smallImages_; }
    void SetSmallImages(TImageList* v);
    TImageList* GetLargeImages() const { return largeImages_; }
    void SetLargeImages(TImageList* v);
    int GetSelCount() const noexcept { return selCount_; }
    TListItem* GetSelected() const;
    void SetSelectedItem(TListItem* v);
    TListItem* GetItemFocused() const noexcept { return focused_; }
    void SetItemFocused(TListItem* v);
    bool GetHeaderDragDrop() const { return headerDragDrop_; }
    void SetHeaderDragDrop(bool v);
    TBorderStyle GetBorderStyle() const { return borderStyle_; }
    void SetBorderStyle(TBorderStyle v);

protected:
    void SetVisible(bool v) override;
    // Color is the rows' background; TabStop applies to the views that show them.
    void ApplyColor() override;
    void ApplyTabStop() override;
    // The class library's window creation: runs once, when the control's window is first shown
    // or HandleNeeded() asks for it. A subclass adds what needs the window (its columns) after
    // calling the inherited one.
    virtual void CreateWnd() {}
    // OnChanging's answer for a change of the row (true when it may change); OnChange after it.
    virtual bool CanChange(TListItem* Item, TItemChange Change);
    virtual void Change(TListItem* Item, TItemChange Change);
    // OnEditing's answer before the row's caption is edited; Edit ends an edit that was not
    // cancelled: OnEdited, then the row's Caption := the text.
    virtual bool CanEdit(TListItem* Item);
    virtual void Edit(TListItem* Item, const AnsiString& Text);

public:
    // Color starts as clWindow, the desktop's background for lists.
    explicit TCustomListView(TComponent* AOwner);
    ~TCustomListView() override;

    TListColumns* const Columns = columns_.get();
    TListItems* const Items = items_.get();
    Property<&TCustomListView::GetViewStyle, &TCustomListView::SetViewStyle> ViewStyle{this};
    Property<&TCustomListView::GetSortType, &TCustomListView::SetSortType> SortType{this};
    Property<&TCustomListView::GetMultiSelect, &TCustomListView::SetMultiSelect> MultiSelect{this};
    // The user cannot edit captions in place (see the header comment); setting it true ends an
    // edit in progress as Escape does.
    Property<&TCustomListView::GetReadOnly, &TCustomListView::SetReadOnly> ReadOnly{this};
    Property<&TCustomListView::GetRowSelect, &TCustomListView::SetRowSelect> RowSelect{this};
    // The selection shows only while the list (or its caption editor) has the focus; false shows
    // it always.
    Property<&TCustomListView::GetHideSelection, &TCustomListView::SetHideSelection> HideSelection{this};
    Property<&TCustomListView::GetShowColumnHeaders, &TCustomListView::SetShowColumnHeaders>
        ShowColumnHeaders{this};
    // When false, the headers are not buttons: a click on one runs no OnColumnClick.
    Property<&TCustomListView::GetColumnClick, &TCustomListView::SetColumnClick> ColumnClick{this};
    // How many rows room is made for at a time (reserved ahead in the row store).
    Property<&TCustomListView::GetAllocBy, &TCustomListView::SetAllocBy> AllocBy{this};
    PointerProperty<&TCustomListView::GetSmallImages, &TCustomListView::SetSmallImages> SmallImages{this};
    PointerProperty<&TCustomListView::GetLargeImages, &TCustomListView::SetLargeImages> LargeImages{this};
    Property<&TCustomListView::GetSelCount> SelCount{this};
    // The first selected row in display order (nullptr when none). Setting it selects only that
    // row (nullptr clears the selection).
    PointerProperty<&TCustomListView::GetSelected, &TCustomListView::SetSelectedItem> Selected{this};
    PointerProperty<&TCustomListView::GetItemFocused, &TCustomListView::SetItemFocused> ItemFocused{this};
    // The columns can be reordered by dragging their headers.
    Property<&TCustomListView::GetHeaderDragDrop, &TCustomListView::SetHeaderDragDrop> HeaderDragDrop{this};
    // bsSingle (the default) draws a border around the rows; bsNone none (other values count as
    // bsSingle).
    Property<&TCustomListView::GetBorderStyle, &TCustomListView::SetBorderStyle> BorderStyle{this};
    ObjectProperty<TIconOptions> IconOptions{iconOptions_.get()};

    // The same as Columns->Items[i].
    TListColumn* Column(int index) const { return Columns->Items[index]; }

    TLVColumnClickEvent OnColumnClick;
    TLVCompareEvent OnCompare;
    TLVDeletedEvent OnDeletion;
    TLVDeletedEvent OnInsert;
    TLVSelectItemEvent OnSelectItem;
    TLVChangeEvent OnChange;
    TLVChangingEvent OnChanging;
    TLVEditingEvent OnEditing;
    TLVEditedEvent OnEdited;

    // A caption is being edited in place.
    bool IsEditing() const;

    // The next row after StartItem (from the first row when it is nullptr) in display order that
    // has all of States (isSelected, isFocused); nullptr when none. Every direction searches
    // forward in display order.
    TListItem* GetNextItem(TListItem* StartItem, TSearchDirection Direction, TItemStates States);
    // The row at client position (x, y), nullptr when there is none.
    TListItem* GetItemAt(int X, int Y);
    // Sorts the rows now, by OnCompare (see the header comment). True unless no rule applies.
    bool AlphaSort();
    bool CustomSort(TLVCompare SortProc, int Data);
    void ClearSelection();
    void SelectAll();
    // Scrolls so that the row can be seen.
    void MakeVisible(TListItem* item);
    // The rectangle of a row in client coordinates (empty when it is not laid out).
    TRect ItemRect(TListItem* item);

    // Paints the rows at once, those added since the last look included.
    void Repaint() override;
    // Creates the window now (CreateWnd) unless that happened already.
    void HandleNeeded();
    bool HandleAllocated() const noexcept { return windowCreated_; }

    // The layer's own: the Qt item view that shows the rows in the current view style.
    QWidget* ViewWidget() const;
    // The layer's own, for measurements: the longest time in milliseconds that the last completed
    // sort went without letting the window handle its events.
    int LastSortHold() const noexcept { return lastSortHoldMs_; }

private:
    friend class TListItem;
    friend class TListItems;
    friend class TListItemStrings;
    friend class TListColumn;
    friend class TListColumns;
    friend class TIconOptions;
    friend class vcl_qt::ListViewImpl;

    // Row store operations (display order).
    TListItem* InsertRow(int index);
    void DeleteRow(int index);
    void ClearRows();
    void RowChanged(TListItem* item, bool placement);
    // Records a row's new selection state and runs OnChange and OnSelectItem (asking is the
    // caller's part).
    void SelectedChanged(TListItem* item, bool selected);
    // Selects or deselects a row as code asks, asking OnChanging first (see the header comment).
    void ChangeSelected(TListItem* item, bool selected);
    // The row still belongs to the list (a handler may have deleted it). Linear; for after a
    // handler ran.
    bool Holds(const TListItem* item) const;
    void ColumnsChanged();
    // Puts complete rows that wait for their place into it (the lazy half of keep-sorted).
    void Place() const;
    void PlaceNow();
    // Stable sort of the complete rows by the rule; exceptions propagate, order kept.
    void SortRows(const TLVCompare& rule, int data, bool onlyTail);
    TLVCompare DefaultRule() const;
    void Renumber(std::size_t from);
    void Touch();

    std::vector<std::unique_ptr<TListItem>> rows_;
    std::size_t sortedCount_ = 0; // rows_[0, sortedCount_) are placed
    bool needFullSort_ = false;
    int updateCount_ = 0;
    int selCount_ = 0;
    TListItem* focused_ = nullptr;
    TViewStyle viewStyle_ = vsIcon;
    TSortType sortType_ = stNone;
    bool multiSelect_ = false;
    bool readOnly_ = false;
    bool rowSelect_ = false;
    bool hideSelection_ = true;
    bool showColumnHeaders_ = true;
    bool columnClick_ = true;
    bool headerDragDrop_ = false;
    TBorderStyle borderStyle_ = bsSingle;
    int allocBy_ = 0;
    int lastSortHoldMs_ = 0;
    bool windowCreated_ = false;
    TImageList* smallImages_ = nullptr;
    TImageList* largeImages_ = nullptr;
    std::unique_ptr<vcl_qt::ListViewImpl> impl_;
};

class TListView : public TCustomListView {
public:
    explicit TListView(TComponent* AOwner) : TCustomListView(AOwner) {}
};

// ---- Status bar ----

enum TStatusPanelStyle { psText, psOwnerDraw };
enum TStatusPanelBevel { pbNone, pbLowered, pbRaised };

class TStatusPanels;

class TStatusPanel : public TObject {
    AnsiString GetText() const { return text_; }
    void SetText(const AnsiString& v);
    int GetWidth() const { return width_; }
    void SetWidth(int v);
    TAlignment GetAlignment() const { return alignment_; }
    void SetAlignment(TAlignment v);
    TStatusPanelBevel GetBevel() const { return bevel_; }
    void SetBevel(TStatusPanelBevel v);
    TStatusPanelStyle GetStyle() const { return style_; }
    void SetStyle(TStatusPanelStyle v);
    AnsiString GetAccessibleName() const { return accessibleName_; }
    void SetAccessibleName(const AnsiString& v);
    int GetIndex() const { return index_; }

public:
    TStatusPanel(TStatusPanels* owner, int index) : owner_(owner), index_(index) {}

    Property<&TStatusPanel::GetText, &TStatusPanel::SetText> Text{this};
    Property<&TStatusPanel::GetWidth, &TStatusPanel::SetWidth> Width{this};
    Property<&TStatusPanel::GetAlignment, &TStatusPanel::SetAlignment> Alignment{this};
    Property<&TStatusPanel::GetBevel, &TStatusPanel::SetBevel> Bevel{this};
    Property<&TStatusPanel::GetStyle, &TStatusPanel::SetStyle> Style{this};
    Property<&TStatusPanel::GetIndex> Index{this};
    // What assistive technology reads for an owner-drawn panel (its Text for a text panel). Not a
    // class-library property.
    Property<&TStatusPanel::GetAccessibleName, &TStatusPanel::SetAccessibleName> AccessibleName{this};

private:
    friend class TStatusPanels;
    TStatusPanels* owner_;
    int index_;
    AnsiString text_;
    AnsiString accessibleName_;
    int width_ = 50;
    TAlignment alignment_ = taLeftJustify;
    TStatusPanelBevel bevel_ = pbLowered;
    TStatusPanelStyle style_ = psText;
};

class TStatusPanels : public TObject {
    int GetCount() const { return static_cast<int>(panels_.size()); }
    TStatusPanel* GetItem(int index) const;

public:
    explicit TStatusPanels(TStatusBar* bar) : bar_(bar) {}
    ~TStatusPanels() override;
    TStatusPanel* Add();
    void Clear();
    Property<&TStatusPanels::GetCount> Count{this};
    // Raises EListError "List index out of bounds" outside 0..Count-1.
    IndexedProperty<&TStatusPanels::GetItem> Items{this};
    TStatusPanel* operator[](int index) const { return GetItem(index); }
    TStatusBar* Owner() const { return bar_; }

private:
    friend class TStatusPanel;
    TStatusBar* bar_;
    std::vector<std::unique_ptr<TStatusPanel>> panels_;
};

using TDrawPanelEvent = std::function<void(TStatusBar* StatusBar, TStatusPanel* Panel, const TRect& Rect)>;

// The bar along the bottom of a form. Panels are laid out left to right at their widths; the
// last reaches to the bar's right end. An owner-drawn panel is painted by OnDrawPanel with the
// panel's rectangle and the bar's Canvas, valid only during that call.
class TStatusBar : public TWinControl {
    std::unique_ptr<TStatusPanels> panels_ = std::make_unique<TStatusPanels>(this); // before Panels

    bool GetSimplePanel() const { return simplePanel_; }
    void SetSimplePanel(bool v);
    AnsiString GetSimpleText() const { return simpleText_; }
    void SetSimpleText(const AnsiString& v);
    bool GetSizeGrip() const { return sizeGrip_; }
    void SetSizeGrip(bool v);
    TCanvas* GetCanvas() const;

protected:
    bool ClickOnRelease() const override { return true; }

public:
    explicit TStatusBar(TComponent* AOwner);
    ~TStatusBar() override;

    TStatusPanels* const Panels = panels_.get();
    Property<&TStatusBar::GetSimplePanel, &TStatusBar::SetSimplePanel> SimplePanel{this};
    Property<&TStatusBar::GetSimpleText, &TStatusBar::SetSimpleText> SimpleText{this};
    // The grip is never drawn (the window's frame resizes it); the value is kept.
    Property<&TStatusBar::GetSizeGrip, &TStatusBar::SetSizeGrip> SizeGrip{this};
    // The drawing surface: the bar itself while OnDrawPanel runs; drawing at any other time goes
    // to a scratch surface that is never shown.
    class CanvasProperty {
    public:
        explicit CanvasProperty(const TStatusBar* bar) noexcept : bar_(bar) {}
        CanvasProperty(const CanvasProperty&) = delete;
        TCanvas* Get() const { return bar_->GetCanvas(); }
        TCanvas* operator->() const { return Get(); }
        operator TCanvas*() const { return Get(); }

    private:
        const TStatusBar* bar_;
    };
    CanvasProperty Canvas{this};
    // True while OnDrawPanel runs (the layer's own).
    bool Drawing() const noexcept { return canvas_ != nullptr; }

    TDrawPanelEvent OnDrawPanel;

    // The rectangle of panel index in the bar's client coordinates.
    TRect PanelRect(int index) const;

private:
    friend class TStatusPanel;
    friend class TStatusPanels;
    friend class vcl_qt::StatusBarImpl;
    void PanelsChanged();

    bool simplePanel_ = false;
    AnsiString simpleText_;
    bool sizeGrip_ = true;
    TCanvas* canvas_ = nullptr;
    std::unique_ptr<vcl_qt::StatusBarImpl> impl_;
};
