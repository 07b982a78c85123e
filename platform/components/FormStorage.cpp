/*
 * Keeps a form's position, size, maximized state and tool bar layouts under a key of the current
 * user's registry. An event filter on the form's widget drives it: the first show restores, a
 * close or a hide saves. The restored_ flag ties the two together, since a save does nothing until
 * a restore has been attempted and a second restore does nothing. Both directions build their key
 * with KeyPath and return at once while Active is off or the owner is not a form.
 */
#include "platform/components/FormStorage.h"

#include <QEvent>
#include <QGuiApplication>
#include <QObject>
#include <QPointer>
#include <QScreen>
#include <QWidget>

#include "platform/components/SpeedBar.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Registry.h"
#include "platform/vcl/qt/bridge.h"

namespace {
// Watches the form's window: the first show restores, a close saves.
class Watcher : public QObject {
public:
    explicit Watcher(TFormStorage* storage) : storage_(storage) {}
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Show)
            vcl_qt::Guarded(storage_, [&] { storage_->RestoreFormPlacement(); });
        else if (e->type() == QEvent::Close || e->type() == QEvent::Hide)
            vcl_qt::Guarded(storage_, [&] { storage_->SaveFormPlacement(); });
        // False lets the event go on to the widget, which still has to show, hide or close itself.
        return false;
    }

private:
    TFormStorage* storage_;
};

AnsiString ProgramName()
{
    AnsiString exe = Application ? Application->ExeName.Get() : AnsiString();
    AnsiString name = ExtractFileName(exe);
    AnsiString ext = ExtractFileExt(name);
    if (!ext.IsEmpty())
        name = name.SubString(1, name.Length() - ext.Length());
    return name.IsEmpty() ? AnsiString("Kavrum") : name;
}

// Leaves out untouched when it returns false, so callers preload it with the value to keep.
bool ReadInt(TRegistry& reg, const char* name, int& out)
{
    try {
        if (!reg.ValueExists(name))
            return false;
        out = reg.ReadInteger(name);
        return true;
    } catch (const ERegistryException&) {
        return false; // a value of the wrong type leaves the designed setting
    }
}
} // namespace

TFormStorage::TFormStorage(TComponent* AOwner) : TComponent(AOwner), form_(dynamic_cast<TCustomForm*>(AOwner))
{
    if (form_ && form_->Widget()) {
        watcher_ = std::make_unique<Watcher>(this);
        form_->Widget()->installEventFilter(watcher_.get());
    }
}

TFormStorage::~TFormStorage()
{
    if (form_ && form_->Widget() && watcher_)
        form_->Widget()->removeEventFilter(watcher_.get());
}

// With neither name set, a form called Main in Foo.exe gives Software\Foo\Main. A set IniFileName
// replaces the whole root, Software included, and serves as a registry path, not as a file.
AnsiString TFormStorage::KeyPath() const
{
    AnsiString root = IniFileName.IsEmpty() ? "Software\\" + ProgramName() : IniFileName;
    AnsiString section = IniSection;
    if (section.IsEmpty())
        section = form_ && !form_->Name.IsEmpty() ? form_->Name : AnsiString("Form");
    return root + "\\" + section;
}

void TFormStorage::SaveFormPlacement()
{
    if (!Active || !form_ || !restored_)
        return; // never overwrite a stored placement with one that was not shown yet
    TRegistry reg;
    reg.RootKey = HKEY_CURRENT_USER;
    if (!reg.OpenKey("\\" + KeyPath(), true))
        return;
    TWindowState state = form_->WindowState;
    // A minimized window is stored as 0 too, so it comes back normal.
    if (Options.Contains(fpState))
        reg.WriteInteger("WindowState", state == wsMaximized ? 2 : 0);
    // A maximized or minimized window leaves the stored bounds alone, so the last normal ones
    // survive.
    if (Options.Contains(fpPosition) && state == wsNormal) {
        reg.WriteInteger("Left", form_->Left);
        reg.WriteInteger("Top", form_->Top);
        reg.WriteInteger("Width", form_->Width);
        reg.WriteInteger("Height", form_->Height);
    }
    for (int i = 0; i < form_->ComponentCount; ++i)
        if (auto* bar = dynamic_cast<TSpeedBar*>(form_->Components[i]); bar && !bar->Name.IsEmpty())
            reg.WriteString(bar->Name + ".Layout", bar->SaveLayout());
    reg.CloseKey();
    if (OnSavePlacement)
        OnSavePlacement(this);
}

void TFormStorage::RestoreFormPlacement()
{
    if (restored_ || !Active || !form_)
        return;
    // Set before the key is opened: on a first run there is no key and the restore ends here, yet
    // later saves must be let through to create it.
    restored_ = true;
    TRegistry reg;
    reg.RootKey = HKEY_CURRENT_USER;
    if (!reg.OpenKey("\\" + KeyPath(), false))
        return;
    int left = form_->Left, top = form_->Top, width = form_->Width, height = form_->Height, state = 0;
    bool any = false;
    if (Options.Contains(fpPosition)) {
        any |= ReadInt(reg, "Left", left);
        any |= ReadInt(reg, "Top", top);
        any |= ReadInt(reg, "Width", width);
        any |= ReadInt(reg, "Height", height);
    }
    // One stored value is enough, the others keeping the form's current bounds. A width or height
    // of zero or less discards the stored position as well.
    if (any && width > 0 && height > 0) {
        // Back onto a screen when the stored place lies off every one of them.
        QRect r(left, top, width, height);
        bool onScreen = false;
        for (QScreen* s : QGuiApplication::screens())
            onScreen |= s->availableGeometry().intersects(r);
        // Partial overlap with a screen counts as visible. Otherwise the window moves to the
        // primary screen's top left corner and keeps its size.
        if (!onScreen)
            if (QScreen* s = QGuiApplication::primaryScreen()) {
                left = s->availableGeometry().left();
                top = s->availableGeometry().top();
            }
        form_->SetBounds(left, top, width, height);
    }
    if (Options.Contains(fpState) && ReadInt(reg, "WindowState", state) && state == 2)
        form_->WindowState = wsMaximized;
    for (int i = 0; i < form_->ComponentCount; ++i)
        if (auto* bar = dynamic_cast<TSpeedBar*>(form_->Components[i]); bar && !bar->Name.IsEmpty()) {
            // The value is found by the bar's name, so renaming a bar orphans its saved layout.
            AnsiString name = bar->Name + ".Layout";
            try {
                if (reg.ValueExists(name))
                    bar->RestoreLayout(reg.ReadString(name));
            } catch (const ERegistryException&) {
                // a damaged layout leaves the designed one
            }
        }
    reg.CloseKey();
    if (OnRestorePlacement)
        OnRestorePlacement(this);
}
