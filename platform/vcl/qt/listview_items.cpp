// The list view's row store: rows, sub-items, columns, display order, keep-sorted placement and
// the selection flags. The Qt side (listview.cpp) shows what this holds.
#include <QString>
#include <algorithm>
#include <chrono>
#include <cstring>
#include <exception>
#include <functional>

#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/qt/listview_impl.h"

namespace {
[[noreturn]] void ListIndexError()
{
    throw EListError("List index out of bounds");
}

// A list view row holds C strings, as the native control does: text stops at a NUL byte.
std::string_view CText(const AnsiString& s)
{
    // The view points into s and is good only while s lives. Cutting at the NUL also protects the
    // rows' own format: text_ separates its fields with NUL bytes, so one inside a value would
    // read as an extra field that fields_ doesn't count.
    std::string_view v(s.str());
    if (auto nul = v.find('\0'); nul != std::string_view::npos)
        v = v.substr(0, nul);
    return v;
}
} // namespace

// ---- TListItemStrings ----

AnsiString TListItemStrings::Get(int index) const
{
    // Sub-item 0 is field 1 of the row, because field 0 holds the caption; hence the index + 1
    // here and in the other methods.
    if (index < 0 || index >= GetCount())
        IndexError(index);
    return AnsiString(std::string(item_->Field(index + 1)));
}

void TListItemStrings::Put(int index, const AnsiString& s)
{
    if (index < 0 || index >= GetCount())
        IndexError(index);
    item_->SetField(index + 1, CText(s));
    item_->Changed(false);
}

// fields_ counts the caption too, so a row with only a caption has fields_ == 1 and no sub-items.
int TListItemStrings::GetCount() const
{
    return item_->fields_ - 1;
}

// An index equal to GetCount() is allowed and appends. A new sub-item can make a waiting row
// complete, and the next Place() then moves it into the sorted part; a row already placed stays
// where it is.
void TListItemStrings::Insert(int index, const AnsiString& s)
{
    if (index < 0 || index > GetCount())
        IndexError(index);
    // Stops before the increment in InsertField would pass the 16-bit limit of the field count.
    if (item_->fields_ == UINT16_MAX)
        throw EListError("List capacity out of bounds");
    item_->InsertField(index + 1, CText(s));
    item_->Changed(false);
}

void TListItemStrings::Delete(int index)
{
    if (index < 0 || index >= GetCount())
        IndexError(index);
    item_->RemoveField(index + 1);
    item_->Changed(false);
}

void TListItemStrings::Clear()
{
    if (item_->fields_ == 1)
        return;
    // Cuts the text just before the first separator: in "ab\0c" field 1 starts at 3, so the text
    // shrinks to 2 bytes, "ab". With a single field there is no separator to find, hence the early
    // return above.
    item_->text_.resize(item_->FieldStart(1) - 1);
    item_->fields_ = 1;
    item_->Reindex();
    item_->Changed(false);
}

// ---- TListItem ----

TListItem::TListItem(TCustomListView* view) : view_(view) {}
TListItem::~TListItem() = default;

TListItems* TListItem::Owner() const noexcept
{
    return view_->Items;
}

// Walks over the separators to the first byte of a field. In "ab\0c\0" field 1 starts at 3 and
// field 2 at 5, the end of the text, as that field is empty. If there are too few separators the
// result is the text's size.
std::size_t TListItem::FieldStart(int field) const noexcept
{
    std::size_t pos = 0;
    for (int k = 0; k < field; ++k) {
        pos = text_.find('\0', pos);
        if (pos == std::string::npos)
            return text_.size();
        ++pos;
    }
    return pos;
}

// Rebuilds ends_, the end offsets of the first kIndexedFields fields, which lets Field() answer
// without scanning. It must run after every change to text_ or fields_, or Field() cuts the text
// at old offsets.
void TListItem::Reindex() noexcept
{
    std::size_t pos = 0;
    for (int k = 0; k < kIndexedFields; ++k) {
        std::size_t end = k < fields_ ? text_.find('\0', pos) : std::string::npos;
        if (k < fields_ && end == std::string::npos)
            end = text_.size();
        // 0xFFFF marks an entry as unusable, either because the row lacks that field or because
        // its end doesn't fit in 16 bits. Ends only grow, so the later entries are marked too, and
        // a valid entry has only valid ones before it.
        if (k >= fields_ || end >= 0xFFFF) {
            for (; k < kIndexedFields; ++k)
                ends_[k] = 0xFFFF;
            return;
        }
        ends_[k] = static_cast<std::uint16_t>(end);
        pos = end + 1;
    }
}

