// TListView: the options that change how the list looks and takes the focus: BorderStyle, Color,
// HideSelection, IconOptions, ColumnClick, TabStop and TabOrder. Real Qt widgets, offscreen; what
// shows is read from the painted pixels where it can be.
#include <QAbstractItemView>
#include <QApplication>
#include <QHeaderView>
#include <QHelpEvent>
#include <QImage>
#include <QListView>
#include <QTest>
#include <QToolTip>
#include <QTreeView>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/SysUtils.h"
#include "tests/platform/vcl/active_window.h"

namespace {

class ListViewOptionsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Application->Initialize();
        form = std::make_unique<TForm>(nullptr);
        form->SetBounds(0, 0, 440, 340);
        first = new TEdit(form.get());
        first->Parent = form.get();
        first->SetBounds(0, 0, 200, 24);
        lv = new TListView(form.get());
        lv->Parent = form.get();
        lv->SetBounds(0, 30, 420, 240);
        last = new TEdit(form.get());
        last->Parent = form.get();
        last->SetBounds(0, 280, 200, 24);
        lv->ViewStyle = vsReport;
        lv->Columns->Add()->Caption = "Name";
        lv->Columns->Add()->Caption = "Size";
        lv->Columns->Items[0]->Width = 200;
    }
    void AddRows(int n, const char* prefix = "row")
    {
        for (int i = 0; i < n; ++i) {
            TListItem* item = lv->Items->Add();
            item->Caption = AnsiString(prefix) + IntToStr(i);
            item->SubItems->Add("1");
        }
    }
    QAbstractItemView* View() { return static_cast<QAbstractItemView*>(lv->ViewWidget()); }
    void ShowActive() { kvtest::ShowActive(*form); }
    QRect RowRect(int row) { return View()->visualRect(View()->model()->index(row, 0)); }
    // The colour painted at a point of the view's viewport.
    QColor PixelAt(QPoint at)
    {
        QApplication::processEvents();
        return View()->viewport()->grab().toImage().pixelColor(at);
    }
    static QColor Highlight() { return QApplication::palette().color(QPalette::Active, QPalette::Highlight); }
    static QColor Base() { return QApplication::palette().color(QPalette::Active, QPalette::Base); }

    std::unique_ptr<TForm> form;
    TEdit* first = nullptr;
    TListView* lv = nullptr;
    TEdit* last = nullptr;
};

TEST_F(ListViewOptionsTest, BorderStyleDrawsABorderAroundTheRowsOrNone)
{
    EXPECT_EQ(bsSingle, lv->BorderStyle.Get());
    for (TViewStyle style : {vsReport, vsIcon}) {
        lv->ViewStyle = style;
        lv->BorderStyle = bsSingle;
        EXPECT_GT(View()->frameWidth(), 0) << style;
        lv->BorderStyle = bsNone;
        EXPECT_EQ(0, View()->frameWidth()) << style;
        lv->BorderStyle = bsDialog; // only single or none for a control
        EXPECT_EQ(bsSingle, lv->BorderStyle.Get());
        EXPECT_GT(View()->frameWidth(), 0) << style;
    }
}

TEST_F(ListViewOptionsTest, ColorIsTheBackgroundOfTheRows)
{
    EXPECT_EQ(clWindow, lv->Color.Get());
    AddRows(1);
    ShowActive();
    const QPoint below(30, RowRect(0).bottom() + 30);
    EXPECT_EQ(Base(), PixelAt(below)) << "the desktop's background for lists";
    lv->Color = static_cast<TColor>(0x0000C0); // red, as the class library writes it (blue, green, red)
    EXPECT_EQ(QColor(0xC0, 0, 0), PixelAt(below));
    lv->ViewStyle = vsIcon;
    EXPECT_EQ(QColor(0xC0, 0, 0),
              PixelAt(QPoint(View()->viewport()->width() - 10, View()->viewport()->height() - 10)));
    lv->Color = clWindow;
    EXPECT_EQ(Base(), PixelAt(QPoint(View()->viewport()->width() - 10, View()->viewport()->height() - 10)));
}

