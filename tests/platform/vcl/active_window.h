// A form shown with its window the active one, as a user's click on it makes it (offscreen nothing
// else activates a window), for tests that give real input to its controls.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QWidget>

#include "platform/vcl/Forms.h"

namespace kvtest {

inline void ShowActive(TCustomForm& form)
{
    form.Show();
    QWidget* window = form.Widget()->window();
    window->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(window));
    QApplication::processEvents();
}

} // namespace kvtest