// Returns a view into text_, which the next change to the row's text can invalidate. A field that
// doesn't exist reads as empty, so a row with fewer sub-items than columns needs no special case.
std::string_view TListItem::Field(int field) const noexcept
{
    if (field < 0 || field >= fields_)
        return {};
    if (field < kIndexedFields && ends_[field] != 0xFFFF) {
        // A field begins one past the end of the one before it. For "ab\0c" the ends are 2 and 4,
        // so field 1 starts at 3 and is 1 byte long.
        const std::size_t start = field == 0 ? 0 : std::size_t{ends_[field - 1]} + 1;
        return std::string_view(text_).substr(start, ends_[field] - start);
    }
    // Fields past the index, or ending too far into the text for it, are found by scanning.
    std::size_t start = FieldStart(field);
    std::size_t end = text_.find('\0', start);
    if (end == std::string::npos)
        end = text_.size();
    return std::string_view(text_).substr(start, end - start);
}

// Replaces only the bytes between the separators, so the neighbouring fields and fields_ stay as
// they are. The text must hold no NUL; the callers pass it through CText first.
void TListItem::SetField(int field, std::string_view text)
{
    std::size_t start = FieldStart(field);
    std::size_t end = text_.find('\0', start);
    if (end == std::string::npos)
        end = text_.size();
    text_.replace(start, end - start, text);
    Reindex();
}

// Putting "x" at field 1 of "ab\0c" inserts "x\0" at offset 3 and gives "ab\0x\0c". At the end the
// separator goes before the new text instead, since the last field has none after it.
void TListItem::InsertField(int field, std::string_view text)
{
    if (field >= fields_) {
        text_.push_back('\0');
        text_.append(text);
    } else {
        std::size_t start = FieldStart(field);
        std::string piece(text);
        piece.push_back('\0');
        text_.insert(start, piece);
    }
    ++fields_;
    Reindex();
}

// The field must be 1 or higher: the caption has no separator before it to take. Removing field 1
// from "ab\0c\0d" erases "c\0" and leaves "ab\0d"; from "ab\0c" it erases "\0c" and leaves "ab".
void TListItem::RemoveField(int field)
{
    std::size_t start = FieldStart(field);
    std::size_t end = text_.find('\0', start);
    if (end == std::string::npos)
        text_.erase(start - 1); // the last field: take the separator before it
    else
        text_.erase(start, end - start + 1);
    --fields_;
    Reindex();
}

// Tells whether a row is ready to be sorted in: its caption has been assigned, even if to an empty
// text, and it has a field for each column. With three columns that means a caption and two
// sub-items. Until then a newly added row waits behind the sorted ones, so it isn't placed by a
// half-filled state.
bool TListItem::Complete() const noexcept
{
    return (flags_ & kCaptionSet) != 0 && fields_ >= view_->Columns->Count;
}

AnsiString TListItem::GetCaption() const
{
    return AnsiString(std::string(Field(0)));
}

void TListItem::SetCaption(const AnsiString& v)
{
    std::string_view text = CText(v);
    const bool changes = Field(0) != text;
    if (changes && !view_->CanChange(this, ctText))
        return;
    SetField(0, text);
    flags_ |= kCaptionSet;
    TSortType st = view_->sortType_;
    Changed(st == stText || st == stBoth);
    if (changes)
        view_->Change(this, ctText);
}

void TListItem::SetImageIndex(int v)
{
    if (v == imageIndex_ || !view_->CanChange(this, ctImage))
        return;
    imageIndex_ = v;
    Changed(false);
    view_->Change(this, ctImage);
}

void TListItem::SetData(void* v)
{
    data_ = v;
    TSortType st = view_->sortType_;
    Changed(st == stData || st == stBoth);
}

void TListItem::SetSelected(bool v)
{
    view_->ChangeSelected(this, v);
}

bool TListItem::GetFocused() const
{
    return view_->focused_ == this;
}

// Clearing the focus counts only for the row that has it; otherwise one row could take the focus
// away from another.
void TListItem::SetFocused(bool v)
{
    if (v)
        view_->SetItemFocused(this);
    else if (view_->focused_ == this)
        view_->SetItemFocused(nullptr);
}

// Place() comes first because rows waiting for their position would report an outdated one.
// Reading an index can therefore run a sort, with its OnCompare calls and event handling.
int TListItem::GetIndex() const
{
    view_->Place();
    return static_cast<int>(index_);
}

