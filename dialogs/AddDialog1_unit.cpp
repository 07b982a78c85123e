/*
 * Sets only a caption; the constructor leaves the global pointer alone.
 */
#include "dialogs/AddDialog1_unit.h"

TAddDialog1* AddDialog1 = nullptr;

TAddDialog1::TAddDialog1(TComponent* Owner) : TForm(Owner)
{
    Caption = "Add dialog";
}
