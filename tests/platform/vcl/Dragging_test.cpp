// Dragging a control onto another inside the program: DragMode, DragCursor, BeginDrag, EndDrag and
// the target's and source's events, by real presses, moves, releases and keys; a list view that
// drags its rows. Real Qt widgets, offscreen.
#include <QAbstractItemView>
#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/SysUtils.h"
#include "tests/platform/vcl/active_window.h"

namespace {

const char* StateName(TDragState s)
{
    switch (s) {
    case dsDragEnter:
        return "enter";
    case dsDragLeave:
        return "leave";
    default:
        return "move";
    }
}

class DraggingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Application->Initialize();
        form = std::make_unique<TForm>(nullptr);
        form->SetBounds(0, 0, 520, 420);
        source = Panel("source", 10, 10);
        target = Panel("target", 260, 10);
        plain = Panel("plain", 260, 120);
        target->OnDragOver = [this](TObject* sender, TObject* src, int x, int y, TDragState state,
                                    bool& accept) {
            EXPECT_EQ(sender, target);
            log.push_back(std::string("over ") + StateName(state) + " " + Name(src) + " " +
                          IntToStr(x).c_str() + "," + IntToStr(y).c_str());
            accept = targetAccepts;
        };
        target->OnDragDrop = [this](TObject*, TObject* src, int x, int y) {
            log.push_back("drop " + Name(src) + " " + IntToStr(x).str() + "," + IntToStr(y).str());
        };
        source->OnEndDrag = [this](TObject* sender, TObject* to, int x, int y) {
            EXPECT_FALSE(static_cast<TControl*>(sender)->Dragging()) << "the drag is over";
            log.push_back("end " + Name(to) + " " + IntToStr(x).str() + "," + IntToStr(y).str());
        };
        source->OnMouseDown = [this](TObject*, TMouseButton, TShiftState, int, int) {
            log.push_back("mouse down");
        };
        kvtest::ShowActive(*form);
    }
    void TearDown() override
    {
        EXPECT_EQ(nullptr, QGuiApplication::overrideCursor()) << "the pointer's shape is given back";
        form.reset();
    }
    TPanel* Panel(const char* name, int left, int top)
    {
        auto* p = new TPanel(form.get());
        p->Name = name;
        p->Parent = form.get();
        p->SetBounds(left, top, 200, 100);
        return p;
    }
    static std::string Name(TObject* o)
    {
        auto* c = dynamic_cast<TComponent*>(o);
        return c ? c->Name.str() : "none";
    }
    static QPoint Global(TControl* c, QPoint local) { return c->Widget()->mapToGlobal(local); }
    // Mouse input as the pressed widget receives it while the button is held (a grab).
    void Press(TControl* c, QPoint local)
    {
        pressed = c->Widget();
        QTest::mousePress(pressed, Qt::LeftButton, {}, local);
    }
    void MoveOver(TControl* c, QPoint local)
    {
        QTest::mouseMove(pressed, pressed->mapFromGlobal(Global(c, local)));
    }
    void ReleaseOver(TControl* c, QPoint local)
    {
        QTest::mouseRelease(pressed, Qt::LeftButton, {}, pressed->mapFromGlobal(Global(c, local)));
        QApplication::processEvents();
    }
    static Qt::CursorShape Shown()
    {
        const QCursor* c = QGuiApplication::overrideCursor();
        return c ? c->shape() : Qt::BitmapCursor; // none: the controls' own
    }

    std::unique_ptr<TForm> form;
    TPanel* source = nullptr;
    TPanel* target = nullptr;
    TPanel* plain = nullptr;
    QWidget* pressed = nullptr;
    bool targetAccepts = true;
    std::vector<std::string> log;
};

using Log = std::vector<std::string>;

TEST_F(DraggingTest, AnAutomaticDragShowsTheDragCursorOverATargetThatAcceptsAndDropsThere)
{
    source->DragMode = dmAutomatic;
    Press(source, {20, 20});
    EXPECT_TRUE(source->Dragging());
    EXPECT_EQ(Qt::ForbiddenCursor, Shown()) << "over the source, which takes no drop";
    MoveOver(target, {30, 40});
    EXPECT_EQ(Qt::DragMoveCursor, Shown());
    MoveOver(target, {35, 45});
    ReleaseOver(target, {35, 45});
    EXPECT_FALSE(source->Dragging());
    EXPECT_EQ(log, (Log{"over enter source 30,40", "over move source 35,45", "over leave source 35,45",
                        "drop source 35,45", "end target 35,45"}))
        << "the press belongs to the drag: no OnMouseDown";
}

