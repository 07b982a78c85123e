// The designed controls the dialogs are built of, each made on its owner form, placed on its
// parent at its designed bounds and given its text.
#pragma once

#include <initializer_list>

#include "platform/vcl/StdCtrls.h"

// A check box 17 pixels high.
TCheckBox* MakeCheckBox(TComponent* owner, TWinControl* parent, int left, int top, int width,
                        const char* caption);
// A label 13 pixels high (width 0 for one that sizes itself to its text).
TLabel* MakeLabel(TComponent* owner, TWinControl* parent, int left, int top, int width, const char* caption);
// An editable drop-down box 21 pixels high with these items and none chosen yet.
TComboBox* MakeComboBox(TComponent* owner, TWinControl* parent, int left, int top, int width,
                        std::initializer_list<const char*> items);
