/*
 * Sets only a caption; the constructor leaves the global pointer alone.
 */
#include "dialogs/AddDialog2_unit.h"

TAddDialog2* AddDialog2 = nullptr;

TAddDialog2::TAddDialog2(TComponent* Owner) : TForm(Owner)
{
    Caption = "Drag & Drop Add dialog";
}