// DeleteRow destroys this object, so nothing here may touch the item after the call.
void TListItem::Delete()
{
    view_->DeleteRow(GetIndex());
}

void TListItem::Changed(bool placement)
{
    view_->RowChanged(this, placement);
}

// ---- TListItems ----

int TListItems::GetCount() const
{
    return static_cast<int>(view_->rows_.size());
}

// The index is checked after Place(), since a long sort handles events and the number of rows may
// differ afterwards.
TListItem* TListItems::GetItem(int index) const
{
    view_->Place();
    if (index < 0 || index >= GetCount())
        ListIndexError();
    return view_->rows_[static_cast<std::size_t>(index)].get();
}

TListItem* TListItems::Add()
{
    return view_->InsertRow(GetCount());
}

// The index refers to the display order, so waiting rows are placed before it is checked and used.
// Add() needs no placement, as it appends.
TListItem* TListItems::Insert(int index)
{
    view_->Place();
    if (index < 0 || index > GetCount())
        ListIndexError();
    return view_->InsertRow(index);
}

void TListItems::Clear()
{
    view_->ClearRows();
}

void TListItems::Delete(int index)
{
    view_->Place();
    if (index < 0 || index >= GetCount())
        ListIndexError();
    view_->DeleteRow(index);
}

void TListItems::BeginUpdate()
{
    ++view_->updateCount_;
}

// Updates nest: only the EndUpdate that brings the count back to 0 hands the collected changes to
// Qt. A surplus call is ignored and can't push the count below zero.
void TListItems::EndUpdate()
{
    if (view_->updateCount_ > 0 && --view_->updateCount_ == 0)
        view_->impl_->Sync();
}

// ---- Columns ----

void TListColumn::SetCaption(const AnsiString& v)
{
    caption_ = v;
    owner_->view_->impl_->ColumnChanged(index_);
}

int TListColumn::GetWidth() const
{
    return owner_->view_->impl_->ColumnWidth(index_, width_);
}

void TListColumn::SetWidth(int v)
{
    width_ = v;
    owner_->view_->impl_->ColumnChanged(index_);
}

void TListColumn::SetAlignment(TAlignment v)
{
    alignment_ = v;
    owner_->view_->impl_->ColumnChanged(index_);
}

TListColumns::~TListColumns() = default;

TListColumn* TListColumns::GetItem(int index) const
{
    if (index < 0 || index >= GetCount())
        ListIndexError();
    return columns_[static_cast<std::size_t>(index)].get();
}

// The new column's index is the count before it is added. Columns are held by pointer, so those
// returned earlier stay valid when the vector grows.
TListColumn* TListColumns::Add()
{
    columns_.push_back(std::make_unique<TListColumn>(this, GetCount()));
    view_->ColumnsChanged();
    return columns_.back().get();
}

void TListColumns::Clear()
{
    columns_.clear();
    view_->ColumnsChanged();
}

// ---- TCustomListView: the store ----

TListItem* TCustomListView::InsertRow(int index)
{
    // The caller has checked that index lies between 0 and the number of rows.
    auto pos = static_cast<std::size_t>(index);
    // AllocBy asks for room ahead of time; the store still grows geometrically, so a small step
    // never turns adding many rows into quadratic copying.
    if (allocBy_ > 0 && rows_.size() == rows_.capacity())
        rows_.reserve(std::max(rows_.size() + static_cast<std::size_t>(allocBy_), rows_.size() * 2));
    bool append = pos == rows_.size();
    rows_.insert(rows_.begin() + static_cast<std::ptrdiff_t>(pos), std::make_unique<TListItem>(this));
    TListItem* item = rows_[pos].get();
    // Rows below sortedCount_ are in order; those from it on wait. Inserting at 4 into 10 sorted
    // rows leaves 4 sorted, and the next Place() sorts the complete ones among the rest and merges
    // them in.
    if (pos < sortedCount_)
        sortedCount_ = pos; // the rows after it wait to be placed again
    Renumber(pos);
    ++impl_->generation;
    impl_->Structure(append ? vcl_qt::ListViewImpl::Change::Append : vcl_qt::ListViewImpl::Change::Reset);
    // OnInsert runs last, when the row has its index and all the counts are right, so the handler
    // may use the list. The row has no caption yet.
    if (OnInsert)
        OnInsert(this, item);
    return item;
}

