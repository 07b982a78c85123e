// What the file browser offers of the class library's list view and control, unchanged: the
// defaults of its published properties, the row events while a folder is listed, a caption edited
// by real keys, a header click, and a row dragged under dmAutomatic.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QTest>
#include <QTreeView>

#include <memory>
#include <string>
#include <vector>

#include "platform/vcl/ExtCtrls.h"
#include "tests/filelist/browser_fixture.h"

namespace {

using namespace browsertest;
using Names = std::vector<std::string>;

class BrowserPublished : public BrowserTest {
protected:
    void SetUp() override
    {
        BrowserTest::SetUp();
        kvtest::WriteText(tree / "b.txt", "bb");
        kvtest::WriteText(tree / "A.txt", "a");
        fs::create_directory(tree / "Zeta");
        view->SortType = stText;
    }
    // Opens the caption editor on a row as a user does: a click on the row, then F2.
    QLineEdit* EditByKey(const std::string& caption)
    {
        QAbstractItemView* v = ActiveView();
        const TRect r = view->ItemRect(Item(caption));
        QPoint p =
            v->viewport()->mapFrom(view->Widget(), QPoint((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2));
        QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, p);
        QTest::keyClick(v, Qt::Key_F2);
        QApplication::processEvents();
        return qobject_cast<QLineEdit*>(QApplication::focusWidget());
    }
};

TEST_F(BrowserPublished, APublishedPropertyStartsAtTheClassLibrarysDefault)
{
    FilesListView fresh(form.get());
    EXPECT_TRUE(fresh.ColumnClick.Get());
    EXPECT_EQ(0, fresh.AllocBy.Get());
    EXPECT_EQ(bsSingle, fresh.BorderStyle.Get());
    EXPECT_TRUE(fresh.HideSelection.Get());
    EXPECT_FALSE(fresh.MultiSelect.Get());
    EXPECT_FALSE(fresh.ReadOnly.Get()) << "captions can be edited";
    EXPECT_TRUE(fresh.ShowColumnHeaders.Get());
    EXPECT_EQ(stNone, fresh.SortType.Get());
    EXPECT_EQ(vsIcon, fresh.ViewStyle.Get());
    EXPECT_EQ(clWindow, fresh.Color.Get());
    EXPECT_EQ(iaTop, fresh.IconOptions->Arrangement.Get());
    EXPECT_FALSE(fresh.IconOptions->AutoArrange.Get());
    EXPECT_TRUE(fresh.IconOptions->WrapText.Get());
    EXPECT_TRUE(fresh.Ctl3D);
    EXPECT_EQ(dmManual, fresh.DragMode);
    EXPECT_EQ(crDrag, fresh.DragCursor);
    EXPECT_EQ(crDefault, fresh.Cursor.Get());
    EXPECT_TRUE(fresh.TabStop.Get());
    EXPECT_TRUE(fresh.Enabled.Get());
    EXPECT_TRUE(fresh.ParentShowHint.Get());
    EXPECT_EQ(nullptr, fresh.PopupMenu.Get());
    EXPECT_EQ(0, fresh.Tag);
}

TEST_F(BrowserPublished, ListingAFolderRunsTheRowEventsOfTheClassLibrary)
{
    Names log;
    view->OnInsert = [&](TObject* sender, TListItem*) {
        EXPECT_EQ(view, sender);
        log.push_back("insert");
    };
    view->OnDeletion = [&](TObject*, TListItem* item) {
        log.push_back("delete " + item->Caption.Get().str());
    };
    view->OnChanging = [&](TObject*, TListItem* item, TItemChange change, bool& allow) {
        EXPECT_TRUE(allow);
        if (change == ctText)
            log.push_back("changing text " + item->Caption.Get().str());
    };
    view->OnChange = [&](TObject*, TListItem* item, TItemChange change) {
        log.push_back((change == ctText    ? "text "
                       : change == ctImage ? "image "
                                           : "state ") +
                      item->Caption.Get().str());
    };
    Show(tree);
    // Each entry in the listing's order: a row, its caption, its image.
    ASSERT_EQ(12u, log.size()) << ::testing::PrintToString(log);
    for (std::size_t k = 0; k < log.size(); k += 4) {
        const std::string name = log[k + 2].substr(5);
        EXPECT_EQ(log[k], "insert");
        EXPECT_EQ(log[k + 1], "changing text ");
        EXPECT_EQ(log[k + 3], "image " + name);
    }
    EXPECT_EQ(Captions(), (Names{"Zeta", "A.txt", "b.txt"}));

    log.clear();
    view->Reload();
    ASSERT_GE(log.size(), 3u);
    EXPECT_EQ((Names{log[0], log[1], log[2]}), (Names{"delete Zeta", "delete A.txt", "delete b.txt"}))
        << "the old rows go first, in display order";
}

TEST_F(BrowserPublished, ACaptionEditedByKeysChangesTheRowAndNothingOnDisk)
{
    Show(tree);
    Names edited;
    view->OnEditing = [&](TObject*, TListItem* item, bool&) {
        edited.push_back("editing " + item->Caption.Get().str());
    };
    view->OnEdited = [&](TObject*, TListItem* item, AnsiString& s) {
        edited.push_back(item->Caption.Get().str() + " -> " + s.str());
    };
    QLineEdit* editor = EditByKey("b.txt");
    ASSERT_NE(nullptr, editor);
    QTest::keyClicks(editor, "c.txt");
    QTest::keyClick(editor, Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(edited, (Names{"editing b.txt", "b.txt -> c.txt"}));
    EXPECT_EQ(Captions(), (Names{"Zeta", "A.txt", "c.txt"})) << "sorted by text: placed again";
    EXPECT_TRUE(fs::exists(tree / "b.txt")) << "the browser renames nothing";
    EXPECT_FALSE(fs::exists(tree / "c.txt"));

    editor = EditByKey("A.txt");
    ASSERT_NE(nullptr, editor);
    QTest::keyClicks(editor, "x");
    QTest::keyClick(editor, Qt::Key_Escape);
    EXPECT_EQ(Captions(), (Names{"Zeta", "A.txt", "c.txt"}));

    view->ReadOnly = true; // as the add dialog has it
    edited.clear();
    EXPECT_EQ(nullptr, EditByKey("A.txt"));
    EXPECT_TRUE(edited.empty());
}

TEST_F(BrowserPublished, AHeaderClickReachesOnColumnClickUnlessColumnClickIsOff)
{
    Show(tree);
    QAbstractItemView* v = ActiveView();
    Names clicked;
    view->OnColumnClick = [&](TObject*, TListColumn* column) {
        clicked.push_back(column->Caption.Get().str());
    };
    QHeaderView* header = static_cast<QTreeView*>(v)->header();
    auto click = [&] {
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(2) + 10, header->height() / 2));
    };
    click();
    view->ColumnClick = false;
    click();
    EXPECT_EQ(clicked, Names{"File type"});
}

