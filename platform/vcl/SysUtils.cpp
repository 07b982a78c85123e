#include "platform/vcl/SysUtils.h"

#include <charconv>
#include <climits>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cwchar>
#include <cwctype>
#include <string>
#include <vector>

namespace {

[[noreturn]] void NotAnInteger(const AnsiString& text)
{
    throw EConvertError("'" + text + "' is not a valid integer value");
}

// Returns -1 for a character that is no digit in this base: 'a' gives 10, which passes for base 16
// but not for base 10.
int DigitValue(char c, int base)
{
    int d = -1;
    if (c >= '0' && c <= '9')
        d = c - '0';
    else if (c >= 'a' && c <= 'f')
        d = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F')
        d = c - 'A' + 10;
    return d < base ? d : -1;
}

// Writes result only on success; on false the caller's variable keeps its value.
bool ParseInt(const std::string& s, int& result)
{
    std::size_t i = 0;
    while (i < s.size() && s[i] == ' ')
        ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
        negative = s[i] == '-';
        ++i;
    }
    // The sign has been consumed before the prefix is looked for, so "-$10" is -16 while "$-10"
    // fails. A leading zero without x stays decimal: "010" is 10.
    int base = 10;
    if (i < s.size() && s[i] == '$') {
        base = 16;
        ++i;
    } else if (i + 1 < s.size() && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
        base = 16;
        i += 2;
    }
    // Rejects empty or blank text, a lone sign and a prefix without digits, which the loop below
    // would accept as 0.
    if (i == s.size())
        return false;
    // Decimal allows up to 2^31 (for the minimum); hexadecimal uses all 32 bits.
    const std::uint64_t limit = base == 16 ? 0xFFFFFFFFull : (negative ? 0x80000000ull : 0x7FFFFFFFull);
    std::uint64_t value = 0;
    for (; i < s.size(); ++i) {
        const int d = DigitValue(s[i], base);
        if (d < 0)
            return false;
        value = value * static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(d);
        // Testing after each digit keeps value within 32 bits before the next multiplication, so
        // the 64-bit arithmetic cannot overflow however long the text is.
        if (value > limit)
            return false;
    }
    auto bits = static_cast<std::uint32_t>(value);
    // Negating as unsigned avoids signed overflow: for "-2147483648" the bits are 0x80000000,
    // which negate to themselves and convert to the minimum int.
    if (negative)
        bits = 0u - bits;
    result = static_cast<int>(bits);
    return true;
}

// What FormatFloat needs from a format. "#,##0.0#" gives minIntDigits 1, decimals 2, minDecimals 1
// and grouping.
struct Picture {
    std::string prefix, suffix;
    int minIntDigits = 0;  // '0's (and the '#'s after the first '0') before the point
    int decimals = 0;      // placeholders after the point
    int minDecimals = 0;   // up to the last '0' after the point
    bool hasPoint = false; // the picture has a point with placeholders after it
    bool grouping = false;
};

bool IsPictureChar(char c)
{
    return c == '0' || c == '#' || c == ',' || c == '.';
}

Picture ParsePicture(const std::string& format)
{
    // Split into literal prefix, the run of picture characters, and literal suffix; quotes
    // hold literal text.
    Picture p;
    enum { Prefix, Body, Suffix } part = Prefix;
    std::string body;
    for (std::size_t i = 0; i < format.size(); ++i) {
        const char c = format[i];
        if (c == '"' || c == '\'') {
            // An unclosed quote takes the rest of the format as literal text.
            const auto end = format.find(c, i + 1);
            const std::string text =
                format.substr(i + 1, end == std::string::npos ? std::string::npos : end - i - 1);
            // Quoted text ends the digits even when it is empty, so a digit placeholder after it
            // raises the error below.
            if (part == Body)
                part = Suffix;
            (part == Prefix ? p.prefix : p.suffix) += text;
            if (end == std::string::npos)
                break;
            i = end;
            continue;
        }
        if (c == ';')
            throw EConvertError("Format '" + AnsiString(format) + "' has sections, which are not supported");
        if ((c == 'E' || c == 'e') && i + 1 < format.size() && (format[i + 1] == '+' || format[i + 1] == '-'))
            throw EConvertError("Format '" + AnsiString(format) +
                                "' has an exponent, which is not supported");
        if (IsPictureChar(c)) {
            if (part == Suffix)
                throw EConvertError("Format '" + AnsiString(format) + "' has text between its digits");
            part = Body;
            body += c;
            continue;
        }
        if (part == Body)
            part = Suffix;
        (part == Prefix ? p.prefix : p.suffix) += c;
    }
    bool afterPoint = false;
    bool seenZero = false;
    // In "#,##0.00#" the last 0 before the point sets minIntDigits to 1; after it, decimals
    // reaches 3 and minDecimals stops at 2. A second point has no further effect.
    for (const char c : body) {
        if (c == ',') {
            p.grouping = true;
        } else if (c == '.') {
            afterPoint = true;
        } else if (!afterPoint) {
            if (c == '0')
                seenZero = true;
            if (seenZero)
                ++p.minIntDigits;
        } else {
            ++p.decimals;
            if (c == '0')
                p.minDecimals = p.decimals;
        }
    }
    p.hasPoint = p.decimals > 0;
    return p;
}

