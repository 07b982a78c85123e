#include <QApplication>
#include <QFontMetrics>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QStackedLayout>
#include <QStyledItemDelegate>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <vector>

#include "platform/vcl/Forms.h"
#include "platform/vcl/qt/bridge.h"
#include "platform/vcl/qt/imagelist_qt.h"
#include "platform/vcl/qt/listview_impl.h"

namespace vcl_qt {

namespace {
Qt::Alignment ToQAlign(TAlignment a)
{
    switch (a) {
    case taRightJustify:
        return Qt::AlignRight | Qt::AlignVCenter;
    case taCenter:
        return Qt::AlignHCenter | Qt::AlignVCenter;
    default:
        return Qt::AlignLeft | Qt::AlignVCenter;
    }
}

QString Shown(std::string_view text)
{
    // Texts may end in a line feed (a ctime text); a row shows one line.
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.remove_suffix(1);
    QString shown = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    // A Linux name's characters that Windows names cannot hold travel as U+F000 + byte (paths.h):
    // shown as themselves, control bytes as their control pictures, rather than as empty boxes.
    for (QChar& c : shown) {
        char16_t u = c.unicode();
        if (u < 0xF001 || u > 0xF07F)
            continue;
        char16_t byte = u - 0xF000;
        if (byte < 0x20)
            c = QChar(char16_t(0x2400 + byte));
        else if (QStringView(u"\\:*?\"<>|").contains(QChar(byte)))
            c = QChar(byte);
    }
    return shown;
}
} // namespace

// ---- Model ----

int ListModel::rowCount(const QModelIndex& parent) const
{
    // Reports the rows the views have been told about, which can differ from the control's rows
    // until the next Sync. Qt requires this number to change only between the model's begin and
    // end calls.
    return parent.isValid() ? 0 : published;
}

int ListModel::columnCount(const QModelIndex& parent) const
{
    if (parent.isValid())
        return 0;
    // At least one column, because the icon view shows column 0 even when the control has no
    // columns defined.
    return std::max(1, impl_->Owner()->Columns->Count.Get());
}

QVariant ListModel::data(const QModelIndex& index, int role) const
{
    TListItem* item = impl_->RowItem(index.row());
    if (!item)
        return {};
    int column = index.column();
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return Shown(item->Field(column));
    case Qt::EditRole: {
        // The caption as it is stored, so that an edit that changes nothing gives it back.
        std::string_view text = item->Field(column);
        return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    }
    case Qt::SizeHintRole: {
        // The icon views size every item alike (uniform sizes, for speed): the size of a cell,
        // not of whichever row comes first.
        QSize size = impl_->ItemSize();
        return size.isValid() ? QVariant(size) : QVariant();
    }
    case Qt::ToolTipRole:
        return {};
    case Qt::TextAlignmentRole: {
        TListColumns* cols = impl_->Owner()->Columns;
        if (column < cols->Count && impl_->Owner()->ViewStyle == vsReport)
            return QVariant::fromValue(ToQAlign(cols->Items[column]->Alignment));
        return {};
    }
    case Qt::DecorationRole: {
        if (column != 0)
            return {};
        TCustomListView* v = impl_->Owner();
        TImageList* list = v->ViewStyle == vsIcon ? v->LargeImages.Get() : v->SmallImages.Get();
        if (!list || item->ImageIndex < 0)
            return {};
        HIMAGELIST h = list->Handle;
        if (!h)
            return {};
        QPixmap p = ImagePixmap(h, item->ImageIndex);
        if (p.isNull())
            return {};
        return p;
    }
    default:
        return {};
    }
}

QVariant ListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal)
        return {};
    TListColumns* cols = impl_->Owner()->Columns;
    if (section < 0 || section >= cols->Count)
        return {};
    TListColumn* c = cols->Items[section];
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return ToQ(c->Caption);
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(ToQAlign(c->Alignment));
    default:
        return {};
    }
}

Qt::ItemFlags ListModel::flags(const QModelIndex& index) const
{
    if (!impl_->RowItem(index.row()))
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    // Only the control's own edits open an editor (the views have no edit triggers).
    if (index.column() == 0 && !impl_->Owner()->ReadOnly)
        flags |= Qt::ItemIsEditable;
    return flags;
}

bool ListModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::EditRole || index.column() != 0 || !impl_->RowItem(index.row()))
        return false;
    impl_->Edited(index.row(), value.toString());
    return true;
}

// ---- Views ----

// Captions too wide for their column are cut in the middle, as file managers cut names: the end of
// a name (its extension, a drive's letter) stays in sight. The other columns are cut at the end.
CaptionDelegate::CaptionDelegate(ListViewImpl* impl, QObject* parent)
    : QStyledItemDelegate(parent), impl_(impl)
{
}

void CaptionDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    option->textElideMode = Qt::ElideMiddle;
}

QWidget* CaptionDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                       const QModelIndex& index) const
{
    QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
    // A border, as the native label editor has, so that the edit shows over an icon's label too.
    if (auto* line = qobject_cast<QLineEdit*>(editor))
        line->setFrame(true);
    impl_->EditorOpened(editor);
    return editor;
}

void CaptionDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    QStyledItemDelegate::setEditorData(editor, index);
    // The whole caption is selected, so that typing replaces it.
    if (auto* line = qobject_cast<QLineEdit*>(editor))
        line->selectAll();
}

QRect CaptionDelegate::TextRect(const QAbstractItemView* view, QStyleOptionViewItem option,
                                const QModelIndex& index) const
{
    option.rect = view->visualRect(index);
    initStyleOption(&option, index);
    QStyle* style = view->style();
    return style->subElementRect(QStyle::SE_ItemViewItemText, &option, view);
}

