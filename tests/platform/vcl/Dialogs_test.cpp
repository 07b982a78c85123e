// Message boxes and common dialogs through the dialog service; the scripted service itself.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Testing.h"
#include "platform/win32/paths.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace {

// Drives message boxes, input boxes and the file, font and folder dialogs, and checks the answers
// that come back. Most tests create a TScriptedDialogs first, load it with expected dialogs and
// their answers, and then make ordinary calls such as MessageDlg or Execute; Done, Failures and
// Pending tell how well the calls matched. The DesktopService tests create no script, so real Qt
// dialogs open. There a zero-delay timer, queued before the blocking call, finds the active modal
// widget and answers it from inside the dialog's own event loop.
TEST(MessageBoxes, GoThroughTheServiceWithTheirTypeButtonsAndText)
{
    TScriptedDialogs script;
    script.ExpectBox(mtConfirmation, TMsgDlgButtons{mbYes, mbNo}, "Are you sure ?", mrNo)
        .ExpectBox(mtError, TMsgDlgButtons{mbCancel, mbRetry}, "Password not valid !", mrRetry)
        .ExpectBox(mtConfirmation, TMsgDlgButtons{mbYes, mbNo}, "Again ?", mrCancel)
        .ExpectBox(mtCustom, TMsgDlgButtons{mbOK}, "Error", mrOk);
    EXPECT_EQ(mrNo, MessageDlg("Are you sure ?", mtConfirmation, TMsgDlgButtons() << mbYes << mbNo, 0));
    EXPECT_EQ(mrRetry,
              MessageDlg("Password not valid !", mtError, TMsgDlgButtons() << mbCancel << mbRetry, 0));
    // Closing a box is its own answer, which is not No.
    int closed = MessageDlg("Again ?", mtConfirmation, TMsgDlgButtons() << mbYes << mbNo, 0);
    EXPECT_EQ(mrCancel, closed);
    EXPECT_NE(mrNo, closed);
    ShowMessage("Error");
    EXPECT_TRUE(script.Done()) << script.Report();
    // ShowMessage counts as a box too: it matched the mtCustom expectation with a single OK
    // button, which makes four.
    EXPECT_EQ(4u, script.Seen().size());
}

// A box that matches nothing is recorded as a failure and answered mrCancel, so the calling code
// still gets a usable result and the test runs on.
TEST(MessageBoxes, AnUnexpectedBoxIsAFailureAnsweredAsClosed)
{
    TScriptedDialogs script;
    script.ExpectBox(mtError, TMsgDlgButtons{mbOK}, "No Output!", mrOk);
    EXPECT_EQ(mrCancel, MessageDlg("No Password set.", mtInformation, TMsgDlgButtons{mbOK}));
    EXPECT_EQ(1u, script.Failures().size());
    EXPECT_EQ(1, script.Pending()); // the expectation is still there
    EXPECT_EQ(mrOk, MessageDlg("No Output!", mtError, TMsgDlgButtons{mbOK}));
    // The single expectation was used up by the call before, so this box meets an empty script and
    // becomes the second failure.
    EXPECT_EQ(mrCancel, MessageDlg("one more", mtError, TMsgDlgButtons{mbOK}));
    EXPECT_EQ(2u, script.Failures().size());
    // Nothing is pending any more, so it is the recorded failures that keep Done false.
    EXPECT_FALSE(script.Done());
    EXPECT_NE(AnsiString(""), script.Report());
}

// Text and type agree here; the extra mbCancel alone is enough to turn the call into a failure.
TEST(MessageBoxes, WrongButtonsDoNotMatch)
{
    TScriptedDialogs script;
    script.ExpectBox(mtError, TMsgDlgButtons{mbOK}, "x", mrOk);
    MessageDlg("x", mtError, TMsgDlgButtons{mbOK, mbCancel});
    EXPECT_EQ(1u, script.Failures().size());
}