void TCustomListView::DeleteRow(int index)
{
    // The index must be valid for the order as it stands; the callers run Place() first.
    auto pos = static_cast<std::size_t>(index);
    TListItem* item = rows_[pos].get();
    if (OnDeletion)
        OnDeletion(this, item);
    // The handler may have changed the list; find the row again.
    auto it = std::find_if(rows_.begin(), rows_.end(), [item](const auto& p) { return p.get() == item; });
    if (it == rows_.end())
        return;
    pos = static_cast<std::size_t>(it - rows_.begin());
    // Read after the handler, which may have selected or deselected the row.
    if (item->GetSelected())
        --selCount_;
    if (focused_ == item)
        focused_ = nullptr;
    impl_->Forget(item);
    // Keeps the row alive until the method returns, because its selected flag is read again after
    // it has left rows_.
    std::unique_ptr<TListItem> gone = std::move(*it);
    rows_.erase(it);
    // Taking out a sorted row leaves the others in order, so no new sort is needed.
    if (pos < sortedCount_)
        --sortedCount_;
    Renumber(pos);
    ++impl_->generation;
    impl_->Structure(vcl_qt::ListViewImpl::Change::Reset);
    if (item->GetSelected())
        impl_->SelectionChanged();
}

void TCustomListView::ClearRows()
{
    if (OnDeletion) {
        // Display order, as the rows stand now; a handler that deletes rows itself is allowed.
        std::vector<TListItem*> snapshot;
        snapshot.reserve(rows_.size());
        for (auto& r : rows_)
            snapshot.push_back(r.get());
        for (TListItem* item : snapshot)
            if (std::any_of(rows_.begin(), rows_.end(), [item](const auto& p) { return p.get() == item; }))
                OnDeletion(this, item);
    }
    // Remembered now because selCount_ is reset below, and SelectionChanged is to run only once
    // the store is empty and consistent.
    bool hadSelection = selCount_ > 0;
    for (auto& r : rows_)
        impl_->Forget(r.get());
    rows_.clear();
    rows_.shrink_to_fit();
    sortedCount_ = 0;
    needFullSort_ = false;
    ++impl_->generation;
    selCount_ = 0;
    focused_ = nullptr;
    impl_->Structure(vcl_qt::ListViewImpl::Change::Reset);
    if (hadSelection)
        impl_->SelectionChanged();
}

// A placed row whose sort key changed may be anywhere in the order, so the whole list must be
// sorted again. A waiting row needs no mark, as it is still to be placed. The sort itself runs at
// the next Place(), so many changes share one. Clearing placeFailed lets a list whose last sort
// threw try again.
void TCustomListView::RowChanged(TListItem* item, bool placement)
{
    impl_->placeFailed = false;
    if (placement && sortType_ != stNone && item->index_ < sortedCount_)
        needFullSort_ = true;
    impl_->DataChanged();
}

void TCustomListView::SelectedChanged(TListItem* item, bool selected)
{
    if (selected)
        item->flags_ |= TListItem::kSelected;
    else
        item->flags_ &= static_cast<std::uint8_t>(~TListItem::kSelected);
    selCount_ += selected ? 1 : -1;
    impl_->SelectionChanged();
    if (!OnChange && !OnSelectItem)
        return;
    const std::uint64_t generation = impl_->generation;
    Change(item, ctState);
    if (OnSelectItem && (impl_->generation == generation || Holds(item)))
        OnSelectItem(this, item, selected);
}

void TCustomListView::ChangeSelected(TListItem* item, bool selected)
{
    if (item->GetSelected() == selected || !CanChange(item, ctState))
        return;
    if (selected && !multiSelect_ && selCount_ > 0) {
        // The row takes the place of the one selected before, or neither changes.
        std::vector<TListItem*> before;
        for (auto& r : rows_)
            if (r->GetSelected())
                before.push_back(r.get());
        for (TListItem* other : before)
            if (!CanChange(other, ctState))
                return;
        for (TListItem* other : before)
            if (Holds(other) && other->GetSelected())
                SelectedChanged(other, false);
        if (!Holds(item))
            return;
    }
    if (item->GetSelected() != selected)
        SelectedChanged(item, selected);
}

bool TCustomListView::Holds(const TListItem* item) const
{
    return std::any_of(rows_.begin(), rows_.end(), [item](const auto& r) { return r.get() == item; });
}

