// The front end's reading of a listing, step by step as it reads it, to prove jar32's listing
// parses: rows with their folder, the three totals, the protected and hidden marks.
#pragma once

#include <sstream>
#include <string>
#include <vector>

namespace jar32test {

struct Row {
    std::string name, size, attr, time, folder;
};

// ok is also true for an empty archive and for a hidden one listed without its password. Both
// leave rows and totals empty, so look at the two flags before using them.
struct Parsed {
    bool ok = false;
    std::string error;
    std::vector<Row> rows;
    std::string panel0, panel1, panel2;
    std::string mark; // "", " (PROTECTED)" or " (PROTECTED, HIDDEN)"
    bool empty = false;
    bool hiddenNeedsPassword = false;
};

// Blank lines are kept, since ParseListing ends a folder's rows at them. A final newline adds no
// extra line: "a\n\nb\n" gives "a", "" and "b".
inline std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::string line;
    std::istringstream in(text);
    while (std::getline(in, line))
        lines.push_back(line);
    return lines;
}

// Text from position f (from 1), n characters.
inline std::string Copy(const std::string& s, long f, long n)
{
    // A start below 1 moves to 1 without shortening n. A count past the end is cut by substr, so
    // callers pass 100000 to mean the rest of the line.
    if (f < 1)
        f = 1;
    if (f > static_cast<long>(s.size()) || n < 0)
        return "";
    return s.substr(static_cast<std::size_t>(f - 1), static_cast<std::size_t>(n));
}
// Counts from 1 and returns 0 when t is absent, so the result works as a condition and as a
// position for Copy.
inline long Pos(const std::string& s, const std::string& t)
{
    std::size_t p = s.find(t);
    return p == std::string::npos ? 0 : static_cast<long>(p) + 1;
}
inline bool Begins(const std::string& s, const std::string& t)
{
    return s.compare(0, t.size(), t) == 0;
}
inline bool Has(const std::string& s, const std::string& t)
{
    return s.find(t) != std::string::npos;
}

inline std::string TrimLeftControls(std::string s)
{
    std::size_t i = 0;
    // Without the cast, bytes from 0x80 up would be negative where char is signed, and UTF-8
    // letters would be trimmed away.
    while (i < s.size() && static_cast<unsigned char>(s[i]) <= ' ')
        ++i;
    return s.substr(i);
}
inline std::string Trim(std::string s)
{
    s = TrimLeftControls(s);
    while (!s.empty() && static_cast<unsigned char>(s.back()) <= ' ')
        s.pop_back();
    return s;
}

// Walks down the listing once: banner, protection mark, "Analyzing" line, rows folder by folder,
// totals. Failure has two forms: a broken rule returns ok = false with an error text, while
// reading past the last line throws std::out_of_range to the caller.
inline Parsed ParseListing(const std::vector<std::string>& L)
{
    Parsed r;
    const long N = static_cast<long>(L.size());
    auto fail = [&](const std::string& e) {
        r.error = e;
        r.ok = false;
        return r;
    };
    auto at = [&](long i) -> const std::string& {
        if (i >= N)
            throw std::out_of_range("List index out of bounds");
        return L[static_cast<std::size_t>(i)];
    };
    if (N < 6)
        return fail("Error #1: ParseStrings(): File to small");
    if (!Begins(L[0], "JAR"))
        return fail("Error #-1");
    if (!Begins(L[1], "***"))
        return fail("Error #2: ParseStrings()");
    if (!Begins(L[2], "***"))
        return fail("Error #3: ParseStrings()");
    long S = 3;
    while (!(Has(at(S), "Analyzing") || Has(at(S), "PROTECTED") || Has(at(S), "HIDDEN")))
        ++S;
    // A becomes the index of the "Analyzing" line, which the later offsets count from. It is S
    // itself, or the line after a PROTECTED mark.
    long A = S;
    if (Has(L[S], "PROTECTED")) {
        if (Has(L[S], "HIDDEN")) {
            r.mark = " (PROTECTED, HIDDEN)";
            if (!Has(at(S + 1), "Analyzing")) {
                r.hiddenNeedsPassword = true;
                r.ok = true;
                return r;
            }
        } else {
            r.mark = " (PROTECTED)";
        }
        A = S + 1;
    }
    if (!Has(at(A), "Analyzing"))
        return fail("Error #5: ParseStrings()");
    if (N < 9)
        return fail("Error #6: ParseString()");
    std::string folder;
    const std::string& first = at(A + 2);
    if (long p = Pos(first, " directory")) {
        // In "docs" directory, with its quotes, p is 7, so four characters from position 2 give
        // docs. A quoted name has a quote before the space, so a "t" there means an unquoted
        // heading such as Root, which becomes a backslash.
        folder = Copy(first, p - 1, 1) == "t" ? "\\" : Copy(first, 2, p - 3);
    } else if (Begins(first, "Total")) {
        r.empty = true;
        r.ok = true;
        return r;
    } else {
        return fail("Error #7: ParseString()");
    }
    if (A + 5 >= N)
        return fail("Error #8: ParseStrings()");
    // Columns are fixed: size 1 to 10, attributes 13 to 16, time 20 to 38, name from 41 on. The
    // folder is captured by reference, so it must be set before the rows under it are added.
    auto row = [&](const std::string& line) {
        r.rows.push_back(Row{Copy(line, 41, 100000), TrimLeftControls(Copy(line, 1, 10)), Copy(line, 13, 4),
                             Copy(line, 20, 19), folder});
    };
    row(at(A + 5));
    long i = A + 6;
    long T = -1;
    for (;;) {
        if (Begins(at(i), "Total")) {
            T = i;
            break;
        }
        // A line of at most one character ends the folder's rows. After it comes either the totals
        // or the next heading, whose rows follow directly.
        while (at(i).size() > 1) {
            row(at(i));
            ++i;
        }
        ++i;
        if (i >= N)
            return fail("Error #9: ParseStrings()");
        if (Begins(at(i), "Total")) {
            T = i;
            break;
        }
        // Here q is the closing quote, not the space after it, hence q - 2: for "docs" it is 6,
        // giving four characters. Without a match the count is negative and the folder becomes
        // empty.
        long q = Pos(at(i), "\" directory");
        folder = Copy(at(i), 2, q - 2);
        ++i;
    }
    const std::string& t0 = at(T);
    const std::string& t1 = at(T + 1);
    const std::string& t2 = at(T + 2);
    // Starts right after the colon and so keeps a space that follows it, while the next line skips
    // one character more.
    r.panel0 = Copy(t0, Pos(t0, ":") + 1, 100000);
    r.panel1 = Copy(t1, Pos(t1, ":") + 2, 100000);
    long e = Pos(t2, "="), o = Pos(t2, "(");
    // The count is the number of characters after "(", not the distance from "=". When "(" comes
    // first, that exceeds what is left, and the copy runs to the end of the line.
    r.panel2 = Trim(Copy(t2, e + 1, static_cast<long>(t2.size()) - o));
    r.ok = true;
    return r;
}

} // namespace jar32test
