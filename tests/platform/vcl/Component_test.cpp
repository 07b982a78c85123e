#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/vcl/Classes.h"

namespace {

// Records its destruction and the notifications it receives as an owner.
class Probe : public TComponent {
public:
    // The owner takes the new component in while the base constructor runs, before name_ and Name
    // are set, so an insert notification can't rely on the name.
    Probe(TComponent* owner, std::string name, std::vector<std::string>& log)
        : TComponent(owner), log_(log), name_(std::move(name))
    {
        Name = name_.c_str();
    }
    // The entry is written in the derived destructor's body, before the base destructor deletes
    // the owned components. That is why an owner appears in the log ahead of its children.
    ~Probe() override { log_.push_back("delete " + name_); }
    std::vector<std::pair<TComponent*, TOperation>> notes;

protected:
    // The pointers in notes are compared by address and not followed, since a component may be
    // gone by the time a test looks at its opRemove entry.
    void Notification(TComponent* c, TOperation op) override
    {
        notes.emplace_back(c, op);
        TComponent::Notification(c, op);
    }

private:
    std::vector<std::string>& log_;
    std::string name_;
};

TEST(Component, OwnerDeletesItsComponentsLastCreatedFirst)
{
    std::vector<std::string> log;
    auto* form = new Probe(nullptr, "form", log);
    auto* a = new Probe(form, "a", log);
    auto* b = new Probe(form, "b", log);
    new Probe(a, "a1", log); // owned by a: goes with a
    new Probe(form, "c", log);
    // Direct children count, which are a, b and c; a1 belongs to a.
    EXPECT_EQ(form->ComponentCount, 3);
    EXPECT_EQ(form->Components[0], a);
    EXPECT_EQ(form->Components[1], b);
    EXPECT_EQ(a->Owner, form);
    EXPECT_EQ(form->Owner, nullptr);
    delete form;
    // The form logs itself, then its children go from the highest index down: c, b, a. Deleting a
    // then takes a1 along.
    EXPECT_EQ(log,
              (std::vector<std::string>{"delete form", "delete c", "delete b", "delete a", "delete a1"}));
}

TEST(Component, DeletedComponentLeavesItsOwner)
{
    std::vector<std::string> log;
    auto* form = new Probe(nullptr, "form", log);
    auto* a = new Probe(form, "a", log);
    auto* b = new Probe(form, "b", log);
    delete a;
    // With a gone, b moves from index 1 to index 0.
    EXPECT_EQ(form->ComponentCount, 1);
    EXPECT_EQ(form->Components[0], b);
    delete form; // must not delete a again
    EXPECT_EQ(log, (std::vector<std::string>{"delete a", "delete form", "delete b"}));
}

TEST(Component, NotificationOnInsertAndRemove)
{
    std::vector<std::string> log;
    Probe owner(nullptr, "owner", log); // an owner without an owner may live anywhere
    auto* a = new Probe(&owner, "a", log);
    auto* b = new Probe(&owner, "b", log);
    ASSERT_EQ(owner.notes.size(), 2u);
    EXPECT_EQ(owner.notes[0], std::make_pair(static_cast<TComponent*>(a), opInsert));
    EXPECT_EQ(owner.notes[1], std::make_pair(static_cast<TComponent*>(b), opInsert));
    // Once a is deleted its pointer may not even be compared: compare the addresses.
    const auto address = [](const TComponent* c) { return reinterpret_cast<std::uintptr_t>(c); };
    const std::uintptr_t gone = address(a);
    delete a;
    ASSERT_EQ(owner.notes.size(), 3u);
    EXPECT_EQ(address(owner.notes[2].first), gone);
    EXPECT_EQ(owner.notes[2].second, opRemove);
    owner.DestroyComponents();
    ASSERT_EQ(owner.notes.size(), 4u);
    EXPECT_EQ(owner.notes[3], std::make_pair(static_cast<TComponent*>(b), opRemove));
    EXPECT_TRUE(owner.Destroying());
    EXPECT_EQ(owner.ComponentCount, 0);
}

TEST(Component, MovingBetweenOwners)
{
    std::vector<std::string> log;
    Probe first(nullptr, "first", log);
    Probe second(nullptr, "second", log);
    auto* a = new Probe(&first, "a", log);
    // Inserting into a second owner takes the component out of the first, so two owners can't both
    // delete it.
    second.InsertComponent(a);
    EXPECT_EQ(first.ComponentCount, 0);
    EXPECT_EQ(second.ComponentCount, 1);
    EXPECT_EQ(a->Owner, &second);
    second.InsertComponent(a); // already there: nothing changes
    EXPECT_EQ(second.ComponentCount, 1);
    second.RemoveComponent(a);
    EXPECT_EQ(a->Owner, nullptr);
    EXPECT_EQ(second.ComponentCount, 0);
    // After RemoveComponent nobody owns a, so the test has to delete it itself.
    delete a;
    EXPECT_EQ(log, (std::vector<std::string>{"delete a"}));
}

TEST(Component, FindComponentAndBounds)
{
    std::vector<std::string> log;
    Probe form(nullptr, "form", log);
    auto* ok = new Probe(&form, "OkBtn", log);
    new Probe(&form, "", log);
    EXPECT_EQ(form.FindComponent("OkBtn"), ok);
    // The lookup ignores case, and an empty name finds nothing even though an unnamed component
    // exists.
    EXPECT_EQ(form.FindComponent("okbtn"), ok);
    EXPECT_EQ(form.FindComponent("Cancel"), nullptr);
    EXPECT_EQ(form.FindComponent(""), nullptr);
    // Two components make 0 and 1 the valid indexes, so 2 is the first one past the end.
    EXPECT_THROW(form.Components[2], EListError);
    EXPECT_THROW(form.Components[-1], EListError);
}

// A window-like owner that must let its components go before its own resource.
class Window : public TComponent {
public:
    Window(std::vector<std::string>& log) : TComponent(nullptr), log_(log) {}
    ~Window() override
    {
        // Without this call the children would go in the base destructor, after the line below has
        // already logged the release.
        DestroyComponents();
        log_.push_back("window resource released");
    }

private:
    std::vector<std::string>& log_;
};

TEST(Component, DestroyComponentsFirstInADerivedDestructor)
{
    std::vector<std::string> log;
    auto* w = new Window(log);
    new Probe(w, "child", log);
    delete w;
    EXPECT_EQ(log, (std::vector<std::string>{"delete child", "window resource released"}));
}

// ---- events

class Handlers : public TComponent {
public:
    Handlers() : TComponent(nullptr) {}
    void Click(TObject* sender) { senders.push_back(sender); }
    // The answer travels back through the reference, so Bind must pass it on without copying the
    // bool.
    void CloseQuery(TObject*, bool& canClose) { canClose = false; }
    int Twice(int x) const { return 2 * x; }
    std::vector<TObject*> senders;
};

// Adds nothing of its own; it gives Bind an object whose type differs from the class named in the
// method pointer.
class DerivedHandlers : public Handlers {};

TEST(Events, BindMakesHandlersOfAnyEventType)
{
    Handlers h;
    TNotifyEvent onClick = Bind(&h, &Handlers::Click);
    std::function<void(TObject*, bool&)> onCloseQuery = Bind(&h, &Handlers::CloseQuery);
    // A const object pointer works here because Twice is a const method.
    std::function<int(int)> twice = Bind(static_cast<const Handlers*>(&h), &Handlers::Twice);
    TNotifyEvent none;
    EXPECT_FALSE(none);
    ASSERT_TRUE(onClick);
    onClick(&h);
    // A null sender is passed on to the handler like any other value.
    onClick(nullptr);
    EXPECT_EQ(h.senders, (std::vector<TObject*>{&h, nullptr}));
    bool canClose = true;
    onCloseQuery(&h, canClose);
    EXPECT_FALSE(canClose);
    EXPECT_EQ(twice(21), 42);

    DerivedHandlers d;
    TNotifyEvent inherited = Bind(&d, &Handlers::Click); // a handler of a base class
    inherited(&h);
    EXPECT_EQ(d.senders, (std::vector<TObject*>{&h}));
}

// ---- properties

class Holder : public TObject {
    // The accessors are private, but they may be named as template arguments below because that
    // happens inside the class. Outside code goes through the property objects.
    int GetValue() const { return value_; }
    // Counts its calls, so a test can tell that one assignment runs the setter once.
    void SetValue(const int& v)
    {
        value_ = v;
        ++sets;
    }
    AnsiString GetCaption() const { return caption_; }
    void SetCaption(const AnsiString& s) { caption_ = s; }

