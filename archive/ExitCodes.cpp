// Turning a job's exit code into the user's message and the job's verdict.
#include <memory>

#include "dialogs/ErrorForm_unit.h"
#include "mainwin/Main_unit.h"
#include "platform/vcl/Dialogs.h"

namespace {

enum class Reaction { Success, Message, OfferOutput, NotJar };

struct ExitCodeEntry {
    int code;
    Reaction reaction;
    const char* message;
};

// Every code not listed counts as success.
constexpr ExitCodeEntry ExitCodeTable[] = {
    {2, Reaction::OfferOutput, "A fatal error has happened !\nDo you want to see the Jar32 output ?"},
    {3, Reaction::OfferOutput, "CRC error!\nDo you want to see the Jar32 output ?"},
    {5, Reaction::Message, "disk full or write error"},
    {6, Reaction::Message, "cannot open archive"},
    {7, Reaction::OfferOutput, "Bad parameters !\nDo you want to see the Jar32 output ?"},
    {8, Reaction::Message, "There's not enough memory !"},
    {9, Reaction::NotJar, " is not a JAR archive !"},
    {10, Reaction::Message, "Internal error !"},
    {11, Reaction::Message, "Ctrl-C Pressed"},
    {13, Reaction::Message, "Operation terminated"},
    {RedirectErrorCode, Reaction::Message, "Error with Handles"},
};

const ExitCodeEntry* Find(int code)
{
    for (const ExitCodeEntry& entry : ExitCodeTable)
        if (entry.code == code)
            return &entry;
    return nullptr;
}

} // namespace

AnsiString TMain::ProgramOf(const AnsiString& CommandLine)
{
    const std::string& line = CommandLine.str();
    if (!line.empty() && line[0] == '"') {
        const auto end = line.find('"', 1);
        return AnsiString(line.substr(1, end == std::string::npos ? std::string::npos : end - 1).c_str());
    }
    const auto args = line.rfind(" @");
    return AnsiString(line.substr(0, args).c_str());
}

void TMain::ErrorMsg(const AnsiString& Msg)
{
    MessageDlg(Msg, mtError, TMsgDlgButtons{mbOK}, 0);
}

bool TMain::HandleError()
{
    if (!StartError.IsEmpty()) {
        // Nothing ran, so there is no exit code to judge: this is a failure of its own.
        ErrorMsg("Could not start \"" + ProgramOf(LastCommandLine) + "\": " + StartError);
        return false;
    }
    const ExitCodeEntry* entry = Find(ExitCode);
    if (entry == nullptr)
        return true;
    switch (entry->reaction) {
    case Reaction::Success:
        return true;
    case Reaction::Message:
        ErrorMsg(entry->message);
        return false;
    case Reaction::NotJar:
        MessageDlg(CurrentArchive + entry->message, mtError, TMsgDlgButtons{mbOK}, 0);
        return false;
    case Reaction::OfferOutput:
        break;
    }
    if (!JobRedirected) {
        // The job wrote to its own console; the error file is an older job's and is not offered.
        const AnsiString message(entry->message);
        ErrorMsg(message.SubString(1, message.Pos("\n") - 1));
        return false;
    }
    if (MessageDlg(entry->message, mtError, TMsgDlgButtons{mbYes, mbNo}, 0) == mrNo)
        return false;
    if (FileSize(ErrorFile) > 0) {
        auto form = std::make_unique<TErrorForm>(Application);
        form->Execute(ErrorFile);
    }
    return false;
}