TEST_F(DraggingTest, ThePointerTellsWhetherTheControlUnderItTakesTheDrop)
{
    source->DragMode = dmAutomatic;
    source->DragCursor = crHandPoint;
    struct Case {
        const char* what;
        TControl* over;
        bool accepts;
        Qt::CursorShape shown;
        Log expected;
    };
    const Case cases[] = {
        {"accepts",
         target,
         true,
         Qt::PointingHandCursor,
         {"over enter source 5,5", "over leave source 5,5", "drop source 5,5", "end target 5,5"}},
        {"refuses",
         target,
         false,
         Qt::ForbiddenCursor,
         {"over enter source 5,5", "over leave source 5,5", "end none 0,0"}},
        {"no handler", plain, true, Qt::ForbiddenCursor, {"end none 0,0"}},
    };
    for (const Case& c : cases) {
        log.clear();
        targetAccepts = c.accepts;
        Press(source, {20, 20});
        MoveOver(c.over, {5, 5});
        EXPECT_EQ(c.shown, Shown()) << c.what;
        ReleaseOver(c.over, {5, 5});
        EXPECT_EQ(log, c.expected) << c.what;
    }
}

TEST_F(DraggingTest, LeavingATargetTellsItAndEscapeOrEndDragEndTheDrag)
{
    source->DragMode = dmAutomatic;
    Press(source, {20, 20});
    MoveOver(target, {10, 10});
    MoveOver(plain, {10, 10}); // the leave says where the pointer went, in the target's terms
    MoveOver(target, {12, 12});
    QTest::keyClick(pressed, Qt::Key_Escape);
    EXPECT_FALSE(source->Dragging());
    EXPECT_EQ(log, (Log{"over enter source 10,10", "over leave source 10,120", "over enter source 12,12",
                        "over leave source 12,12", "end none 0,0"}));

    log.clear();
    ReleaseOver(target, {12, 12}); // the button still held: let go of it
    EXPECT_EQ(log, Log{}) << "a release after the drag ended is a plain release";
    Press(source, {20, 20});
    MoveOver(target, {14, 14});
    source->EndDrag(true);
    EXPECT_EQ(log, (Log{"over enter source 14,14", "over leave source 14,14", "drop source 14,14",
                        "end target 14,14"}));
    ReleaseOver(target, {14, 14});
}

TEST_F(DraggingTest, UnderManualDragModeAPressIsTheControlsAndBeginDragWaitsForTheThreshold)
{
    Press(source, {20, 20});
    EXPECT_FALSE(source->Dragging());
    EXPECT_EQ(log, Log{"mouse down"});
    ReleaseOver(source, {20, 20});

    int clicks = 0;
    source->OnClick = [&](TObject*) { ++clicks; };
    source->OnMouseDown = [this](TObject*, TMouseButton, TShiftState, int, int) {
        source->BeginDrag(false, 8);
    };
    log.clear();
    Press(source, {20, 20});
    EXPECT_TRUE(source->Dragging());
    MoveOver(source, {23, 22});
    EXPECT_EQ(Qt::BitmapCursor, Shown()) << "not yet 8 pixels away";
    ReleaseOver(source, {23, 22});
    EXPECT_FALSE(source->Dragging());
    EXPECT_EQ(log, Log{"end none 0,0"});
    EXPECT_EQ(1, clicks) << "a click that never became a drag stays a click";

    log.clear();
    Press(source, {20, 20});
    MoveOver(source, {26, 23});
    EXPECT_EQ(Qt::ForbiddenCursor, Shown()) << "9 pixels away";
    MoveOver(target, {50, 50});
    ReleaseOver(target, {50, 50});
    EXPECT_EQ(log, (Log{"over enter source 50,50", "over leave source 50,50", "drop source 50,50",
                        "end target 50,50"}));
    EXPECT_EQ(1, clicks);
}

TEST_F(DraggingTest, AControlThatGoesAwayDuringADragTakesNoFurtherPart)
{
    source->DragMode = dmAutomatic;
    Press(source, {20, 20});
    MoveOver(target, {10, 10});
    delete target;
    target = nullptr;
    MoveOver(plain, {10, 10});
    EXPECT_EQ(Qt::ForbiddenCursor, Shown());
    ReleaseOver(plain, {10, 10});
    EXPECT_EQ(log, (Log{"over enter source 10,10", "end none 0,0"}));

    Press(source, {20, 20});
    QWidget* window = form->Widget();
    QPoint over = window->mapFromGlobal(Global(plain, {10, 10}));
    delete source;
    source = nullptr;
    EXPECT_EQ(nullptr, QGuiApplication::overrideCursor()) << "the drag ended with its source";
    QTest::mouseRelease(window, Qt::LeftButton, {}, over);
}

// ---- a list view drags its rows ----