    // at() throws std::out_of_range for a bad index; the property object relies on this for its
    // range check.
    bool GetFlag(int i) const { return flags_.at(i); }
    void SetFlag(int i, const bool& v) { flags_.at(i) = v; }
    int GetSquare(int i) const { return i * i; }

public:
    Property<&Holder::GetValue, &Holder::SetValue> Value{this};
    IndexedProperty<&Holder::GetFlag, &Holder::SetFlag> Flags{this};
    // Without a setter the property can be read but not assigned. The value is computed from the
    // index, with no storage behind it.
    IndexedProperty<&Holder::GetSquare> Squares{this};
    Property<&Holder::GetCaption, &Holder::SetCaption> Caption{this};
    Property<&Holder::GetValue> ReadOnly{this};
    int sets = 0;

private:
    int value_ = 0;
    AnsiString caption_;
    // Three flags, so the valid indexes are 0 to 2.
    std::vector<bool> flags_ = std::vector<bool>(3);
};

TEST(Properties, ReadAndWriteThroughTheOwner)
{
    Holder h;
    h.Value = 5;
    EXPECT_EQ(h.Value, 5);
    EXPECT_EQ(h.ReadOnly, 5);
    EXPECT_EQ(h.sets, 1);
    // Reads 5 through the getter and writes 7 through the setter.
    h.Value += 2;
    EXPECT_EQ(h.Value.Get(), 7);
    h.Caption = "Kavrum";
    h.Caption += " 1.23";
    EXPECT_EQ(h.Caption, "Kavrum 1.23");
    // The arrow gives access to the string's own methods: 6 letters, a blank and 4 more characters
    // make 11.
    EXPECT_EQ(h.Caption->Length(), 11);
    AnsiString title = "x" + h.Caption;
    EXPECT_EQ(title, "xKavrum 1.23");
    Holder other;
    other.Caption = h.Caption; // copies the value
    EXPECT_EQ(other.Caption, "Kavrum 1.23");
    // Assigning to a property without a setter must fail to compile, so this is checked at compile
    // time.
    static_assert(!std::is_assignable_v<decltype(h.ReadOnly)&, int>);
}

TEST(Properties, IndexedValuesThatAreNotClasses)
{
    Holder h;
    EXPECT_FALSE(h.Flags[1]);
    h.Flags[1] = true;
    EXPECT_TRUE(h.Flags[1]);
    EXPECT_FALSE(h.Flags[0]);
    // The right side must be read as a value and then written to index 0, not treated as a second
    // reference to index 1.
    h.Flags[0] = h.Flags[1];
    EXPECT_TRUE(h.Flags[0]);
    // Index 3 is one past the last flag, and the exception comes from at() in SetFlag.
    EXPECT_THROW(h.Flags[3] = true, std::out_of_range) << "range checks are the owner's";
    EXPECT_EQ(h.Squares[7], 49);
    static_assert(!std::is_assignable_v<decltype(h.Squares[0]), int>);
}

} // namespace