bool TCustomListView::CanChange(TListItem* Item, TItemChange Change)
{
    bool allow = true;
    if (OnChanging)
        OnChanging(this, Item, Change, allow);
    return allow;
}

void TCustomListView::Change(TListItem* Item, TItemChange Change)
{
    if (OnChange)
        OnChange(this, Item, Change);
}

bool TCustomListView::CanEdit(TListItem* Item)
{
    bool allow = true;
    if (OnEditing)
        OnEditing(this, Item, allow);
    return allow;
}

void TCustomListView::Edit(TListItem* Item, const AnsiString& Text)
{
    AnsiString s = Text;
    if (OnEdited) {
        const std::uint64_t generation = impl_->generation;
        OnEdited(this, Item, s);
        if (impl_->generation != generation && !Holds(Item))
            return; // the handler deleted the row
    }
    Item->Caption = s;
}

// Complete() depends on the number of columns, so rows that were waiting may now be ready; a sort
// that failed before gets another chance.
void TCustomListView::ColumnsChanged()
{
    impl_->placeFailed = false;
    impl_->ColumnsChanged();
}

// Keeps index_ equal to the row's position in rows_. Rows before from haven't moved and are
// skipped.
void TCustomListView::Renumber(std::size_t from)
{
    for (std::size_t k = from; k < rows_.size(); ++k)
        rows_[k]->index_ = static_cast<std::uint32_t>(k);
}

// The getters are const but may have to bring the order up to date first, hence the cast.
void TCustomListView::Place() const
{
    const_cast<TCustomListView*>(this)->PlaceNow();
}

// Sorts only when something waits: everything if a placed row's key changed, otherwise just the
// tail. While a sort runs, placing makes nested calls return at once, so an OnCompare handler that
// reads an index sees the order from before the sort instead of starting another.
void TCustomListView::PlaceNow()
{
    if (sortType_ == stNone || impl_->placing || impl_->placeFailed)
        return;
    bool tailWaits = false;
    // Incomplete rows alone are no reason to sort: with 3 of 5 rows sorted and the other two
    // lacking captions, nothing happens until one of them is complete.
    if (!needFullSort_)
        for (std::size_t k = sortedCount_; k < rows_.size(); ++k)
            if (rows_[k]->Complete()) {
                tailWaits = true;
                break;
            }
    if (!needFullSort_ && !tailWaits)
        return;
    try {
        SortRows(DefaultRule(), 0, !needFullSort_);
    } catch (...) {
        // Abandoned: the order stays as it is until the rows change again.
        impl_->placeFailed = true;
        throw;
    }
}

// OnCompare wins over the sort type. Without it stData orders by the pointer's value, and the
// other types, stNone included, by caption, so AlphaSort works on a list that doesn't keep itself
// sorted.
TLVCompare TCustomListView::DefaultRule() const
{
    auto* self = const_cast<TCustomListView*>(this);
    if (OnCompare)
        return [self](TListItem* a, TListItem* b, int data) {
            int result = 0;
            self->OnCompare(self, a, b, data, result);
            return result;
        };
    if (sortType_ == stData)
        return [](TListItem* a, TListItem* b, int) {
            auto x = reinterpret_cast<std::uintptr_t>(a->data_),
                 y = reinterpret_cast<std::uintptr_t>(b->data_);
            // Compares instead of subtracting, because a difference of two pointer-sized values
            // may not fit in an int.
            return x < y ? -1 : (x > y ? 1 : 0);
        };
    return [](TListItem* a, TListItem* b, int) {
        std::string_view x = a->Field(0), y = b->Field(0);
        return QString::localeAwareCompare(QString::fromUtf8(x.data(), static_cast<qsizetype>(x.size())),
                                           QString::fromUtf8(y.data(), static_cast<qsizetype>(y.size())));
    };
}

namespace {
// A stable merge sort that asks only "belongs after" and lets the window handle its events every
// few dozen milliseconds, so that sorting a million rows never holds the window for long. Yield()
// returns false when the rows went stale meanwhile (the sort then stops without a result).
class CooperativeSort {
public:
    using Before = std::function<bool(TListItem*, TListItem*)>;
    CooperativeSort(Before before, std::function<bool()> yield)
        : before_(std::move(before)), yield_(std::move(yield))
    {
    }

