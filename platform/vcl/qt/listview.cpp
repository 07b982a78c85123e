#include <QApplication>
#include <QFontMetrics>
#include <QHeaderView>
#include <QKeyEvent>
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
    return parent.isValid() ? 0 : published;
}

int ListModel::columnCount(const QModelIndex& parent) const
{
    if (parent.isValid())
        return 0;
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
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

// ---- Views ----

// Captions too wide for their column are cut in the middle, as file managers cut names: the end of
// a name (its extension, a drive's letter) stays in sight. The other columns are cut at the end.
class CaptionDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        option->textElideMode = Qt::ElideMiddle;
    }
};

namespace {
// The native list view's rules for a click (see ComCtrls.h); keys keep Qt's own rules.
QItemSelectionModel::SelectionFlags NativeCommand(const QAbstractItemView* view, const QModelIndex& index,
                                                  const QEvent* event, bool multi)
{
    using SF = QItemSelectionModel;
    const auto rows = SF::Rows;
    if (!event)
        return SF::NoUpdate;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
        auto* me = static_cast<const QMouseEvent*>(event);
        bool ctrl = multi && (me->modifiers() & Qt::ControlModifier);
        bool shift = multi && (me->modifiers() & Qt::ShiftModifier);
        if (me->button() == Qt::RightButton) {
            if (!index.isValid())
                return SF::Clear | rows;
            if (view->selectionModel()->isSelected(index))
                return SF::NoUpdate;
            return SF::ClearAndSelect | rows;
        }
        if (me->button() != Qt::LeftButton)
            return SF::NoUpdate;
        if (!index.isValid())
            return (ctrl || shift) ? SF::NoUpdate : SF::Clear | rows;
        if (shift)
            return (ctrl ? SF::SelectCurrent : SF::ClearAndSelect | SF::Current) | rows;
        if (ctrl)
            return SF::Toggle | rows;
        return SF::ClearAndSelect | rows;
    }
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
    return NativeCommand(view, index, event, owner_->MultiSelect);
}

template <class View>
QItemSelectionModel::SelectionFlags ListItemView<View>::selectionCommand(const QModelIndex& index,
                                                                         const QEvent* event) const
{
    if (IsMouse(event))
        return impl_->Command(this, index, event);
    return View::selectionCommand(index, event);
}

template <class View> void ListItemView<View>::mousePressEvent(QMouseEvent* e)
{
    impl_->Sync();
    View::mousePressEvent(e);
    impl_->EmptySpace(this, e);
    impl_->AfterPress(this, e, false);
}

template <class View> void ListItemView<View>::mouseReleaseEvent(QMouseEvent* e)
{
    View::mouseReleaseEvent(e);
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
    // The second click of a double click selects as a press does.
    View::mousePressEvent(e);
    impl_->EmptySpace(this, e);
    impl_->AfterPress(this, e, true);
}

template <class View> void ListItemView<View>::mouseMoveEvent(QMouseEvent* e)
{
    // No drag selection: the native list view drags rows, which the program does not use.
    e->accept();
}

template <class View> void ListItemView<View>::keyPressEvent(QKeyEvent* e)
{
    impl_->Sync();
    View::keyPressEvent(e);
    // A key the view used does not reach the control's own key handling; report it here.
    if (e->isAccepted())
        impl_->KeyUsed(e);
}

template <class View> void ListItemView<View>::paintEvent(QPaintEvent* e)
{
    impl_->Sync();
    View::paintEvent(e);
}

template class ListItemView<QTreeView>;
template class ListItemView<QListView>;

void ListViewImpl::EmptySpace(QAbstractItemView* view, QMouseEvent* e)
{
    // Qt leaves a press on empty space to the release; the native list clears at once.
    QModelIndex index = view->indexAt(e->position().toPoint());
    if (!index.isValid() && (Command(view, index, e) & QItemSelectionModel::Clear))
        view->selectionModel()->clearSelection();
}

void ListViewImpl::KeyUsed(QKeyEvent* e)
{
    WORD key = VirtualKey(e->key());
    if (key == 0)
        return;
    TShiftState shift = ShiftState(e->modifiers());
    Guarded(owner_, [&] { owner_->DoKeyDown(key, shift); });
}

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
    tree_->setItemDelegateForColumn(0, new CaptionDelegate(tree_));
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
    ViewStyleChanged();
    OptionsChanged();
    container_->installEventFilter(&showWatch_);
}

bool ListViewImpl::ShowWatch::eventFilter(QObject*, QEvent* e)
{
    if (e->type() == QEvent::Show && !impl->owner_->HandleAllocated()) {
        TCustomListView* c = impl->owner_;
        Guarded(c, [&] { c->HandleNeeded(); });
    }
    return false;
}

ListViewImpl::~ListViewImpl()
{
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
    if (row < 0 || row >= model_->published || static_cast<std::size_t>(row) >= rows.size())
        return nullptr;
    return rows[static_cast<std::size_t>(row)].get();
}

QModelIndex ListViewImpl::IndexOf(const TListItem* item) const
{
    if (!item || static_cast<int>(item->index_) >= model_->published)
        return {};
    return model_->index(static_cast<int>(item->index_), 0);
}

