// The RX Library's TFormStorage: keeps its form's placement and the layout of the form's tool
// bars in the registry, under HKEY_CURRENT_USER "Software\" + the program's file name without
// extension, in a key named after the form (its Name, else "Form"):
//     [Software\kavrum\Main]  "Left" "Top" "Width" "Height" (integers), "WindowState" (0 normal,
//                             2 maximised), and for each TSpeedBar owned by the form the string
//                             "<bar name>.Layout" (TSpeedBar::SaveLayout).
// The placement is restored when the form is first shown and saved whenever it is hidden or
// closed. A value that is missing or unreadable leaves the designed
// setting; a placement off every screen is moved back onto the screen.
#pragma once

#include <memory>

#include "platform/vcl/Classes.h"
#include "platform/vcl/SysSet.h"

class TCustomForm;
class QObject;

enum TPlacementOption { fpState, fpPosition, fpActiveControl };
using TPlacementOptions = Set<TPlacementOption>;

class TFormStorage : public TComponent {
public:
    explicit TFormStorage(TComponent* AOwner);
    ~TFormStorage() override;

    // The key under HKEY_CURRENT_USER; empty means "Software\<program name>".
    AnsiString IniFileName;
    // The key below it; empty means the form's Name.
    AnsiString IniSection;
    bool UseRegistry = true;
    bool Active = true;
    TPlacementOptions Options{fpState, fpPosition};
    // The size a maximised window is given where the desktop asks (kept; the window manager
    // decides on Linux).
    struct {
        int MaxSizeWidth = 0;
        int MaxSizeHeight = 0;
    } MinMaxInfo;
    TNotifyEvent OnSavePlacement;
    TNotifyEvent OnRestorePlacement;

    // The full key path used ("Software\kavrum\Main").
    AnsiString KeyPath() const;
    void SaveFormPlacement();
    void RestoreFormPlacement();

private:
    TCustomForm* form_;
    std::unique_ptr<QObject> watcher_;
    bool restored_ = false;
};
