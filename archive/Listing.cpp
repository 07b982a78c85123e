// Listing the current archive with Jar32 and reading its listing into the member list; the JAR
// signature test.
#include <memory>

#include "archive/DoneOnExit.h"
#include "mainwin/Main_unit.h"
#include "platform/components/ExtListView.h"
#include "platform/components/MSOfficeCaption.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/SysUtils.h"
#include "platform/win32/crt.h"
#include "platform/win32/windows.h"

namespace {

// The first characters of line equal text exactly.
bool BeginsWith(const AnsiString& line, const char* text)
{
    const AnsiString head(text);
    return line.SubString(1, head.Length()) == head;
}

bool Contains(const AnsiString& line, const char* text)
{
    return line.Pos(text) > 0;
}

// One member line in fixed columns: size 1-10, attributes 13-16, time 20-38, name from 41.
void AddRow(TListItems* items, const AnsiString& line, const AnsiString& folder)
{
    TListItem* row = items->Add();
    row->Caption = line.SubString(41, line.Length());
    row->SubItems->Add(line.SubString(1, 10).TrimLeft());
    row->SubItems->Add(line.SubString(13, 4));
    row->SubItems->Add(line.SubString(20, 19));
    row->SubItems->Add(folder);
}

} // namespace

bool TMain::List()
{
    DeleteTempFile();
    if (!CheckPassword())
        return false;
    AnsiString arguments;
    if (Password.IsEmpty() || Password == "?")
        arguments = " l \"" + CurrentArchive + "\"";
    else
        arguments = " l -g" + Password + " \"" + CurrentArchive + "\"";
    try {
        WriteFile(ArgsFile, arguments);
    } catch (const AnsiString& text) {
        // A write that failed half-way may have left part of the line, password included.
        DeleteFileA(ArgsFile.c_str());
        MessageDlg(text, mtInformation, TMsgDlgButtons{mbOK}, 0);
        return false;
    }
    // Always direct and hidden, so that the listing lands in the output file.
    DoneOnExit done(*this);
    if (!Execute(Jar32CommandLine(), TempFolder, false))
        return false;
    auto strings = std::make_unique<TStringList>();
    try {
        strings->LoadFromFile(OutputFile);
        SetButtonsTo(true);
        return ParseStrings(strings.get());
    } catch (Exception& e) {
        Application->ShowException(&e);
        return false;
    }
}

