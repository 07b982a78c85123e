#include "dialogs/FormControls.h"

TCheckBox* MakeCheckBox(TComponent* owner, TWinControl* parent, int left, int top, int width,
                        const char* caption)
{
    auto* box = new TCheckBox(owner);
    box->Parent = parent;
    box->SetBounds(left, top, width, 17);
    box->Caption = caption;
    return box;
}

TLabel* MakeLabel(TComponent* owner, TWinControl* parent, int left, int top, int width, const char* caption)
{
    auto* label = new TLabel(owner);
    label->Parent = parent;
    label->SetBounds(left, top, width, 13);
    label->Caption = caption;
    return label;
}

TComboBox* MakeComboBox(TComponent* owner, TWinControl* parent, int left, int top, int width,
                        std::initializer_list<const char*> items)
{
    auto* box = new TComboBox(owner);
    box->Parent = parent;
    box->SetBounds(left, top, width, 21);
    for (const char* item : items)
        box->Items->Add(item);
    return box;
}
