// The main window shown and active for real input: keys and clicks through QTest, members as a
// listing leaves them, and the recording stand-in for jar32 behind the window's Jar32 path.
#pragma once

#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QTest>
#include <QUrl>

#include <memory>
#include <string>
#include <vector>

#include "dialogs/AddDialog1_unit.h"
#include "dialogs/AddDialog2_unit.h"
#include "dialogs/Config_unit.h"
#include "dialogs/DeleteDialog_unit.h"
#include "dialogs/ExtractDialog_unit.h"
#include "platform/components/ExtListView.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/Menus.h"
#include "tests/archive/fakejar32.h"
#include "tests/archive/job_fixture.h"
#include "tests/mainwin/main_fixture.h"

namespace listingtest {

class ShownWindowTest : public MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        // The forms the commands show, made at start as the program makes them.
        ExtractDialog = new TExtractDialog(Application);
        DeleteDialog = new TDeleteDialog(Application);
        Configuration = new TConfiguration(Application); // the closing saves through it too
        AddDialog1 = new TAddDialog1(Application);
        AddDialog2 = new TAddDialog2(Application);
        recorder = new kvtest::TRecorder(Application);
    }
    void TearDown() override
    {
        main->Running = false;
        main->Visible = false;
        delete recorder;
        delete AddDialog2;
        AddDialog2 = nullptr;
        delete AddDialog1;
        AddDialog1 = nullptr;
        delete Configuration;
        Configuration = nullptr;
        delete DeleteDialog;
        DeleteDialog = nullptr;
        delete ExtractDialog;
        ExtractDialog = nullptr;
        jar.reset();
        MainWindowTest::TearDown();
    }

    // Shown, active, with the list focused; the first activation's own work is left out.
    void ShowWindow()
    {
        main->FirstActivate = false;
        main->Visible = true;
        QWidget* window = main->Widget()->window();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
        main->ListView->SetFocus();
    }
    QAbstractItemView* View() const { return qobject_cast<QAbstractItemView*>(main->ListView->ViewWidget()); }
    // A real key press and release on the focused list.
    void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        main->ListView->SetFocus();
        QTest::keyClick(View(), key, modifiers);
    }
    // A real left click in the middle of the row.
    void ClickRow(int index, Qt::KeyboardModifiers held = Qt::NoModifier)
    {
        const TRect r = main->ListView->ItemRect((*main->ListView->Items)[index]);
        const QPoint at = View()->viewport()->mapFrom(main->ListView->Widget(),
                                                      QPoint((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2));
        QTest::mouseClick(View()->viewport(), Qt::LeftButton, held, at);
    }

    // A row as a listing adds it.
    void Member(const char* name, const char* size, const char* folder = "\\")
    {
        TListItem* item = main->ListView->Items->Add();
        item->Caption = name;
        for (const char* text : {size, "a---", "2001-01-01 00:00:00", folder})
            item->SubItems->Add(text);
    }
    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        for (const Row& row : Rows())
            names.push_back(row.name);
        return names;
    }
    std::string Panel3() const { return main->StatusBar1->Panels->Items[3]->Text.Get().str(); }

    // The clipboard as a file manager's Copy leaves it, and as a text editor's does.
    void FilesOnClipboard()
    {
        const fs::path file = work / "copied.txt";
        kvtest::WriteText(file, "x");
        auto* data = new QMimeData;
        data->setUrls({QUrl::fromLocalFile(QString::fromStdString(file.string()))});
        QGuiApplication::clipboard()->setMimeData(data);
    }
    // A real drop of these files on the window.
    bool DropFiles(const std::vector<fs::path>& files)
    {
        QMimeData data;
        FileUrls(data, files);
        return DropOnWindow(data);
    }
    static void TextOnClipboard() { QGuiApplication::clipboard()->setText(QStringLiteral("just text")); }
    // The "&Actions" menu opened by a click on the menu bar, then closed.
    void OpenActionsMenu()
    {
        QMenuBar* bar = main->MainMenu1->MenuBar();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(main->Actions1->Action()).center());
        EXPECT_TRUE(main->Actions1->SubMenu()->isVisible());
        main->Actions1->SubMenu()->hide();
    }
    // The list's pop-up menu opened as a right click opens it, then closed.
    void OpenPopUp()
    {
        QWidget* viewport = View()->viewport();
        const QPoint at(10, 10);
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, viewport->mapToGlobal(at));
        QApplication::sendEvent(viewport, &event);
        EXPECT_TRUE(main->PopupMenu1->MenuWidget()->isVisible());
        main->PopupMenu1->MenuWidget()->hide();
    }

    // The recording stand-in, answering every run with out and exitCode.
    kvtest::FakeJar32& Fake(const std::string& out = "", int exitCode = 0)
    {
        jar = std::make_unique<kvtest::FakeJar32>(root / "fake");
        jar->Answer(out, exitCode);
        main->Jar32Path = kvtest::FakeJar32::Program().c_str();
        return *jar;
    }

    // Runs action on the window thread once run n of the stand-in is held running, then lets it
    // go. The kick posts itself again until the run waits, so the window thread never blocks.
    void WhileHeld(int n, std::function<void()> action)
    {
        recorder->OnKick = [this, n, action](const TMessage&) {
            if (!jar->Held(n)) {
                recorder->Kick();
                return;
            }
            actedWhileRunning = main->IsRunning();
            action();
            jar->Release(n);
        };
        recorder->Kick();
    }

    std::unique_ptr<kvtest::FakeJar32> jar;
    kvtest::TRecorder* recorder = nullptr;
    bool actedWhileRunning = false;
};

} // namespace listingtest