namespace {
// The native list view's rules for a click (see ComCtrls.h); keys keep Qt's own rules.
QItemSelectionModel::SelectionFlags NativeCommand(const QAbstractItemView* view, const QModelIndex& index,
                                                  const QEvent* event, bool multi)
{
    using SF = QItemSelectionModel;
    const auto rows = SF::Rows;
    // Without an event there is no click to judge, so the selection stays.
    if (!event)
        return SF::NoUpdate;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
        auto* me = static_cast<const QMouseEvent*>(event);
        // Without multiple selection the modifiers are ignored, and a Ctrl or Shift click acts as
        // a plain click.
        bool ctrl = multi && (me->modifiers() & Qt::ControlModifier);
        bool shift = multi && (me->modifiers() & Qt::ShiftModifier);
        if (me->button() == Qt::RightButton) {
            if (!index.isValid())
                return SF::Clear | rows;
            // A right click on a selected row keeps the whole selection, so that a context menu
            // applies to all the selected rows. On another row it selects that row alone.
            if (view->selectionModel()->isSelected(index))
                return SF::NoUpdate;
            return SF::ClearAndSelect | rows;
        }
        if (me->button() != Qt::LeftButton)
            return SF::NoUpdate;
        // A plain click on empty space clears the selection; with Ctrl or Shift held it is kept.
        if (!index.isValid())
            return (ctrl || shift) ? SF::NoUpdate : SF::Clear | rows;
        // Current makes Qt measure the range from the earlier click: after a click on row 2, Shift
        // and a click on row 5 select rows 2 to 5. Adding Ctrl leaves the rows selected elsewhere
        // as they are.
        if (shift)
            return (ctrl ? SF::SelectCurrent : SF::ClearAndSelect | SF::Current) | rows;
        if (ctrl)
            return SF::Toggle | rows;
        return SF::ClearAndSelect | rows;
    }
    // The press has already settled the selection, so moving or releasing the button must not
    // alter it.
    case QEvent::MouseButtonRelease:
    case QEvent::MouseMove:
        return SF::NoUpdate;
    default:
        return SF::NoUpdate; // the caller falls back to Qt's rules for keys
    }
}

bool IsMouse(const QEvent* e)
{
    if (!e)
        return false;
    switch (e->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseMove:
        return true;
    default:
        return false;
    }
}
} // namespace

QItemSelectionModel::SelectionFlags ListViewImpl::Command(const QAbstractItemView* view,
                                                          const QModelIndex& index, const QEvent* event) const
{
    // A press on a row of a multiple selection that may be dragged keeps the selection for the
    // drag; the release selects the row alone (ReleaseForDrag).
    if (event && event->type() == QEvent::MouseButtonPress && deferred_ && RowItem(index.row()) == deferred_)
        return QItemSelectionModel::NoUpdate;
    return NativeCommand(view, index, event, owner_->MultiSelect);
}

void ListViewImpl::PressForDrag(QAbstractItemView* view, QMouseEvent* e)
{
    dragFrom_.reset();
    deferred_ = nullptr;
    const QPoint global = e->globalPosition().toPoint();
    NotePress(global);
    if (owner_->DragMode != dmAutomatic || e->button() != Qt::LeftButton)
        return;
    TListItem* item = RowItem(view->indexAt(e->position().toPoint()).row());
    if (!item)
        return;
    dragFrom_ = global;
    if (owner_->MultiSelect && item->GetSelected() && owner_->SelCount > 1 &&
        !(e->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier)))
        deferred_ = item;
}

void ListViewImpl::MoveForDrag(QMouseEvent* e)
{
    if (!dragFrom_ || !(e->buttons() & Qt::LeftButton))
        return;
    const QPoint global = e->globalPosition().toPoint();
    if ((global - *dragFrom_).manhattanLength() < QApplication::startDragDistance())
        return;
    // A row dragged: the drag begins, and the press neither edits nor selects anything more.
    dragFrom_.reset();
    deferred_ = nullptr;
    editPressed_ = nullptr;
    CancelPendingEdit();
    TCustomListView* c = owner_;
    Guarded(c, [&] { c->BeginDrag(true); });
    DragTo(global);
}

