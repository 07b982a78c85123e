// The dialog service and the functions and dialogs on top of it.
#include <QFileDialog>
#include <QFontDialog>
#include <QFontInfo>
#include <QHeaderView>
#include <QInputDialog>
#include <QListView>
#include <QMessageBox>
#include <QPushButton>
#include <QTreeView>

#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/qt/bridge.h"
#include "platform/win32/paths.h"

using vcl_qt::FromQ;
using vcl_qt::ToQ;

namespace {

// Qt's file dialog gives its list of places a fixed share of its width, which cuts "Computer" short
// once the theme's icon is wider than the default one, and its columns fixed widths, which cut the
// modification times short: the list is made as wide as its widest place, the size, type and time
// columns as wide as their texts, the names taking the rest.
void FitTexts(QFileDialog& dialog)
{
    if (auto* sidebar = dialog.findChild<QListView*>(QStringLiteral("sidebar"));
        sidebar && sidebar->model()) {
        const int wanted = sidebar->sizeHintForColumn(0) + 2 * sidebar->frameWidth() + 8;
        if (wanted > sidebar->minimumWidth())
            sidebar->setMinimumWidth(wanted);
    }
    if (auto* details = dialog.findChild<QTreeView*>(QStringLiteral("treeView")))
        if (QHeaderView* header = details->header(); header->count() > 3) {
            header->setStretchLastSection(false);
            header->setSectionResizeMode(0, QHeaderView::Stretch);
            for (int column = 1; column < header->count(); ++column)
                header->setSectionResizeMode(column, QHeaderView::ResizeToContents);
        }
}

// Empty input and a path ToLinuxPath can't map both give an empty string. Callers can pass it on
// as "no start folder" without a separate error case.
QString LinuxDir(const AnsiString& windowsPath)
{
    if (windowsPath.IsEmpty())
        return {};
    auto p = win32::ToLinuxPath(windowsPath.str());
    return p ? QString::fromStdString(*p) : QString();
}

AnsiString WindowsPath(const QString& linuxPath)
{
    return AnsiString(win32::ToWindowsPath(linuxPath.toStdString()));
}

// "*.j" -> "*.[jJ]": Qt's file dialog matches case-sensitively on Linux; "*.*" -> "*".
QString CaseInsensitiveGlob(const QString& pattern)
{
    // "*.*" is replaced as a whole because, as a Qt glob, it would demand a dot and hide files
    // such as "Makefile".
    if (pattern == QStringLiteral("*.*"))
        return QStringLiteral("*");
    QString out;
    for (QChar c : pattern) {
        // Characters without two distinct cases, such as digits, dots and "*", are copied as they
        // are; "*.7z" becomes "*.7[zZ]".
        if (c.isLetter() && c.toLower() != c.toUpper())
            out += QStringLiteral("[") + c.toLower() + c.toUpper() + QStringLiteral("]");
        else
            out += c;
    }
    return out;
}

// The desktop's own dialogs.
class QtDialogService : public TDialogService {
public:
    int ShowBox(const TBoxRequest& r) override
    {
        QMessageBox box;
        switch (r.Type) {
        case mtWarning:
            box.setIcon(QMessageBox::Warning);
            break;
        case mtError:
            box.setIcon(QMessageBox::Critical);
            break;
        case mtInformation:
            box.setIcon(QMessageBox::Information);
            break;
        case mtConfirmation:
            box.setIcon(QMessageBox::Question);
            break;
        default:
            box.setIcon(QMessageBox::NoIcon);
            break;
        }
        box.setWindowTitle(ToQ(r.Caption));
        box.setText(ToQ(r.Text));
        // Plain text is forced because Qt otherwise guesses the format, and a message containing
        // something like "<b>" could be shown as markup.
        box.setTextFormat(Qt::PlainText);
        struct B {
            TMsgDlgBtn btn;
            const char* text;
            int result;
        };
        // The table fixes the left-to-right order of the buttons as well as each label and result
        // code. r.Buttons only decides which rows are used, so a new button kind needs a row here
        // or it is dropped from the box.
        static const B order[] = {
            {mbYes, "&Yes", mrYes},          {mbNo, "&No", mrNo},          {mbOK, "OK", mrOk},
            {mbCancel, "Cancel", mrCancel},  {mbAbort, "&Abort", mrAbort}, {mbRetry, "&Retry", mrRetry},
            {mbIgnore, "&Ignore", mrIgnore}, {mbAll, "&All", mrAll},
        };
        // One role for all, so the box keeps the class library's order instead of the style's.
        std::vector<std::pair<QAbstractButton*, int>> buttons;
        for (const B& b : order)
            if (r.Buttons.Contains(b.btn))
                buttons.emplace_back(box.addButton(QString::fromUtf8(b.text), QMessageBox::ActionRole),
                                     b.result);
        // An empty or unmatched button set still gets an OK button, so the user has something to
        // press.
        if (buttons.empty())
            buttons.emplace_back(box.addButton(QStringLiteral("OK"), QMessageBox::ActionRole), mrOk);
        // Closing the box answers mrCancel, also when it has no Cancel button.
        QAbstractButton* closer = nullptr;
        for (auto& [button, result] : buttons)
            if (result == mrCancel)
                closer = button;
        if (!closer) {
            // Qt ignores Escape and the window's close button when it can't determine an escape
            // button, so a hidden one is added. It is kept out of the buttons list, so the result
            // lookup below misses it and falls through to mrCancel.
            closer = box.addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
            closer->hide();
        }
        // The first match in table order becomes the default, so with both Yes and OK present, Yes
        // wins. With neither, no default is set here.
        for (auto& [button, result] : buttons)
            if (result == mrOk || result == mrYes) {
                // The cast holds because addButton with a text and a role creates a QPushButton.
                box.setDefaultButton(static_cast<QPushButton*>(button));
                break;
            }
        box.setEscapeButton(closer);
        box.exec();
        QAbstractButton* clicked = box.clickedButton();
        for (auto& [button, result] : buttons)
            if (button == clicked)
                return result;
        return mrCancel;
    }

