/*
 * Sets only a caption; the constructor leaves the global pointer alone.
 */
#include "dialogs/DeleteDialog_unit.h"

TDeleteDialog* DeleteDialog = nullptr;

TDeleteDialog::TDeleteDialog(TComponent* Owner) : TForm(Owner)
{
    Caption = "Delete what ?";
}