void ListViewImpl::ReleaseForDrag(QAbstractItemView* view, QMouseEvent* e)
{
    TListItem* item = deferred_;
    dragFrom_.reset();
    deferred_ = nullptr;
    if (item && e->button() == Qt::LeftButton &&
        RowItem(view->indexAt(e->position().toPoint()).row()) == item)
        selection_->select(IndexOf(item), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

template <class View>
QItemSelectionModel::SelectionFlags ListItemView<View>::selectionCommand(const QModelIndex& index,
                                                                         const QEvent* event) const
{
    // Mouse events follow the native rules in NativeCommand. Keys, and calls without an event,
    // keep Qt's behaviour.
    if (IsMouse(event))
        return impl_->Command(this, index, event);
    return View::selectionCommand(index, event);
}

template <class View> void ListItemView<View>::mousePressEvent(QMouseEvent* e)
{
    impl_->Sync();
    impl_->PressForEdit(this, e);
    impl_->PressForDrag(this, e);
    View::mousePressEvent(e);
    impl_->EmptySpace(this, e);
    impl_->AfterPress(this, e, false);
}

template <class View> void ListItemView<View>::mouseReleaseEvent(QMouseEvent* e)
{
    View::mouseReleaseEvent(e);
    impl_->ReleaseForDrag(this, e);
    impl_->ReleaseForEdit(this, e);
    if (auto* c = impl_->Owner()) {
        QPoint p = this->viewport()->mapTo(c->Widget(), e->position().toPoint());
        Guarded(c, [&] {
            c->DoMouseUp(e->button() == Qt::RightButton
                             ? mbRight
                             : (e->button() == Qt::MiddleButton ? mbMiddle : mbLeft),
                         ShiftState(e->modifiers(), e->buttons()), p.x(), p.y());
        });
    }
}

template <class View> void ListItemView<View>::mouseDoubleClickEvent(QMouseEvent* e)
{
    impl_->Sync();
    impl_->CancelPendingEdit();
    // The second click of a double click selects as a press does.
    View::mousePressEvent(e);
    impl_->EmptySpace(this, e);
    impl_->AfterPress(this, e, true);
}

template <class View> void ListItemView<View>::mouseMoveEvent(QMouseEvent* e)
{
    // No drag selection: the native list view drags rows instead (DragMode).
    e->accept();
    impl_->MoveForDrag(e);
}

template <class View> void ListItemView<View>::keyPressEvent(QKeyEvent* e)
{
    impl_->Sync();
    impl_->CancelPendingEdit();
    if (e->key() == Qt::Key_F2 && e->modifiers() == Qt::NoModifier && impl_->EditKey()) {
        e->accept();
        impl_->KeyUsed(e);
        return;
    }
    View::keyPressEvent(e);
    // A key the view used does not reach the control's own key handling; report it here.
    if (e->isAccepted())
        impl_->KeyUsed(e);
}

template <class View> void ListItemView<View>::focusInEvent(QFocusEvent* e)
{
    // The native list gives no row the focus of its own accord (Qt's views focus the first row
    // when they get the focus other than by a click), so the first Home or arrow key moves to
    // and selects a row.
    QFocusEvent asByClick(e->type(), Qt::MouseFocusReason);
    View::focusInEvent(&asByClick);
}

template <class View> void ListItemView<View>::focusOutEvent(QFocusEvent* e)
{
    impl_->CancelPendingEdit();
    View::focusOutEvent(e);
}

template <class View>
void ListItemView<View>::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint)
{
    if (hint == QAbstractItemDelegate::EditNextItem || hint == QAbstractItemDelegate::EditPreviousItem)
        hint = QAbstractItemDelegate::NoHint;
    View::closeEditor(editor, hint);
}

template <class View> void ListItemView<View>::paintEvent(QPaintEvent* e)
{
    // Brings in changes still waiting for the timer, so the rows are drawn in their present state.
    impl_->Sync();
    View::paintEvent(e);
}

// The member templates are defined in this file, so both versions must be instantiated here for
// other files to link against them.
template class ListItemView<QTreeView>;
template class ListItemView<QListView>;

void ListViewImpl::EmptySpace(QAbstractItemView* view, QMouseEvent* e)
{
    // Qt leaves a press on empty space to the release; the native list clears at once.
    QModelIndex index = view->indexAt(e->position().toPoint());
    // Command decides whether to clear, so a Ctrl or Shift click on empty space keeps the
    // selection here too.
    if (!index.isValid() && (Command(view, index, e) & QItemSelectionModel::Clear))
        view->selectionModel()->clearSelection();
}

void ListViewImpl::KeyUsed(QKeyEvent* e)
{
    WORD key = VirtualKey(e->key());
    // A key without a virtual key code isn't reported.
    if (key == 0)
        return;
    TShiftState shift = ShiftState(e->modifiers());
    Guarded(owner_, [&] { owner_->DoKeyDown(key, shift); });
}

TListItem* ListViewImpl::CaptionAt(QAbstractItemView* view, QPoint at) const
{
    QModelIndex index = view->indexAt(at);
    if (!index.isValid())
        return nullptr;
    index = index.siblingAtColumn(0);
    CaptionDelegate* delegate = view == tree_ ? treeDelegate_ : iconsDelegate_;
    QStyleOptionViewItem option = view == tree_ ? tree_->ItemOption() : icons_->ItemOption();
    if (!delegate->TextRect(view, option, index).contains(at))
        return nullptr;
    return RowItem(index.row());
}

void ListViewImpl::PressForEdit(QAbstractItemView* view, QMouseEvent* e)
{
    CancelPendingEdit();
    editPressed_ = nullptr;
    if (owner_->ReadOnly || e->button() != Qt::LeftButton || e->modifiers() != Qt::NoModifier ||
        !view->hasFocus())
        return;
    TListItem* item = CaptionAt(view, e->position().toPoint());
    if (item && item->GetSelected())
        editPressed_ = item;
}

void ListViewImpl::ReleaseForEdit(QAbstractItemView* view, QMouseEvent* e)
{
    TListItem* item = editPressed_;
    editPressed_ = nullptr;
    if (!item || e->button() != Qt::LeftButton || CaptionAt(view, e->position().toPoint()) != item ||
        !item->GetSelected())
        return;
    // A second click within the double-click time makes it a double click instead.
    editPending_ = item;
    editTimer_.start(QApplication::doubleClickInterval());
}

void ListViewImpl::CancelPendingEdit()
{
    editTimer_.stop();
    editPending_ = nullptr;
}

bool ListViewImpl::EditKey()
{
    if (owner_->ReadOnly)
        return false;
    if (TListItem* item = owner_->focused_)
        BeginEdit(item);
    return true;
}

void ListViewImpl::BeginEdit(TListItem* item)
{
    CancelPendingEdit();
    if (owner_->ReadOnly || Editing())
        return;
    Sync();
    QAbstractItemView* view = CurrentView();
    if (!view || !IndexOf(item).isValid())
        return;
    const std::uint64_t before = generation;
    bool allow = false;
    Guarded(owner_, [&] { allow = owner_->CanEdit(item); });
    if (!allow || owner_->ReadOnly || (generation != before && !owner_->Holds(item)))
        return;
    Sync();
    QModelIndex index = IndexOf(item);
    if (!index.isValid())
        return;
    view->scrollTo(index);
    view->edit(index);
}

void ListViewImpl::CancelEdit()
{
    CancelPendingEdit();
    if (!Editing())
        return;
    QWidget* editor = editor_;
    editor_ = nullptr;
    // The delegate's own way to close an editor without taking its text, as Escape does.
    CaptionDelegate* delegate =
        tree_ && editor->parentWidget() == tree_->viewport() ? treeDelegate_ : iconsDelegate_;
    emit delegate->closeEditor(editor, QAbstractItemDelegate::NoHint);
}

void ListViewImpl::Edited(int row, const QString& text)
{
    editor_ = nullptr;
    TListItem* item = RowItem(row);
    if (!item)
        return;
    AnsiString value(text.toUtf8().toStdString());
    Guarded(owner_, [&] { owner_->Edit(item, value); });
}

// Reports a press to the control in a fixed order: focus first, then DoMouseDown, then DblClick
// for a double click of the left button. A handler therefore finds the list focused. The position
// is converted from the viewport to the control's widget.
void ListViewImpl::AfterPress(QAbstractItemView* view, QMouseEvent* e, bool dbl)
{
    TCustomListView* c = owner_;
    QWidget* w = c->Widget();
    if (!w)
        return;
    QPoint p = view->viewport()->mapTo(w, e->position().toPoint());
    TMouseButton button =
        e->button() == Qt::RightButton ? mbRight : (e->button() == Qt::MiddleButton ? mbMiddle : mbLeft);
    TShiftState shift = ShiftState(e->modifiers(), e->buttons());
    if (dbl)
        shift << ssDouble;
    if (!view->hasFocus() && view->isVisible())
        view->setFocus(Qt::MouseFocusReason);
    Guarded(c, [&] { c->DoMouseDown(button, shift, p.x(), p.y()); });
    if (dbl && e->button() == Qt::LeftButton)
        Guarded(c, [&] { c->DblClick(); });
}

// ---- The impl ----

ListViewImpl::ListViewImpl(TCustomListView* owner) : owner_(owner)
{
    EnsureApp();
    container_ = new QWidget;
    stack_ = new QStackedLayout(container_);
    stack_->setContentsMargins(0, 0, 0, 0);
    model_ = std::make_unique<ListModel>(this);
    selection_ = std::make_unique<QItemSelectionModel>(model_.get());

    tree_ = new ListTree(this);
    tree_->setModel(model_.get());
    tree_->setSelectionModel(selection_.get());
    tree_->setRootIsDecorated(false);
    tree_->setItemsExpandable(false);
    tree_->setUniformRowHeights(true);
    tree_->setSelectionBehavior(QAbstractItemView::SelectRows);
    tree_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tree_->setTextElideMode(Qt::ElideRight);
    treeDelegate_ = new CaptionDelegate(this, tree_);
    tree_->setItemDelegateForColumn(0, treeDelegate_);
    tree_->setWordWrap(false);
    tree_->setAllColumnsShowFocus(false);
    QHeaderView* header = tree_->header();
    header->setStretchLastSection(true);
    header->setSectionsClickable(true);
    header->setSectionsMovable(false);
    header->setHighlightSections(false);
    header->setSortIndicatorShown(false);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    icons_ = new ListIcons(this);
    icons_->setModel(model_.get());
    icons_->setSelectionModel(selection_.get());
    icons_->setSelectionBehavior(QAbstractItemView::SelectRows);
    icons_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    icons_->setUniformItemSizes(true);
    icons_->setTextElideMode(Qt::ElideMiddle); // the icon views show captions alone
    iconsDelegate_ = new CaptionDelegate(this, icons_);
    icons_->setItemDelegate(iconsDelegate_);
    icons_->setMovement(QListView::Static);
    icons_->setResizeMode(QListView::Adjust);

    stack_->addWidget(icons_);
    stack_->addWidget(tree_);

    QObject::connect(selection_.get(), &QItemSelectionModel::selectionChanged, container_,
                     [this](const QItemSelection& s, const QItemSelection& d) { FromQtSelection(s, d); });
    QObject::connect(selection_.get(), &QItemSelectionModel::currentChanged, container_,
                     [this](const QModelIndex& current, const QModelIndex&) { FromQtCurrent(current); });
    QObject::connect(header, &QHeaderView::sectionClicked, container_, [this](int logical) {
        TCustomListView* c = owner_;
        if (!c->ColumnClick || !c->OnColumnClick || logical < 0 || logical >= c->Columns->Count)
            return;
        Guarded(c, [&] { c->OnColumnClick(c, c->Columns->Items[logical]); });
    });
    QObject::connect(header, &QHeaderView::sectionResized, container_, [this](int logical, int, int size) {
        if (applying_ || !tree_)
            return;
        QHeaderView* h = tree_->header();
        // The last section is stretched to the width: that is not the column's own width.
        if (h->visualIndex(logical) == h->count() - 1)
            return;
        if (logical >= 0 && logical < owner_->Columns->Count)
            owner_->Columns->Items[logical]->width_ = size;
    });
    for (CaptionDelegate* d : {treeDelegate_, iconsDelegate_})
        QObject::connect(d, &QAbstractItemDelegate::closeEditor, container_, [this] { editor_ = nullptr; });
    editTimer_.setSingleShot(true);
    QObject::connect(&editTimer_, &QTimer::timeout, container_, [this] {
        TListItem* item = editPending_;
        editPending_ = nullptr;
        QAbstractItemView* view = CurrentView();
        if (item && view && view->hasFocus() && item->GetSelected())
            BeginEdit(item);
    });
    // With HideSelection the selection shows only while the focus is in the view.
    focusWatch_ =
        QObject::connect(qApp, &QApplication::focusChanged, container_, [this](QWidget* old, QWidget* now) {
            auto inside = [this](QWidget* w) {
                return w && (w == container_ || container_->isAncestorOf(w));
            };
            if (owner_->HideSelection && (inside(old) || inside(now)))
                ApplyPalette();
        });
    ViewStyleChanged();
    OptionsChanged();
    ApplyPalette();
    container_->installEventFilter(&showWatch_);
}

bool ListViewImpl::ShowWatch::eventFilter(QObject*, QEvent* e)
{
    // The first time the container is shown, the control gets its chance to create its window
    // through HandleNeeded. Returning false lets the event go on as usual.
    if (e->type() == QEvent::Show && !impl->owner_->HandleAllocated()) {
        TCustomListView* c = impl->owner_;
        Guarded(c, [&] { c->HandleNeeded(); });
    }
    return false;
}

ListViewImpl::~ListViewImpl()
{
    QObject::disconnect(focusWatch_);
    delete tree_.data();
    delete icons_.data();
    selection_.reset();
    model_.reset();
}

QAbstractItemView* ListViewImpl::CurrentView() const
{
    if (owner_->ViewStyle == vsReport)
        return tree_;
    return icons_;
}

TListItem* ListViewImpl::RowItem(int row) const
{
    auto& rows = owner_->rows_;
    // A row needs to be both published and still present. The two counts differ between a change
    // to the rows and the next Sync, and a row outside either gives null.
    if (row < 0 || row >= model_->published || static_cast<std::size_t>(row) >= rows.size())
        return nullptr;
    return rows[static_cast<std::size_t>(row)].get();
}

QModelIndex ListViewImpl::IndexOf(const TListItem* item) const
{
    // An item added since the last Sync has no index yet, so callers that need one call Sync
    // first.
    if (!item || static_cast<int>(item->index_) >= model_->published)
        return {};
    return model_->index(static_cast<int>(item->index_), 0);
}

void ListViewImpl::ProcessEvents()
{
    QCoreApplication* app = QCoreApplication::instance();
    // Does nothing outside the application's thread, where the events belong. The limit of 20
    // milliseconds keeps a long operation that calls this from being held up by a steady flow of
    // events.
    if (app && QThread::currentThread() == app->thread())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

// Gathers many changes into one Sync: a thousand rows added in one handler start a single timer.
// Nothing is scheduled while updateCount_ is above zero. With the container as context, the timer
// is dropped if the container is deleted.
void ListViewImpl::Schedule()
{
    if (scheduled_ || owner_->updateCount_ > 0 || !container_)
        return;
    scheduled_ = true;
    QTimer::singleShot(0, container_, [this] {
        // Cleared before Sync, so that a change made while it runs can schedule another one.
        scheduled_ = false;
        Sync();
    });
}

void ListViewImpl::Structure(Change c)
{
    listItemSize_ = QSize();
    if (c == Change::Reset)
        reset_ = true;
    Schedule();
}

QSize ListViewImpl::ItemSize() const
{
    if (!icons_)
        return {};
    switch (owner_->ViewStyle) {
    case vsIcon:
        return icons_->gridSize() - QSize(4, 4);
    case vsSmallIcon:
        return icons_->gridSize() - QSize(4, 2);
    case vsList:
        break;
    default:
        return {}; // the report view sizes its rows itself
    }
    if (listItemSize_.isValid())
        return listItemSize_;
    // A column as wide as the widest caption, as the native list view makes it: the widest of
    // the longest captions, measured (a caption's bytes tell its width well enough to choose
    // which to measure).
    constexpr std::size_t kMeasured = 64;
    std::vector<std::pair<std::size_t, const TListItem*>> longest;
    for (const auto& row : owner_->rows_) {
        std::size_t bytes = row->Field(0).size();
        if (longest.size() < kMeasured) {
            longest.emplace_back(bytes, row.get());
            std::push_heap(longest.begin(), longest.end(), std::greater<>());
        } else if (bytes > longest.front().first) {
            std::pop_heap(longest.begin(), longest.end(), std::greater<>());
            longest.back() = {bytes, row.get()};
            std::push_heap(longest.begin(), longest.end(), std::greater<>());
        }
    }
    QFontMetrics metrics(icons_->font());
    int text = 0;
    for (const auto& [bytes, item] : longest)
        text = std::max(text, metrics.horizontalAdvance(Shown(item->Field(0))));
    QSize icon = icons_->iconSize();
    constexpr int kPadding = 24; // the gaps beside the icon and the text, with room to spare
    listItemSize_ =
        QSize(std::min(icon.width() + text + kPadding, 400), std::max(icon.height(), metrics.height()) + 4);
    return listItemSize_;
}

void ListViewImpl::DataChanged()
{
    listItemSize_ = QSize();
    dataDirty_ = true;
    Schedule();
}

void ListViewImpl::SelectionChanged()
{
    // Ignored while FromQtSelection passes on the user's own change: Qt already has it, and
    // pushing it back would be wasted work.
    if (applying_)
        return;
    selectionDirty_ = true;
    Schedule();
}

void ListViewImpl::CurrentChanged()
{
    if (applying_)
        return;
    currentDirty_ = true;
    Schedule();
}

void ListViewImpl::ColumnsChanged()
{
    columnsDirty_ = true;
    // The number of columns is part of the model's shape, so Qt has to drop and read the model
    // again. The widths are applied after that reset.
    reset_ = true;
    Schedule();
}

// For a change to a single column that leaves their number alone: the header and widths are
// updated at once, and the rows are repainted by the next Sync without a reset.
void ListViewImpl::ColumnChanged(int column)
{
    if (!tree_)
        return;
    model_->HeaderChanged(column, column);
    ApplyColumns();
    dataDirty_ = true;
    Schedule();
}

int ListViewImpl::ColumnWidth(int column, int stored) const
{
    return stored;
}

void ListViewImpl::Forget(TListItem* item)
{
    if (editPressed_ == item)
        editPressed_ = nullptr;
    if (editPending_ == item)
        CancelPendingEdit();
    if (deferred_ == item)
        deferred_ = nullptr;
}

void ListViewImpl::ViewStyleChanged()
{
    CancelEdit();
    listItemSize_ = QSize();
    if (!tree_ || !icons_)
        return;
    TViewStyle s = owner_->ViewStyle;
    TIconOptions* options = owner_->IconOptions;
    // The icon views follow IconOptions; the list style always fills columns and flows again.
    auto flow = options->Arrangement == iaLeft ? QListView::TopToBottom : QListView::LeftToRight;
    auto resize = options->AutoArrange ? QListView::Adjust : QListView::Fixed;
    if (s == vsReport) {
        stack_->setCurrentWidget(tree_);
    } else {
        switch (s) {
        case vsIcon:
            // Labels wrap onto two lines under the icon, as the native icon view shows them.
            icons_->setViewMode(QListView::IconMode);
            icons_->setFlow(flow);
            icons_->setWrapping(true);
            icons_->setWordWrap(options->WrapText);
            icons_->setResizeMode(resize);
            icons_->setIconSize(QSize(32, 32));
            icons_->setGridSize(QSize(84, 72));
            break;
        case vsSmallIcon:
            icons_->setWordWrap(false);
            icons_->setViewMode(QListView::ListMode);
            icons_->setFlow(flow);
            icons_->setWrapping(true);
            icons_->setResizeMode(resize);
            icons_->setIconSize(QSize(16, 16));
            icons_->setGridSize(QSize(120, 20));
            break;
        default: // vsList
            icons_->setWordWrap(false);
            icons_->setViewMode(QListView::ListMode);
            icons_->setFlow(QListView::TopToBottom);
            icons_->setWrapping(true);
            icons_->setResizeMode(QListView::Adjust);
            icons_->setIconSize(QSize(16, 16));
            icons_->setGridSize(QSize());
            break;
        }
        icons_->setMovement(QListView::Static);
        stack_->setCurrentWidget(icons_);
    }
    // The control's focus goes to the view that shows the rows.
    container_->setFocusProxy(CurrentView());
    if (TImageList* l = (s == vsIcon ? owner_->LargeImages.Get() : owner_->SmallImages.Get()))
        if (HIMAGELIST h = l->Handle)
            icons_->setIconSize(QSize(h->width, h->height));
    dataDirty_ = true;
    Schedule();
}

void ListViewImpl::OptionsChanged()
{
    if (!tree_ || !icons_)
        return;
    auto mode =
        owner_->MultiSelect ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection;
    tree_->setSelectionMode(mode);
    icons_->setSelectionMode(mode);
    tree_->setAllColumnsShowFocus(owner_->RowSelect);
    tree_->header()->setVisible(owner_->ShowColumnHeaders);
    tree_->header()->setSectionsMovable(owner_->HeaderDragDrop);
    tree_->header()->setFirstSectionMovable(owner_->HeaderDragDrop);
    tree_->header()->setSectionsClickable(owner_->ColumnClick);
    for (QAbstractItemView* view :
         {static_cast<QAbstractItemView*>(tree_), static_cast<QAbstractItemView*>(icons_)}) {
        view->setFrameShape(owner_->BorderStyle == bsNone ? QFrame::NoFrame : QFrame::StyledPanel);
        view->setFocusPolicy(owner_->TabStop ? Qt::StrongFocus : Qt::ClickFocus);
    }
}

namespace {
bool FocusWithin(const QWidget* view)
{
    const QWidget* focus = QApplication::focusWidget();
    return focus && (focus == view || view->isAncestorOf(focus));
}
} // namespace

void ListViewImpl::ApplyPalette()
{
    if (!tree_ || !icons_ || !container_)
        return;
    const QPalette inherited = container_->palette();
    QColor base = ToQColor(owner_->Color);
    for (QAbstractItemView* view :
         {static_cast<QAbstractItemView*>(tree_), static_cast<QAbstractItemView*>(icons_)}) {
        QPalette p; // nothing of its own but what is set here: the rest comes from the control
        if (base.isValid())
            p.setColor(QPalette::Base, base);
        if (owner_->HideSelection && !FocusWithin(view)) {
            p.setColor(QPalette::Highlight, base.isValid() ? base : inherited.color(QPalette::Base));
            p.setColor(QPalette::HighlightedText, inherited.color(QPalette::Text));
        }
        view->setPalette(p);
    }
}

void ListViewImpl::ApplyColumns()
{
    if (!tree_)
        return;
    // Saved and put back, not simply cleared, so that a caller that has already set applying_
    // keeps it. While set, it stops sectionResized from storing these widths as the user's.
    bool was = applying_;
    applying_ = true;
    QHeaderView* h = tree_->header();
    TListColumns* cols = owner_->Columns;
    // The header can have a different number of sections than the control has columns, before a
    // reset or when there are no columns at all.
    for (int i = 0; i < cols->Count && i < h->count(); ++i)
        h->resizeSection(i, cols->Items[i]->width_);
    applying_ = was;
}

// Brings Qt up to date with the control. The order matters: rows are sorted into place, then
// published, and only then are selection and focus pushed, since those need indexes of published
// rows.
void ListViewImpl::Sync()
{
    // PlaceNow may let events through, and a paint among them calls Sync again; that inner call
    // returns here.
    if (syncing_ || !container_ || !tree_)
        return;
    syncing_ = true;
    std::weak_ptr<int> alive = this->alive;
    // Clears syncing_ on every way out, but only while the object that holds the flag still
    // exists.
    struct Done {
        std::weak_ptr<int> alive;
        bool& f;
        ~Done()
        {
            if (!alive.expired())
                f = false;
        }
    } done{alive, syncing_};

    // Complete rows first go to their places; a comparison that fails is reported like any
    // exception escaping a handler, and the rows keep their order.
    Guarded(owner_, [&] { owner_->PlaceNow(); });
    if (alive.expired())
        return; // deleted while a long sort let events through

    int rows = static_cast<int>(owner_->rows_.size());
    // With 100 rows published, a count of 90 leads to a reset, because it isn't known which rows
    // went. A count of 103 is handled below as an insertion of rows 100 to 102, which keeps Qt's
    // selection and scroll position.
    if (reset_ || model_->published > rows) {
        reset_ = false;
        applying_ = true;
        model_->BeginReset();
        model_->published = rows;
        model_->EndReset();
        applying_ = false;
        if (columnsDirty_) {
            columnsDirty_ = false;
            ApplyColumns();
        }
        // A reset empties Qt's selection and current index, so both have to be pushed again.
        selectionDirty_ = true;
        currentDirty_ = true;
    } else if (model_->published < rows) {
        int first = model_->published;
        model_->BeginInsert(first, rows - 1);
        model_->published = rows;
        model_->EndInsert();
        // New rows may have been selected before Qt knew of them. The selection is pushed again
        // only if one of them is.
        bool anySelected = false;
        for (int r = first; r < rows && !anySelected; ++r)
            anySelected = owner_->rows_[static_cast<std::size_t>(r)]->GetSelected();
        if (anySelected)
            selectionDirty_ = true;
    }
    if (selectionDirty_)
        PushSelection();
    if (currentDirty_)
        PushCurrent();
    if (dataDirty_) {
        dataDirty_ = false;
        if (QAbstractItemView* v = CurrentView())
            v->viewport()->update();
    }
}

// Replaces Qt's selection with the control's. Neighbouring rows are joined into one range:
// selected rows 1, 2 and 5 become the ranges 1 to 2 and 5 to 5, which keeps a large selection
// small for Qt.
void ListViewImpl::PushSelection()
{
    selectionDirty_ = false;
    QItemSelection sel;
    auto& rows = owner_->rows_;
    int n = std::min<int>(model_->published, static_cast<int>(rows.size()));
    int columns = model_->columnCount();
    // With nothing selected the scan is skipped, and the empty selection below clears Qt's.
    if (owner_->SelCount > 0) {
        for (int r = 0; r < n;) {
            if (!rows[static_cast<std::size_t>(r)]->GetSelected()) {
                ++r;
                continue;
            }
            int first = r;
            while (r < n && rows[static_cast<std::size_t>(r)]->GetSelected())
                ++r;
            sel.append(QItemSelectionRange(model_->index(first, 0), model_->index(r - 1, columns - 1)));
        }
    }
    // Keeps FromQtSelection from reporting this to the control as a user's choice.
    applying_ = true;
    selection_->select(sel, QItemSelectionModel::ClearAndSelect);
    applying_ = false;
}

void ListViewImpl::PushCurrent()
{
    currentDirty_ = false;
    applying_ = true;
    // NoUpdate moves the current row without touching the selection. If no item is focused, the
    // index is invalid and Qt has no current row.
    selection_->setCurrentIndex(IndexOf(owner_->focused_), QItemSelectionModel::NoUpdate);
    applying_ = false;
}

void ListViewImpl::FromQtSelection(const QItemSelection& selected, const QItemSelection& deselected)
{
    if (applying_)
        return;
    TCustomListView* c = owner_;
    std::vector<std::pair<TListItem*, bool>> changes;
    auto collect = [&](const QItemSelection& s, bool on) {
        for (const QItemSelectionRange& range : s)
            for (int r = range.top(); r <= range.bottom(); ++r)
                if (TListItem* item = RowItem(r); item && item->GetSelected() != on)
                    changes.emplace_back(item, on);
    };
    collect(deselected, false);
    collect(selected, true);
    if (changes.empty())
        return;
    const bool handlers = c->OnChanging || c->OnChange || c->OnSelectItem;
    applying_ = true;
    bool refused = false;
    if (!c->MultiSelect && c->OnChanging) {
        // One row takes the place of another, or neither changes.
        // Plain names rather than structured bindings: clang 14 lets no lambda capture those.
        for (const auto& change : changes) {
            TListItem* item = change.first;
            if (!refused)
                Guarded(c, [&] { refused = !c->CanChange(item, ctState); });
        }
        if (!refused)
            for (const auto& change : changes) {
                TListItem* item = change.first;
                const bool on = change.second;
                if (c->Holds(item) && item->GetSelected() != on)
                    Guarded(c, [&] { c->SelectedChanged(item, on); });
            }
    } else {
        const std::uint64_t before = generation;
        for (const auto& change : changes) {
            TListItem* item = change.first;
            const bool on = change.second;
            if (handlers && generation != before && !c->Holds(item))
                continue;
            bool allow = false;
            Guarded(c, [&] { allow = item->GetSelected() != on && c->CanChange(item, ctState); });
            if (!allow) {
                refused = true;
                continue;
            }
            Guarded(c, [&] { c->SelectedChanged(item, on); });
        }
    }
    applying_ = false;
    // What the view shows goes back to what the rows hold: a refused change, or one that a
    // handler made meanwhile.
    if (refused || handlers) {
        selectionDirty_ = true;
        Schedule();
    }
}

void ListViewImpl::FromQtCurrent(const QModelIndex& current)
{
    if (applying_)
        return;
    TCustomListView* c = owner_;
    TListItem* item = RowItem(current.row());
    TListItem* old = c->focused_;
    if (item == old)
        return;
    bool allow = false;
    Guarded(c,
            [&] { allow = (!old || c->CanChange(old, ctState)) && (!item || c->CanChange(item, ctState)); });
    if (!allow) {
        currentDirty_ = true;
        Schedule();
        return;
    }
    c->focused_ = item;
    if (!c->OnChange)
        return;
    Guarded(c, [&] {
        if (old && c->Holds(old))
            c->Change(old, ctState);
        if (item && c->focused_ == item)
            c->Change(item, ctState);
    });
    currentDirty_ = true;
    Schedule();
}

} // namespace vcl_qt

// ---- TCustomListView: the control ----

using vcl_qt::ListViewImpl;

TCustomListView::TCustomListView(TComponent* AOwner)
    : TWinControl(AOwner), impl_(std::make_unique<ListViewImpl>(this))
{
    SetWidget(impl_->Container());
    Color = clWindow;
    // Keys the views do not use travel on to the control's widget, where the layer reports them;
    // the views report the ones they use (KeyUsed) and the mouse presses (AfterPress) themselves.
}

TCustomListView::~TCustomListView()
{
    // The handlers are dropped first, so that deleting the rows doesn't call into the program. The
    // rows then go while impl_ still exists, and impl_ goes last.
    OnDeletion = nullptr;
    OnSelectItem = nullptr;
    OnCompare = nullptr;
    rows_.clear();
    impl_.reset();
}

QWidget* TCustomListView::ViewWidget() const
{
    return impl_->CurrentView();
}

void TCustomListView::HandleNeeded()
{
    if (windowCreated_)
        return;
    // Set before CreateWnd, so that a call coming back here while the window is being created
    // returns at once.
    windowCreated_ = true;
    CreateWnd();
}

void TCustomListView::Repaint()
{
    impl_->Sync();
    if (QAbstractItemView* view = impl_->CurrentView())
        view->viewport()->repaint();
}

void TCustomListView::SetVisible(bool v)
{
    TWinControl::SetVisible(v);
    // Publishes pending rows now and not at the next turn of the event loop.
    if (v)
        impl_->Sync();
}

void TCustomListView::SetViewStyle(TViewStyle v)
{
    if (v == viewStyle_)
        return;
    viewStyle_ = v;
    impl_->ViewStyleChanged();
}

void TCustomListView::SetReadOnly(bool v)
{
    readOnly_ = v;
    if (v)
        impl_->CancelEdit();
}

bool TCustomListView::IsEditing() const
{
    return impl_->Editing();
}

void TCustomListView::SetMultiSelect(bool v)
{
    multiSelect_ = v;
    impl_->OptionsChanged();
    // Single selection allows one row at most. The item to keep is fetched before ClearSelection,
    // after which there would be none to find.
    if (!v && selCount_ > 1) {
        TListItem* keep = GetSelected();
        ClearSelection();
        keep->SetSelected(true);
    }
}

void TCustomListView::SetRowSelect(bool v)
{
    rowSelect_ = v;
    impl_->OptionsChanged();
}

void TCustomListView::SetHideSelection(bool v)
{
    hideSelection_ = v;
    impl_->ApplyPalette();
}

void TCustomListView::SetColumnClick(bool v)
{
    columnClick_ = v;
    impl_->OptionsChanged();
}

void TCustomListView::ApplyColor()
{
    impl_->ApplyPalette();
}

void TCustomListView::ApplyTabStop()
{
    impl_->OptionsChanged();
}

void TCustomListView::SetBorderStyle(TBorderStyle v)
{
    borderStyle_ = v == bsNone ? bsNone : bsSingle;
    impl_->OptionsChanged();
}

void TIconOptions::SetArrangement(TIconArrangement v)
{
    arrangement_ = v;
    view_->impl_->ViewStyleChanged();
}

void TIconOptions::SetAutoArrange(bool v)
{
    autoArrange_ = v;
    view_->impl_->ViewStyleChanged();
}

void TIconOptions::SetWrapText(bool v)
{
    wrapText_ = v;
    view_->impl_->ViewStyleChanged();
}

void TIconOptions::Assign(const TIconOptions* source)
{
    arrangement_ = source->arrangement_;
    autoArrange_ = source->autoArrange_;
    wrapText_ = source->wrapText_;
    view_->impl_->ViewStyleChanged();
}

void TCustomListView::SetShowColumnHeaders(bool v)
{
    showColumnHeaders_ = v;
    impl_->OptionsChanged();
}

void TCustomListView::SetHeaderDragDrop(bool v)
{
    headerDragDrop_ = v;
    impl_->OptionsChanged();
}

void TCustomListView::SetAllocBy(int v)
{
    // Negative values are stored as zero.
    allocBy_ = v < 0 ? 0 : v;
}

void TCustomListView::SetSmallImages(TImageList* v)
{
    smallImages_ = v;
    // Goes through ViewStyleChanged because the new list's picture size sets the icon size of the
    // view; that call also schedules a repaint.
    impl_->ViewStyleChanged();
}

void TCustomListView::SetLargeImages(TImageList* v)
{
    largeImages_ = v;
    impl_->ViewStyleChanged();
}

// X and Y are relative to the control's widget. Sync runs first so that rows added a moment ago
// are found. A point outside the viewport, such as one on the column header, gives null.
TListItem* TCustomListView::GetItemAt(int X, int Y)
{
    impl_->Sync();
    QAbstractItemView* view = impl_->CurrentView();
    QWidget* w = Widget();
    if (!view || !w)
        return nullptr;
    QWidget* vp = view->viewport();
    QPoint p = vp->mapFrom(w, QPoint(X, Y));
    if (!vp->rect().contains(p))
        return nullptr;
    QModelIndex index = view->indexAt(p);
    return index.isValid() ? impl_->RowItem(index.row()) : nullptr;
}

TRect TCustomListView::ItemRect(TListItem* item)
{
    impl_->Sync();
    QAbstractItemView* view = impl_->CurrentView();
    QWidget* w = Widget();
    QModelIndex index = impl_->IndexOf(item);
    // An item without a published row has no place on the screen, and the result is an empty
    // rectangle.
    if (!view || !w || !index.isValid())
        return {};
    QRect r = view->visualRect(index);
    if (view == impl_->Tree()) {
        // The whole row, across every column.
        QRect last = view->visualRect(index.siblingAtColumn(view->model()->columnCount() - 1));
        r = r.united(last);
    }
    QPoint tl = view->viewport()->mapTo(w, r.topLeft());
    // Right and bottom lie one past the last pixel: a row at x 10 with a width of 100 gives Left
    // 10 and Right 110, where QRect::right would say 109.
    return TRect{tl.x(), tl.y(), tl.x() + r.width(), tl.y() + r.height()};
}

void TCustomListView::MakeVisible(TListItem* item)
{
    // Publishes the item if it was just added; without an index there would be nothing to scroll
    // to.
    impl_->Sync();
    if (QAbstractItemView* view = impl_->CurrentView())
        if (QModelIndex index = impl_->IndexOf(item); index.isValid())
            view->scrollTo(index);
}