void ListViewImpl::ProcessEvents()
{
    QCoreApplication* app = QCoreApplication::instance();
    if (app && QThread::currentThread() == app->thread())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

void ListViewImpl::Schedule()
{
    if (scheduled_ || owner_->updateCount_ > 0 || !container_)
        return;
    scheduled_ = true;
    QTimer::singleShot(0, container_, [this] {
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
    reset_ = true;
    Schedule();
}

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

void ListViewImpl::Forget(TListItem*) {}

void ListViewImpl::ViewStyleChanged()
{
    listItemSize_ = QSize();
    if (!tree_ || !icons_)
        return;
    TViewStyle s = owner_->ViewStyle;
    if (s == vsReport) {
        stack_->setCurrentWidget(tree_);
    } else {
        switch (s) {
        case vsIcon:
            // Labels wrap onto two lines under the icon, as the native icon view shows them.
            icons_->setViewMode(QListView::IconMode);
            icons_->setFlow(QListView::LeftToRight);
            icons_->setWrapping(true);
            icons_->setWordWrap(true);
            icons_->setIconSize(QSize(32, 32));
            icons_->setGridSize(QSize(84, 72));
            break;
        case vsSmallIcon:
            icons_->setWordWrap(false);
            icons_->setViewMode(QListView::ListMode);
            icons_->setFlow(QListView::LeftToRight);
            icons_->setWrapping(true);
            icons_->setIconSize(QSize(16, 16));
            icons_->setGridSize(QSize(120, 20));
            break;
        default: // vsList
            icons_->setWordWrap(false);
            icons_->setViewMode(QListView::ListMode);
            icons_->setFlow(QListView::TopToBottom);
            icons_->setWrapping(true);
            icons_->setIconSize(QSize(16, 16));
            icons_->setGridSize(QSize());
            break;
        }
        icons_->setMovement(QListView::Static);
        stack_->setCurrentWidget(icons_);
    }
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
}

void ListViewImpl::ApplyColumns()
{
    if (!tree_)
        return;
    bool was = applying_;
    applying_ = true;
    QHeaderView* h = tree_->header();
    TListColumns* cols = owner_->Columns;
    for (int i = 0; i < cols->Count && i < h->count(); ++i)
        h->resizeSection(i, cols->Items[i]->width_);
    applying_ = was;
}

void ListViewImpl::Sync()
{
    if (syncing_ || !container_ || !tree_)
        return;
    syncing_ = true;
    std::weak_ptr<int> alive = this->alive;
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
        selectionDirty_ = true;
        currentDirty_ = true;
    } else if (model_->published < rows) {
        int first = model_->published;
        model_->BeginInsert(first, rows - 1);
        model_->published = rows;
        model_->EndInsert();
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

void ListViewImpl::PushSelection()
{
    selectionDirty_ = false;
    QItemSelection sel;
    auto& rows = owner_->rows_;
    int n = std::min<int>(model_->published, static_cast<int>(rows.size()));
    int columns = model_->columnCount();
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
    applying_ = true;
    selection_->select(sel, QItemSelectionModel::ClearAndSelect);
    applying_ = false;
}

void ListViewImpl::PushCurrent()
{
    currentDirty_ = false;
    applying_ = true;
    selection_->setCurrentIndex(IndexOf(owner_->focused_), QItemSelectionModel::NoUpdate);
    applying_ = false;
}

void ListViewImpl::FromQtSelection(const QItemSelection& selected, const QItemSelection& deselected)
{
    if (applying_)
        return;
    applying_ = true;
    auto apply = [&](const QItemSelection& s, bool on) {
        for (const QItemSelectionRange& range : s)
            for (int r = range.top(); r <= range.bottom(); ++r)
                if (TListItem* item = RowItem(r); item && item->GetSelected() != on)
                    Guarded(owner_, [&] { owner_->SelectedChanged(item, on); });
    };
    apply(deselected, false);
    apply(selected, true);
    applying_ = false;
}

void ListViewImpl::FromQtCurrent(const QModelIndex& current)
{
    if (applying_)
        return;
    owner_->focused_ = RowItem(current.row());
}

} // namespace vcl_qt

// ---- TCustomListView: the control ----

using vcl_qt::ListViewImpl;

TCustomListView::TCustomListView(TComponent* AOwner)
    : TWinControl(AOwner), impl_(std::make_unique<ListViewImpl>(this))
{
    SetWidget(impl_->Container());
    // Keys the views do not use travel on to the control's widget, where the layer reports them;
    // the views report the ones they use (KeyUsed) and the mouse presses (AfterPress) themselves.
}

TCustomListView::~TCustomListView()
{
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

void TCustomListView::SetMultiSelect(bool v)
{
    multiSelect_ = v;
    impl_->OptionsChanged();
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
    allocBy_ = v < 0 ? 0 : v;
}

void TCustomListView::SetSmallImages(TImageList* v)
{
    smallImages_ = v;
    impl_->ViewStyleChanged();
}

void TCustomListView::SetLargeImages(TImageList* v)
{
    largeImages_ = v;
    impl_->ViewStyleChanged();
}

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
    if (!view || !w || !index.isValid())
        return {};
    QRect r = view->visualRect(index);
    if (view == impl_->Tree()) {
        // The whole row, across every column.
        QRect last = view->visualRect(index.siblingAtColumn(view->model()->columnCount() - 1));
        r = r.united(last);
    }
    QPoint tl = view->viewport()->mapTo(w, r.topLeft());
    return TRect{tl.x(), tl.y(), tl.x() + r.width(), tl.y() + r.height()};
}

void TCustomListView::MakeVisible(TListItem* item)
{
    impl_->Sync();
    if (QAbstractItemView* view = impl_->CurrentView())
        if (QModelIndex index = impl_->IndexOf(item); index.isValid())
            view->scrollTo(index);
}
