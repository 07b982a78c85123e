// The standard controls on Qt widgets.
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProxyStyle>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSignalBlocker>

#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/qt/bridge.h"

using vcl_qt::FromQ;
using vcl_qt::Guarded;
using vcl_qt::ToQ;

namespace {
// The class library writes line breaks as CR LF, or a lone LF; Qt wants LF.
QString LfText(const AnsiString& text)
{
    QString s = ToQ(text);
    // CR LF goes first: otherwise the second step would make two breaks of each pair. "a\r\nb\rc"
    // becomes three lines, a, b and c.
    s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    s.replace(u'\r', u'\n');
    return s;
}
} // namespace

// ---- TButton ----

TButton::TButton(TComponent* AOwner) : TButton(AOwner, new QPushButton()) {}

TButton::TButton(TComponent* AOwner, QAbstractButton* widget) : TButtonControl(AOwner), button_(widget)
{
    SetWidget(widget);
    SetBounds(0, 0, 75, 25);
    Connect();
}

TButton::~TButton() = default;

void TButton::Connect()
{
    // The handler runs inside Guarded, because an exception must not pass through Qt's event code.
    // Where the program itself calls a setter that runs a handler, the call is direct and the
    // program gets the exception.
    QObject::connect(button_, &QAbstractButton::clicked, Context(),
                     [this] { Guarded(this, [this] { Click(); }); });
}

AnsiString TButton::GetText() const
{
    return text_;
}

void TButton::SetText(const AnsiString& v)
{
    text_ = v;
    button_->setText(ToQ(v));
    UpdateHint(); // the accessible name: the caption, or the hint while there is none
}

void TButton::SetDefault(bool v)
{
    default_ = v;
    if (auto* pb = qobject_cast<QPushButton*>(button_))
        pb->setDefault(v);
}

void TButton::Click()
{
    // The form's ModalResult is set before the base Click, so code run from there sees it and can
    // still change it. With mrNone the form's value is left alone.
    if (modalResult_ != mrNone)
        if (TCustomForm* form = GetParentForm())
            form->ModalResult = modalResult_;
    TButtonControl::Click();
}

// ---- TCheckBox ----

TCheckBox::TCheckBox(TComponent* AOwner) : TButtonControl(AOwner)
{
    auto* box = new QCheckBox();
    SetWidget(box);
    SetBounds(0, 0, 97, 17);
    // Unlike the state signals, clicked isn't sent by setCheckState, so ApplyState can't come back
    // here. state_ is brought up to date before Click, so that a handler reads the new value.
    QObject::connect(box, &QCheckBox::clicked, Context(), [this, box] {
        state_ = box->checkState() == Qt::Checked            ? cbChecked
                 : box->checkState() == Qt::PartiallyChecked ? cbGrayed
                                                             : cbUnchecked;
        Guarded(this, [this] { Click(); });
    });
}

AnsiString TCheckBox::GetText() const
{
    return text_;
}

void TCheckBox::SetText(const AnsiString& v)
{
    text_ = v;
    static_cast<QCheckBox*>(Widget())->setText(ToQ(v));
}

void TCheckBox::ApplyState()
{
    auto* box = static_cast<QCheckBox*>(Widget());
    if (!box)
        return;
    // A gray state set by the program needs Qt's third state even when AllowGrayed is off.
    box->setTristate(AllowGrayed || state_ == cbGrayed);
    box->setCheckState(state_ == cbChecked  ? Qt::Checked
                       : state_ == cbGrayed ? Qt::PartiallyChecked
                                            : Qt::Unchecked);
}

void TCheckBox::SetState(TCheckBoxState v)
{
    if (v == state_)
        return;
    state_ = v;
    ApplyState();
    Click(); // as a click does; the caller sees what the handler raises
}

void TCheckBox::SetAlignment(TAlignment v)
{
    alignment_ = v;
    if (auto* box = static_cast<QCheckBox*>(Widget()))
        box->setLayoutDirection(v == taLeftJustify ? Qt::RightToLeft : Qt::LeftToRight);
}

