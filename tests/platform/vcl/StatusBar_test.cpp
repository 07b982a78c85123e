// TStatusBar: panels and their layout, owner drawing with the panel's rectangle, clicks, simple
// mode and accessibility. Real Qt widgets, offscreen.
#include <QAccessible>
#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/Forms.h"

namespace {

// Counts the paint events a widget gets.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget* w) { w->installEventFilter(this); }
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* e) override
    {
        paints += e->type() == QEvent::Paint;
        return false;
    }
};

// Each test gets a fresh bar with five panels on a form that is not shown yet. Tests that depend
// on final geometry or painting call Show first; the others read or set properties directly.
class StatusBarTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Application->Initialize();
        form = std::make_unique<TForm>(nullptr);
        form->SetBounds(0, 0, 498, 422);
        // The form is passed as owner as well as parent, and the fixture never deletes the bar, so
        // this pointer is only valid while the form lives.
        bar = new TStatusBar(form.get());
        bar->Parent = form.get();
        bar->SizeGrip = false;
        struct PanelRow {
            int width;
            TAlignment align;
        };
        // The order is part of the contract: the tests address panels by index and expect these
        // widths and alignments.
        for (PanelRow s :
             {PanelRow{50, taRightJustify}, PanelRow{100, taRightJustify}, PanelRow{50, taRightJustify},
              PanelRow{150, taLeftJustify}, PanelRow{50, taRightJustify}}) {
            TStatusPanel* p = bar->Panels->Add();
            p->Width = s.width;
            p->Alignment = s.align;
        }
        // Panel 4 has no Text, so AccessibleName is what names it to assistive tools.
        TStatusPanel* pic = bar->Panels->Items[4];
        pic->Style = psOwnerDraw;
        pic->Bevel = pbNone;
        pic->AccessibleName = "Idle";
    }

    void Show()
    {
        // Showing only queues part of the work; processing events lets pending layout and paint
        // events run before a test measures anything.
        form->Show();
        QApplication::processEvents();
    }

    std::unique_ptr<TForm> form;
    TStatusBar* bar = nullptr;
};

TEST_F(StatusBarTest, PanelsKeepTheirSettings)
{
    EXPECT_EQ(bar->Panels->Count, 5);
    EXPECT_EQ(bar->Height, 19);
    EXPECT_EQ(bar->Align.Get(), alBottom);
    bar->Panels->Items[0]->Text = " 3";
    EXPECT_EQ(bar->Panels->Items[0]->Text.Get(), " 3");
    EXPECT_EQ(bar->Panels->Items[1]->Width, 100);
    EXPECT_EQ(bar->Panels->Items[1]->Alignment.Get(), taRightJustify);
    EXPECT_EQ(bar->Panels->Items[3]->Alignment.Get(), taLeftJustify);
    EXPECT_EQ(bar->Panels->Items[4]->Bevel.Get(), pbNone);
    EXPECT_EQ(bar->Panels->Items[3]->Bevel.Get(), pbLowered);
    EXPECT_FALSE(bar->SizeGrip);
    // Five panels make 0 to 4 the valid indexes, so 5 is the first that must raise.
    EXPECT_THROW((void)bar->Panels->Items[5], EListError);
}

TEST_F(StatusBarTest, PanelsLieSideBySideAndTheLastReachesTheEnd)
{
    Show();
    // The right edge of the last panel follows the bar's width, so a different width would make
    // the table below meaningless.
    ASSERT_EQ(bar->Width, 498);
    struct Case {
        int index;
        int left, right;
    };
    // Each left edge is the sum of the widths before it: 50, 50+100=150, 150+50=200, 200+150=350.
    // Panel 4 would end at 400 by its own width of 50, but the last panel is stretched to 498.
    for (Case c :
         {Case{0, 0, 50}, Case{1, 50, 150}, Case{2, 150, 200}, Case{3, 200, 350}, Case{4, 350, 498}}) {
        TRect r = bar->PanelRect(c.index);
        EXPECT_EQ(r.Left, c.left) << c.index;
        EXPECT_EQ(r.Right, c.right) << c.index;
        EXPECT_EQ(r.Top, 0);
        EXPECT_EQ(r.Bottom, 19);
    }
}

TEST_F(StatusBarTest, OwnerDrawnPanelIsPaintedWithItsRectangle)
{
    std::vector<TRect> rects;
    std::vector<int> panels;
    bool canvasDuringCall = false;
    bar->OnDrawPanel = [&](TStatusBar* sb, TStatusPanel* p, const TRect& r) {
        rects.push_back(r);
        panels.push_back(p->Index);
        canvasDuringCall = sb->Drawing() && sb->Canvas.Get() != nullptr;
        // Draw as the main window does: at the bar's right end, whatever the rectangle.
        sb->Canvas->Brush->Color = clRed;
        sb->Canvas->FillRect(Rect(sb->Width - 33, 0, sb->Width, 18));
    };
    Show();
    // Grabbing renders the widget into an image, which runs the draw handler even with no visible
    // screen.
    QImage img = bar->Widget()->grab().toImage();
    // This must stop the test, because back() on an empty vector is undefined.
    ASSERT_FALSE(rects.empty());
    EXPECT_EQ(panels.back(), 4);
    EXPECT_TRUE(canvasDuringCall);
    EXPECT_FALSE(bar->Drawing());
    bar->Canvas->FillRect(Rect(0, 0, 10, 10)); // outside a paint: harmless, shows nothing
    TRect outer = bar->PanelRect(4);
    // The handler may get a rectangle inset from the panel's edges, so only containment and a
    // minimum width are required; the whole panel is 148 wide.
    EXPECT_GE(rects.back().Left, outer.Left);
    EXPECT_LE(rects.back().Right, outer.Right);
    EXPECT_GT(rects.back().Width(), 40);
    // The handler fills x from 498-33=465 to 498, so 480 must be red, while 300 lies in panel 3
    // and must not be.
    EXPECT_EQ(QColor(img.pixel(480, 9)), QColor(Qt::red));
    EXPECT_NE(QColor(img.pixel(300, 9)), QColor(Qt::red));
    // No events are processed between the two counts, so a repaint that was merely queued would
    // fail here.
    std::size_t before = rects.size();
    bar->Repaint();
    EXPECT_GT(rects.size(), before) << "Repaint draws the panel again at once";
}