TEST_F(ListViewOptionsTest, HideSelectionShowsTheSelectionOnlyWhileTheListHasTheFocus)
{
    AddRows(3);
    ShowActive();
    lv->Items->Item[1]->Selected = true;
    // A point of the selected row where no text is drawn.
    const QPoint inRow(RowRect(1).right() - 8, RowRect(1).center().y());
    struct Case {
        bool hide;
        QColor unfocused;
    };
    for (const Case& c : {Case{true, Base()}, Case{false, Highlight()}}) {
        lv->HideSelection = c.hide;
        lv->SetFocus();
        QApplication::processEvents();
        EXPECT_EQ(View(), QApplication::focusWidget());
        EXPECT_EQ(Highlight(), PixelAt(inRow)) << "focused, HideSelection " << c.hide;
        first->SetFocus();
        EXPECT_EQ(c.unfocused, PixelAt(inRow)) << "focus elsewhere, HideSelection " << c.hide;
    }
    EXPECT_TRUE(lv->HideSelection.Get() == false);
    lv->HideSelection = true;
    EXPECT_EQ(Base(), PixelAt(inRow)) << "set while the focus is elsewhere";
}

TEST_F(ListViewOptionsTest, ArrangementFillsRowsOrColumnsOfIcons)
{
    AddRows(6);
    for (TViewStyle style : {vsIcon, vsSmallIcon}) {
        lv->ViewStyle = style;
        ShowActive();
        lv->IconOptions->Arrangement = iaTop;
        QApplication::processEvents();
        EXPECT_EQ(RowRect(0).top(), RowRect(1).top()) << "iaTop: the second beside the first, " << style;
        EXPECT_LT(RowRect(0).left(), RowRect(1).left());
        lv->IconOptions->Arrangement = iaLeft;
        QApplication::processEvents();
        EXPECT_EQ(RowRect(0).left(), RowRect(1).left()) << "iaLeft: the second under the first, " << style;
        EXPECT_LT(RowRect(0).top(), RowRect(1).top());
    }
}

TEST_F(ListViewOptionsTest, AutoArrangeLetsTheIconsFlowAgainWhenTheListWidens)
{
    lv->ViewStyle = vsIcon;
    lv->SetBounds(0, 30, 200, 240); // room for two icons in a row
    AddRows(6);
    ShowActive();
    ASSERT_GT(RowRect(2).top(), RowRect(0).top()) << "the third icon starts the second row";
    lv->Width = 420;
    QTest::qWait(300); // the view lays out again a moment after a resize
    EXPECT_GT(RowRect(2).top(), RowRect(0).top()) << "without AutoArrange the icons keep their places";

    lv->IconOptions->AutoArrange = true;
    lv->Width = 200;
    QTest::qWait(300);
    ASSERT_GT(RowRect(2).top(), RowRect(0).top());
    lv->Width = 420;
    EXPECT_TRUE(QTest::qWaitFor([&] { return RowRect(2).top() == RowRect(0).top(); }, 2000))
        << "with AutoArrange the third icon moves up beside the others";
}

TEST_F(ListViewOptionsTest, WrapTextShowsALongCaptionOnMoreLinesUnderItsIcon)
{
    lv->ViewStyle = vsIcon;
    TListItem* item = lv->Items->Add();
    item->Caption = "a quite long name of a file.txt";
    ShowActive();
    const QRect r = RowRect(0);
    const int line = View()->fontMetrics().height();
    // Anything painted on a second line of text under the icon.
    auto secondLineInk = [&] {
        QApplication::processEvents();
        QImage image = View()->viewport()->grab().toImage();
        const int top = r.top() + View()->iconSize().height() + line + 4;
        for (int y = top; y < top + line - 2 && y < r.bottom(); ++y)
            for (int x = r.left(); x < r.right(); ++x)
                if (image.pixelColor(x, y) != Base())
                    return true;
        return false;
    };
    EXPECT_TRUE(lv->IconOptions->WrapText.Get());
    EXPECT_TRUE(secondLineInk());
    lv->IconOptions->WrapText = false;
    EXPECT_FALSE(secondLineInk());
}

