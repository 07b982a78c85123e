// The switch tables of the add dialogs: the text each item of the action, compression and
// disk-size drop-down boxes adds to Jar32's switch string, by the box's item index. Both add
// dialogs and the main window's drop and paste roads build their switches from them.
//
// Every action text has a blank on each side and every switch text ends in one, so that texts
// are appended one after another without separators.
#pragma once

#include <array>

#include "platform/vcl/AnsiString.h"

// Add, Freshen, Move, Update.
inline constexpr std::array<const char*, 4> AddActionSwitches{" a ", " f ", " m ", " u "};
// Best, Better, Normal, Fast.
inline constexpr std::array<const char*, 4> CompressionSwitches{"-m4 ", "-m3 ", "-m2 ", "-m1 "};
// 2880 kb, 1440 kb, 720 kb, 360 kb, Autodetect.
inline constexpr std::array<const char*, 5> SpanSizeSwitches{"-v2880 ", "-v1440 ", "-v720 ", "-v360 ",
                                                             "-va "};

// The text of the item chosen; nullptr for an index outside the table, which is also what a box
// with no item chosen (-1, a typed text) gives.
template <std::size_t N> const char* SwitchOf(const std::array<const char*, N>& table, int index)
{
    if (index < 0 || static_cast<std::size_t>(index) >= N)
        return nullptr;
    return table[static_cast<std::size_t>(index)];
}

// What a build does when SwitchOf gave nothing: the error box "Contact author, this can't
// happen" (OK button); the caller then abandons the command.
void ShowNoSwitchError();
