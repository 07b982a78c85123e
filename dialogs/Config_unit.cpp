/*
 * Sets only a caption; the constructor leaves the global pointer alone.
 */
#include "dialogs/Config_unit.h"

TConfiguration* Configuration = nullptr;

TConfiguration::TConfiguration(TComponent* Owner) : TForm(Owner)
{
    Caption = "Folder Locations";
}