    // A natural merge sort: runs already in order (or strictly reversed) are taken as they are, so
    // a list sorted again, by a column of equal values, or in the other direction costs one pass.
    bool Sort(std::vector<TListItem*>& v)
    {
        const std::size_t n = v.size();
        if (n < 2)
            return true;
        constexpr std::size_t kRun = 32;
        // Holds the borders of the sorted runs: run i reaches from bounds[i] up to bounds[i + 1].
        // A list already in order ends with just {0, n} and needs no merge.
        std::vector<std::size_t> bounds{0};
        for (std::size_t lo = 0; lo < n;) {
            std::size_t hi = lo + 1;
            if (hi < n && Less(v[hi], v[lo])) {
                // Strictly descending holds no two equal rows, so reversing it keeps the sort stable.
                while (hi < n && Less(v[hi], v[hi - 1]))
                    if (++hi; !Tick())
                        return false;
                std::reverse(v.begin() + lo, v.begin() + hi);
            } else {
                while (hi < n && !Less(v[hi], v[hi - 1]))
                    if (++hi; !Tick())
                        return false;
            }
            // A short run grows to kRun by insertion.
            const std::size_t end = std::min(n, std::max(hi, lo + kRun));
            // The rows from lo to hi are already sorted. Each further one moves left only past
            // rows it must strictly precede, so equal rows keep their order.
            for (std::size_t i = hi; i < end; ++i) {
                TListItem* x = v[i];
                std::size_t j = i;
                while (j > lo && Less(x, v[j - 1])) {
                    v[j] = v[j - 1];
                    --j;
                }
                v[j] = x;
            }
            bounds.push_back(end);
            lo = end;
            if (!Tick())
                return false;
        }
        std::vector<TListItem*> buffer(n);
        // Each pass merges neighbouring runs in pairs into buffer and swaps it with v. Borders {0,
        // 32, 64, 80} become {0, 64, 80}, the last run being copied unchanged, and then {0, 80}.
        while (bounds.size() > 2) {
            std::vector<std::size_t> merged{0};
            std::size_t k = 0;
            for (; k + 2 < bounds.size(); k += 2) {
                if (!MergeInto(v.begin() + bounds[k], v.begin() + bounds[k + 1], v.begin() + bounds[k + 1],
                               v.begin() + bounds[k + 2], buffer.begin() + bounds[k]))
                    return false;
                merged.push_back(bounds[k + 2]);
            }
            if (k + 1 < bounds.size()) { // an odd run left over
                std::copy(v.begin() + bounds[k], v.begin() + bounds[k + 1], buffer.begin() + bounds[k]);
                merged.push_back(bounds[k + 1]);
            }
            v.swap(buffer);
            bounds.swap(merged);
        }
        return true;
    }

    // Stable merge of two sorted ranges (the first wins ties) into out.
    template <class It, class Out> bool MergeInto(It a, It aEnd, It b, It bEnd, Out out)
    {
        // Already in order: the second range starts no earlier than the first ends.
        if (a != aEnd && b != bEnd && !Less(*b, *(aEnd - 1))) {
            out = std::copy(a, aEnd, out);
            std::copy(b, bEnd, out);
            return Tick();
        }
        while (a != aEnd && b != bEnd) {
            // Rows lie scattered in memory: fetch those the next comparisons will read early.
            Prefetch(a, aEnd);
            Prefetch(b, bEnd);
            // The second range is taken only when its row strictly precedes, which is what gives
            // ties to the first.
            if (Less(*b, *a))
                *out++ = *b++;
            else
                *out++ = *a++;
            if (!Tick())
                return false;
        }
        out = std::copy(a, aEnd, out);
        std::copy(b, bEnd, out);
        return true;
    }

private:
    template <class It> static void Prefetch(It at, It end)
    {
        // The row object is fetched 16 steps ahead and its text 8 ahead: finding the text means
        // reading the object, which should have arrived by then.
        constexpr std::ptrdiff_t kItem = 16, kText = 8;
        if (end - at > kItem)
            __builtin_prefetch(*(at + kItem));
        if (end - at > kText)
            __builtin_prefetch((*(at + kText))->TextStorage());
    }
    bool Less(TListItem* x, TListItem* y)
    {
        ++count_;
        return before_(x, y);
    }
    // Returns false when the sort must stop. The clock is read only after at least 2048 further
    // comparisons, and events are handled only if 40 ms have passed since the last time, so the
    // check costs little in the inner loops.
    bool Tick()
    {
        if (int every = vcl_qt::ListViewImpl::yieldEveryForTesting; every > 0 && count_ % every == 0)
            return yield_();
        if (count_ < next_)
            return true;
        next_ = count_ + 2048;
        auto now = std::chrono::steady_clock::now();
        if (now - last_ < std::chrono::milliseconds(40))
            return true;
        longest_ = std::max(longest_, now - last_);
        bool fresh = yield_();
        // Taken again after the yield, so that time spent handling events doesn't count as time
        // the sort held the window.
        last_ = std::chrono::steady_clock::now();
        return fresh;
    }

public:
    // The longest stretch so far without handling events (up to now).
    std::chrono::steady_clock::duration Longest() const
    {
        return std::max(longest_, std::chrono::steady_clock::now() - last_);
    }

private:
    Before before_;
    std::function<bool()> yield_;
    std::uint64_t count_ = 0;
    std::uint64_t next_ = 2048;
    std::chrono::steady_clock::time_point last_ = std::chrono::steady_clock::now();
    std::chrono::steady_clock::duration longest_{};
};
} // namespace

