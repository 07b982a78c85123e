// What a screen reader reads of the main window: a frame named by its title, holding a named tool
// bar and a named status bar; the about box, shown modally from it, reads as a dialog.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QTest>
#include <QWidget>

#include "mainwin/Main_unit.h"
#include "platform/components/SpeedBar.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Testing.h"
#include "tests/mainwin/main_fixture.h"

namespace {

using listingtest::MainWindowTest;

QAccessibleInterface* A(TControl* control)
{
    return QAccessible::queryAccessibleInterface(control->Widget());
}

class WindowRolesTest : public MainWindowTest {
protected:
    void TearDown() override
    {
        main->Visible = false;
        MainWindowTest::TearDown();
    }
};

TEST_F(WindowRolesTest, TheMainWindowIsANamedFrameWithANamedToolBarAndStatusBar)
{
    main->FirstActivate = false; // the first activation is not this test's
    main->Visible = true;
    QTest::qWait(20);
    struct Case {
        TControl* control;
        QAccessible::Role role;
        const char* name;
    };
    for (const Case& c : {Case{main, QAccessible::Window, "Kavrum 1.23 - "},
                          Case{main->SpeedBar1, QAccessible::ToolBar, "Tool bar"},
                          Case{main->StatusBar1, QAccessible::StatusBar, "Status bar"}}) {
        SCOPED_TRACE(c.name);
        QAccessibleInterface* i = A(c.control);
        ASSERT_NE(nullptr, i);
        EXPECT_EQ(c.role, i->role());
        EXPECT_EQ(c.name, i->text(QAccessible::Name).toStdString());
    }
}

TEST_F(WindowRolesTest, TheAboutBoxReadsAsADialogWhileItIsShown)
{
    QAccessible::Role role = QAccessible::NoRole;
    std::string name;
    script->ExpectModal("Kavrum 1.22- About", [&](TCustomForm& shown) {
        QAccessibleInterface* i = QAccessible::queryAccessibleInterface(shown.Widget());
        role = i->role();
        name = i->text(QAccessible::Name).toStdString();
        shown.ModalResult = mrOk;
    });
    main->About1->Click();
    EXPECT_EQ(QAccessible::Dialog, role);
    EXPECT_EQ("Kavrum 1.22- About", name);
}

} // namespace
