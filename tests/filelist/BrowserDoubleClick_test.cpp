// Double clicks with the real mouse: into a folder, on a file (opened by the desktop's program,
// here a recorder named by KAVRUM_OPEN), on an entry the folder test fails for or raises on.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <cerrno>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/win32/crt.h"
#include "tests/filelist/browser_fixture.h"

namespace {

using namespace browsertest;
using Names = std::vector<std::string>;

class DoubleClicks : public BrowserTest {
protected:
    void SetUp() override
    {
        BrowserTest::SetUp();
        record = root / "opened.txt";
        fs::path recorder = root / "recorder.sh";
        // The opener's arguments and working folder, written whole once it has run.
        std::ofstream(recorder) << "#!/bin/sh\nprintf '%s\\n' \"$PWD\" \"$@\" > '" << record.string()
                                << ".part' && mv '" << record.string() << ".part' '" << record.string()
                                << "'\n";
        fs::permissions(recorder, fs::perms::owner_all);
        ::setenv("KAVRUM_OPEN", recorder.c_str(), 1);
        fs::create_directory(tree / "sub");
        kvtest::WriteText(tree / "sub" / "inner.txt", "x");
        kvtest::WriteText(tree / "notes.txt", "hello");
        view->SortType = stText;
        Show(tree);
        view->AfterChangeDir = [this](TObject* sender) {
            EXPECT_EQ(view, sender);
            ++changes;
        };
    }
    void TearDown() override
    {
        crt::SetFaultForTesting(nullptr);
        ::unsetenv("KAVRUM_OPEN");
        BrowserTest::TearDown();
    }
    // What the recorder wrote: the working folder, then each argument; empty when it has not run
    // within a few seconds.
    Names Recorded(int waitMs = 10000)
    {
        QElapsedTimer timer;
        timer.start();
        while (!fs::exists(record) && timer.elapsed() < waitMs) {
            QCoreApplication::processEvents();
            QThread::msleep(10);
        }
        Names lines;
        std::ifstream in(record);
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }
    fs::path record;
    int changes = 0;
};

TEST_F(DoubleClicks, OnAFolderEntersIt)
{
    DoubleClick(Item("sub"));
    EXPECT_EQ(view->CurrentDir, AnsiString(Win(tree / "sub")));
    EXPECT_EQ(Captions(), (Names{"inner.txt"}));
    EXPECT_EQ(changes, 1);
    // And one level up comes back.
    view->GoUp();
    EXPECT_EQ(view->CurrentDir, AnsiString(Win(tree)));
    EXPECT_EQ(Captions(), (Names{"sub", "notes.txt"}));
    EXPECT_EQ(changes, 2);
}

TEST_F(DoubleClicks, OnAFileOpensItWithTheDesktopsProgramInTheCurrentFolder)
{
    DoubleClick(Item("notes.txt"));
    EXPECT_EQ(Recorded(), (Names{tree.string(), (tree / "notes.txt").string()}));
    EXPECT_EQ(view->CurrentDir, AnsiString(Win(tree)));
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(Captions(), (Names{"sub", "notes.txt"}));
}

TEST_F(DoubleClicks, AFolderThatCannotBeListedIsHandedToTheDesktopToo)
{
    fs::permissions(tree / "sub", fs::perms::none);
    WithoutReadOverride asAUser;
    if (view->DirExists(Win(tree / "sub").c_str()))
        GTEST_SKIP() << "this process reads folders without permission and cannot give that up";
    DoubleClick(Item("sub"));
    EXPECT_EQ(Recorded(), (Names{tree.string(), (tree / "sub").string()}));
    EXPECT_EQ(view->CurrentDir, AnsiString(Win(tree)));
    EXPECT_EQ(changes, 0);
    fs::permissions(tree / "sub", fs::perms::owner_all);
}

TEST_F(DoubleClicks, AnErrorOfTheFolderTestIsShownAndNothingElseHappens)
{
    std::string full = Win(tree / "notes.txt");
    crt::SetFaultForTesting([full](std::string_view call, const char* name) -> int {
        if (call == "opendir" && full == name)
            throw std::runtime_error("no handles left");
        return 0;
    });
    ExpectError("Cannot access: " + full);
    DoubleClick(Item("notes.txt"));
    EXPECT_TRUE(Recorded(300).empty()) << "opened all the same";
    EXPECT_EQ(view->CurrentDir, AnsiString(Win(tree)));
    EXPECT_EQ(changes, 0);
}

TEST_F(DoubleClicks, AFolderWhoseListingFailsIsStillEnteredAndReported)
{
    std::string sub = Win(tree / "sub");
    // The double click's own folder test and SetDirectory's pass; Reload's listing fails to open.
    auto calls = std::make_shared<int>(0);
    crt::SetFaultForTesting([sub, calls](std::string_view call, const char* name) -> int {
        return call == "opendir" && sub == name && ++*calls == 4 ? EIO : 0;
    });
    ExpectError("Unable to open: " + sub);
    DoubleClick(Item("sub"));
    EXPECT_EQ(view->CurrentDir, AnsiString(sub));
    EXPECT_TRUE(Captions().empty());
    EXPECT_EQ(changes, 1);
}

TEST_F(DoubleClicks, WithoutASelectedRowNothingHappens)
{
    view->ClearSelection();
    view->ItemDblClick(view);
    EXPECT_EQ(view->CurrentDir, AnsiString(Win(tree)));
    // A double click below the rows clears the selection first, so it too does nothing.
    QAbstractItemView* v = ActiveView();
    TRect last = view->ItemRect(Item("notes.txt"));
    QPoint below = v->viewport()->mapFrom(view->Widget(), QPoint(last.Left + 5, last.Bottom + 40));
    view->Selected = Item("sub");
    QTest::mouseDClick(v->viewport(), Qt::LeftButton, Qt::NoModifier, below);
    Application->ProcessMessages();
    EXPECT_EQ(view->CurrentDir, AnsiString(Win(tree)));
    EXPECT_EQ(changes, 0);
    EXPECT_TRUE(Recorded(300).empty());
}

TEST_F(DoubleClicks, OnEmptySpaceThatKeepsTheSelectionItActsOnTheFirstSelectedRow)
{
    QAbstractItemView* v = ActiveView();
    TRect last = view->ItemRect(Item("notes.txt"));
    QPoint below = v->viewport()->mapFrom(view->Widget(), QPoint(last.Left + 5, last.Bottom + 40));
    view->Selected = Item("notes.txt");
    Item("sub")->Selected = true;
    // With Ctrl held a click on empty space leaves the selection as it is.
    QTest::mouseDClick(v->viewport(), Qt::LeftButton, Qt::ControlModifier, below);
    Application->ProcessMessages();
    EXPECT_EQ(view->CurrentDir, AnsiString(Win(tree / "sub")));
    EXPECT_EQ(changes, 1);
    EXPECT_TRUE(Recorded(300).empty()) << "the second selected row was opened";
}

TEST_F(DoubleClicks, TheFirstSelectedRowIsTheOneActedOn)
{
    view->Selected = Item("sub");
    Item("notes.txt")->Selected = true;
    view->ItemDblClick(view);
    EXPECT_EQ(view->CurrentDir, AnsiString(Win(tree / "sub")));
}

} // namespace