class ListViewDraggingTest : public DraggingTest {
protected:
    void SetUp() override
    {
        DraggingTest::SetUp();
        lv = new TListView(form.get());
        lv->Name = "list";
        lv->Parent = form.get();
        lv->SetBounds(10, 230, 480, 170);
        lv->ViewStyle = vsReport;
        lv->Columns->Add()->Caption = "Name";
        lv->Columns->Items[0]->Width = 200;
        for (const char* name : {"r0", "r1", "r2", "r3"})
            lv->Items->Add()->Caption = name;
        lv->OnEndDrag = source->OnEndDrag;
        QApplication::processEvents();
    }
    QAbstractItemView* View() { return static_cast<QAbstractItemView*>(lv->ViewWidget()); }
    QPoint RowPoint(int row) { return View()->visualRect(View()->model()->index(row, 0)).center(); }
    void PressRow(int row, Qt::KeyboardModifiers mods = {})
    {
        pressed = View()->viewport();
        QTest::mousePress(pressed, Qt::LeftButton, mods, RowPoint(row));
    }
    std::vector<int> Selected()
    {
        std::vector<int> out;
        for (int i = 0; i < lv->Items->Count; ++i)
            if (lv->Items->Item[i]->Selected)
                out.push_back(i);
        return out;
    }

    TListView* lv = nullptr;
};

TEST_F(ListViewDraggingTest, ARowDraggedFarEnoughBeginsADragOnlyUnderAutomaticDragMode)
{
    EXPECT_EQ(dmManual, lv->DragMode);
    EXPECT_EQ(crDrag, lv->DragCursor);
    for (TDragMode mode : {dmManual, dmAutomatic}) {
        log.clear();
        lv->DragMode = mode;
        PressRow(1);
        EXPECT_EQ(Selected(), std::vector<int>{1}) << "the press selects the row, as a click does";
        QTest::mouseMove(pressed, RowPoint(1) + QPoint(2, 1));
        EXPECT_FALSE(lv->Dragging()) << "within the drag distance";
        MoveOver(target, {40, 30});
        EXPECT_EQ(mode == dmAutomatic, lv->Dragging()) << mode;
        EXPECT_EQ(mode == dmAutomatic ? Qt::DragMoveCursor : Qt::BitmapCursor, Shown()) << mode;
        ReleaseOver(target, {40, 30});
        EXPECT_FALSE(lv->Dragging());
        Log expected;
        if (mode == dmAutomatic)
            expected = {"over enter list 40,30", "over leave list 40,30", "drop list 40,30",
                        "end target 40,30"};
        EXPECT_EQ(log, expected) << mode;
        EXPECT_EQ(Selected(), std::vector<int>{1});
    }
}

TEST_F(ListViewDraggingTest, APressOnEmptySpaceDragsNothing)
{
    lv->DragMode = dmAutomatic;
    pressed = View()->viewport();
    const QPoint below(30, View()->viewport()->height() - 5);
    QTest::mousePress(pressed, Qt::LeftButton, {}, below);
    MoveOver(target, {40, 30});
    EXPECT_FALSE(lv->Dragging());
    ReleaseOver(target, {40, 30});
    EXPECT_EQ(log, Log{});
}

TEST_F(ListViewDraggingTest, AMultipleSelectionIsDraggedWholeAndAClickOnOneOfItsRowsSelectsItAlone)
{
    lv->DragMode = dmAutomatic;
    lv->MultiSelect = true;
    for (int i : {0, 1, 2})
        lv->Items->Item[i]->Selected = true;
    PressRow(1);
    EXPECT_EQ(Selected(), (std::vector<int>{0, 1, 2})) << "the press keeps the selection for a drag";
    MoveOver(target, {20, 20});
    ReleaseOver(target, {20, 20});
    EXPECT_EQ(log.back(), "end target 20,20");
    EXPECT_EQ(Selected(), (std::vector<int>{0, 1, 2}));

    PressRow(1);
    QTest::mouseRelease(pressed, Qt::LeftButton, {}, RowPoint(1));
    EXPECT_EQ(Selected(), std::vector<int>{1}) << "no drag: the click selects the row alone";
    PressRow(2, Qt::ControlModifier);
    QTest::mouseRelease(pressed, Qt::LeftButton, Qt::ControlModifier, RowPoint(2));
    EXPECT_EQ(Selected(), (std::vector<int>{1, 2})) << "Ctrl still toggles at the press";
}

TEST_F(ListViewDraggingTest, ADraggedCaptionIsNotEdited)
{
    lv->DragMode = dmAutomatic;
    View()->setFocus();
    PressRow(1);
    QTest::mouseRelease(pressed, Qt::LeftButton, {}, RowPoint(1));
    QTest::qWait(QApplication::doubleClickInterval() + 100);
    bool asked = false;
    lv->OnEditing = [&](TObject*, TListItem*, bool&) { asked = true; };
    PressRow(1); // the selected row's caption: a click here would edit it
    MoveOver(plain, {10, 10});
    ReleaseOver(plain, {10, 10});
    QTest::qWait(QApplication::doubleClickInterval() + 100);
    EXPECT_FALSE(asked);
    EXPECT_FALSE(lv->IsEditing());
}

} // namespace
