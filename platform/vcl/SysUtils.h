// The class library's exceptions and text helpers.
//
// Two kinds of errors travel as C++ exceptions:
//  - class-library exceptions: Exception and the classes derived from it below, raised by the
//    layer (a bad conversion, a list index out of bounds, a file that cannot be opened) and caught
//    as `catch (Exception& e)`; e.Message is the text the application's error box shows.
//  - the program's own plain-text throws: a unit that reports a failure to the code right next to
//    it throws the text itself, `throw AnsiString("Error opening: " + name);`, and catches it as
//    `catch (const AnsiString& text)`. AnsiString is not derived from Exception, so a plain text
//    never reaches a handler meant for class-library exceptions, nor the other way round.
#pragma once

#include <exception>

#include "platform/vcl/AnsiString.h"

// The base of the class library's exceptions. Message may be read and rewritten by a handler.
class Exception : public std::exception {
public:
    explicit Exception(const AnsiString& message) : Message(message) {}
    ~Exception() override = default;
    const char* what() const noexcept override { return Message.c_str(); }

    AnsiString Message;
};

// A text that is not a number (StrToInt, AnsiString::ToInt).
class EConvertError : public Exception {
public:
    using Exception::Exception;
};

// An index outside a string (AnsiString::operator[]).
class ERangeError : public Exception {
public:
    using Exception::Exception;
};

// A failed input or output operation; ErrorCode is the errno value behind it.
class EInOutError : public Exception {
public:
    EInOutError(const AnsiString& message, int errorCode) : Exception(message), ErrorCode(errorCode) {}
    int ErrorCode;
};

// List errors. TStrings raises EStringListError; catching EListError catches it too.
class EListError : public Exception {
public:
    using Exception::Exception;
};
class EStringListError : public EListError {
public:
    using EListError::EListError;
};

// File stream errors: EFOpenError when a file cannot be opened for reading, EFCreateError when it
// cannot be created, EReadError when an opened file cannot be read.
class EStreamError : public Exception {
public:
    using Exception::Exception;
};
class EFOpenError : public EStreamError {
public:
    using EStreamError::EStreamError;
};
class EFCreateError : public EStreamError {
public:
    using EStreamError::EStreamError;
};
class EReadError : public EStreamError {
public:
    using EStreamError::EStreamError;
};

// Misuse of a thread (starting one twice).
class EThread : public Exception {
public:
    using Exception::Exception;
};

AnsiString IntToStr(long long value);

// The class library's integer syntax: optional leading blanks, an optional sign, then decimal
// digits, or "$" / "0x" followed by hexadecimal digits; nothing may follow. The value must fit in
// 32 bits (hexadecimal may use all 32 bits, 0xFFFFFFFF being -1). Otherwise raises
// EConvertError "'<text>' is not a valid integer value".
int StrToInt(const AnsiString& text);
int StrToIntDef(const AnsiString& text, int defaultValue);

AnsiString Trim(const AnsiString& s);
AnsiString TrimLeft(const AnsiString& s);
AnsiString TrimRight(const AnsiString& s);
AnsiString LowerCase(const AnsiString& s);
AnsiString UpperCase(const AnsiString& s);
// Lower case by the user's locale: the UTF-8 text lowered character by character as the C
// library's current LC_CTYPE locale lowers them (towlower); bytes that do not decode there stay
// as they are (in the "C" locale only ASCII letters change).
AnsiString AnsiLowerCase(const AnsiString& s);

// The separators FormatFloat writes, read on every call from the C library's current LC_NUMERIC
// locale (localeconv). The program selects the user's locale with setlocale(LC_ALL, ""), which
// QApplication does when it starts; in the "C" locale there is no thousands separator.
struct NumericSeparators {
    AnsiString Thousand;
    AnsiString Decimal;
};
NumericSeparators CurrentNumericSeparators();

// The class library's picture formatting of a number, for pictures made of '0' (a digit always
// written), '#' (a digit written only when significant), '.' (the first one places the decimal
// separator), ',' (anywhere before the decimal point: group the integer digits by three with the
// thousands separator) and literal text before and after them ("..." or '...' quotes it). The
// value is rounded to the picture's decimals with halves away from zero, on its exact binary
// value. With no '0' before the point and a zero integer part no integer digit is written ("#,"
// gives "" for 0). A result that rounds to zero carries no minus sign. NaN and infinities give
// "NAN", "INF" and "-INF". Sections (';') and exponents are not supported and raise
// EConvertError.
AnsiString FormatFloat(const AnsiString& format, double value);

// Windows-form file names: the path up to and including the last '\' or ':', the name after it,
// and the name's extension from its last '.' ("" when the name holds none).
AnsiString ExtractFilePath(const AnsiString& fileName);
AnsiString ExtractFileName(const AnsiString& fileName);
AnsiString ExtractFileExt(const AnsiString& fileName);
// s with one '\' at its end (unchanged when it already ends with one; "" becomes "\").
AnsiString IncludeTrailingBackslash(const AnsiString& s);
