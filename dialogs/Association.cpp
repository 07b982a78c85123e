// The ".j" file association: the file type "Kavrum" and its open command in HKEY_CLASSES_ROOT,
// and the form's controls that make and remove it.
#include <memory>

#include "dialogs/Config_unit.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Registry.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/win32/shlobj.h"
#include "platform/win32/winreg.h"

namespace {

void SetDefaultValue(const char* key, const AnsiString& data)
{
    RegSetValueA(HKEY_CLASSES_ROOT, key, REG_SZ, data.c_str(), static_cast<DWORD>(data.Length()));
}

} // namespace

void TConfiguration::Associate_JarFile()
{
    // Nothing is tested or reported: an association the system refuses fails silently.
    const AnsiString program = Application->ExeName;
    SetDefaultValue(".j", "Kavrum");
    HKEY shellNew = nullptr;
    if (RegCreateKeyExA(HKEY_CLASSES_ROOT, ".j\\ShellNew", 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE,
                        nullptr, &shellNew, nullptr) == static_cast<LONG>(ERROR_SUCCESS)) {
        const BYTE empty[] = {0};
        RegSetValueExA(shellNew, "NullFile", 0, REG_SZ, empty, sizeof empty);
        RegCloseKey(shellNew);
    }
    SetDefaultValue("Kavrum", "Jar Archive");
    SetDefaultValue("Kavrum\\DefaultIcon", program + ",0");
    SetDefaultValue("Kavrum\\Shell\\open\\command", "\"" + program + "\" \"%1\"");
    // The desktop learns of the association only when it is told.
    SHChangeNotify(SHCNE_ASSOCCHANGED, SHCNF_IDLIST, nullptr, nullptr);
}

void TConfiguration::DisAssociate_JarFile()
{
    auto registry = std::make_unique<TRegistry>();
    registry->RootKey = HKEY_CLASSES_ROOT;
    if (!registry->DeleteKey(".j"))
        ShowMessage("Can't remove key: HKEY_CLASSES_ROOT\\.j");
    if (!registry->DeleteKey("Kavrum"))
        ShowMessage("Can't remove key: HKEY_CLASSES_ROOT\\Kavrum");
    SHChangeNotify(SHCNE_ASSOCCHANGED, SHCNF_IDLIST, nullptr, nullptr);
}

void TConfiguration::CheckBox4Click(TObject* Sender)
{
    Button4->Caption = CheckBox4->Checked ? "Associate Now" : "Disassociate Now";
    Button4->Enabled = true;
    Button3->Enabled = true;
}

void TConfiguration::Button4Click(TObject* Sender)
{
    if (CheckBox4->Checked)
        Associate_JarFile();
    else
        DisAssociate_JarFile();
    Button4->Enabled = false;
}

void TConfiguration::Button5Click(TObject* Sender)
{
    if (MessageDlg("Are you sure, you want to delete all entries in the registry, made by Kavrum 1.2",
                   mtConfirmation, TMsgDlgButtons{mbYes, mbNo}, 0) != mrYes)
        return;
    DisAssociate_JarFile();
    auto registry = std::make_unique<TRegistry>();
    registry->RootKey = HKEY_CURRENT_USER;
    if (!registry->DeleteKey("\\Software\\KAVRUM"))
        ShowMessage("Cannot remove key: HKEY_CURRENT_USER\\Software\\KAVRUM");
}
