// The class library's base classes: TObject, TComponent and its ownership, events, string lists
// and threads.
#pragma once

#include <atomic>
#include <concepts>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "platform/vcl/AnsiString.h"
#include "platform/vcl/Property.h"
#include "platform/vcl/SysUtils.h"

// The root of the class library's classes. Objects live on the heap and are not copied.
class TObject {
public:
    TObject() = default;
    TObject(const TObject&) = delete;
    TObject& operator=(const TObject&) = delete;
    virtual ~TObject() = default;
};

// An event handler that receives the object raising the event.
using TNotifyEvent = std::function<void(TObject* Sender)>;

// Binds a member function to its object as an event handler of the member's own signature, which
// converts to any event type it can be called as: `OnClick = Bind(this, &TMyForm::OkBtnClick);`.
template <class Obj, class C, class R, class... Args>
requires std::derived_from<Obj, C> std::function<R(Args...)> Bind(Obj* object, R (C::*method)(Args...))
{
    return [object, method](Args... args) -> R { return (object->*method)(std::forward<Args>(args)...); };
}
template <class Obj, class C, class R, class... Args>
requires std::derived_from<Obj, C> std::function<R(Args...)> Bind(const Obj* object,
                                                                  R (C::*method)(Args...) const)
{
    return [object, method](Args... args) -> R { return (object->*method)(std::forward<Args>(args)...); };
}

enum TOperation { opInsert, opRemove };

// A component may have an owner, which deletes it. Ownership rules:
//  - A component created with an owner is inserted into the owner's list; the owner's destructor
//    deletes its components, the last created first. Owned components must be created with new.
//  - Deleting a component first removes it from its owner's list, so it is never deleted twice.
//  - The owner's Notification(component, opInsert / opRemove) runs whenever a component enters or
//    leaves its list. For opRemove during the component's own destructor the component is already
//    partly destroyed: use the pointer only to forget it.
//  - A class whose destructor releases something that its components' resources depend on (a
//    window whose native children belong to owned controls) calls DestroyComponents() first in
//    its own destructor, so that the components go while it is still whole.
class TComponent : public TObject {
public:
    explicit TComponent(TComponent* AOwner);
    ~TComponent() override;

    AnsiString Name;

private:
    TComponent* GetOwner() const noexcept { return owner_; }
    int GetComponentCount() const noexcept { return static_cast<int>(components_.size()); }
    // Raises EListError "List index out of bounds" outside 0..ComponentCount-1.
    TComponent* GetComponent(int index) const;

public:
    Property<&TComponent::GetOwner> Owner{this};
    Property<&TComponent::GetComponentCount> ComponentCount{this};
    IndexedProperty<&TComponent::GetComponent> Components{this};

    // Takes AComponent into this component's list (removing it from its previous owner's).
    void InsertComponent(TComponent* AComponent);
    // Takes AComponent out of this component's list; it then has no owner.
    void RemoveComponent(TComponent* AComponent);
    // Deletes every owned component, the last created first.
    void DestroyComponents();
    // The owned component whose Name equals name, ASCII case-insensitive; nullptr when none.
    TComponent* FindComponent(const AnsiString& name) const;
    // True from the start of DestroyComponents in this component's destructor.
    bool Destroying() const noexcept { return destroying_; }

protected:
    virtual void Notification(TComponent* AComponent, TOperation Operation);

private:
    TComponent* owner_ = nullptr;
    std::vector<TComponent*> components_;
    bool destroying_ = false;
};

// The class library's abstract list of strings. Positions count from 0. Reading or writing an
// index outside 0..Count-1 raises EStringListError "List index out of bounds". A subclass stores
// the strings (TStringList in memory; the window layer in its controls) by overriding Get, Put,
// GetCount, Insert, Delete and Clear.
class TStrings : public TObject {
public:
    TStrings() = default;

    // Appends s; returns its index.
    virtual int Add(const AnsiString& s);
    // Inserts s before index (0..Count; Count appends).
    virtual void Insert(int index, const AnsiString& s) = 0;
    virtual void Delete(int index) = 0;
    virtual void Clear() = 0;
    // The first index whose string equals s ignoring ASCII case, as the class library compares
    // (AnsiCompareText); -1 when none does. Callers that need an exact match compare themselves.
    virtual int IndexOf(const AnsiString& s) const;

