// Bitmap buttons and speed buttons.
//
//  - TBitBtn is a TButton with a picture; a Kind other than bkCustom gives the class library's
//    caption and ModalResult ("OK" and mrOk for bkOK, "Cancel", mrCancel and Cancel for
//    bkCancel, ...).
//  - TSpeedButton: a flat tool button. Buttons with the same non-zero GroupIndex under one
//    Parent form a group in which one is Down: a click puts the button down and the others up
//    (a down button comes up again only with AllowAllUp), then runs OnClick. Setting Down from
//    code moves the group the same way without running OnClick. OnMouseDown reports the mouse
//    button pressed.
#pragma once

#include <memory>

#include "platform/vcl/Graphics.h"
#include "platform/vcl/StdCtrls.h"

class QToolButton;

enum TBitBtnKind {
    bkCustom,
    bkOK,
    bkCancel,
    bkHelp,
    bkYes,
    bkNo,
    bkClose,
    bkAbort,
    bkRetry,
    bkIgnore,
    bkAll
};
enum TButtonLayout { blGlyphLeft, blGlyphRight, blGlyphTop, blGlyphBottom };

class TBitBtn : public TButton {
    std::unique_ptr<TBitmap> glyph_ = std::make_unique<TBitmap>(); // declared before Glyph

    TBitBtnKind GetKind() const { return kind_; }
    void SetKind(TBitBtnKind v);

public:
    explicit TBitBtn(TComponent* AOwner);
    ~TBitBtn() override;
    Property<&TBitBtn::GetKind, &TBitBtn::SetKind> Kind{this};
    ObjectProperty<TBitmap> Glyph{glyph_.get()};
    TButtonLayout Layout = blGlyphLeft;
    int Margin = -1;
    int Spacing = 4;
    int NumGlyphs = 1;

private:
    void ApplyGlyph();
    TBitBtnKind kind_ = bkCustom;
};

class TSpeedButton : public TGraphicControl {
    std::unique_ptr<TBitmap> glyph_ = std::make_unique<TBitmap>(); // declared before Glyph

    bool GetDown() const { return down_; }
    void SetDown(bool v);
    int GetGroupIndex() const { return groupIndex_; }
    void SetGroupIndex(int v) { groupIndex_ = v; }
    bool GetFlat() const { return flat_; }
    void SetFlat(bool v);

protected:
    AnsiString GetText() const override { return text_; }
    void SetText(const AnsiString& v) override;

public:
    explicit TSpeedButton(TComponent* AOwner);
    ~TSpeedButton() override;
    Property<&TSpeedButton::GetDown, &TSpeedButton::SetDown> Down{this};
    Property<&TSpeedButton::GetGroupIndex, &TSpeedButton::SetGroupIndex> GroupIndex{this};
    Property<&TSpeedButton::GetFlat, &TSpeedButton::SetFlat> Flat{this};
    ObjectProperty<TBitmap> Glyph{glyph_.get()};
    bool AllowAllUp = false;
    int NumGlyphs = 1;
    TButtonLayout Layout = blGlyphLeft;

    // A click by the user: the group moves, then OnClick.
    void Click() override;

private:
    void ApplyDown();
    void ApplyGlyph();
    QToolButton* button_;
    bool down_ = false;
    int groupIndex_ = 0;
    bool flat_ = false;
};
