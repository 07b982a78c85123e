// The member list: sorting by a column, the selection status in panel 3 of the status bar.
//
// The selection status is kept step by step from clicks, key releases and Select All or Deselect
// All, not read back from the list; only Shift and Ctrl recount the list's own selection.
#include <cstdint>
#include <limits>
#include <string_view>

#include "mainwin/Main_unit.h"
#include "platform/components/ExtListView.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/SysUtils.h"
#include "platform/win32/windows.h"

namespace {

// The list's fields: 0 the caption, k the sub-item k-1.
constexpr int SizeField = 1;

// A decimal whole number: optional leading blanks, an optional sign, one or more digits and
// nothing after them, within 64 bits. Hexadecimal is not a size.
bool ParseDecimal(std::string_view text, std::int64_t& value)
{
    std::size_t at = 0;
    while (at < text.size() && text[at] == ' ')
        ++at;
    bool negative = false;
    if (at < text.size() && (text[at] == '-' || text[at] == '+')) {
        negative = text[at] == '-';
        ++at;
    }
    if (at == text.size())
        return false;
    // Accumulate the magnitude as unsigned so that the lowest 64-bit value still fits.
    const std::uint64_t limit = negative ? std::uint64_t(std::numeric_limits<std::int64_t>::max()) + 1
                                         : std::uint64_t(std::numeric_limits<std::int64_t>::max());
    std::uint64_t magnitude = 0;
    for (; at < text.size(); ++at) {
        const char c = text[at];
        if (c < '0' || c > '9')
            return false;
        const unsigned digit = unsigned(c - '0');
        if (magnitude > (limit - digit) / 10)
            return false;
        magnitude = magnitude * 10 + digit;
    }
    value = negative ? std::int64_t(0 - magnitude) : std::int64_t(magnitude);
    return true;
}

// A row's size for the selection total: a size text that is not a number counts as 0.
std::int64_t RowSize(const TListItem* Item)
{
    std::int64_t size = 0;
    return ParseDecimal(Item->Field(SizeField), size) ? size : 0;
}

// Sums wrap instead of overflowing: the status is a display, not an account.
std::int64_t Plus(std::int64_t a, std::int64_t b)
{
    return std::int64_t(std::uint64_t(a) + std::uint64_t(b));
}
std::int64_t Minus(std::int64_t a, std::int64_t b)
{
    return std::int64_t(std::uint64_t(a) - std::uint64_t(b));
}

// The total as the picture "#," writes it: grouped by three with the user's thousands separator,
// nothing at all for 0.
AnsiString GroupedTotal(std::int64_t Total)
{
    if (Total == 0)
        return "";
    const std::string separator = CurrentNumericSeparators().Thousand.str();
    std::uint64_t magnitude = Total < 0 ? 0 - std::uint64_t(Total) : std::uint64_t(Total);
    const std::string digits = std::to_string(magnitude);
    std::string text = Total < 0 ? "-" : "";
    for (std::size_t k = 0; k < digits.size(); ++k) {
        if (k > 0 && (digits.size() - k) % 3 == 0)
            text += separator;
        text += digits[k];
    }
    return AnsiString(text);
}

AnsiString CountedText(std::int32_t Count, std::int64_t Total)
{
    return "Selected " + IntToStr(Count) + " file(s); " + GroupedTotal(Total) + " bytes";
}

const char* const EmptySelectionText = "Selected 0 file(s); 0 bytes";
const char* const DeselectAllText = "Selected 0 files; 0 bytes";

// Count and total of every selected row, from the first to the last, and the text they give.
void Recount(TMain& Form)
{
    std::int32_t count = 0;
    std::int64_t total = 0;
    TListItem* item = nullptr;
    // Adding row by row with AddToSelection ends with the same count, total and text; the text
    // is built once instead of once per row.
    while ((item = Form.ListView->GetNextItem(item, sdAll, TItemStates{isSelected})) != nullptr) {
        ++count;
        total = Plus(total, RowSize(item));
    }
    Form.SelectionCount = count;
    Form.SelectionBytes = total;
    Form.SelectionText = count == 0 ? AnsiString(EmptySelectionText) : CountedText(count, total);
}

void SelectOnly(TMain& Form, const TListItem* Item)
{
    Form.SelectionCount = 1;
    Form.SelectionBytes = RowSize(Item);
    Form.SelectionText = CountedText(Form.SelectionCount, Form.SelectionBytes);
}

void ShowSelection(TMain& Form)
{
    Form.StatusBar1->Panels->Items[3]->Text = Form.SelectionText;
}

int Sign(int difference)
{
    return (difference > 0) - (difference < 0);
}

} // namespace

void AddToSelection(const AnsiString& CurrentText, TListItem* Item, std::int32_t& Count, std::int64_t& Total,
                    AnsiString& NewText)
{
    const std::int64_t size = RowSize(Item);
    if (CurrentText.IsEmpty()) {
        // Nothing has been shown yet: whatever the fields hold, this row is the selection.
        Count = 1;
        Total = size;
    } else {
        ++Count;
        Total = Plus(Total, size);
    }
    NewText = CountedText(Count, Total);
}

