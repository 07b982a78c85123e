#include "platform/vcl/Classes.h"

#include "platform/win32/pathparts.h"

#include <algorithm>

namespace {
bool SameTextAscii(const std::string& a, const std::string& b)
{
    return win32::EqualsAsciiNoCase(a, b);
}
} // namespace

// ---- TComponent

TComponent::TComponent(TComponent* AOwner)
{
    // This runs in the base constructor, so the owner's opInsert notification sees a component
    // whose derived part does not exist yet.
    if (AOwner)
        AOwner->InsertComponent(this);
}

TComponent::~TComponent()
{
    // Derived parts are already gone here, so removals made by this call reach TComponent's empty
    // Notification, not an override.
    DestroyComponents();
    if (owner_)
        owner_->RemoveComponent(this);
}

TComponent* TComponent::GetComponent(int index) const
{
    if (index < 0 || index >= static_cast<int>(components_.size()))
        throw EListError("List index out of bounds");
    return components_[static_cast<std::size_t>(index)];
}

void TComponent::InsertComponent(TComponent* AComponent)
{
    // Returning for the present owner keeps a component from being listed twice.
    if (!AComponent || AComponent->owner_ == this)
        return;
    if (AComponent->owner_)
        AComponent->owner_->RemoveComponent(AComponent);
    components_.push_back(AComponent);
    AComponent->owner_ = this;
    Notification(AComponent, opInsert);
}

void TComponent::RemoveComponent(TComponent* AComponent)
{
    const auto it = std::find(components_.begin(), components_.end(), AComponent);
    if (it == components_.end())
        return;
    components_.erase(it);
    AComponent->owner_ = nullptr;
    Notification(AComponent, opRemove);
}

void TComponent::DestroyComponents()
{
    destroying_ = true;
    while (!components_.empty()) {
        TComponent* last = components_.back();
        // Removal clears owner_ before the delete, so the component's destructor does not remove
        // itself again. Reading back() afresh on each pass allows for a destructor that deletes
        // siblings.
        RemoveComponent(last);
        delete last;
    }
}

TComponent* TComponent::FindComponent(const AnsiString& name) const
{
    // Unnamed components have an empty Name, so an empty search would otherwise find the first of
    // them.
    if (name.IsEmpty())
        return nullptr;
    for (TComponent* c : components_)
        if (SameTextAscii(c->Name.str(), name.str()))
            return c;
    return nullptr;
}

void TComponent::Notification(TComponent*, TOperation) {}

// ---- TStrings

int TStrings::Add(const AnsiString& s)
{
    const int index = GetCount();
    Insert(index, s);
    return index;
}

int TStrings::IndexOf(const AnsiString& s) const
{
    const int n = GetCount();
    for (int i = 0; i < n; ++i)
        if (SameTextAscii(Get(i).str(), s.str()))
            return i;
    return -1;
}

AnsiString TStrings::GetText() const
{
    std::string text;
    const int n = GetCount();
    for (int i = 0; i < n; ++i) {
        text += Get(i).str();
        text += "\r\n";
    }
    return AnsiString(std::move(text));
}

void TStrings::SetText(const AnsiString& text)
{
    Clear();
    const std::string& s = text.str();
    std::size_t i = 0;
    while (i < s.size()) {
        const auto end = s.find_first_of("\r\n", i);
        if (end == std::string::npos) {
            Add(AnsiString(s.substr(i)));
            break;
        }
        Add(AnsiString(s.substr(i, end - i)));
        i = end + 1;
        // CR LF counts as one line end, but a second one makes an empty line: "a\r\n\r\nb" gives
        // "a", "", "b". A line end closing the text adds no further line.
        if (s[end] == '\r' && i < s.size() && s[i] == '\n')
            ++i;
    }
}

void TStrings::IndexError(int)
{
    throw EStringListError("List index out of bounds");
}

// ---- TStringList

void TStringList::Insert(int index, const AnsiString& s)
{
    // Index equal to the count is valid here, unlike in the methods below, since Add appends that
    // way.
    if (index < 0 || index > GetCount())
        IndexError(index);
    items_.insert(items_.begin() + index, s);
}

void TStringList::Delete(int index)
{
    if (index < 0 || index >= GetCount())
        IndexError(index);
    items_.erase(items_.begin() + index);
}

void TStringList::Clear()
{
    items_.clear();
}

AnsiString TStringList::Get(int index) const
{
    if (index < 0 || index >= GetCount())
        IndexError(index);
    return items_[static_cast<std::size_t>(index)];
}

void TStringList::Put(int index, const AnsiString& s)
{
    if (index < 0 || index >= GetCount())
        IndexError(index);
    items_[static_cast<std::size_t>(index)] = s;
}
