/*
 * Sets only a caption; the constructor leaves the global pointer alone.
 */
#include "dialogs/ExtractDialog_unit.h"

TExtractDialog* ExtractDialog = nullptr;

TExtractDialog::TExtractDialog(TComponent* Owner) : TForm(Owner)
{
    Caption = "Extract dialog";
}
