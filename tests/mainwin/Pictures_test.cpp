// The main window's pictures as drawn: each tool button's own picture (its disabled look for the
// four that need an archive) over the tiled wallpaper, and the status lamp against the status
// bar's right end, idle and busy. The pictures are compared with those compiled into the program.
#include <gtest/gtest.h>

#include <QIcon>
#include <QImage>
#include <QTest>
#include <QToolButton>
#include <QWidget>

#include <optional>
#include <string>

#include "mainwin/Main_unit.h"
#include "platform/components/SpeedBar.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/Forms.h"
#include "tests/mainwin/main_fixture.h"
#include "tests/platform/vcl/pictures.h"

namespace {

using listingtest::MainWindowTest;

// A compiled-in picture, or one of the pictures of a glyph strip of 32 x 32 pictures.
QImage Compiled(const char* file, int piece = -1)
{
    const QImage image(QStringLiteral(":/bitmaps/") + QString::fromLatin1(file));
    EXPECT_FALSE(image.isNull()) << file;
    return piece < 0 ? image : image.copy(piece * 32, 0, 32, 32);
}

class PicturesTest : public MainWindowTest {
protected:
    void SetUp() override
    {
        // No desktop theme: the program's own pictures are drawn.
        savedTheme = QIcon::themeName();
        savedPaths = QIcon::themeSearchPaths();
        QIcon::setThemeSearchPaths({});
        QIcon::setThemeName(QStringLiteral("none"));
        MainWindowTest::SetUp();
        main->FirstActivate = false; // the first activation is not these tests'
        main->Visible = true;
        QTest::qWait(50);
    }
    void TearDown() override
    {
        main->Running = false;
        main->Visible = false;
        MainWindowTest::TearDown();
        QIcon::setThemeSearchPaths(savedPaths);
        QIcon::setThemeName(savedTheme);
    }
    QImage ToolBar() const { return main->SpeedBar1->Widget()->grab().toImage(); }
    QImage StatusBar() const { return main->StatusBar1->Widget()->grab().toImage(); }
    QString savedTheme;
    QStringList savedPaths;
};

struct Button {
    TSpeedItem* TMain::*item;
    const char* file;
    bool needsArchive;
    const char* iconName; // the desktop theme's picture, where it has one
};
const Button Buttons[] = {{&TMain::NewBtn, "NEWBTN.png", false, "document-new"},
                          {&TMain::OpenBtn, "OPENBTN.png", false, "document-open"},
                          {&TMain::AddBtn, "ADDBTN.png", true, "list-add"},
                          {&TMain::ExtractBtn, "EXTRACTBTN.png", true, "archive-extract"},
                          {&TMain::DeleteBtn, "DELETEBTN.png", true, "edit-delete"},
                          {&TMain::ViewBtn, "VIEWBTN.png", true, "document-preview"},
                          {&TMain::SpeedItem1, "ABOUTBTN.png", false, "help-about"}};

TEST_F(PicturesTest, EachToolButtonShowsItsPictureAndTheArchiveOnesTheirDisabledLook)
{
    for (bool archive : {false, true}) {
        main->SetButtonsTo(archive);
        QTest::qWait(20);
        const QImage bar = ToolBar();
        for (const Button& b : Buttons) {
            TSpeedItem* item = main->*b.item;
            SCOPED_TRACE(item->BtnCaption.Get().str() + (archive ? " with an archive" : " without"));
            EXPECT_EQ(AnsiString(b.iconName), item->IconName.Get());
            const QRect place = item->Button()->geometry();
            const bool disabled = b.needsArchive && !archive;
            const QImage shown = Compiled(b.file, b.needsArchive ? (disabled ? 1 : 0) : -1);
            const std::optional<QPoint> at = kvtest::FindPicture(bar, place, shown);
            EXPECT_TRUE(at) << (disabled ? "its disabled look" : "its picture");
            if (at) {
                EXPECT_LT(at->y() + 32, place.bottom() - 8) << "the text stands under the picture";
            }
            if (b.needsArchive) {
                EXPECT_FALSE(kvtest::FindPicture(bar, place, Compiled(b.file, disabled ? 0 : 1)))
                    << "the other look";
            }
        }
    }
}

TEST_F(PicturesTest, TheWallpaperIsTiledBehindTheButtons)
{
    const QImage tile = Compiled("WALLPAPER.png");
    ASSERT_EQ(QSize(16, 16), tile.size());
    const QImage bar = ToolBar();
    // Below the buttons and right of the last one, the bar shows the tile alone.
    const QRect about = main->SpeedItem1->Button()->geometry();
    int compared = 0;
    for (int y = 0; y < bar.height(); ++y)
        for (int x = about.right() + 1; x < bar.width(); x += 3) {
            ++compared;
            ASSERT_EQ(tile.pixelColor(x % 16, y % 16).name().toStdString(),
                      bar.pixelColor(x, y).name().toStdString())
                << "at " << x << "," << y;
        }
    EXPECT_GT(compared, 1000);
}

TEST_F(PicturesTest, PanelFourShowsTheIdleLampAndTheBusyLampAgainstTheBarsRightEnd)
{
    const QImage idle = Compiled("BITMAP_1.bmp");
    const QImage busy = Compiled("BITMAP_2.bmp");
    ASSERT_EQ(QSize(33, 18), idle.size());
    ASSERT_NE(idle, busy);
    for (int width : {498, 640}) {
        SCOPED_TRACE(width);
        main->ClientWidth = width;
        QTest::qWait(20);
        const int right = main->StatusBar1->Width - 33;
        ASSERT_EQ(width - 33, right);
        EXPECT_EQ("", kvtest::PictureMismatch(StatusBar(), QPoint(right, 0), idle)) << "before any job";

        main->Running = true;
        main->StatusBar1->Repaint(); // as entering the busy state does
        const QImage shown = StatusBar();
        EXPECT_EQ("", kvtest::PictureMismatch(shown, QPoint(right, 0), busy)) << "while a job runs";
        EXPECT_FALSE(kvtest::FindPicture(shown, shown.rect(), idle)) << "the idle lamp is gone";

        main->Running = false;
        main->StatusBar1->Repaint();
        EXPECT_EQ("", kvtest::PictureMismatch(StatusBar(), QPoint(right, 0), idle)) << "after the job";
    }
}

} // namespace