// ---- TRadioButton ----

TRadioButton::TRadioButton(TComponent* AOwner) : TButtonControl(AOwner)
{
    auto* button = new QRadioButton();
    SetWidget(button);
    SetBounds(0, 0, 113, 17);
    QObject::connect(button, &QRadioButton::clicked, Context(), [this, button] {
        if (!button->isChecked() || checked_)
            return; // clicking the checked button changes nothing
        Guarded(this, [this] { SetChecked(true); });
    });
}

AnsiString TRadioButton::GetText() const
{
    return text_;
}

void TRadioButton::SetText(const AnsiString& v)
{
    text_ = v;
    static_cast<QRadioButton*>(Widget())->setText(ToQ(v));
}

// Shows checked_ on the widget. With exclusion off, Qt doesn't uncheck the neighbours either;
// SetChecked does that.
void TRadioButton::ApplyChecked()
{
    auto* button = static_cast<QRadioButton*>(Widget());
    if (!button)
        return;
    button->setAutoExclusive(false); // an exclusive button could not be unchecked
    button->setChecked(checked_);
    button->setAutoExclusive(true);
}

// Checking a button clears the other radio buttons of the same Parent, through their fields and
// ApplyChecked, without a Click of their own. The button's own Click runs last, when the group is
// already consistent. Unchecking touches no sibling and runs no Click.
void TRadioButton::SetChecked(bool v)
{
    if (v == checked_) {
        // Qt may have toggled the widget although checked_ hasn't changed, so the widget is set
        // again.
        ApplyChecked();
        return;
    }
    checked_ = v;
    if (v) {
        if (TWinControl* p = Parent) {
            for (int i = 0; i < p->ControlCount; ++i)
                if (auto* sibling = dynamic_cast<TRadioButton*>(p->Controls[i]); sibling && sibling != this) {
                    sibling->checked_ = false;
                    sibling->ApplyChecked();
                }
        }
    }
    ApplyChecked();
    if (v)
        Click();
}

// ---- TCustomEdit ----

namespace {
// Qt takes the mask character from the style, not from the line edit, so a password field gets a
// style of its own.
class MaskStyle : public QProxyStyle {
public:
    explicit MaskStyle(char mask) : mask_(mask) {}
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override
    {
        // Goes through unsigned char, or a mask above 127 would turn negative where char is
        // signed: 0xB7 must give 183, not -73.
        if (hint == SH_LineEdit_PasswordCharacter)
            return static_cast<unsigned char>(mask_);
        if (hint == SH_LineEdit_PasswordMaskDelay)
            return 0;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }

private:
    char mask_;
};
} // namespace

TCustomEdit::TCustomEdit(TComponent* AOwner) : TWinControl(AOwner), edit_(new QLineEdit())
{
    SetWidget(edit_);
    SetBounds(0, 0, 121, 21);
    // Qt sends textEdited for the user's edits only, so SetText doesn't set modified_.
    QObject::connect(edit_, &QLineEdit::textEdited, Context(), [this] {
        modified_ = true;
        if (OnChange)
            Guarded(this, [this] { OnChange(this); });
    });
}

TCustomEdit::~TCustomEdit() = default;

AnsiString TCustomEdit::GetText() const
{
    return FromQ(edit_->text());
}

// Does nothing for a text already shown. Otherwise OnChange runs once, called directly, after the
// blocker's scope has ended, so a handler works with the edit's signals on again. modified_ stays
// as it was.
void TCustomEdit::SetText(const AnsiString& v)
{
    QString q = ToQ(v);
    if (q == edit_->text())
        return;
    {
        QSignalBlocker block(edit_);
        edit_->setText(q);
    }
    if (OnChange)
        OnChange(this);
}

