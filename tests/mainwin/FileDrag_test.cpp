// The file-drop component: real drops (the window system's drag events) on the window of the form
// that owns it read into the three lists and the count in the order the source gave them, with the
// name part after the last backslash and the extension after its first dot; each drop replacing
// the last; OnDrop raised only once the drop has been answered; no drop taken while EnableDrop is
// false, for an owner that is no window, or once the component is gone.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QWidget>
#include <QWindow>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "mainwin/filedrag.h"
#include "platform/vcl/Forms.h"
#include "platform/win32/paths.h"
#include "platform/win32/winuser.h"
#include "tests/platform/win32/prefix_fixture.h"

namespace {

namespace fs = std::filesystem;

struct Lists {
    std::vector<std::string> full, names, extensions;
    int count = 0;
    bool operator==(const Lists&) const = default;
};

Lists Read(const TFileDrag& drag)
{
    Lists l;
    auto copy = [](TStringList* list) {
        std::vector<std::string> out;
        for (int i = 0; i < list->Count; ++i)
            out.push_back(AnsiString(list->Strings[i]).str());
        return out;
    };
    l.full = copy(drag.NameWithPath);
    l.names = copy(drag.NameOnly);
    l.extensions = copy(drag.Extension);
    l.count = drag.FileCount;
    return l;
}

class FileDragTest : public kvtest::PrefixTest {
protected:
    void SetUp() override
    {
        PrefixTest::SetUp();
        win32::PrefixDir();
        Application->Initialize();
        form = std::make_unique<TForm>(nullptr);
        form->Visible = true;
        drag = new TFileDrag(form.get());
        drag->OnDrop = [this](TObject* sender) {
            EXPECT_EQ(drag, sender);
            ++drops;
            seenInHandler = Read(*drag);
        };
        data = root / "data";
        fs::create_directories(data);
    }
    void TearDown() override
    {
        form.reset(); // and the component with it
        PrefixTest::TearDown();
    }