// Sorts pointers to the rows and leaves rows_ alone until the order is complete, so a sort that
// stops or throws leaves the old order in place. With onlyTail the first sortedCount_ rows are
// taken as sorted and the waiting ones merged in.
void TCustomListView::SortRows(const TLVCompare& rule, int data, bool onlyTail)
{
    std::weak_ptr<int> alive = impl_->alive;
    struct Guard {
        std::weak_ptr<int> alive;
        bool& flag;
        bool was;
        Guard(std::weak_ptr<int> a, bool& f) : alive(std::move(a)), flag(f), was(f) { flag = true; }
        // The flag lives in the impl, which may be gone after events were handled, so it is
        // written only while alive holds. Restoring the old value keeps placing set for an outer
        // sort when a nested one ends.
        ~Guard()
        {
            if (!alive.expired())
                flag = was;
        }
    } guard(alive, impl_->placing);

    // "a goes before b" exactly when b belongs after a; rows that do not compare so keep their
    // relative order (stable sort, stable merge).
    auto before = [&](TListItem* a, TListItem* b) { return rule(b, a, data) > 0; };
    // A sort started while events are handled raises the number too, so the outer one finds itself
    // stale and gives up.
    const std::uint64_t generation = ++impl_->generation;
    auto* impl = impl_.get();
    auto yield = [alive, generation, impl] {
        vcl_qt::ListViewImpl::ProcessEvents();
        // alive is tested first, as impl may be read only if the list view still exists.
        return !alive.expired() && impl->generation == generation;
    };
    struct Failure {
        std::weak_ptr<int> alive;
        bool& failed;
        // Compared with the count on leaving, this tells an exception thrown by this sort from one
        // already in flight when it started.
        int exceptions = std::uncaught_exceptions();
        ~Failure()
        {
            if (std::uncaught_exceptions() > exceptions && !alive.expired())
                failed = true; // abandoned: not retried until the rows change
        }
    } failure{alive, impl_->placeFailed};

    std::vector<TListItem*> placed, waiting, incomplete;
    std::size_t from = onlyTail ? sortedCount_ : 0;
    placed.reserve(from);
    for (std::size_t k = 0; k < from; ++k)
        placed.push_back(rows_[k].get());
    for (std::size_t k = from; k < rows_.size(); ++k)
        (rows_[k]->Complete() ? waiting : incomplete).push_back(rows_[k].get());
    CooperativeSort sorter(before, yield);
    std::vector<TListItem*> order(placed.size() + waiting.size());
    if (!sorter.Sort(waiting) ||
        !sorter.MergeInto(placed.begin(), placed.end(), waiting.begin(), waiting.end(), order.begin())) {
        // Stale: the rows changed while the window handled events. A list that keeps itself
        // sorted sorts again at the next look; the list view itself may be gone.
        if (!alive.expired() && !onlyTail)
            needFullSort_ = true;
        return;
    }
    // Incomplete rows follow in their old relative order but aren't counted as sorted, so they are
    // looked at again once they are filled in.
    std::size_t sorted = order.size();
    order.insert(order.end(), incomplete.begin(), incomplete.end());
    lastSortHoldMs_ =
        static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(sorter.Longest()).count());

    // Nothing can throw from here on: commit the new order.
    bool moved = false;
    std::vector<std::unique_ptr<TListItem>> next(rows_.size());
    for (std::size_t k = 0; k < order.size(); ++k) {
        // index_ still gives the row's old place here; Renumber updates it only after the swap.
        std::size_t old = order[k]->index_;
        moved = moved || old != k;
        next[k] = std::move(rows_[old]);
    }
    rows_.swap(next);
    Renumber(0);
    sortedCount_ = sorted;
    needFullSort_ = false;
    ++impl_->generation;
    // A sort that left each row where it was costs the views no reset.
    if (moved)
        impl_->Structure(vcl_qt::ListViewImpl::Change::Reset);
}

