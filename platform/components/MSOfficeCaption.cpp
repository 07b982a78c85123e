/*
 * Builds the window title from the three caption texts and writes it to the owning form after a
 * text is set.
 */
#include "platform/components/MSOfficeCaption.h"

#include "platform/vcl/Forms.h"

void TCaptionText::SetCaption(const AnsiString& v)
{
    caption_ = v;
    owner_->UpdateCaption();
}

TMSOfficeCaption::TMSOfficeCaption(TComponent* AOwner)
    : TComponent(AOwner), form_(dynamic_cast<TCustomForm*>(AOwner))
{
    AppNameText->Font->Style = TFontStyles{fsBold};
}

AnsiString TMSOfficeCaption::Title() const
{
    AnsiString t = AppNameText->Caption.Get() + " " + CaptionText->Caption.Get();
    if (!CompanyText->Caption->IsEmpty())
        t += " " + CompanyText->Caption.Get();
    return t;
}

void TMSOfficeCaption::UpdateCaption()
{
    // form_ is null when the owner is not a TCustomForm, and nothing is written then.
    if (form_ && Enabled)
        form_->Caption = Title();
}
