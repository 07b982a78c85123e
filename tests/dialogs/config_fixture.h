// The configuration form in a fresh prefix with private XDG folders and the scripted dialog
// service, and readers and planters for the values under the settings key.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "dialogs/Config_unit.h"
#include "platform/components/ToolEdit.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Registry.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/Testing.h"
#include "platform/win32/hive.h"
#include "tests/platform/win32/prefix_fixture.h"

namespace configtest {

// A stored value: its registry type and its bytes (a string's text, a DWORD's four bytes).
using Stored = std::optional<win32::hive::Value>;

// The value name of the key (a path under HKEY_CURRENT_USER, or HKEY_CLASSES_ROOT\...) as the hive
// holds it now; nullopt when the key or the value is missing.
inline Stored StoredValue(const std::string& key, const std::string& name)
{
    Stored found;
    win32::hive::UserHive().Read([&](const win32::hive::Tree& tree) -> DWORD {
        const std::string path = key.rfind("HKEY_", 0) == 0 ? key : "HKEY_CURRENT_USER\\" + key;
        if (const win32::hive::Key* k = tree.Find(path))
            if (const win32::hive::Value* v = k->GetValue(name))
                found = *v;
        return ERROR_SUCCESS;
    });
    return found;
}

inline bool KeyExists(const std::string& key)
{
    bool exists = false;
    win32::hive::UserHive().Read([&](const win32::hive::Tree& tree) -> DWORD {
        exists = tree.Find(key.rfind("HKEY_", 0) == 0 ? key : "HKEY_CURRENT_USER\\" + key) != nullptr;
        return ERROR_SUCCESS;
    });
    return exists;
}

inline constexpr const char* kSettings = "Software\\KAVRUM\\Settings";

inline Stored Setting(const std::string& name)
{
    return StoredValue(kSettings, name);
}

inline win32::hive::Value Str(std::string text)
{
    return win32::hive::Value::String(std::move(text));
}
inline win32::hive::Value Dword(DWORD number)
{
    return win32::hive::Value::Dword(number);
}

// Plants a value under the settings key (created when missing).
inline void Plant(const std::string& name, const win32::hive::Value& value)
{
    const DWORD code = win32::hive::UserHive().Update([&](win32::hive::Tree& tree) -> DWORD {
        tree.Create(std::string("HKEY_CURRENT_USER\\") + kSettings)->SetValue(name, value);
        return ERROR_SUCCESS;
    });
    ASSERT_EQ(ERROR_SUCCESS, code);
}
inline void PlantEmptyKey()
{
    win32::hive::UserHive().Update([&](win32::hive::Tree& tree) -> DWORD {
        tree.Create(std::string("HKEY_CURRENT_USER\\") + kSettings);
        return ERROR_SUCCESS;
    });
}

// A whole configuration as the form saves it, with these choices and folders.
inline void PlantConfiguration(int startUp = 1, int extract = 2, int add = 1, int temp = 1)
{
    Plant("Start-up Folder", Dword(static_cast<DWORD>(startUp)));
    Plant("Start-up Directory", Str("c:\\start"));
    Plant("Extract Folder", Dword(static_cast<DWORD>(extract)));
    Plant("Extract Directory", Str("c:\\extract"));
    Plant("Add Folder", Dword(static_cast<DWORD>(add)));
    Plant("Add Directory", Str("c:\\add"));
    Plant("Temp Folder", Dword(static_cast<DWORD>(temp)));
    Plant("Temp Directory", Str("c:\\windows\\temp"));
    Plant("Jar32.exe", Str("c:\\jar\\jar32.exe"));
    Plant("Internal Check", Dword(1));
    Plant("Jar32 Exit", Dword(1));
    Plant("Associate", Dword(0));
    Plant("No Dos Box", Dword(1));
}

// The configuration as the form saves it at first use, but without the association (whose own
// tests show its desktop files): no message when it is read.
inline void PlantFirstUseConfiguration()
{
    Plant("Start-up Folder", Dword(0));
    Plant("Start-up Directory", Str(""));
    Plant("Extract Folder", Dword(0));
    Plant("Extract Directory", Str(""));
    Plant("Add Folder", Dword(0));
    Plant("Add Directory", Str(""));
    Plant("Temp Folder", Dword(0));
    Plant("Temp Directory", Str("c:\\windows\\temp"));
    Plant("Jar32.exe", Str("c:\\jar\\jar32.exe"));
    Plant("Internal Check", Dword(0));
    Plant("Jar32 Exit", Dword(0));
    Plant("Associate", Dword(0));
    Plant("No Dos Box", Dword(0));
}

// The twelve values the form hands out, in the order of ReadSettings' arguments.
struct HandOut {
    int startUpMode = 111;
    AnsiString startUpFolder = "untouched";
    int extractMode = 111;
    AnsiString extractFolder = "untouched";
    int addMode = 111;
    AnsiString addFolder = "untouched";
    int tempMode = 111;
    AnsiString tempFolder = "untouched";
    AnsiString jar32Path = "untouched";
    bool internalCheck = true;
    bool runDirect = false;
    bool showConsole = true;
    bool operator==(const HandOut&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const HandOut& h)
{
    return os << "{" << h.startUpMode << " '" << h.startUpFolder.str() << "' " << h.extractMode << " '"
              << h.extractFolder.str() << "' " << h.addMode << " '" << h.addFolder.str() << "' " << h.tempMode
              << " '" << h.tempFolder.str() << "' '" << h.jar32Path.str() << "' " << h.internalCheck
              << h.runDirect << h.showConsole << "}";
}

// Counts the hive's accesses of one kind and fails those from the (after + 1)-th on.
class FailAfter {
public:
    FailAfter(win32::hive::Access kind, int after) : left_(std::make_shared<int>(after))
    {
        auto left = left_;
        win32::hive::SetFaultInjector([kind, left](win32::hive::Access access, const std::string&) {
            if (access != kind)
                return false;
            return (*left)-- <= 0;
        });
    }
    ~FailAfter() { win32::hive::SetFaultInjector(nullptr); }
    FailAfter(const FailAfter&) = delete;
    FailAfter& operator=(const FailAfter&) = delete;

private:
    std::shared_ptr<int> left_;
};

class ConfigTest : public kvtest::PrefixTest {
protected:
    void SetUp() override
    {
        PrefixTest::SetUp();
        win32::PrefixDir();
        script = std::make_unique<TScriptedDialogs>();
        form = new TConfiguration(Application);
        Configuration = form;
    }
    void TearDown() override
    {
        win32::hive::SetFaultInjector(nullptr);
        EXPECT_TRUE(script->Done()) << script->Report();
        delete form;
        Configuration = nullptr;
        script.reset();
        PrefixTest::TearDown();
    }
    // A plain box with OK and no icon, as every registry message of the form is.
    void ExpectPlain(const char* text) { script->ExpectBox(mtCustom, TMsgDlgButtons{mbOK}, text, mrOk); }
    HandOut Read(bool handOut = true)
    {
        HandOut h;
        EXPECT_TRUE(form->ReadSettings(h.startUpMode, h.startUpFolder, h.extractMode, h.extractFolder,
                                       h.addMode, h.addFolder, h.tempMode, h.tempFolder, h.jar32Path,
                                       h.internalCheck, h.runDirect, h.showConsole, handOut));
        return h;
    }
    // The form shown by Execute; the script acts as the user, then presses button.
    bool ExecuteAndPress(TButton* TConfiguration::*button, std::function<void()> act = nullptr)
    {
        script->ExpectModal("Folder Locations", [this, button, act](TCustomForm&) {
            if (act)
                act();
            (form->*button)->Click();
        });
        return form->Execute();
    }

    std::unique_ptr<TScriptedDialogs> script;
    TConfiguration* form = nullptr;
};

} // namespace configtest