// Reads the listing top to bottom: three heading lines, an optional PROTECTED line, the Analyzing
// line at A, then blocks of rows per folder and three total lines. True also covers an empty
// archive and hidden contents; false or an exception can come after the rows were replaced, which
// ListingReplacedRows records.
bool TMain::ParseStrings(TStringList* Strings)
{
    // Reading a line past the end raises the list's index error on purpose: the caller shows it.
    auto line = [Strings](int i) -> AnsiString { return Strings->Strings[i]; };
    const int N = Strings->Count;
    if (N < 6) {
        ErrorMsg("Error #1: ParseStrings(): File to small");
        return false;
    }
    if (!BeginsWith(line(0), "JAR")) {
        ErrorMsg("Error #-1");
        return false;
    }
    if (!BeginsWith(line(1), "***")) {
        ErrorMsg("Error #2: ParseStrings()");
        return false;
    }
    if (!BeginsWith(line(2), "***")) {
        ErrorMsg("Error #3: ParseStrings()");
        return false;
    }

    int S = 3;
    for (;; ++S) {
        const AnsiString text = line(S);
        if (Contains(text, "Analyzing") || Contains(text, "PROTECTED") || Contains(text, "HIDDEN"))
            break;
    }
    // A ends up as the index of the Analyzing line, from which the rest is counted. With PROTECTED
    // at 4, A is 5, the first folder heading is at 7 and the first row at 10.
    int A = S;
    const AnsiString stop = line(S);
    if (Contains(stop, "PROTECTED")) {
        if (Contains(stop, "HIDDEN")) {
            ListView->Items->Clear();
            ListingReplacedRows = true;
            MSOfficeCaption1->CaptionText->Caption = CurrentArchive + " (PROTECTED, HIDDEN)";
            if (!Contains(line(S + 1), "Analyzing")) {
                ErrorMsg("Archive contents are hidden, password needed!");
                return true;
            }
        } else {
            MSOfficeCaption1->CaptionText->Caption = CurrentArchive + " (PROTECTED)";
        }
        A = S + 1;
    }
    if (!Contains(line(A), "Analyzing")) {
        ErrorMsg("Error #5: ParseStrings()");
        return false;
    }
    if (N < 9) {
        ErrorMsg("Error #6: ParseString()");
        return false;
    }

    AnsiString folder;
    const AnsiString first = line(A + 2);
    if (const int p = first.Pos(" directory"); p > 0) {
        // A heading with a t right before " directory" stands for the root. Otherwise the name is
        // in quotes: "docs" directory has p = 7, so 4 characters from position 2 give docs.
        if (p > 1 && first[p - 1] == 't')
            folder = "\\";
        else
            folder = first.SubString(2, p - 3);
    } else if (BeginsWith(first, "Total")) {
        // The guard in List acts only after this returns, so the pointer is reset before the box
        // opens.
        Cursor = crDefault;
        MessageDlg("Archive is Empty !", mtInformation, TMsgDlgButtons{mbOK}, 0);
        ListView->Items->Clear();
        ListingReplacedRows = true;
        return true;
    } else {
        ErrorMsg("Error #7: ParseString()");
        Cursor = crDefault;
        return false;
    }
    // Last check before the old rows go; a failure further down leaves a partly filled list.
    if (A + 5 >= N) {
        ErrorMsg("Error #8: ParseStrings()");
        return false;
    }

    TListItems* items = ListView->Items;
    items->Clear();
    ListingReplacedRows = true;
    AddRow(items, line(A + 5), folder);
    int i = A + 6;
    int T = 0;
    // Each pass starts at a block's first row. If the rows end with a short line at 13, the
    // heading is at 14 and the next rows start at 15. Total is looked for only on a block's first
    // line and right after a short line.
    for (;;) {
        AnsiString text = line(i);
        if (BeginsWith(text, "Total")) {
            T = i;
            break;
        }
        while (text.Length() > 1) {
            AddRow(items, text, folder);
            text = line(++i);
        }
        // A line of at most one character ends the block.
        if (++i >= N) {
            ErrorMsg("Error #9: ParseStrings()");
            return false;
        }
        text = line(i);
        if (BeginsWith(text, "Total")) {
            T = i;
            break;
        }
        // q is the closing quote itself, not the space after it as p was, hence q - 2: "docs\sub"
        // directory has q = 10 and gives 8 characters.
        const int q = text.Pos("\" directory");
        folder = text.SubString(2, q - 2);
        ++i;
    }

    const AnsiString files = line(T);
    const AnsiString bytes = line(T + 1);
    const AnsiString ratio = line(T + 2);
    const int e = ratio.Pos("=");
    const int o = ratio.Pos("(");
    // The file count keeps the character after its colon, while the byte count skips it: "Total
    // bytes: 1234" has the colon at 12 and gives 1234 from 14.
    SetStatusBar(files.SubString(files.Pos(":") + 1, files.Length()),
                 bytes.SubString(bytes.Pos(":") + 2, bytes.Length()),
                 ratio.SubString(e + 1, ratio.Length() - o).Trim());
    return true;
}

void TMain::SetStatusBar(const AnsiString& Total0, const AnsiString& Total1, const AnsiString& Total2)
{
    StatusBar1->Panels->Items[0]->Text = Total0;
    StatusBar1->Panels->Items[1]->Text = Total1;
    StatusBar1->Panels->Items[2]->Text = Total2;
}

// Compares the six bytes at offset 14 with the signature. Other content gives false silently, but
// a file that cannot be opened is reported first.
bool TMain::IsJARHeader(const AnsiString& FileName)
{
    // Only a regular file is read: a terminal or another device could keep the read waiting.
    struct crt::stat status {};
    HANDLE file = INVALID_HANDLE_VALUE;
    if (crt::stat(FileName.c_str(), &status) == 0 && (status.st_mode & crt::ST_IFMT) == crt::ST_IFREG)
        file = CreateFileA(FileName.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        ErrorMsg("Can't open file: \"" + FileName + "\"");
        return false;
    }
    unsigned char head[64];
    DWORD total = 0;
    // One read may return fewer bytes than asked, so it repeats until the buffer is full, the file
    // ends or a read fails.
    for (;;) {
        DWORD got = 0;
        if (!ReadFile(file, head + total, sizeof head - total, &got, nullptr) || got == 0)
            break;
        total += got;
        if (total == sizeof head)
            break;
    }
    CloseHandle(file);
    static constexpr unsigned char signature[] = {0x1A, 0x4A, 0x61, 0x72, 0x1B, 0x00};
    // 14 + 6 = 20 bytes are needed; with fewer, the comparison would read bytes never filled in.
    if (total < 20)
        return false;
    for (int k = 0; k < 6; ++k)
        if (head[14 + k] != signature[k])
            return false;
    return true;
}