void TMain::ListViewCompare(TObject* Sender, TListItem* Item1, TListItem* Item2, int Data, int& Compare)
{
    // Runs for every pair a sort looks at: the fields are read in place, nothing is copied.
    int order = 0;
    switch (SortColumn) {
    case 1:
    case 3:
    case 4:
    case 5: {
        const int field = SortColumn == 1 ? 0 : SortColumn - 1;
        // char_traits<char> compares as unsigned bytes: upper case before lower case.
        order = Sign(Item1->Field(field).compare(Item2->Field(field)));
        break;
    }
    case 2: {
        auto size = [](const TListItem* item) {
            std::int64_t value = 0;
            if (!ParseDecimal(item->Field(SizeField), value))
                throw EConvertError("'" + AnsiString(item->Field(SizeField)) +
                                    "' is not a valid integer value");
            return value;
        };
        const std::int64_t size1 = size(Item1), size2 = size(Item2);
        order = (size1 > size2) - (size1 < size2);
        break;
    }
    default:
        break;
    }
    Compare = SortAscending ? order : -order;
}

void TMain::SetsortType(int Column)
{
    if (Column == SortColumn)
        SortAscending = !SortAscending;
    SortColumn = static_cast<std::int8_t>(Column);
    // The first choice turns keep-sorted on (and sorts); later rows find their place themselves.
    if (ListView->SortType == stNone)
        ListView->SortType = stBoth;
    else
        ListView->AlphaSort();
}

void TMain::ListViewColumnClick(TObject* Sender, TListColumn* Column)
{
    // Known by caption, so a column dragged elsewhere still sorts by its own content.
    static const char* const captions[] = {"FileName", "Size", "Attr", "Modified", "Path"};
    const AnsiString caption = Column->Caption;
    for (int k = 0; k < 5; ++k)
        if (caption == captions[k]) {
            SetsortType(k + 1);
            return;
        }
}

void TMain::ClearChecked()
{
    for (TMenuItem* item : {ByName1, BySize1, ByAttributes1, ByModified1, ByPath1})
        item->Checked = false;
}

void TMain::ByName1Click(TObject* Sender)
{
    SetsortType(1);
    ClearChecked();
    ByName1->Checked = true;
}

void TMain::BySize1Click(TObject* Sender)
{
    SetsortType(2);
    ClearChecked();
    BySize1->Checked = true;
}

void TMain::ByAttributes1Click(TObject* Sender)
{
    SetsortType(3);
    ClearChecked();
    ByAttributes1->Checked = true;
}

void TMain::ByModified1Click(TObject* Sender)
{
    SetsortType(4);
    ClearChecked();
    ByModified1->Checked = true;
}

void TMain::ByPath1Click(TObject* Sender)
{
    SetsortType(5);
    ClearChecked();
    ByPath1->Checked = true;
}

void TMain::Selectall1Click(TObject* Sender)
{
    // Hidden while every row changes, so that it repaints once.
    ListView->Hide();
    ListView->SelectAll();
    ListView->Show();
    Recount(*this);
    ShowSelection(*this);
    FocusList();
}

void TMain::Deselectall1Click(TObject* Sender)
{
    ListView->Hide();
    ListView->ClearSelection();
    ListView->Show();
    SelectionCount = 0;
    SelectionBytes = 0;
    SelectionText = DeselectAllText;
    ShowSelection(*this);
    FocusList();
}

void TMain::ListViewMouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y)
{
    if (Button != mbLeft)
        return;
    // The list has already applied the click to its selection.
    TListItem* item = ListView->GetItemAt(X, Y);
    if (item == nullptr) {
        SelectionCount = 0;
        SelectionBytes = 0;
        SelectionText = EmptySelectionText;
        ShowSelection(*this);
        return;
    }
    const bool shift = Shift.Contains(ssShift), ctrl = Shift.Contains(ssCtrl);
    if (shift) {
        Recount(*this);
    } else if (!ctrl) {
        SelectOnly(*this, item);
    } else if (item->Selected) {
        AddToSelection(SelectionText, item, SelectionCount, SelectionBytes, SelectionText);
    } else {
        --SelectionCount;
        SelectionBytes = Minus(SelectionBytes, RowSize(item));
        SelectionText = CountedText(SelectionCount, SelectionBytes);
    }
    ShowSelection(*this);
}

void TMain::ListViewKeyUp(TObject* Sender, WORD& Key, TShiftState Shift)
{
    TListItem* focused = ListView->ItemFocused;
    if (focused == nullptr)
        return;
    // The release of Shift or Ctrl itself comes without that key in Shift. Taken as any other
    // key, it would show the focused row alone after a Ctrl-click, a Shift-click or Ctrl+/; it
    // ends a selection made with the key held, so it recounts.
    const bool modifierReleased = Key == VK_SHIFT || Key == VK_CONTROL;
    if (Shift.Contains(ssShift) || Shift.Contains(ssCtrl) || modifierReleased)
        Recount(*this);
    else if (Key == VK_SPACE || focused->Selected)
        SelectOnly(*this, focused);
    ShowSelection(*this);
}