    // Replaces the contents with the lines of a file in Windows form ("C:\windows\temp\kvr1.TMP").
    // Lines end at CR, LF or CRLF; a last line without a line end counts; an empty file gives no
    // lines. Raises EFOpenError "Cannot open file "<name>". <reason>" when the name does not map
    // to a Linux path or the file cannot be opened, and EReadError when it cannot be read.
    void LoadFromFile(const AnsiString& fileName);

protected:
    virtual AnsiString Get(int index) const = 0;
    virtual void Put(int index, const AnsiString& s) = 0;
    virtual int GetCount() const = 0;
    // Every line followed by CR LF, as the class library writes text.
    virtual AnsiString GetText() const;
    // Clear, then one Add per line (split as LoadFromFile splits).
    virtual void SetText(const AnsiString& text);

    // Raises EStringListError "List index out of bounds".
    [[noreturn]] static void IndexError(int index);

public:
    Property<&TStrings::GetCount> Count{this};
    Property<&TStrings::GetText, &TStrings::SetText> Text{this};
    IndexedProperty<&TStrings::Get, &TStrings::Put> Strings{this};

    // The same as Strings[index].
    auto operator[](int index) const { return Strings[index]; }
};

// A list of strings held in memory.
class TStringList : public TStrings {
public:
    TStringList() = default;

    void Insert(int index, const AnsiString& s) override;
    void Delete(int index) override;
    void Clear() override;

protected:
    AnsiString Get(int index) const override;
    void Put(int index, const AnsiString& s) override;
    int GetCount() const override { return static_cast<int>(items_.size()); }

private:
    std::vector<AnsiString> items_;
};

// The class library's thread. Derive, override Execute, and start it:
//
//     TWorker::TWorker(...) : TThread(true) { ...set the fields...; Resume(); }
//
// A C++ base class cannot start a thread that calls the derived Execute before the derived
// constructor has ended, so a thread is always created suspended: TThread(true), then Resume()
// or Start() once the object is complete (the last step of the derived constructor).
// TThread(false) raises EThread instead of racing with the constructor.
//
// Terminate() only sets Terminated, which Execute may poll. WaitFor() waits for Execute to end
// and returns ReturnValue. Deleting a started thread terminates it and waits for it; a derived
// class whose Execute uses its own fields after it could be deleted must wait in its own
// destructor (Terminate(); WaitFor();), since the base waits only after the derived part is gone.
// An exception escaping Execute is kept in FatalException (and ends the thread normally); it is
// never lost: the destructor reports one that nobody looked at on standard error.
class TThread : public TObject {
public:
    explicit TThread(bool CreateSuspended);
    ~TThread() override;

    // Starts a suspended thread; a thread that has been started already goes on unchanged, as
    // resuming a running thread does in the class library. When the system cannot make the
    // thread, raises EThread ("Thread creation error: " and the reason) and the object stays
    // suspended, as if never resumed.
    void Resume();
    // Starts a suspended thread; raises EThread when it has been started already.
    void Start();
    void Terminate() noexcept { terminated_.store(true); }
    // For tests: the next count starts fail as when the system has no room for another thread.
    static void FailStartsForTesting(int count);
    // Waits until Execute has ended; returns ReturnValue. Raises EThread for a thread that was
    // never started (it would never end), or when called from the thread itself.
    int WaitFor();

    // When set (before Resume, or by Execute itself), the thread deletes its object once Execute
    // has returned; such a thread must not be waited for or deleted by anyone else.
    bool FreeOnTerminate = false;
    // The thread's result, set by Execute (or before it starts); WaitFor returns it. Other threads
    // read it only after WaitFor.
    std::int32_t ReturnValue = 0;

private:
    bool GetTerminated() const noexcept { return terminated_.load(); }
    bool GetFinished() const noexcept { return finished_.load(); }
    std::exception_ptr GetFatalException() const;

public:
    // Terminate() has been called.
    Property<&TThread::GetTerminated> Terminated{this};
    // Execute has ended (returned or thrown).
    Property<&TThread::GetFinished> Finished{this};
    // The exception that escaped Execute, null when none did. Reading it counts as looking at it.
    Property<&TThread::GetFatalException> FatalException{this};

protected:
    virtual void Execute() = 0;

private:
    void Run();

    std::thread thread_;
    std::atomic<bool> terminated_{false};
    std::atomic<bool> finished_{false};
    bool started_ = false;
    mutable std::mutex mutex_;
    std::exception_ptr fatal_;
    mutable bool fatalSeen_ = false;
};