bool TCustomListView::AlphaSort()
{
    impl_->placeFailed = false;
    SortRows(DefaultRule(), 0, false);
    return true;
}

// Without a SortProc this sorts by the default rule, and Data is passed on to OnCompare.
bool TCustomListView::CustomSort(TLVCompare SortProc, int Data)
{
    impl_->placeFailed = false;
    SortRows(SortProc ? SortProc : DefaultRule(), Data, false);
    return true;
}

// Changing to stNone keeps the present order and only stops later placement; any other type sorts
// the whole list at once.
void TCustomListView::SetSortType(TSortType v)
{
    if (v == sortType_)
        return;
    sortType_ = v;
    impl_->placeFailed = false;
    if (v != stNone)
        SortRows(DefaultRule(), 0, false);
}

// Returns the first selected row in display order, which is why rows are placed before the search.
// The count check spares both when nothing is selected.
TListItem* TCustomListView::GetSelected() const
{
    if (selCount_ <= 0)
        return nullptr;
    Place();
    for (const auto& r : rows_)
        if (r->GetSelected())
            return r.get();
    return nullptr;
}

// Clearing first means that a row already selected is reported to OnSelectItem as deselected and
// then selected again.
void TCustomListView::SetSelectedItem(TListItem* v)
{
    ClearSelection();
    if (v)
        v->SetSelected(true);
}

void TCustomListView::SetItemFocused(TListItem* v)
{
    TListItem* old = focused_;
    if (old == v || (old && !CanChange(old, ctState)) || (v && !CanChange(v, ctState)))
        return;
    focused_ = v;
    impl_->CurrentChanged();
    if (!OnChange)
        return;
    if (old)
        Change(old, ctState);
    if (v && focused_ == v)
        Change(v, ctState);
}

namespace {
// The rows to visit for a change of many: taken first, so that a handler may change the list.
template <class Rows, class Pred> std::vector<TListItem*> RowsWhere(const Rows& rows, Pred pred)
{
    std::vector<TListItem*> out;
    for (const auto& r : rows)
        if (pred(r.get()))
            out.push_back(r.get());
    return out;
}
} // namespace

void TCustomListView::ClearSelection()
{
    if (selCount_ == 0)
        return;
    const bool handlers = OnChanging || OnChange || OnSelectItem;
    const std::uint64_t generation = impl_->generation;
    for (TListItem* item : RowsWhere(rows_, [](TListItem* r) { return r->GetSelected(); })) {
        if (handlers && impl_->generation != generation && !Holds(item))
            continue;
        if (item->GetSelected() && CanChange(item, ctState))
            SelectedChanged(item, false);
    }
}

void TCustomListView::SelectAll()
{
    if (!multiSelect_) {
        if (!rows_.empty())
            SetSelectedItem(rows_.front().get());
        return;
    }
    const bool handlers = OnChanging || OnChange || OnSelectItem;
    const std::uint64_t generation = impl_->generation;
    for (TListItem* item : RowsWhere(rows_, [](TListItem* r) { return !r->GetSelected(); })) {
        if (handlers && impl_->generation != generation && !Holds(item))
            continue;
        if (!item->GetSelected() && CanChange(item, ctState))
            SelectedChanged(item, true);
    }
}

TListItem* TCustomListView::GetNextItem(TListItem* StartItem, TSearchDirection, TItemStates States)
{
    Place();
    // The search starts after StartItem, so passing each result back in walks through all matches.
    // With null, or a row of another list view, it starts at row 0.
    std::size_t from = StartItem && StartItem->view_ == this ? StartItem->index_ + 1 : 0;
    bool wantSelected = States.Contains(isSelected), wantFocused = States.Contains(isFocused);
    if (wantSelected && selCount_ == 0)
        return nullptr;
    for (std::size_t k = from; k < rows_.size(); ++k) {
        TListItem* item = rows_[k].get();
        // States that are asked for must all hold: with isSelected and isFocused only the focused
        // row can match, and only if it is selected. With neither, the next row is returned.
        if ((!wantSelected || item->GetSelected()) && (!wantFocused || item == focused_))
            return item;
    }
    return nullptr;
}