    // Makes the files (folders when the name ends with '/') and drops them in this order on the
    // form's window at this point, as the window system delivers a drop; whether it was taken.
    bool Drop(const std::vector<std::string>& names, QPoint at = QPoint(4, 30))
    {
        QList<QUrl> urls;
        for (const std::string& name : names) {
            const fs::path p = data / name;
            if (name.back() == '/') {
                fs::create_directories(p);
            } else {
                fs::create_directories(p.parent_path());
                kvtest::WriteText(p, "x");
            }
            urls << QUrl::fromLocalFile(QString::fromStdString(p.lexically_normal().string()));
        }
        QMimeData mime;
        mime.setUrls(urls);
        QWindow* window = form->Widget()->windowHandle();
        EXPECT_NE(nullptr, window);
        if (!window)
            return false;
        QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(window, &enter);
        QDropEvent drop(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(window, &drop);
        QCoreApplication::processEvents();
        return drop.isAccepted();
    }
    std::string Win(const std::string& name) const
    {
        return win32::ToWindowsPath((data / name).lexically_normal().string());
    }

    std::unique_ptr<TForm> form;
    TFileDrag* drag = nullptr; // owned by the form
    fs::path data;
    int drops = 0;
    Lists seenInHandler;
};

TEST_F(FileDragTest, BeforeTheFirstDropTheListsAreEmptyAndDropsAreRefused)
{
    EXPECT_EQ(Lists{}, Read(*drag));
    EXPECT_FALSE(drag->EnableDrop);
    EXPECT_FALSE(Drop({"a.txt"}));
    EXPECT_EQ(0, drops);
    EXPECT_EQ(Lists{}, Read(*drag));
}

TEST_F(FileDragTest, ADropFillsTheListsInTheSourcesOrderAndSplitsEachName)
{
    drag->EnableDrop = true;
    ASSERT_TRUE(Drop({"Data/Backup.J", "old.tar.j", "my.dir/README", "ends.", "my folder.d/", "z.txt"}));
    EXPECT_EQ(1, drops);
    const Lists expected{
        {Win("Data/Backup.J"), Win("old.tar.j"), Win("my.dir/README"), Win("ends."), Win("my folder.d"),
         Win("z.txt")},
        {"Backup.J", "old.tar.j", "README", "ends.", "my folder.d", "z.txt"},
        {"J", "tar.j", "", "", "d", "txt"}, // the case kept; dots before the last backslash unseen
        6};
    EXPECT_EQ(expected, Read(*drag));
    EXPECT_EQ(expected, seenInHandler) << "the handler sees the lists complete";
}

TEST_F(FileDragTest, LongNamesAreReadWhole)
{
    drag->EnableDrop = true;
    const std::string longName = std::string(200, 'n') + ".txt";
    const std::string deep =
        std::string(120, 'd') + "/" + std::string(120, 'e') + "/" + std::string(120, 'f') + ".j";
    ASSERT_TRUE(Drop({"a", "b", longName, "c", deep}));
    const Lists lists = Read(*drag);
    ASSERT_EQ(5, lists.count);
    EXPECT_EQ(Win(longName), lists.full[2]);
    EXPECT_EQ(longName, lists.names[2]);
    EXPECT_EQ(Win("c"), lists.full[3]) << "a short name after a long one";
    EXPECT_EQ(Win(deep), lists.full[4]);
    EXPECT_GT(lists.full[4].size(), 360u);
    EXPECT_EQ("j", lists.extensions[4]);
}

TEST_F(FileDragTest, EachDropReplacesTheLast)
{
    drag->EnableDrop = true;
    ASSERT_TRUE(Drop({"1.a", "2.b", "3.c", "4.d", "5.e"}));
    EXPECT_EQ(5, drag->FileCount);
    ASSERT_TRUE(Drop({"only.j"}));
    EXPECT_EQ((Lists{{Win("only.j")}, {"only.j"}, {"j"}, 1}), Read(*drag));
    EXPECT_EQ(2, drops);
}

TEST_F(FileDragTest, OnDropRunsOnceTheDropIsAnsweredNotWhileTheSourceWaits)
{
    drag->EnableDrop = true;
    kvtest::WriteText(data / "a.txt", "x");
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(QString::fromStdString((data / "a.txt").string()))});
    QDragEnterEvent enter(QPoint(4, 4), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(form->Widget(), &enter);
    QDropEvent drop(QPointF(4, 4), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(form->Widget(), &drop);
    EXPECT_TRUE(drop.isAccepted());
    EXPECT_EQ(Qt::CopyAction, drop.dropAction());
    EXPECT_EQ(0, drops) << "the drop's event has returned before anything is read";
    QCoreApplication::processEvents();
    EXPECT_EQ(1, drops);
    EXPECT_EQ(1, drag->FileCount);
}

TEST_F(FileDragTest, WhileDropsAreOffTheListsKeepTheLastDrop)
{
    drag->EnableDrop = true;
    ASSERT_TRUE(Drop({"kept.txt"}));
    drag->EnableDrop = false;
    EXPECT_FALSE(Drop({"other.txt", "more.txt"}));
    EXPECT_EQ((Lists{{Win("kept.txt")}, {"kept.txt"}, {"txt"}, 1}), Read(*drag));
    EXPECT_EQ(1, drops);
    drag->EnableDrop = true;
    EXPECT_TRUE(Drop({"other.txt"}));
    EXPECT_EQ(2, drops);
}

TEST_F(FileDragTest, ADropOverAControlOfTheFormReachesTheForm)
{
    drag->EnableDrop = true;
    auto* panel = new TWinControl(form.get());
    panel->Parent = form.get();
    panel->SetBounds(0, 0, 50, 50);
    ASSERT_TRUE(Drop({"on-child.txt"}, QPoint(10, 10)));
    EXPECT_EQ(1, drops);
    EXPECT_EQ(1, drag->FileCount);
}

TEST_F(FileDragTest, AnOwnerThatIsNoWindowHooksNothing)
{
    TComponent owner(nullptr);
    auto* windowless = new TFileDrag(&owner);
    windowless->EnableDrop = true;
    EXPECT_TRUE(windowless->EnableDrop) << "kept, though there is no window to register";
    EXPECT_EQ(0, windowless->FileCount);
    // The form's own component is not disturbed by it.
    drag->EnableDrop = true;
    EXPECT_TRUE(Drop({"a.txt"}));
    EXPECT_EQ(0, windowless->FileCount);
    EXPECT_EQ(1, drops);
}

TEST_F(FileDragTest, OnceTheComponentIsGoneTheWindowTakesNoDropAndHasItsOwnProcedureBack)
{
    drag->EnableDrop = true;
    EXPECT_NE(reinterpret_cast<LONG_PTR>(&DefWindowProcA), GetWindowLongA(form->Handle, GWL_WNDPROC));
    delete drag;
    drag = nullptr;
    EXPECT_EQ(reinterpret_cast<LONG_PTR>(&DefWindowProcA), GetWindowLongA(form->Handle, GWL_WNDPROC));
    EXPECT_FALSE(form->Widget()->acceptDrops());
    EXPECT_FALSE(Drop({"late.txt"}));
    EXPECT_EQ(0, drops);
}

} // namespace
