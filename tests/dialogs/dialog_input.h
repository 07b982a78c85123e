// The user's input on a shown form, through real Qt events: clicks where the user clicks, keys,
// typing into an edit or a drop-down box, and picks from a drop-down list.
#pragma once

#include <gtest/gtest.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QTest>

#include <string>

#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/StdCtrls.h"

namespace dialoginput {

// Brings the page a control sits on to the front, as the user would before using it.
inline void Reveal(TControl* control)
{
    for (TControl* c = control; c != nullptr; c = c->Parent.Get())
        if (auto* sheet = dynamic_cast<TTabSheet*>(c)) {
            sheet->PageControl.Get()->ActivePage = sheet;
            QCoreApplication::processEvents();
        }
}

// A click where the user clicks: on a check box's mark, else in the middle.
inline void Click(TControl* control)
{
    Reveal(control);
    QWidget* widget = control->Widget();
    const bool mark = dynamic_cast<TCheckBox*>(control) != nullptr;
    QTest::mouseClick(widget, Qt::LeftButton, {},
                      mark ? QPoint(6, widget->height() / 2) : widget->rect().center());
}

// Ticks or unticks a check box as the user does, by clicking it when it is not as wanted.
inline void Tick(TCheckBox* box, bool ticked = true)
{
    if (box->Checked != ticked)
        Click(box);
}

// A key pressed and released in a control that has the focus.
inline void Key(TWinControl* control, Qt::Key key)
{
    Reveal(control);
    control->SetFocus();
    QTest::keyClick(control->Widget(), key);
}

// Text typed into an edit or the edit of a drop-down box, replacing what it held.
inline void Type(TWinControl* control, const std::string& text)
{
    Reveal(control);
    QWidget* widget = control->Widget();
    QLineEdit* edit = qobject_cast<QLineEdit*>(widget);
    if (auto* combo = qobject_cast<QComboBox*>(widget))
        edit = combo->lineEdit();
    ASSERT_NE(nullptr, edit);
    edit->setFocus();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, QString::fromStdString(text));
}

// An item picked from a drop-down box's open list.
inline void Pick(TComboBox* box, int index)
{
    Reveal(box);
    emit box->Box()->activated(index);
    box->Box()->setCurrentIndex(index);
}

} // namespace dialoginput
