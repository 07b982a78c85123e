// TListView: editing a caption in place by real keys and clicks (F2, a click on the caption of the
// selected row), OnEditing and OnEdited, Escape, and ReadOnly. Real Qt widgets, offscreen.
#include <QAbstractItemView>
#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"
#include "tests/platform/vcl/active_window.h"

namespace {

class ListViewEditingTest : public ::testing::TestWithParam<TViewStyle> {
protected:
    void SetUp() override
    {
        Application->Initialize();
        form = std::make_unique<TForm>(nullptr);
        form->SetBounds(0, 0, 420, 320);
        lv = new TListView(form.get());
        lv->Parent = form.get();
        lv->SetBounds(0, 0, 420, 260);
        lv->ViewStyle = GetParam();
        lv->Columns->Add()->Caption = "Name";
        lv->Columns->Add()->Caption = "Size";
        lv->Columns->Items[0]->Width = 150;
        for (const char* name : {"alpha", "beta", "gamma"}) {
            TListItem* item = lv->Items->Add();
            item->Caption = name;
            item->SubItems->Add("1");
        }
        other = new TEdit(form.get());
        other->Parent = form.get();
        other->SetBounds(0, 270, 200, 24);
        lv->OnEditing = [this](TObject* sender, TListItem* item, bool& allow) {
            EXPECT_EQ(sender, lv);
            editing.push_back(item->Caption.Get().str());
            allow = allowEdit;
        };
        lv->OnEdited = [this](TObject* sender, TListItem* item, AnsiString& s) {
            EXPECT_EQ(sender, lv);
            edited.push_back(item->Caption.Get().str() + " -> " + s.str());
            EXPECT_FALSE(lv->IsEditing()) << "the editor has closed";
            if (rewrite)
                rewrite(item, s);
        };
    }

    QAbstractItemView* View() { return static_cast<QAbstractItemView*>(lv->ViewWidget()); }
    QAbstractItemView* ActiveView()
    {
        kvtest::ShowActive(*form);
        View()->setFocus(Qt::OtherFocusReason);
        QApplication::processEvents();
        return View();
    }
    // A point on the caption's text of a row (the icon view puts it under the icon).
    QPoint CaptionPoint(int row)
    {
        QAbstractItemView* view = View();
        QRect r = view->visualRect(view->model()->index(row, 0));
        if (lv->ViewStyle != vsIcon)
            return r.center();
        return QPoint(r.center().x(),
                      r.top() + view->iconSize().height() + view->fontMetrics().height() / 2 + 2);
    }
    void Click(int row, Qt::KeyboardModifiers mods = {})
    {
        QTest::mouseClick(View()->viewport(), Qt::LeftButton, mods, CaptionPoint(row));
        QApplication::processEvents();
    }
    QLineEdit* Editor() { return qobject_cast<QLineEdit*>(QApplication::focusWidget()); }
    std::string Caption(int row) { return lv->Items->Item[row]->Caption.Get().str(); }
    // Opens the editor on a row with F2, as a user does: the row clicked, then the key.
    QLineEdit* EditByKey(int row)
    {
        QAbstractItemView* view = ActiveView();
        Click(row);
        QTest::keyClick(view, Qt::Key_F2);
        QApplication::processEvents();
        return Editor();
    }
    // Beyond the time in which a second click would have made a double click.
    static void WaitPastDoubleClick() { QTest::qWait(QApplication::doubleClickInterval() + 150); }