TEST_F(ListViewOptionsTest, ColumnClickMakesTheHeadersButtons)
{
    AddRows(1);
    ShowActive();
    std::vector<std::string> clicked;
    lv->OnColumnClick = [&](TObject*, TListColumn* c) { clicked.push_back(c->Caption.Get().str()); };
    QHeaderView* header = static_cast<QTreeView*>(View())->header();
    auto clickSize = [&] {
        QPoint at(header->sectionViewportPosition(1) + 10, header->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
        QApplication::processEvents();
    };
    clickSize();
    EXPECT_EQ(clicked, std::vector<std::string>{"Size"});
    lv->ColumnClick = false;
    EXPECT_FALSE(header->sectionsClickable());
    clickSize();
    EXPECT_EQ(clicked, std::vector<std::string>{"Size"});
}

TEST_F(ListViewOptionsTest, TabMovesTheFocusIntoTheListUnlessTabStopIsOff)
{
    AddRows(2);
    for (TViewStyle style : {vsReport, vsList}) {
        lv->ViewStyle = style;
        for (bool stop : {true, false}) {
            lv->TabStop = stop;
            ShowActive();
            first->SetFocus();
            QApplication::processEvents();
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            EXPECT_EQ(stop, lv->Focused()) << "TabStop " << stop << ", style " << style;
            EXPECT_EQ(stop ? static_cast<QWidget*>(View()) : last->Widget(), QApplication::focusWidget())
                << "TabStop " << stop << ", style " << style;
        }
    }
    // A click still focuses it, and so does SetFocus.
    first->SetFocus();
    lv->SetFocus();
    EXPECT_TRUE(lv->Focused());
    EXPECT_EQ(View(), QApplication::focusWidget());
}

TEST_F(ListViewOptionsTest, TabOrderPutsTheListWhereItSays)
{
    AddRows(2);
    lv->TabOrder = 0;
    first->TabOrder = 1;
    last->TabOrder = 2;
    ShowActive();
    last->SetFocus();
    QApplication::processEvents();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_TRUE(lv->Focused()) << "from the last edit round to the list";
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(first->Widget(), QApplication::focusWidget());
}

TEST_F(ListViewOptionsTest, TheFocusFromCodeFocusesNoRowSoTheFirstHomeSelectsOne)
{
    AddRows(3);
    ShowActive();
    first->SetFocus();
    lv->SetFocus();
    QApplication::processEvents();
    EXPECT_EQ(nullptr, lv->ItemFocused.Get());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Home);
    EXPECT_EQ(lv->Items->Item[0], lv->ItemFocused.Get());
    EXPECT_TRUE(lv->Items->Item[0]->Selected.Get());
}

TEST_F(ListViewOptionsTest, CursorAndHintShowOverTheRows)
{
    AddRows(2);
    lv->Cursor = crHandPoint;
    lv->Hint = "the rows|a longer text";
    lv->ShowHint = true;
    ShowActive();
    QWidget* viewport = View()->viewport();
    EXPECT_EQ(Qt::PointingHandCursor, viewport->cursor().shape());
    const QPoint at = RowRect(0).center();
    QHelpEvent help(QEvent::ToolTip, at, viewport->mapToGlobal(at));
    QApplication::sendEvent(viewport, &help);
    EXPECT_TRUE(QToolTip::isVisible());
    EXPECT_EQ("the rows", QToolTip::text().toStdString());
    QToolTip::hideText();
}

} // namespace