TEST_F(StatusBarTest, TextPanelsShowTheirText)
{
    bar->Panels->Items[3]->Text = "Selected 0 file(s); 0 bytes";
    Show();
    // This image is taken with the text still set; the next one follows after clearing it, so a
    // difference proves that the text was drawn.
    QImage blank = QImage(bar->Widget()->grab().toImage());
    bar->Panels->Items[3]->Text = "";
    QImage empty = bar->Widget()->grab().toImage();
    EXPECT_NE(blank, empty);
}

TEST_F(StatusBarTest, AClickRunsOnClick)
{
    int clicks = 0;
    bar->OnClick = [&](TObject*) { ++clicks; };
    Show();
    QWidget* w = bar->Widget();
    // x=120 falls in panel 1, which spans 50 to 150: a click on a panel counts as a click on the
    // bar.
    QPointF at(120, 9);
    QMouseEvent press(QEvent::MouseButtonPress, at, w->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, {});
    QApplication::sendEvent(w, &press);
    // The buttons argument is the state after the event, hence no button here. sendEvent delivers
    // synchronously, so the count can be checked right away.
    QMouseEvent release(QEvent::MouseButtonRelease, at, w->mapToGlobal(at), Qt::LeftButton, Qt::NoButton, {});
    QApplication::sendEvent(w, &release);
    EXPECT_EQ(clicks, 1);
}

TEST_F(StatusBarTest, EveryPanelIsAccessibleOwnerDrawnOnesByName)
{
    bar->Panels->Items[0]->Text = " 3";
    bar->Panels->Items[3]->Text = "Selected 1 file(s);  bytes";
    Show();
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(bar->Widget());
    ASSERT_NE(iface, nullptr);
    ASSERT_EQ(iface->childCount(), 5);
    EXPECT_EQ(iface->child(0)->text(QAccessible::Name), " 3");
    EXPECT_EQ(iface->child(0)->role(), QAccessible::StaticText);
    EXPECT_EQ(iface->child(3)->text(QAccessible::Name), "Selected 1 file(s);  bytes");
    EXPECT_EQ(iface->child(4)->text(QAccessible::Name), "Idle");
    // The interface was obtained before this change, so the new name shows that names are read on
    // request.
    bar->Panels->Items[4]->AccessibleName = "Busy";
    EXPECT_EQ(iface->child(4)->text(QAccessible::Name), "Busy");
}

TEST_F(StatusBarTest, AnIdleBarDoesNotPaintAgainWhenItsDrawingNamesThePicture)
{
    // As the main window does: the drawing names the picture it draws, on every paint.
    bar->OnDrawPanel = [](TStatusBar*, TStatusPanel* p, const TRect&) { p->AccessibleName = "Idle"; };
    PaintCounter counter(bar->Widget());
    Show();
    QTest::qWait(100);
    ASSERT_GT(counter.paints, 0) << "the bar was painted once shown";
    // Done with what showing asked for once a stretch passes without a paint (longer on a busy
    // machine); a bar that paints again from its own paint never gets there.
    int settled = counter.paints;
    for (int attempt = 0; attempt < 20; ++attempt) {
        QTest::qWait(300);
        if (counter.paints == settled)
            break;
        settled = counter.paints;
    }
    QTest::qWait(1000);
    EXPECT_EQ(settled, counter.paints) << "an idle bar painted again";

    // A new name for the picture reaches assistive technology without a paint of its own.
    bar->OnDrawPanel = nullptr;
    bar->Panels->Items[4]->AccessibleName = "Busy";
    QTest::qWait(100);
    EXPECT_EQ(settled, counter.paints);
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(bar->Widget());
    EXPECT_EQ(iface->child(4)->text(QAccessible::Name), "Busy");
    // A panel's text does change what is drawn.
    bar->Panels->Items[3]->Text = "Selected 1 file(s); 3 bytes";
    QTest::qWait(100);
    EXPECT_GT(counter.paints, settled);
}

TEST_F(StatusBarTest, SimplePanelShowsOneText)
{
    bar->SimpleText = "Working";
    bar->SimplePanel = true;
    Show();
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(bar->Widget());
    EXPECT_EQ(iface->childCount(), 0);
    EXPECT_EQ(iface->text(QAccessible::Name), "Working");
    EXPECT_TRUE(bar->SimplePanel);
    // Leaving simple mode must bring the five panels back through the same interface.
    bar->SimplePanel = false;
    EXPECT_EQ(iface->childCount(), 5);
}

} // namespace