void TCustomEdit::SetPasswordChar(char v)
{
    passwordChar_ = v;
    if (v == 0) {
        edit_->setEchoMode(QLineEdit::Normal);
        edit_->setStyle(nullptr);
    } else {
        auto* style = new MaskStyle(v);
        style->setParent(edit_); // goes with the widget
        edit_->setStyle(style);
        edit_->setEchoMode(QLineEdit::Password);
    }
}

void TCustomEdit::SetReadOnly(bool v)
{
    readOnly_ = v;
    edit_->setReadOnly(v);
}

void TCustomEdit::SetMaxLength(int v)
{
    maxLength_ = v;
    // Zero or less means no limit of the program's own, and gives QLineEdit's default of 32767. Qt
    // cuts a text that is already longer than the new limit.
    edit_->setMaxLength(v > 0 ? v : 32767);
}

void TCustomEdit::SelectAll()
{
    edit_->selectAll();
}

// ---- TCustomMemo ----

class TCustomMemo::MemoLines : public TStrings {
public:
    explicit MemoLines(TCustomMemo* memo) : memo_(memo) {}
    // lines_ changes first and the widget is brought in line after it. Adding at the end only
    // appends a paragraph: with three lines, Insert(3) makes four, and 3 == 4 - 1. Another place
    // sends the whole text again through Push. With no widget, only lines_ changes and OnChange
    // doesn't run.
    void Insert(int index, const AnsiString& s) override
    {
        if (index < 0 || index > static_cast<int>(lines_.size()))
            IndexError(index);
        lines_.insert(lines_.begin() + index, s);
        if (index == static_cast<int>(lines_.size()) - 1 && memo_->memo_) {
            // appendPlainText sends textChanged, which calls Pull; the flag keeps Pull from
            // rebuilding lines_ in the middle of this. It is down again before Changed, so a
            // handler that throws can't leave it set.
            pushing_ = true;
            memo_->memo_->appendPlainText(LfText(s));
            pushing_ = false;
            Changed();
        } else {
            Push();
        }
    }
    void Delete(int index) override
    {
        if (index < 0 || index >= static_cast<int>(lines_.size()))
            IndexError(index);
        lines_.erase(lines_.begin() + index);
        Push();
    }
    void Clear() override
    {
        lines_.clear();
        Push();
    }
    // Splits at CR LF, LF or a lone CR. A break ends a line rather than starting one, so
    // "a\r\nb\r\n" gives a and b with no empty third line, while "a\n\nb" gives a, an empty line
    // and b.
    void SetText(const AnsiString& text) override
    {
        lines_.clear();
        const std::string& s = text.str();
        std::size_t start = 0;
        for (std::size_t i = 0; i < s.size(); ++i) {
            if (s[i] == '\r' || s[i] == '\n') {
                lines_.emplace_back(s.substr(start, i - start));
                if (s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n')
                    ++i;
                start = i + 1;
            }
        }
        if (start < s.size())
            lines_.emplace_back(s.substr(start));
        Push();
    }
    // The user edited the text: take the lines from the widget.
    void Pull()
    {
        if (pushing_)
            return;
        lines_.clear();
        QString all = memo_->memo_->toPlainText();
        // Splitting an empty text would give one empty string, but an empty memo must have no
        // lines.
        if (!all.isEmpty())
            for (const QString& line : all.split(u'\n'))
                lines_.push_back(FromQ(line));
    }

protected:
    AnsiString Get(int index) const override
    {
        if (index < 0 || index >= static_cast<int>(lines_.size()))
            IndexError(index);
        return lines_[static_cast<std::size_t>(index)];
    }
    void Put(int index, const AnsiString& s) override
    {
        if (index < 0 || index >= static_cast<int>(lines_.size()))
            IndexError(index);
        lines_[static_cast<std::size_t>(index)] = s;
        Push();
    }
    int GetCount() const override { return static_cast<int>(lines_.size()); }

private:
    // Replaces the widget's whole text with lines_, with pushing_ up so that Pull ignores the
    // signal this causes, then runs OnChange once.
    void Push()
    {
        if (!memo_->memo_)
            return;
        QStringList parts;
        parts.reserve(static_cast<qsizetype>(lines_.size()));
        for (const AnsiString& l : lines_)
            parts << LfText(l);
        pushing_ = true;
        memo_->memo_->setPlainText(parts.join(u'\n'));
        pushing_ = false;
        Changed();
    }
    void Changed()
    {
        if (memo_->OnChange)
            memo_->OnChange(memo_);
    }
    TCustomMemo* memo_;
    std::vector<AnsiString> lines_;
    bool pushing_ = false;
};

TStrings* TCustomMemo::LinesObject() const
{
    return lines_.get();
}

TCustomMemo::TCustomMemo(TComponent* AOwner)
    : TWinControl(AOwner), lines_(std::make_unique<MemoLines>(this)), memo_(new QPlainTextEdit())
{
    SetWidget(memo_);
    SetBounds(0, 0, 185, 89);
    QObject::connect(memo_, &QPlainTextEdit::textChanged, Context(), [this] { lines_->Pull(); });
}

TCustomMemo::~TCustomMemo() = default;

AnsiString TCustomMemo::GetText() const
{
    // Built from lines_, with CR LF between the lines and none after the last: a and b give
    // "a\r\nb".
    AnsiString out;
    for (int i = 0; i < lines_->Count; ++i) {
        if (i > 0)
            out += "\r\n";
        out += lines_->Strings[i];
    }
    return out;
}

void TCustomMemo::SetText(const AnsiString& v)
{
    lines_->SetText(v);
}

void TCustomMemo::SetReadOnly(bool v)
{
    readOnly_ = v;
    // setReadOnly sets the interaction flags itself, so the read-only flags must follow it. For
    // false, it brings back full editing.
    memo_->setReadOnly(v);
    if (v) // still selectable and copyable, by mouse and keyboard
        memo_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
}

void TCustomMemo::SetScrollBars(TScrollStyle v)
{
    scrollBars_ = v;
    bool h = v == ssHorizontal || v == ssBoth;
    bool vert = v == ssVertical || v == ssBoth;
    memo_->setHorizontalScrollBarPolicy(h ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    memo_->setVerticalScrollBarPolicy(vert ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    // Wrapping depends on the scroll bars, so it is worked out again here. wordWrap_ keeps the
    // value asked for, and wrapping returns when the horizontal bar goes.
    SetWordWrap(wordWrap_);
}

void TCustomMemo::SetWordWrap(bool v)
{
    wordWrap_ = v;
    // A horizontal scroll bar means long lines stay whole, as in the class library.
    bool wrap = v && scrollBars_ != ssHorizontal && scrollBars_ != ssBoth;
    memo_->setLineWrapMode(wrap ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
}

// ---- TLabel ----

TLabel::TLabel(TComponent* AOwner) : TGraphicControl(AOwner), label_(new QLabel())
{
    // Otherwise QLabel would take a text with tags in it for rich text.
    label_->setTextFormat(Qt::PlainText);
    SetWidget(label_);
    SetBounds(0, 0, 65, 13);
    ApplyAlignment();
}

void TLabel::SetText(const AnsiString& v)
{
    text_ = v;
    QString q = LfText(v);
    // QLabel treats & as a mnemonic only when it has a buddy; without one the & itself would be
    // shown, so it is taken out.
    if (ShowAccelChar && !focusControl_)
        q = vcl_qt::StripMnemonic(q);
    label_->setText(q);
    if (AutoSize && Align == alNone && !wordWrap_) {
        // Grow to fit the desktop's font, never shrink below the designed size.
        QSize hint = label_->sizeHint();
        // Each side grows on its own: from 65 by 13, a hint of 80 by 16 gives 80 by 16, and a hint
        // of 50 by 16 gives 65 by 16.
        if (hint.width() > Width || hint.height() > Height)
            SetBounds(Left, Top, std::max<int>(Width, hint.width()), std::max<int>(Height, hint.height()));
    }
}

void TLabel::ApplyAlignment()
{
    Qt::Alignment a = alignment_ == taCenter         ? Qt::AlignHCenter
                      : alignment_ == taRightJustify ? Qt::AlignRight
                                                     : Qt::AlignLeft;
    a |= layout_ == tlCenter ? Qt::AlignVCenter : layout_ == tlBottom ? Qt::AlignBottom : Qt::AlignTop;
    label_->setAlignment(a);
}

void TLabel::SetAlignment(TAlignment v)
{
    alignment_ = v;
    ApplyAlignment();
}

void TLabel::SetLayout(TTextLayout v)
{
    layout_ = v;
    ApplyAlignment();
}

void TLabel::SetWordWrap(bool v)
{
    wordWrap_ = v;
    label_->setWordWrap(v);
}

void TLabel::SetFocusControl(TWinControl* v)
{
    focusControl_ = v;
    label_->setBuddy(v ? v->Widget() : nullptr);
    // Whether the & is taken out depends on the control, so the label is filled again from text_,
    // which still has it.
    SetText(text_);
}

// ---- TGroupBox ----

TGroupBox::TGroupBox(TComponent* AOwner) : TWinControl(AOwner), box_(new QGroupBox())
{
    SetWidget(box_);
    SetBounds(0, 0, 185, 105);
}

AnsiString TGroupBox::GetText() const
{
    return text_;
}

void TGroupBox::SetText(const AnsiString& v)
{
    text_ = v;
    box_->setTitle(ToQ(v));
}

QWidget* TGroupBox::ClientWidget() const
{
    return Widget();
}

// ---- TComboBox ----

class TComboBox::ComboItems : public TStrings {
public:
    explicit ComboItems(TComboBox* box) : box_(box) {}
    // Keeps the chosen item and the edit text through the insertion: with itemIndex_ 2, Insert(1)
    // makes it 3 and Insert(3) leaves it at 2. Inserting at the chosen index itself also moves the
    // choice up.
    void Insert(int index, const AnsiString& s) override
    {
        QComboBox* c = box_->combo_;
        if (index < 0 || index > c->count())
            IndexError(index);
        QString keep = c->currentText();
        {
            QSignalBlocker block(c);
            c->insertItem(index, ToQ(s));
            if (box_->itemIndex_ >= index)
                ++box_->itemIndex_;
            // Qt by itself selects the first item put into an empty box; this puts the choice back
            // to itemIndex_. It can also rewrite the edit field, so the kept text is set after it.
            c->setCurrentIndex(box_->itemIndex_);
            if (c->isEditable())
                c->setEditText(keep);
        }
    }
    void Delete(int index) override
    {
        QComboBox* c = box_->combo_;
        if (index < 0 || index >= c->count())
            IndexError(index);
        QString keep = c->currentText();
        QSignalBlocker block(c);
        // Deleting the chosen item leaves none chosen; deleting one before it moves the choice
        // down, so 2 becomes 1 after Delete(0).
        if (box_->itemIndex_ == index)
            box_->itemIndex_ = -1;
        else if (box_->itemIndex_ > index)
            --box_->itemIndex_;
        c->removeItem(index);
        c->setCurrentIndex(box_->itemIndex_);
        if (c->isEditable())
            c->setEditText(box_->itemIndex_ >= 0 ? c->itemText(box_->itemIndex_) : keep);
    }
    void Clear() override
    {
        QSignalBlocker block(box_->combo_);
        box_->combo_->clear();
        box_->itemIndex_ = -1;
    }

protected:
    AnsiString Get(int index) const override
    {
        if (index < 0 || index >= box_->combo_->count())
            IndexError(index);
        return FromQ(box_->combo_->itemText(index));
    }
    void Put(int index, const AnsiString& s) override
    {
        if (index < 0 || index >= box_->combo_->count())
            IndexError(index);
        box_->combo_->setItemText(index, ToQ(s));
    }
    int GetCount() const override { return box_->combo_->count(); }

private:
    TComboBox* box_;
};

TStrings* TComboBox::ItemsObject() const
{
    return items_.get();
}

TComboBox::TComboBox(TComponent* AOwner)
    : TWinControl(AOwner), items_(std::make_unique<ComboItems>(this)), combo_(new QComboBox())
{
    combo_->setEditable(true);
    combo_->setInsertPolicy(QComboBox::NoInsert);
    combo_->setCompleter(nullptr);
    combo_->setCurrentIndex(-1);
    SetWidget(combo_);
    SetBounds(0, 0, 145, 21);
    QObject::connect(combo_, &QComboBox::activated, Context(), [this](int index) {
        itemIndex_ = index;
        if (combo_->isEditable() && index >= 0) {
            QSignalBlocker block(combo_);
            combo_->setEditText(combo_->itemText(index)); // a pick shows the item
        }
        // itemIndex_ is already set, so both handlers read the new choice. Click comes first; if
        // it throws, OnChange doesn't run.
        Guarded(this, [this] {
            Click();
            if (OnChange)
                OnChange(this);
        });
    });
    ConnectEdit();
}

// Must run again for each new line edit, since the connection ends with the old one. A box that
// isn't editable has none.
void TComboBox::ConnectEdit()
{
    QLineEdit* le = combo_->lineEdit();
    if (!le)
        return;
    WatchInput(le);
    QObject::connect(le, &QLineEdit::textEdited, Context(), [this] {
        itemIndex_ = -1; // a typed text chooses no item
        {
            QSignalBlocker block(combo_);
            QString t = combo_->lineEdit()->text();
            combo_->setCurrentIndex(-1);
            combo_->setEditText(t);
        }
        if (OnChange)
            Guarded(this, [this] { OnChange(this); });
    });
}

TComboBox::~TComboBox() = default;

void TComboBox::SetItemIndex(int v)
{
    // With three items, 3 and -5 both become -1, no choice. Neither Click nor OnChange runs for a
    // choice made here.
    if (v < -1 || v >= combo_->count())
        v = -1;
    itemIndex_ = v;
    QSignalBlocker block(combo_);
    combo_->setCurrentIndex(v);
    if (combo_->isEditable())
        combo_->setEditText(v >= 0 ? combo_->itemText(v) : QString());
}

AnsiString TComboBox::GetText() const
{
    return FromQ(combo_->currentText());
}

// Chooses the first item that equals the text exactly, case included, so with duplicates the
// lowest index wins. Without a match an editable box still shows the text, while a drop-down list
// shows nothing chosen.
void TComboBox::SetText(const AnsiString& v)
{
    QString q = ToQ(v);
    int index = -1;
    for (int i = 0; i < combo_->count(); ++i)
        if (combo_->itemText(i) == q) {
            index = i;
            break;
        }
    itemIndex_ = index;
    QSignalBlocker block(combo_);
    combo_->setCurrentIndex(index);
    if (combo_->isEditable())
        combo_->setEditText(q);
}

void TComboBox::SetStyle(TComboBoxStyle v)
{
    style_ = v;
    QSignalBlocker block(combo_);
    QString t = combo_->currentText();
    bool wasEditable = combo_->isEditable();
    // Turning editing off deletes Qt's line edit, so turning it on again needs the constructor's
    // setup of completer and connections once more.
    combo_->setEditable(v != csDropDownList);
    if (v != csDropDownList && !wasEditable) { // a new line edit
        combo_->setInsertPolicy(QComboBox::NoInsert);
        combo_->setCompleter(nullptr);
        ConnectEdit();
        combo_->setEditText(t);
    }
    combo_->setCurrentIndex(itemIndex_);
}

void TComboBox::SetDropDownCount(int v)
{
    dropDownCount_ = v;
    combo_->setMaxVisibleItems(std::max(1, v));
}

void TComboBox::Clear()
{
    items_->Clear();
    QSignalBlocker block(combo_);
    // The field may hold a typed text that belongs to no item, so it is emptied as well.
    if (combo_->isEditable())
        combo_->setEditText(QString());
}