    std::unique_ptr<TForm> form;
    TListView* lv = nullptr;
    TEdit* other = nullptr;
    bool allowEdit = true;
    std::vector<std::string> editing, edited;
    std::function<void(TListItem*, AnsiString&)> rewrite;
};

TEST_P(ListViewEditingTest, F2EditsTheFocusedCaptionAndEnterSetsTheTypedText)
{
    std::vector<std::string> changes;
    lv->OnChange = [&](TObject*, TListItem* item, TItemChange change) {
        if (change == ctText)
            changes.push_back(item->Caption.Get().str());
    };
    QLineEdit* editor = EditByKey(1);
    ASSERT_NE(nullptr, editor);
    EXPECT_TRUE(lv->IsEditing());
    EXPECT_EQ(editing, std::vector<std::string>{"beta"});
    EXPECT_EQ(editor->text().toStdString(), "beta");
    EXPECT_EQ(editor->selectedText().toStdString(), "beta") << "typing replaces the caption";
    QTest::keyClicks(editor, "delta");
    EXPECT_EQ(Caption(1), "beta") << "nothing changes while typing";
    QTest::keyClick(editor, Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_FALSE(lv->IsEditing());
    EXPECT_EQ(edited, std::vector<std::string>{"beta -> delta"});
    EXPECT_EQ(Caption(1), "delta");
    EXPECT_EQ(changes, std::vector<std::string>{"delta"});
    EXPECT_EQ(QApplication::focusWidget(), View()) << "the list has the focus again";
}

TEST_P(ListViewEditingTest, EscapeCancelsWithoutOnEdited)
{
    QLineEdit* editor = EditByKey(0);
    ASSERT_NE(nullptr, editor);
    QTest::keyClicks(editor, "omega");
    QTest::keyClick(editor, Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_FALSE(lv->IsEditing());
    EXPECT_TRUE(edited.empty());
    EXPECT_EQ(Caption(0), "alpha");
    EXPECT_TRUE(form->Widget()->isVisible()) << "Escape went to the editor, not to the form";
}

TEST_P(ListViewEditingTest, MovingTheFocusAwayEndsTheEditWithTheText)
{
    QLineEdit* editor = EditByKey(2);
    ASSERT_NE(nullptr, editor);
    QTest::keyClicks(editor, "zeta");
    other->SetFocus();
    QApplication::processEvents();
    EXPECT_FALSE(lv->IsEditing());
    EXPECT_EQ(edited, std::vector<std::string>{"gamma -> zeta"});
    EXPECT_EQ(Caption(2), "zeta");
}

TEST_P(ListViewEditingTest, OnEditingCanRefuseTheEdit)
{
    allowEdit = false;
    QLineEdit* editor = EditByKey(1);
    EXPECT_EQ(nullptr, editor);
    EXPECT_FALSE(lv->IsEditing());
    EXPECT_EQ(editing, std::vector<std::string>{"beta"});
    EXPECT_EQ(QApplication::focusWidget(), View());
}

TEST_P(ListViewEditingTest, OnEditedAndOnChangingDecideTheCaption)
{
    struct Case {
        const char* what;
        std::function<void(TListItem*, AnsiString&)> rewrite;
        bool refuseText;
        const char* caption;
    };
    const Case cases[] = {
        {"taken as typed", nullptr, false, "typed"},
        {"changed by OnEdited", [](TListItem*, AnsiString& s) { s = s + ".txt"; }, false, "typed.txt"},
        {"set back by OnEdited", [](TListItem* item, AnsiString& s) { s = item->Caption; }, false, "beta"},
        {"refused by OnChanging", nullptr, true, "beta"},
    };
    for (const Case& c : cases) {
        lv->Items->Item[1]->Caption = "beta";
        rewrite = c.rewrite;
        lv->OnChanging = [&](TObject*, TListItem*, TItemChange change, bool& allow) {
            if (change == ctText && c.refuseText)
                allow = false;
        };
        QLineEdit* editor = EditByKey(1);
        ASSERT_NE(nullptr, editor) << c.what;
        QTest::keyClicks(editor, "typed");
        QTest::keyClick(editor, Qt::Key_Enter);
        QApplication::processEvents();
        EXPECT_EQ(Caption(1), c.caption) << c.what;
        lv->OnChanging = nullptr;
    }
}

TEST_P(ListViewEditingTest, AClickOnTheCaptionOfTheSelectedRowEditsItOnceNoSecondClickCame)
{
    QAbstractItemView* view = ActiveView();
    Click(0);
    WaitPastDoubleClick();
    EXPECT_FALSE(lv->IsEditing()) << "the click that selected the row";
    Click(0);
    EXPECT_FALSE(lv->IsEditing()) << "not before the double-click time";
    ASSERT_TRUE(QTest::qWaitFor([&] { return lv->IsEditing(); }, 2000));
    EXPECT_EQ(editing, std::vector<std::string>{"alpha"});
    QTest::keyClick(Editor(), Qt::Key_Escape);

    // A double click on the selected row opens nothing; nor does a Ctrl+click.
    QPoint at = CaptionPoint(0);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, at);
    Click(0, Qt::ControlModifier);
    Click(0, Qt::ControlModifier);
    WaitPastDoubleClick();
    EXPECT_FALSE(lv->IsEditing());
    EXPECT_EQ(editing.size(), 1u);
}

TEST_P(ListViewEditingTest, AClickThatFocusesTheListOrSelectsAnotherRowEditsNothing)
{
    QAbstractItemView* view = ActiveView();
    Click(1);
    other->SetFocus();
    QApplication::processEvents();
    Click(1); // the row was selected, but the list had no focus
    EXPECT_EQ(QApplication::focusWidget(), view);
    Click(2);
    WaitPastDoubleClick();
    EXPECT_FALSE(lv->IsEditing());
    EXPECT_TRUE(editing.empty());
}

TEST_P(ListViewEditingTest, ReadOnlyCaptionsAreNeverEdited)
{
    lv->ReadOnly = true;
    QAbstractItemView* view = ActiveView();
    Click(1);
    QTest::keyClick(view, Qt::Key_F2);
    Click(1);
    WaitPastDoubleClick();
    EXPECT_FALSE(lv->IsEditing());
    EXPECT_TRUE(editing.empty());

    // Made read-only during an edit: the edit ends as Escape ends it.
    lv->ReadOnly = false;
    QLineEdit* editor = EditByKey(1);
    ASSERT_NE(nullptr, editor);
    QTest::keyClicks(editor, "x");
    lv->ReadOnly = true;
    QApplication::processEvents();
    EXPECT_FALSE(lv->IsEditing());
    EXPECT_TRUE(edited.empty());
    EXPECT_EQ(Caption(1), "beta");
}

INSTANTIATE_TEST_SUITE_P(Styles, ListViewEditingTest, ::testing::Values(vsReport, vsIcon, vsList),
                         [](const ::testing::TestParamInfo<TViewStyle>& info) {
                             switch (info.param) {
                             case vsReport:
                                 return "report";
                             case vsIcon:
                                 return "icons";
                             default:
                                 return "list";
                             }
                         });

} // namespace