    bool Input(TInputRequest& r) override
    {
        QInputDialog dialog;
        dialog.setWindowTitle(ToQ(r.Caption));
        dialog.setLabelText(ToQ(r.Prompt));
        dialog.setTextValue(ToQ(r.Value));
        dialog.setTextEchoMode(r.Masked ? QLineEdit::Password : QLineEdit::Normal);
        // On cancel r stays as the caller filled it; Value is written on acceptance only.
        if (dialog.exec() != QDialog::Accepted)
            return false;
        r.Value = FromQ(dialog.textValue());
        return true;
    }

    bool OpenFile(TOpenDialog& d, bool save) override
    {
        QFileDialog dialog;
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setOption(QFileDialog::HideNameFilterDetails);
        dialog.setWindowTitle(ToQ(d.Title.IsEmpty() ? AnsiString(save ? "Save As" : "Open") : d.Title));
        dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
        dialog.setFileMode(d.Options.Contains(ofFileMustExist) ? QFileDialog::ExistingFile
                                                               : QFileDialog::AnyFile);
        if (!d.Options.Contains(ofOverwritePrompt))
            dialog.setOption(QFileDialog::DontConfirmOverwrite);
        QString dir = LinuxDir(d.InitialDir);
        if (!dir.isEmpty())
            dialog.setDirectory(dir);
        QStringList filters;
        for (const auto& e : d.FilterEntries()) {
            QStringList globs;
            for (const QString& p : ToQ(e.Patterns).split(u';', Qt::SkipEmptyParts))
                globs << CaseInsensitiveGlob(p.trimmed());
            filters << ToQ(e.Text) + QStringLiteral(" (") + globs.join(u' ') + QStringLiteral(")");
        }
        if (!filters.isEmpty()) {
            dialog.setNameFilters(filters);
            int index = std::clamp(d.FilterIndex, 1, static_cast<int>(filters.size())) - 1;
            dialog.selectNameFilter(filters[index]);
        }
        if (!d.FileName.IsEmpty()) {
            AnsiString name = ExtractFileName(d.FileName);
            dialog.selectFile(ToQ(name));
        }
        FitTexts(dialog);
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return false;
        d.FileName = WindowsPath(dialog.selectedFiles().first());
        return true;
    }

