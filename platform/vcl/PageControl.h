// Page controls, their sheets and the rich edit: the class library keeps them in ComCtrls, which
// includes this header.
//
// A TTabSheet joins a page control through `Sheet->PageControl = PageControl1`; controls whose
// Parent is a sheet show on that page. ActivePage / ActivePageIndex choose the page shown;
// setting them from code runs no handler, a user's choice of tab runs OnChange.
#pragma once

#include <vector>

#include "platform/vcl/Controls.h"
#include "platform/vcl/StdCtrls.h"

class QTabWidget;

class TPageControl;

class TTabSheet : public TWinControl {
    TPageControl* GetPageControl() const { return pageControl_; }
    void SetPageControl(TPageControl* v);
    int GetPageIndex() const;
    bool GetTabVisible() const { return tabVisible_; }
    void SetTabVisible(bool v);

protected:
    AnsiString GetText() const override { return text_; }
    void SetText(const AnsiString& v) override;
    void SetParent(TWinControl* v) override;

public:
    explicit TTabSheet(TComponent* AOwner);
    ~TTabSheet() override;
    Property<&TTabSheet::GetPageControl, &TTabSheet::SetPageControl> PageControl{this};
    Property<&TTabSheet::GetPageIndex> PageIndex{this};
    Property<&TTabSheet::GetTabVisible, &TTabSheet::SetTabVisible> TabVisible{this};

private:
    friend class TPageControl;
    TPageControl* pageControl_ = nullptr;
    bool tabVisible_ = true;
};

class TPageControl : public TWinControl {
    TTabSheet* GetActivePage() const;
    void SetActivePage(TTabSheet* v);
    int GetActivePageIndex() const;
    void SetActivePageIndex(int v);
    int GetPageCount() const { return static_cast<int>(pages_.size()); }
    TTabSheet* GetPage(int index) const;

public:
    explicit TPageControl(TComponent* AOwner);
    ~TPageControl() override;
    Property<&TPageControl::GetActivePage, &TPageControl::SetActivePage> ActivePage{this};
    Property<&TPageControl::GetActivePageIndex, &TPageControl::SetActivePageIndex> ActivePageIndex{this};
    Property<&TPageControl::GetPageCount> PageCount{this};
    IndexedProperty<&TPageControl::GetPage> Pages{this};
    TNotifyEvent OnChange;
    TNotifyEvent OnChanging;

    QTabWidget* Tabs() const { return tabs_; }

private:
    friend class TTabSheet;
    void AddPage(TTabSheet* sheet);
    void RemovePage(TTabSheet* sheet);
    QTabWidget* tabs_;
    std::vector<TTabSheet*> pages_;
    bool settingFromCode_ = false;
};

// A read-only-capable text box for plain text (the program shows text files in it).
class TRichEdit : public TCustomMemo {
public:
    explicit TRichEdit(TComponent* AOwner) : TCustomMemo(AOwner) {}
    bool PlainText = true;
};
