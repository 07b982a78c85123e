// Every form the program shows, as designed: each text on a label, button, check box, radio
// button or group frame fits its designed place at its designed font, on every page of a page
// control.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTabWidget>
#include <QToolButton>
#include <QWidget>

#include <memory>
#include <string>
#include <vector>

#include "app/kavrum.h"
#include "dialogs/About_unit.h"
#include "dialogs/AddDialog1_unit.h"
#include "dialogs/AddDialog2_unit.h"
#include "dialogs/Config_unit.h"
#include "dialogs/DeleteDialog_unit.h"
#include "dialogs/ErrorForm_unit.h"
#include "dialogs/ExtractDialog_unit.h"
#include "mainwin/Main_unit.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Testing.h"
#include "tests/platform/win32/prefix_fixture.h"

namespace {

// A widget's own text, or "" for one without.
QString TextOf(const QWidget* w)
{
    if (auto* label = qobject_cast<const QLabel*>(w))
        return label->wordWrap() ? QString() : label->text(); // a wrapped label breaks its lines
    if (auto* tool = qobject_cast<const QToolButton*>(w);
        tool && tool->toolButtonStyle() == Qt::ToolButtonIconOnly && !tool->icon().isNull())
        return {}; // its text names it for assistive technology; only the picture shows
    if (auto* button = qobject_cast<const QAbstractButton*>(w))
        return button->text();
    if (auto* group = qobject_cast<const QGroupBox*>(w))
        return group->title();
    return {};
}

// The width the widget needs to show all of its text, by the style's own measures.
int Needed(QWidget* w)
{
    if (qobject_cast<QLabel*>(w) || qobject_cast<QCheckBox*>(w) || qobject_cast<QRadioButton*>(w) ||
        qobject_cast<QToolButton*>(w))
        return w->sizeHint().width(); // text, indicator or picture, and margins
    if (auto* group = qobject_cast<QGroupBox*>(w))
        return group->minimumSizeHint().width(); // the title and its frame (children are placed)
    if (auto* button = qobject_cast<QPushButton*>(w)) {
        // The push button's hint has a minimum width of its own; only the text and the margins.
        QStyleOptionButton option;
        option.initFrom(button);
        QStyle* style = button->style();
        const int icon = button->icon().isNull() ? 0 : button->iconSize().width() + 4;
        return button->fontMetrics().horizontalAdvance(QString(button->text()).remove(u'&')) + icon +
               style->pixelMetric(QStyle::PM_ButtonMargin, &option, button) +
               2 * style->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, button);
    }
    return 0;
}

// Every text of the form's widgets that does not fit its own width or runs past its parent.
void Check(QWidget* form, const std::string& formName, std::vector<std::string>& clipped)
{
    for (QWidget* w : form->findChildren<QWidget*>()) {
        if (!w->isVisibleTo(form) || TextOf(w).isEmpty())
            continue;
        const int needed = Needed(w);
        const int room = std::min(w->width(), w->parentWidget()->width() - w->x());
        if (needed > room)
            clipped.push_back(formName + ": \"" + TextOf(w).toStdString() + "\" needs " +
                              std::to_string(needed) + " pixels, has " + std::to_string(room));
    }
}

class DesignedTextsTest : public kvtest::PrefixTest {
protected:
    void SetUp() override
    {
        PrefixTest::SetUp();
        win32::PrefixDir();
        Application->ResetForTesting();
    }
    void TearDown() override
    {
        auto drop = [](auto*& form) {
            delete form;
            form = nullptr;
        };
        drop(AddDialog1);
        drop(Configuration);
        drop(AddDialog2);
        drop(DeleteDialog);
        drop(ExtractDialog);
        drop(Main);
        Application->ResetForTesting();
        Application->ShowMainForm = true;
        PrefixTest::TearDown();
    }
};

TEST_F(DesignedTextsTest, EveryDesignedTextFitsItsPlace)
{
    TScriptedDialogs script; // no box is expected
    Application->ShowMainForm = false;
    Application->Terminate(); // the entry point makes the six forms; the loop ends at once
    ASSERT_EQ(0, WinMain());
    Main->FirstActivate = false; // the test program's own arguments name no archive to open
    // The two windows made only when needed.
    auto about = std::make_unique<TAboutBox>(Application);
    auto output = std::make_unique<TErrorForm>(Application);
    struct Shown {
        TForm* form;
        const char* name;
    };
    const Shown forms[] = {
        {Main, "main window"},           {ExtractDialog, "extract dialog"}, {DeleteDialog, "delete dialog"},
        {AddDialog2, "drop add dialog"}, {Configuration, "configuration"},  {AddDialog1, "add dialog"},
        {about.get(), "about box"},      {output.get(), "output window"}};
    std::vector<std::string> clipped;
    int texts = 0;
    for (const Shown& shown : forms) {
        ASSERT_NE(nullptr, shown.form) << shown.name;
        shown.form->Visible = true;
        for (QWidget* w : shown.form->Widget()->findChildren<QWidget*>())
            texts += !TextOf(w).isEmpty();
        Check(shown.form->Widget(), shown.name, clipped);
        // Every page of a page control, each while it is the one shown.
        for (QTabWidget* tabs : shown.form->Widget()->findChildren<QTabWidget*>()) {
            const int first = tabs->currentIndex();
            for (int page = 0; page < tabs->count(); ++page) {
                tabs->setCurrentIndex(page);
                QCoreApplication::processEvents();
                Check(tabs->widget(page), shown.name + std::string(", page ") + std::to_string(page + 1),
                      clipped);
            }
            tabs->setCurrentIndex(first);
        }
        shown.form->Visible = false;
    }
    EXPECT_GE(texts, 9) << "the tool bar's seven captions and the two OK buttons at least";
    EXPECT_TRUE(clipped.empty()) << [&] {
        std::string all;
        for (const std::string& line : clipped)
            all += line + "\n";
        return all;
    }();
    EXPECT_TRUE(script.Done()) << script.Report();
}

} // namespace
