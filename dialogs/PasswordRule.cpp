#include "dialogs/PasswordRule.h"

#include <string>

namespace {

constexpr int MinimumLength = 8;

bool IsContinuationByte(unsigned char byte)
{
    return (byte & 0xC0) == 0x80;
}

} // namespace

int PasswordLength(const AnsiString& Password)
{
    int characters = 0;
    for (char c : Password.str())
        if (!IsContinuationByte(static_cast<unsigned char>(c)))
            ++characters;
    return characters;
}

bool HasPasswordBreaker(const AnsiString& Password)
{
    const std::string& text = Password.str();
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        // Blank, tab, line ends and every other C0 control, DEL, and the double quote.
        if (byte <= ' ' || byte == 0x7F || byte == '"')
            return true;
        // The C1 controls U+0080 to U+009F are C2 80 to C2 9F in UTF-8.
        if (byte == 0xC2 && i + 1 < text.size()) {
            const auto next = static_cast<unsigned char>(text[i + 1]);
            if (next >= 0x80 && next <= 0x9F)
                return true;
        }
    }
    return false;
}

bool IsPasswordValid(const AnsiString& Password)
{
    if (Password == "?")
        return true;
    return !HasPasswordBreaker(Password) && PasswordLength(Password) >= MinimumLength;
}
