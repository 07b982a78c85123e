// The choice of members that the extract and the delete dialog share: "All files", "Selected files"
// and a third radio button for the names and wildcards typed into its edit.
#pragma once

class TRadioButton;
class TEdit;

// Presets the choice for this many selected rows: none (or fewer) disables "Selected files" and
// checks "All files"; otherwise "Selected files" is enabled and checked. Checking a button that
// was not checked clears the other two and runs its click handler; one already checked is left.
void PresetMemberChoice(int SelectedCount, TRadioButton* AllFiles, TRadioButton* SelFiles);

// What each radio button's click does: the other two are cleared, and the wildcard edit is usable
// only for the wildcard choice. The edit keeps its text while disabled.
void ApplyMemberChoice(TRadioButton* Other1, TRadioButton* Other2, TEdit* WildCard, bool WildCardChosen);
