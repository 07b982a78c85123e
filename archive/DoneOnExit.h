// Ends a command's busy look (TMain::Done) however the command ends, also when an exception
// leaves it, so that no path leaves the hourglass behind.
#pragma once

#include "mainwin/Main_unit.h"

class DoneOnExit {
public:
    explicit DoneOnExit(TMain& main) : main_(main) {}
    ~DoneOnExit() { main_.Done(); }
    DoneOnExit(const DoneOnExit&) = delete;
    DoneOnExit& operator=(const DoneOnExit&) = delete;

private:
    TMain& main_;
};