// The exact decimal expansion of |value| rounded to `decimals` places, halves away from zero:
// integer digits (without leading zeros, "" for zero) and exactly `decimals` fraction digits.
void RoundedDigits(double value, int decimals, std::string& intDigits, std::string& fracDigits)
{
    // 1074 fraction digits hold any double exactly, so the digit after the last kept one decides
    // the rounding without a second rounding in between.
    std::vector<char> buf(1500);
    // The largest double has 309 integer digits, so with the point and 1074 decimals the text
    // takes at most 1384 characters and fits the buffer.
    const auto res =
        std::to_chars(buf.data(), buf.data() + buf.size(), std::fabs(value), std::chars_format::fixed, 1074);
    std::string text(buf.data(), res.ptr);
    const auto point = text.find('.');
    std::string whole = text.substr(0, point);
    std::string frac = point == std::string::npos ? std::string() : text.substr(point + 1);
    // Keeps one digit more than asked for; it decides the rounding and is then dropped.
    frac.resize(static_cast<std::size_t>(decimals) + 1, '0');
    const bool up = frac.back() >= '5';
    frac.pop_back();
    std::string digits = whole + frac;
    if (up) {
        // Carries from the right. 9.996 to two places gives "999" with 6 left over; each 9 becomes
        // 0 and a 1 goes in front, making "1000", so 10 and 00.
        std::size_t i = digits.size();
        while (i > 0) {
            --i;
            if (digits[i] == '9') {
                digits[i] = '0';
            } else {
                ++digits[i];
                break;
            }
            if (i == 0)
                digits.insert(digits.begin(), '1');
        }
        if (digits.empty())
            digits = "1";
    }
    // Splits by counting from the right, because a carry may have added a digit at the front.
    fracDigits = digits.substr(digits.size() - frac.size());
    intDigits = digits.substr(0, digits.size() - frac.size());
    const auto firstNonZero = intDigits.find_first_not_of('0');
    intDigits = firstNonZero == std::string::npos ? std::string() : intDigits.substr(firstNonZero);
}

AnsiString GeneralFormat(double value, const std::string& decimalSep)
{
    char buf[64];
    // Fifteen significant digits hide binary noise, so 0.1 + 0.2 gives "0.3"; very large or small
    // values come out with an exponent.
    const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, 15);
    std::string text(buf, res.ptr);
    const auto point = text.find('.');
    if (point != std::string::npos)
        text.replace(point, 1, decimalSep);
    return AnsiString(std::move(text));
}

} // namespace

AnsiString IntToStr(long long value)
{
    return AnsiString(std::to_string(value));
}

int StrToInt(const AnsiString& text)
{
    int value = 0;
    if (!ParseInt(text.str(), value))
        NotAnInteger(text);
    return value;
}

int StrToIntDef(const AnsiString& text, int defaultValue)
{
    int value = 0;
    return ParseInt(text.str(), value) ? value : defaultValue;
}

AnsiString Trim(const AnsiString& s)
{
    return s.Trim();
}
AnsiString TrimLeft(const AnsiString& s)
{
    return s.TrimLeft();
}
AnsiString TrimRight(const AnsiString& s)
{
    return s.TrimRight();
}
AnsiString LowerCase(const AnsiString& s)
{
    return s.LowerCase();
}
AnsiString UpperCase(const AnsiString& s)
{
    return s.UpperCase();
}