TEST(InputBoxes, AnswerOkCancelAndMask)
{
    TScriptedDialogs script;
    // std::nullopt scripts a cancel. The last argument says whether the box must be masked; the
    // third expectation leaves it out and is met by the plain InputBox.
    script.ExpectInput("Password", "Give password: ", AnsiString("secret99"), true)
        .ExpectInput("Password", "Give password: ", std::nullopt, true)
        .ExpectInput("Name", "Your name:", AnsiString("Ann"));
    AnsiString pw = "old";
    EXPECT_TRUE(PasswordQuery("Password", "Give password: ", pw));
    EXPECT_EQ(AnsiString("secret99"), pw);
    EXPECT_FALSE(PasswordQuery("Password", "Give password: ", pw));
    // A cancelled query leaves the variable alone: it still holds the first answer, neither
    // emptied nor set back to "old".
    EXPECT_EQ(AnsiString("secret99"), pw);
    EXPECT_EQ(AnsiString("Ann"), InputBox("Name", "Your name:", "default"));
    EXPECT_TRUE(script.Done()) << script.Report();
}

TEST(InputBoxes, AMaskedBoxIsNotAPlainOne)
{
    TScriptedDialogs script;
    script.ExpectInput("Password", "Give password: ", AnsiString("x"), false);
    AnsiString pw;
    // The expectation asks for a plain box and PasswordQuery shows a masked one, so the scripted
    // "x" is not handed out and the call returns false as if cancelled.
    EXPECT_FALSE(PasswordQuery("Password", "Give password: ", pw));
    EXPECT_EQ(1u, script.Failures().size());
}

TEST(InputBoxes, TheTextABoxOpensWithIsCheckedWhenGiven)
{
    TScriptedDialogs script;
    script.ExpectInput("Password", "Give password: ", AnsiString("new"), true, AnsiString("old"))
        .ExpectInput("Password", "Give password: ", AnsiString("x"), true, AnsiString("old"));
    AnsiString pw = "old";
    EXPECT_TRUE(PasswordQuery("Password", "Give password: ", pw));
    EXPECT_EQ(AnsiString("new"), pw);
    EXPECT_FALSE(PasswordQuery("Password", "Give password: ", pw)) << "opened with 'new', not 'old'";
    EXPECT_EQ(AnsiString("new"), pw);
    EXPECT_EQ(1u, script.Failures().size());
}

TEST(OpenDialog, ParsesTheFilterAndMatchesCaseInsensitively)
{
    TOpenDialog d(nullptr);
    // The filter is a run of text|patterns pairs, so these four pieces give two entries. A
    // semicolon separates the patterns inside one entry.
    d.Filter = "Jar files (*.j;*.jar)|*.j;*.jar|All files (*.*)|*.*";
    auto entries = d.FilterEntries();
    ASSERT_EQ(2u, entries.size());
    EXPECT_EQ(AnsiString("Jar files (*.j;*.jar)"), entries[0].Text);
    EXPECT_EQ(AnsiString("*.j;*.jar"), entries[0].Patterns);
    struct Case {
        const char* name;
        bool jar;
        bool all;
    };
    // "a.jx" shows that a pattern must cover the whole name, and "j" that the dot in *.j is
    // required. "readme" shows that *.* also takes a name without a dot, as on Windows.
    const Case cases[] = {{"backup.j", true, true}, {"BACKUP.J", true, true}, {"old.JaR", true, true},
                          {"readme", false, true},  {"a.jx", false, true},    {"j", false, true}};
    for (const Case& c : cases) {
        EXPECT_EQ(c.jar, TOpenDialog::MatchesPatterns(entries[0].Patterns, c.name)) << c.name;
        EXPECT_EQ(c.all, TOpenDialog::MatchesPatterns(entries[1].Patterns, c.name)) << c.name;
    }
}

