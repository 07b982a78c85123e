/*
 * Puts a browse action inside the native line edit and sends its trigger through vcl_qt::Guarded
 * to the virtual DoClick. The two subclasses implement DoClick as the same round trip:
 * OnBeforeDialog, a dialog seeded from the trimmed text, OnAfterDialog, then the text is replaced
 * if the result is still ok.
 */
#include "platform/components/ToolEdit.h"

#include <QAction>
#include <QLineEdit>
#include <QStyle>

#include "platform/vcl/qt/bridge.h"

TCustomComboEdit::TCustomComboEdit(TComponent* AOwner) : TCustomEdit(AOwner)
{
    auto* edit = static_cast<QLineEdit*>(Widget());
    QIcon icon = edit->style()->standardIcon(QStyle::SP_DirOpenIcon);
    button_ = edit->addAction(icon, QLineEdit::TrailingPosition);
    button_->setText(QStringLiteral("Browse"));
    QObject::connect(button_, &QAction::triggered, Context(),
                     [this] { vcl_qt::Guarded(this, [&] { DoClick(); }); });
}

void TCustomComboEdit::SetButtonHint(const AnsiString& v)
{
    buttonHint_ = v;
    AnsiString shown = v;
    // Only the part before the first bar becomes the tool tip: "Open|Opens a file" gives bar = 5
    // and shows "Open". ButtonHint still returns the whole text.
    if (int bar = v.Pos("|"); bar > 0)
        shown = v.SubString(1, bar - 1);
    button_->setToolTip(vcl_qt::ToQ(shown));
}

TFilenameEdit::TFilenameEdit(TComponent* AOwner)
    : TCustomComboEdit(AOwner), dialog_(std::make_unique<TOpenDialog>(nullptr))
{
}

TFilenameEdit::~TFilenameEdit() = default;

void TFilenameEdit::DoClick()
{
    if (OnBeforeDialog)
        OnBeforeDialog(this);
    AnsiString current = Trim(Text);
    AnsiString savedDir = dialog_->InitialDir;
    // The folder derived from the text serves this run only; restoring the empty value lets the
    // next click derive it afresh.
    if (dialog_->InitialDir.IsEmpty())
        dialog_->InitialDir = ExtractFilePath(current);
    dialog_->FileName = ExtractFileName(current);
    bool ok = dialog_->Execute();
    dialog_->InitialDir = savedDir;
    AnsiString name = dialog_->FileName;
    // The handler also runs after a cancel and may change both name and ok, so it can replace or
    // refuse the choice.
    if (OnAfterDialog)
        OnAfterDialog(this, name, ok);
    if (ok)
        Text = name;
}

TDirectoryEdit::TDirectoryEdit(TComponent* AOwner) : TCustomComboEdit(AOwner) {}

void TDirectoryEdit::DoClick()
{
    if (OnBeforeDialog)
        OnBeforeDialog(this);
    AnsiString folder = Trim(Text);
    if (folder.IsEmpty())
        folder = InitialDir;
    bool ok = SelectDirectory(DialogText, "", folder, DialogOptions.Contains(sdAllowCreate));
    if (OnAfterDialog)
        OnAfterDialog(this, folder, ok);
    if (ok)
        Text = folder;
}
