// The password rule.
#include "mainwin/Main_unit.h"

namespace {

constexpr int MinimumLength = 8;

// Counts UTF-8 characters: a password is typed as characters, whatever bytes they take.
bool IsContinuationByte(unsigned char byte)
{
    return (byte & 0xC0) == 0x80;
}

} // namespace

bool IsPasswordValid(const AnsiString& Password)
{
    if (Password == "?")
        return true;
    const std::string& text = Password.str();
    int characters = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        // Blank, tab, line ends and every other C0 control, DEL, and the double quote.
        if (byte <= ' ' || byte == 0x7F || byte == '"')
            return false;
        // The C1 controls U+0080 to U+009F are C2 80 to C2 9F in UTF-8.
        if (byte == 0xC2 && i + 1 < text.size()) {
            const auto next = static_cast<unsigned char>(text[i + 1]);
            if (next >= 0x80 && next <= 0x9F)
                return false;
        }
        if (!IsContinuationByte(byte))
            ++characters;
    }
    return characters >= MinimumLength;
}

bool TMain::CheckPassword()
{
    if (Password.IsEmpty() || IsPasswordValid(Password))
        return true;
    ErrorMsg("Password not valid !");
    return false;
}