TEST(OpenDialog, ExecuteTakesTheScriptedNameAndAddsTheDefaultExtension)
{
    TScriptedDialogs script;
    TOpenDialog d(nullptr);
    d.Title = "New file";
    d.DefaultExt = "j";
    d.InitialDir = "c:\\";
    d.Filter = "Jar files (*.j)|*.j|All files (*.*)|*.*";
    // The callback runs during Execute and receives the dialog being shown, so it can check the
    // properties set beforehand. The scripted name "backup" has no extension and comes back as
    // "backup.j", while "old.tar" keeps its own.
    script
        .ExpectFile(AnsiString("Z:\\tmp\\backup"),
                    [](const TOpenDialog& shown) {
                        EXPECT_EQ(AnsiString("New file"), shown.Title);
                        EXPECT_EQ(AnsiString("c:\\"), shown.InitialDir);
                    })
        .ExpectFile(AnsiString("Z:\\tmp\\old.tar"))
        .ExpectFile(std::nullopt);
    EXPECT_TRUE(d.Execute());
    EXPECT_EQ(AnsiString("Z:\\tmp\\backup.j"), d.FileName);
    EXPECT_TRUE(d.Execute());
    EXPECT_EQ(AnsiString("Z:\\tmp\\old.tar"), d.FileName);
    EXPECT_FALSE(d.Execute());
    EXPECT_EQ(AnsiString("Z:\\tmp\\old.tar"), d.FileName); // a cancel leaves the name
    EXPECT_TRUE(script.Done()) << script.Report();
}

TEST(FontAndFolderDialogs, AnswerThroughTheService)
{
    TScriptedDialogs script;
    TFontDialog fd(nullptr);
    EXPECT_EQ(AnsiString("MS Sans Serif"), fd.Font->Name.Get());
    EXPECT_EQ(-11, fd.Font->Height.Get());
    // A callback edits the dialog's font and stands for OK; nullptr stands for a cancel.
    script
        .ExpectFont([](TFont& f) {
            f.Name = "Arial";
            f.Height = -13;
        })
        .ExpectFont(nullptr)
        .ExpectFolder(AnsiString("Z:\\tmp"))
        .ExpectFolder(std::nullopt);
    EXPECT_TRUE(fd.Execute());
    EXPECT_EQ(AnsiString("Arial"), fd.Font->Name.Get());
    EXPECT_FALSE(fd.Execute());
    // The cancelled second run keeps the height chosen in the first, not the initial -11.
    EXPECT_EQ(-13, fd.Font->Height.Get());
    // The variable carries the starting folder in and the chosen one out. Only an accepted dialog
    // writes to it.
    AnsiString dir = "c:\\";
    EXPECT_TRUE(SelectDirectory("Pick", "", dir));
    EXPECT_EQ(AnsiString("Z:\\tmp"), dir);
    EXPECT_FALSE(SelectDirectory("Pick", "", dir));
    EXPECT_EQ(AnsiString("Z:\\tmp"), dir);
    EXPECT_TRUE(script.Done()) << script.Report();
}

TEST(DesktopService, ShowsARealBoxWithTheButtonsInOrderAndClosingAnswersCancel)
{
    // The desktop's own service: a real message box, answered from the loop it runs.
    struct Case {
        TMsgDlgButtons buttons;
        QStringList texts;
        int press; // index of the button to press; -1: close the box
        int result;
    };
    const Case cases[] = {
        {TMsgDlgButtons{mbCancel, mbRetry}, {"&Cancel", "&Retry"}, 1, mrRetry},
        {TMsgDlgButtons{mbYes, mbNo}, {"&Yes", "&No"}, -1, mrCancel},
        {TMsgDlgButtons{mbOK}, {"OK"}, 0, mrOk},
    };
    for (const Case& c : cases) {
        QStringList seen;
        QString text;
        // This must be queued before MessageDlg, which blocks until the box is answered. Capturing
        // locals by reference works because they outlive that call.
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(nullptr, box);
            text = box->text();
            std::vector<QAbstractButton*> visible;
            // Hidden buttons are left out, so that seen and the press index cover only what a user
            // could click.
            for (QAbstractButton* b : box->findChild<QDialogButtonBox*>()->buttons())
                if (b->isVisibleTo(box))
                    visible.push_back(b);
            // The order of buttons() need not be the order on screen. Sorting by x makes index 1
            // in the first case the second button from the left, Retry.
            std::sort(visible.begin(), visible.end(),
                      [](QAbstractButton* a, QAbstractButton* b) { return a->x() < b->x(); });
            for (QAbstractButton* b : visible)
                seen << b->text();
            if (c.press < 0)
                box->reject();
            else
                visible[static_cast<std::size_t>(c.press)]->click();
        });
        EXPECT_EQ(c.result, MessageDlg("Password not valid !", mtError, c.buttons));
        EXPECT_EQ(QStringLiteral("Password not valid !"), text);
        // Mnemonic marks are removed from both lists, so "&Yes" and "Yes" compare equal and only
        // wording and order count.
        QStringList plain;
        for (QString s : seen)
            plain << s.remove(u'&');
        QStringList want;
        for (QString s : c.texts)
            want << s.remove(u'&');
        EXPECT_EQ(want, plain);
    }
}

} // namespace