    bool ChooseFont(TFontDialog& d) override
    {
        bool ok = false;
        QFont chosen = QFontDialog::getFont(&ok, vcl_qt::ToQFont(*d.Font.Get()));
        if (!ok)
            return false;
        TFont* f = d.Font;
        f->Name = FromQ(chosen.family());
        // A negative Height means character height in pixels, without internal leading. QFontInfo
        // supplies the pixel size even when the font was chosen in points, where QFont's own
        // pixelSize() would be -1; a resolved size of 16 pixels is stored as -16.
        f->Height = -QFontInfo(chosen).pixelSize();
        // The style set is built from empty and assigned whole, so styles the user switched off
        // are cleared too.
        TFontStyles st;
        if (chosen.bold())
            st << fsBold;
        if (chosen.italic())
            st << fsItalic;
        if (chosen.underline())
            st << fsUnderline;
        if (chosen.strikeOut())
            st << fsStrikeOut;
        f->Style = st;
        return true;
    }

    bool BrowseFolder(TFolderRequest& r) override
    {
        // The current folder wins as the starting point, and Root is used when there is none. If
        // the path can't be mapped, start is empty and Qt picks the folder.
        QString start = LinuxDir(r.Folder.IsEmpty() ? r.Root : r.Folder);
        QFileDialog::Options options = QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog;
        QString chosen = QFileDialog::getExistingDirectory(nullptr, ToQ(r.Caption), start, options);
        if (chosen.isEmpty())
            return false;
        r.Folder = WindowsPath(chosen);
        return true;
    }

    // One call handles messages through HandleMessage once and does not look at the form, so it
    // does not itself wait for the form to close.
    bool WaitModal(TCustomForm&) override
    {
        Application->HandleMessage();
        return true;
    }
};

// Holds the owned service. It returns a reference so callers can replace the pointer as well as
// read it, and the function-local static is ready on first use, whatever the initialization order
// of other files.
std::unique_ptr<TDialogService>& Current()
{
    static std::unique_ptr<TDialogService> service;
    return service;
}

AnsiString TypeCaption(TMsgDlgType type)
{
    switch (type) {
    case mtWarning:
        return "Warning";
    case mtError:
        return "Error";
    case mtInformation:
        return "Information";
    case mtConfirmation:
        return "Confirm";
    default:
        // Types without a caption of their own, such as mtCustom, show the application title, or
        // nothing while Application is null.
        return Application ? Application->Title.Get() : AnsiString();
    }
}

} // namespace

namespace {
// Holds a borrowed pointer, which is not deleted here; whoever sets it must keep the service alive
// until the override is removed.
TDialogService*& Override()
{
    static TDialogService* o = nullptr;
    return o;
}
} // namespace

// Returns the former override so the caller can put it back, which lets overrides nest. Passing
// null returns control to the owned service.
TDialogService* SetDialogServiceOverride(TDialogService* service)
{
    TDialogService* previous = Override();
    Override() = service;
    return previous;
}

// The override comes first, then the owned service, which is created on first demand. The
// reference is good only as long as that service stays installed or otherwise alive, so it should
// not be kept.
TDialogService& DialogService()
{
    if (Override())
        return *Override();
    auto& s = Current();
    if (!s)
        s = std::make_unique<QtDialogService>();
    return *s;
}

// Ownership of the old service passes to the caller, and the result is null if none had been
// created. Installing null makes the next DialogService call build a QtDialogService again, unless
// an override is set.
std::unique_ptr<TDialogService> SetDialogService(std::unique_ptr<TDialogService> service)
{
    auto previous = std::move(Current());
    Current() = std::move(service);
    return previous;
}

// EnsureApp runs first because Qt widgets need an application object. The result is the mr code of
// the pressed button, and the unnamed last parameter is ignored.
int MessageDlg(const AnsiString& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons, int)
{
    vcl_qt::EnsureApp();
    TBoxRequest r;
    r.Type = DlgType;
    r.Buttons = Buttons;
    r.Caption = TypeCaption(DlgType);
    r.Text = Msg;
    return DialogService().ShowBox(r);
}

void ShowMessage(const AnsiString& Msg)
{
    vcl_qt::EnsureApp();
    TBoxRequest r;
    // mtCustom gives a box without an icon.
    r.Type = mtCustom;
    r.Buttons = TMsgDlgButtons{mbOK};
    r.Caption = Application ? Application->Title.Get() : AnsiString();
    r.Text = Msg;
    DialogService().ShowBox(r);
}