AnsiString AnsiLowerCase(const AnsiString& s)
{
    const std::string& in = s.str();
    std::string out;
    out.reserve(in.size());
    std::mbstate_t state{};
    for (std::size_t i = 0; i < in.size();) {
        auto byte = static_cast<unsigned char>(in[i]);
        if (byte < 0x80) {
            out += static_cast<char>(byte >= 'A' && byte <= 'Z' ? byte + ('a' - 'A') : byte);
            ++i;
            continue;
        }
        wchar_t wc = 0;
        std::size_t n = std::mbrtowc(&wc, in.data() + i, in.size() - i, &state);
        char buf[MB_LEN_MAX];
        std::size_t m = static_cast<std::size_t>(-1);
        if (n != 0 && n <= in.size() - i)
            m = std::wcrtomb(buf, static_cast<wchar_t>(std::towlower(static_cast<wint_t>(wc))), &state);
        if (m == static_cast<std::size_t>(-1)) {
            state = std::mbstate_t{};
            out += in[i++]; // not a character in this locale: the byte stays
            continue;
        }
        out.append(buf, m);
        i += n;
    }
    return AnsiString(std::move(out));
}

NumericSeparators CurrentNumericSeparators()
{
    const std::lconv* lc = std::localeconv();
    NumericSeparators seps;
    seps.Thousand = AnsiString(lc && lc->thousands_sep ? lc->thousands_sep : "");
    seps.Decimal = AnsiString(lc && lc->decimal_point && *lc->decimal_point ? lc->decimal_point : ".");
    return seps;
}

AnsiString FormatFloat(const AnsiString& format, double value)
{
    const NumericSeparators seps = CurrentNumericSeparators();
    // NaN and infinities are answered before the picture is parsed, so even an unsupported format
    // raises nothing for them.
    if (std::isnan(value))
        return "NAN";
    if (std::isinf(value))
        return value < 0 ? "-INF" : "INF";
    if (format.IsEmpty())
        return GeneralFormat(value, seps.Decimal.str());

    const Picture p = ParsePicture(format.str());
    std::string intDigits, fracDigits;
    RoundedDigits(value, p.decimals, intDigits, fracDigits);
    // Judged on the rounded digits, not on value: -0.004 with "0.00" must give "0.00" without a
    // minus sign.
    const bool zero = intDigits.empty() && fracDigits.find_first_not_of('0') == std::string::npos;

    // Padding comes before grouping so that added zeros are grouped too: 5 with "0,000" becomes
    // "0005", then "0,005" where the separator is a comma.
    if (static_cast<int>(intDigits.size()) < p.minIntDigits)
        intDigits.insert(0, static_cast<std::size_t>(p.minIntDigits) - intDigits.size(), '0');
    std::string integer;
    if (p.grouping && !seps.Thousand.IsEmpty()) {
        for (std::size_t i = 0; i < intDigits.size(); ++i) {
            // A separator goes in wherever a multiple of three digits remains: "1234567" gets one
            // before the 2 and one before the 5.
            if (i > 0 && (intDigits.size() - i) % 3 == 0)
                integer += seps.Thousand.str();
            integer += intDigits[i];
        }
    } else {
        integer = intDigits;
    }
    std::size_t keep = fracDigits.size();
    // Drops trailing zeros only down to minDecimals: 1.5 with "0.0##" has fraction "500" and keeps
    // "5".
    while (keep > static_cast<std::size_t>(p.minDecimals) && fracDigits[keep - 1] == '0')
        --keep;
    fracDigits.resize(keep);

    std::string out = p.prefix;
    if (value < 0 && !zero)
        out += '-';
    out += integer;
    // When no decimals are left the separator goes as well, so 2 with "0.##" gives "2".
    if (!fracDigits.empty())
        out += seps.Decimal.str() + fracDigits;
    out += p.suffix;
    return AnsiString(std::move(out));
}

// Positions count from 1, so the delimiter's position is also the path's length: 7 in
// "C:\dir\a.txt", giving "C:\dir\". Without a delimiter it is 0 and the path is empty.
AnsiString ExtractFilePath(const AnsiString& fileName)
{
    return fileName.SubString(1, fileName.LastDelimiter("\\:"));
}

AnsiString ExtractFileName(const AnsiString& fileName)
{
    return fileName.SubString(fileName.LastDelimiter("\\:") + 1, fileName.Length());
}

AnsiString ExtractFileExt(const AnsiString& fileName)
{
    // Searching for path delimiters along with the dot keeps a dot in a folder name from counting:
    // "C:\a.b\file" stops at the last '\' and gives "".
    const int at = fileName.LastDelimiter(".\\:");
    if (at > 0 && fileName[at] == '.')
        return fileName.SubString(at, fileName.Length());
    return {};
}

AnsiString IncludeTrailingBackslash(const AnsiString& s)
{
    // The empty test must come first, since indexing an empty string at 0 is out of range.
    if (!s.IsEmpty() && s[s.Length()] == '\\')
        return s;
    return s + "\\";
}
