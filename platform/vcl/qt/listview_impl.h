// The list view's Qt side: a table model over the row store, a tree view for the report style and
// a list view for the icon, small icon and list styles, sharing one selection model.
//
// The row store (listview_items.cpp) is the truth. Changes made from code are collected and
// handed to Qt in one step (Sync): at EndUpdate, before input is handled, when a view-dependent
// query runs (GetItemAt) and otherwise from the event loop, so that adding or selecting many rows
// costs one model reset or one insertion instead of one per row. The user's input reaches the
// store through the selection model's signals.
#pragma once

#include <QAbstractTableModel>
#include <QItemSelectionModel>
#include <QListView>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QTreeView>
#include <memory>
#include <optional>

#include "platform/vcl/ComCtrls.h"

class QStackedLayout;

namespace vcl_qt {

class ListViewImpl;

class ListModel : public QAbstractTableModel {
public:
    explicit ListModel(ListViewImpl* impl) : impl_(impl) {}
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // The end of an in-place edit of a caption (column 0).
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

    void BeginReset() { beginResetModel(); }
    void EndReset() { endResetModel(); }
    void BeginInsert(int first, int last) { beginInsertRows({}, first, last); }
    void EndInsert() { endInsertRows(); }
    void HeaderChanged(int first, int last) { emit headerDataChanged(Qt::Horizontal, first, last); }
    void RowsChanged(int first, int last, int columns)
    {
        emit dataChanged(index(first, 0), index(last, std::max(0, columns - 1)));
    }

    int published = 0; // rows the views know of

private:
    ListViewImpl* impl_;
};

// Shows captions (cut in the middle when too wide) and edits them in place.
class CaptionDelegate : public QStyledItemDelegate {
public:
    CaptionDelegate(ListViewImpl* impl, QObject* parent);
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    // Where the caption's text of index is drawn, in the view's viewport.
    QRect TextRect(const QAbstractItemView* view, QStyleOptionViewItem option,
                   const QModelIndex& index) const;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;

private:
    ListViewImpl* impl_;
};

// The item views, one for the report style and one for the icon styles: they apply a click's
// selection as the native list view does and then report the press to the control.
template <class View> class ListItemView : public View {
public:
    explicit ListItemView(ListViewImpl* impl) : impl_(impl) {}
    // The style option that the view paints its items with (before the item's own data).
    QStyleOptionViewItem ItemOption() const
    {
        QStyleOptionViewItem option;
        this->initViewItemOption(&option);
        return option;
    }

protected:
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index,
                                                         const QEvent* event) const override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    // An edit ends where it began: Tab does not move on to edit the next row.
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;

private:
    ListViewImpl* impl_;
};

// Defined in listview.cpp for these two only.
extern template class ListItemView<QTreeView>;
extern template class ListItemView<QListView>;
using ListTree = ListItemView<QTreeView>;
using ListIcons = ListItemView<QListView>;

class ListViewImpl {
public:
    enum class Change { Append, Reset };

    explicit ListViewImpl(TCustomListView* owner);
    ~ListViewImpl();

    QWidget* Container() const { return container_; }
    QAbstractItemView* CurrentView() const;
    ListTree* Tree() const { return tree_; }
    ListIcons* Icons() const { return icons_; }
    TCustomListView* Owner() const { return owner_; }

    // From the store.
    void Structure(Change c);
    void DataChanged();
    void SelectionChanged();
    void CurrentChanged();
    void ColumnsChanged();
    void ColumnChanged(int column);
    int ColumnWidth(int column, int stored) const;
    // The size of every item in the icon views; invalid in the report view.
    QSize ItemSize() const;
    void Forget(TListItem* item);
    void ViewStyleChanged();
    void OptionsChanged();
    // The views' colours: the rows' background (Color) and, with HideSelection, a selection that
    // does not show while the focus is elsewhere.
    void ApplyPalette();
    // Hands collected changes to Qt now.
    void Sync();
    // Lets the window handle its pending events in the middle of a long sort (window thread only).
    static void ProcessEvents();
    // For tests: a long sort also lets events through after every n comparisons (0: by time only).
    static inline int yieldEveryForTesting = 0;

