// The configuration form "Folder Locations": the folder choices, the temporary folder, the path of
// Jar32, the run modes and the ".j" file association. It owns these values in the registry under
// SettingsKey and hands them to the main window on request; the main window never reads its
// controls.
#pragma once

#include "platform/vcl/AnsiString.h"
#include "platform/vcl/Forms.h"

class TRadioGroup;
class TDirectoryEdit;
class TFilenameEdit;
class TGroupBox;
class TLabel;
class TCheckBox;
class TButton;

// The key under HKEY_CURRENT_USER that holds the configuration and the main window's own values.
inline constexpr const char* SettingsKey = "\\Software\\KAVRUM\\Settings";

class TConfiguration : public TForm {
public:
    TRadioGroup* RadioGroup1;
    TDirectoryEdit* StartupDir;
    TRadioGroup* RadioGroup2;
    TDirectoryEdit* ExtractDir;
    TRadioGroup* RadioGroup3;
    TDirectoryEdit* AddDir;
    TRadioGroup* RadioGroup4;
    TDirectoryEdit* TempDir;
    TGroupBox* GroupBox1; // the frame around the Jar32 path
    TLabel* Label1;
    TFilenameEdit* FilenameEdit1;
    TCheckBox* CheckBox1;
    TCheckBox* CheckBox2;
    TCheckBox* CheckBox3;
    TCheckBox* CheckBox4;
    TButton* Button4;
    TButton* Button5;
    TButton* Button1;
    TButton* Button2;
    TButton* Button3;

    explicit TConfiguration(TComponent* Owner);

    // Reads the registry into the controls, shows the form modally and saves on OK. True when the
    // form was closed with Cancel (or its close box).
    bool Execute();
    // Fills the controls from the registry (with a message box per value that cannot be read) and,
    // when HandOut is true, copies the twelve values out; with HandOut false the references are not
    // touched. Always true.
    bool ReadSettings(int& startUpMode, AnsiString& startUpFolder, int& extractMode,
                      AnsiString& extractFolder, int& addMode, AnsiString& addFolder, int& tempMode,
                      AnsiString& tempFolder, AnsiString& jar32Path, bool& internalCheck, bool& runDirect,
                      bool& showConsole, bool HandOut);
    // Writes every value from the controls (making the association first while CheckBox4 is
    // ticked); true when every value was written.
    bool SaveSettings();

    // The ".j" association (dialogs/Association.cpp): made silently, removed with a message per
    // key that cannot be removed.
    void Associate_JarFile();
    void DisAssociate_JarFile();

    void RadioGroup1Click(TObject* Sender);
    void RadioGroup2Click(TObject* Sender);
    void RadioGroup3Click(TObject* Sender);
    void RadioGroup4Click(TObject* Sender);
    void CheckBox1Click(TObject* Sender);
    void Button3Click(TObject* Sender);
    void CheckBox4Click(TObject* Sender);
    void Button4Click(TObject* Sender);
    void Button5Click(TObject* Sender);
};

extern TConfiguration* Configuration;