// Cancelling returns ADefault, so the caller can't tell it from accepting the default unchanged;
// InputQuery reports the difference.
AnsiString InputBox(const AnsiString& ACaption, const AnsiString& APrompt, const AnsiString& ADefault)
{
    AnsiString value = ADefault;
    return InputQuery(ACaption, APrompt, value) ? value : ADefault;
}

namespace {
// Shared path of InputQuery and PasswordQuery. It works on a request copy and writes value back
// only after acceptance.
bool Query(const AnsiString& caption, const AnsiString& prompt, AnsiString& value, bool masked)
{
    vcl_qt::EnsureApp();
    TInputRequest r;
    r.Caption = caption;
    r.Prompt = prompt;
    r.Value = value;
    r.Masked = masked;
    if (!DialogService().Input(r))
        return false;
    value = r.Value;
    return true;
}
} // namespace

bool InputQuery(const AnsiString& ACaption, const AnsiString& APrompt, AnsiString& Value)
{
    return Query(ACaption, APrompt, Value, false);
}

bool PasswordQuery(const AnsiString& ACaption, const AnsiString& APrompt, AnsiString& Value)
{
    return Query(ACaption, APrompt, Value, true);
}

bool SelectDirectory(const AnsiString& Caption, const AnsiString& Root, AnsiString& Directory,
                     bool AllowCreate)
{
    vcl_qt::EnsureApp();
    TFolderRequest r;
    r.Caption = Caption;
    r.Root = Root;
    // Directory is both input and output: it sets where browsing starts and is overwritten only
    // when a folder was chosen.
    r.Folder = Directory;
    r.AllowCreate = AllowCreate;
    if (!DialogService().BrowseFolder(r))
        return false;
    Directory = r.Folder;
    return true;
}

// ---- TOpenDialog ----

std::vector<TOpenDialog::FilterEntry> TOpenDialog::FilterEntries() const
{
    std::vector<FilterEntry> out;
    const std::string& f = Filter.str();
    std::vector<std::string> parts;
    std::size_t start = 0;
    // The loop runs one step past the end so that the last part, which has no "|" after it, is
    // stored too.
    for (std::size_t i = 0; i <= f.size(); ++i)
        if (i == f.size() || f[i] == '|') {
            parts.push_back(f.substr(start, i - start));
            start = i + 1;
        }
    // Splitting an empty filter still yields one empty part; returning here keeps that from
    // becoming a blank entry.
    if (f.empty())
        return out;
    // Parts pair up as text and patterns: "Text|*.txt|All|*.*" gives two entries. A last text
    // without a partner gets empty patterns.
    for (std::size_t i = 0; i < parts.size(); i += 2)
        out.push_back(
            {AnsiString(parts[i]), AnsiString(i + 1 < parts.size() ? parts[i + 1] : std::string())});
    return out;
}

// Tries the patterns separated by ";" one by one and stops at the first match. Blanks around a
// pattern are trimmed and empty pieces skipped, so "*.txt; ;*.log" tests two patterns, and an
// empty list matches nothing.
bool TOpenDialog::MatchesPatterns(const AnsiString& patterns, const AnsiString& name)
{
    const std::string& p = patterns.str();
    std::size_t start = 0;
    for (std::size_t i = 0; i <= p.size(); ++i)
        if (i == p.size() || p[i] == ';') {
            std::string one = p.substr(start, i - start);
            start = i + 1;
            while (!one.empty() && one.front() == ' ')
                one.erase(0, 1);
            while (!one.empty() && one.back() == ' ')
                one.pop_back();
            if (!one.empty() && win32::WildcardMatch(one, name.str()))
                return true;
        }
    return false;
}

bool TOpenDialog::Execute()
{
    vcl_qt::EnsureApp();
    if (!DialogService().OpenFile(*this, save_))
        return false;
    if (!DefaultExt.IsEmpty()) {
        // Only the name part is searched for a dot, so one in a folder name doesn't count. Pos
        // returns 0 when nothing is found: with DefaultExt "txt", "C:\v1.2\report" becomes
        // "C:\v1.2\report.txt", while "report.log" stays.
        AnsiString name = ExtractFileName(FileName);
        if (!name.IsEmpty() && name.Pos(".") == 0)
            FileName = FileName + "." + DefaultExt;
    }
    return true;
}

bool TFontDialog::Execute()
{
    vcl_qt::EnsureApp();
    return DialogService().ChooseFont(*this);
}
