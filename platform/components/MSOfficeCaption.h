// TMSOfficeCaption: the title-bar painter. The window title reads the application-name text, a
// blank and the caption text ("Kavrum 1.23 -" + " " + "Z:\home\ann\a.j"); the desktop draws the
// title bar itself, so the colour bands and fonts are kept but not drawn. Until one of the texts
// is set the form's own caption stands.
#pragma once

#include "platform/vcl/Classes.h"
#include "platform/vcl/Graphics.h"

class TCustomForm;
class TMSOfficeCaption;

// One text of the title (Caption) and the font it is meant to be drawn in.
class TCaptionText : public TObject {
    AnsiString GetCaption() const { return caption_; }
    void SetCaption(const AnsiString& v);
    std::unique_ptr<TFont> font_ = std::make_unique<TFont>(); // before Font

public:
    explicit TCaptionText(TMSOfficeCaption* owner) : owner_(owner) {}
    Property<&TCaptionText::GetCaption, &TCaptionText::SetCaption> Caption{this};
    ObjectProperty<TFont> Font{font_.get()};

private:
    TMSOfficeCaption* owner_;
    AnsiString caption_;
};

class TMSOfficeCaption : public TComponent {
    std::unique_ptr<TCaptionText> appName_ = std::make_unique<TCaptionText>(this);
    std::unique_ptr<TCaptionText> caption_ = std::make_unique<TCaptionText>(this);
    std::unique_ptr<TCaptionText> company_ = std::make_unique<TCaptionText>(this);

public:
    // The owner is the form whose title this makes.
    explicit TMSOfficeCaption(TComponent* AOwner);

    TCaptionText* const AppNameText = appName_.get();
    TCaptionText* const CaptionText = caption_.get();
    TCaptionText* const CompanyText = company_.get();
    int NumColors = 64;
    bool Enabled = true;

    // The title as it stands: application-name text, a blank, caption text (and the company text
    // after another blank when it is not empty).
    AnsiString Title() const;
    // Writes Title() into the form's caption.
    void UpdateCaption();

private:
    friend class TCaptionText;
    TCustomForm* form_;
};