    // From the views.
    QItemSelectionModel::SelectionFlags Command(const QAbstractItemView* view, const QModelIndex& index,
                                                const QEvent* event) const;
    void AfterPress(QAbstractItemView* view, QMouseEvent* e, bool dbl);
    void EmptySpace(QAbstractItemView* view, QMouseEvent* e);
    void KeyUsed(QKeyEvent* e);
    // In-place editing: a press that may lead to an edit (before the press changes the
    // selection), the release that completes it, and what cancels it.
    void PressForEdit(QAbstractItemView* view, QMouseEvent* e);
    void ReleaseForEdit(QAbstractItemView* view, QMouseEvent* e);
    void CancelPendingEdit();
    // DragMode dmAutomatic: a press on a row and a move beyond the desktop's drag distance begin
    // the control's drag.
    void PressForDrag(QAbstractItemView* view, QMouseEvent* e);
    void MoveForDrag(QMouseEvent* e);
    void ReleaseForDrag(QAbstractItemView* view, QMouseEvent* e);
    // F2: edits the focused row; false when captions are read-only.
    bool EditKey();
    // Opens the editor on the row's caption unless OnEditing refuses.
    void BeginEdit(TListItem* item);
    // Closes an open editor without taking its text.
    void CancelEdit();
    bool Editing() const { return editor_ && !editor_->isHidden(); }
    void EditorOpened(QWidget* editor) { editor_ = editor; }
    void Edited(int row, const QString& text);
    TListItem* RowItem(int row) const;
    QModelIndex IndexOf(const TListItem* item) const;

    bool placing = false;
    bool placeFailed = false;
    // Bumped whenever rows come or go or are reordered: a sort that let the window handle events
    // meanwhile finds out that its rows are stale and gives up.
    std::uint64_t generation = 0;
    // Expires when the list view goes, for a sort that handles events meanwhile.
    std::shared_ptr<int> alive = std::make_shared<int>(0);

private:
    void Schedule();
    void PushSelection();
    void PushCurrent();
    void ApplyColumns();
    void FromQtSelection(const QItemSelection& selected, const QItemSelection& deselected);
    void FromQtCurrent(const QModelIndex& current);
    // The caption's text of the row at a viewport position, or nullptr.
    TListItem* CaptionAt(QAbstractItemView* view, QPoint at) const;

    // The first show of the control's window creates it (CreateWnd).
    struct ShowWatch : QObject {
        explicit ShowWatch(ListViewImpl* i) : impl(i) {}
        bool eventFilter(QObject* watched, QEvent* e) override;
        ListViewImpl* impl;
    };

    TCustomListView* owner_;
    ShowWatch showWatch_{this};
    QPointer<QWidget> container_;
    QStackedLayout* stack_ = nullptr;
    QPointer<ListTree> tree_;
    QPointer<ListIcons> icons_;
    std::unique_ptr<ListModel> model_;
    std::unique_ptr<QItemSelectionModel> selection_;
    bool scheduled_ = false;
    bool syncing_ = false;
    bool applying_ = false; // pushing the store's state into Qt
    bool reset_ = false;
    bool dataDirty_ = false;
    bool selectionDirty_ = false;
    bool currentDirty_ = false;
    bool columnsDirty_ = false;
    mutable QSize listItemSize_; // the list style's item size, worked out when first asked
    CaptionDelegate* treeDelegate_ = nullptr;
    CaptionDelegate* iconsDelegate_ = nullptr;
    QPointer<QWidget> editor_;
    // A click on the caption of a selected row: pressed, then released, then edited after the
    // double-click time.
    TListItem* editPressed_ = nullptr;
    TListItem* editPending_ = nullptr;
    QTimer editTimer_;
    // The watch on the application's focus for HideSelection, cut before the views go: a view's
    // own destruction moves the focus, and the watch must not reach a half-destroyed view.
    QMetaObject::Connection focusWatch_;
    // Where a press on a row was, while it may still become a drag; the row of a multiple
    // selection whose press keeps the selection until the release.
    std::optional<QPoint> dragFrom_;
    TListItem* deferred_ = nullptr;
};

} // namespace vcl_qt