TEST_F(BrowserPublished, UnderDmAutomaticARowDraggedOntoAControlIsDroppedThere)
{
    Show(tree);
    view->DragMode = dmAutomatic;
    form->SetBounds(40, 40, 520, 460);
    view->Align = alNone;
    view->SetBounds(0, 0, 520, 300);
    auto* target = new TPanel(form.get());
    target->Parent = form.get();
    target->SetBounds(0, 320, 200, 100);
    TObject* droppedFrom = nullptr;
    std::string droppedRow;
    target->OnDragOver = [](TObject*, TObject* source, int, int, TDragState, bool& accept) {
        accept = dynamic_cast<FilesListView*>(source) != nullptr;
    };
    target->OnDragDrop = [&](TObject*, TObject* source, int, int) {
        droppedFrom = source;
        droppedRow = static_cast<FilesListView*>(source)->Selected->Caption.Get().str();
    };
    QAbstractItemView* v = ActiveView();
    const TRect r = view->ItemRect(Item("A.txt"));
    QPoint row =
        v->viewport()->mapFrom(view->Widget(), QPoint((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2));
    QTest::mousePress(v->viewport(), Qt::LeftButton, {}, row);
    QPoint over = v->viewport()->mapFromGlobal(target->Widget()->mapToGlobal(QPoint(50, 50)));
    QTest::mouseMove(v->viewport(), over);
    EXPECT_TRUE(view->Dragging());
    ASSERT_NE(nullptr, QGuiApplication::overrideCursor());
    EXPECT_EQ(Qt::DragMoveCursor, QGuiApplication::overrideCursor()->shape());
    QTest::mouseRelease(v->viewport(), Qt::LeftButton, {}, over);
    EXPECT_EQ(view, droppedFrom);
    EXPECT_EQ("A.txt", droppedRow);
    EXPECT_FALSE(view->Dragging());
    EXPECT_EQ(nullptr, QGuiApplication::overrideCursor());
}

} // namespace