namespace {

TEST(DesktopService, TheFileDialogMatchesCaseInsensitivelyAndAnswersInWindowsForm)
{
    namespace fs = std::filesystem;
    // The process id in the name keeps test runs going on at the same time out of each other's
    // files.
    fs::path root = fs::temp_directory_path() / ("kv-dlg-" + std::to_string(::getpid()));
    fs::create_directories(root / "prefix");
    fs::create_directories(root / "data");
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // the dialog lists the folder.
    std::ofstream(root / "data" / "BACKUP.J") << "x";
    // The variable has to be set before ResetPrefix, and both come before the first path
    // conversion below, so that Windows paths are worked out against this test's prefix.
    setenv("KAVRUM_PREFIX", (root / "prefix").c_str(), 1);
    win32::ResetPrefix();
    TOpenDialog d(nullptr);
    d.Title = "Open file";
    d.Filter = "Jar files (*.j)|*.j|All files (*.*)|*.*";
    d.InitialDir = AnsiString(win32::ToWindowsPath((root / "data").string()));
    QStringList filters;
    QString directory, title;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(nullptr, dialog);
        filters = dialog->nameFilters();
        directory = dialog->directory().absolutePath();
        title = dialog->windowTitle();
        dialog->selectFile(QString::fromStdString((root / "data" / "BACKUP.J").string()));
        // QFileDialog declares accept as protected, while it is public in QDialog. The call
        // through the base is virtual and still runs the file dialog's own version.
        static_cast<QDialog*>(dialog)->accept(); // as the Open button does
    });
    EXPECT_TRUE(d.Execute());
    EXPECT_EQ(QStringLiteral("Open file"), title);
    EXPECT_EQ(QString::fromStdString((root / "data").string()), directory);
    ASSERT_EQ(2, filters.size());
    // Each letter becomes a set of both cases, *.j turning into *.[jJ], so BACKUP.J is listed even
    // where file names are case sensitive.
    EXPECT_TRUE(filters[0].endsWith(QStringLiteral("(*.[jJ])"))) << filters[0].toStdString();
    // For Qt *.* would demand a dot in the name, so it is passed on as a plain *.
    EXPECT_TRUE(filters[1].endsWith(QStringLiteral("(*)"))) << filters[1].toStdString();
    EXPECT_EQ(AnsiString(win32::ToWindowsPath((root / "data" / "BACKUP.J").string())), d.FileName);
    fs::remove_all(root);
    win32::ResetPrefix();
}

TEST(DesktopService, ThePasswordBoxMasksItsText)
{
    // Starting from Normal means the check below passes only if the timer ran and read Password
    // from the real box.
    QLineEdit::EchoMode mode = QLineEdit::Normal;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(nullptr, dialog);
        mode = dialog->textEchoMode();
        dialog->setTextValue(QStringLiteral("new password"));
        dialog->accept();
    });
    AnsiString value = "old";
    EXPECT_TRUE(PasswordQuery("Password", "Give password: ", value));
    EXPECT_EQ(QLineEdit::Password, mode);
    EXPECT_EQ(AnsiString("new password"), value);
}

} // namespace
