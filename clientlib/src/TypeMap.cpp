// Declared SQL types -> described client types and catalog domains.
#include "TypeMap.h"

#include <cstdlib>

#include "Common.h"

namespace slxlib {

namespace {

// Turns the declared type of a column into the type code, length and catalog domain that a client
// is told about. Parse splits the declaration into lower-case words and up to two numbers.
// MapDeclaredType compares the joined words with the names it knows and hands whatever is left to
// MapByAffinity, which searches for fragments instead. Both build their results through Make, and
// DomainName turns the domain numbers they choose back into type names. Nothing is kept between
// calls.
struct Parsed {
    std::string words;  // lower-case words joined by one blank
    int p1 = -1, p2 = -1;
};

// DECIMAL(10, 2) gives the words "decimal" with p1 10 and p2 2; strtol skips the blank after the
// comma. A number that is absent stays -1 and empty brackets give p1 0, which is why callers test
// p1 > 0.
Parsed Parse(std::string_view decl) {
    Parsed r;
    size_t i = 0;
    std::string w;
    auto flush = [&] {
        if (w.empty())
            return;
        if (!r.words.empty())
            r.words += ' ';
        r.words += w;
        w.clear();
    };
    while (i < decl.size()) {
        char c = decl[i];
        if (c == '(') {
            // Ends the word at the bracket, so that text behind the brackets starts a new one:
            // varchar(20) binary becomes "varchar binary".
            flush();
            size_t e = decl.find(')', i);
            std::string inner(decl.substr(
                i + 1, e == std::string_view::npos ? std::string_view::npos : e - i - 1));
            char* end = nullptr;
            r.p1 = int(std::strtol(inner.c_str(), &end, 10));
            if (end && *end == ',')
                r.p2 = int(std::strtol(end + 1, nullptr, 10));
            // Without a closing bracket the rest of the text was taken as the numbers, so nothing
            // is left to scan.
            if (e == std::string_view::npos)
                break;
            i = e + 1;
            continue;
        }
        // The cast keeps bytes above 0x7F, which are negative where char is signed, from counting
        // as blanks.
        if ((unsigned char)c <= ' ')
            flush();
        else
            w += Lower(c);
        ++i;
    }
    flush();
    return r;
}

TypeInfo Make(int16_t described, int len, int domain, int width, int scale = 0) {
    TypeInfo t;
    t.described = described;
    // A decimal's packed length still fits 16 bits: both parts are at most 127, and 127 | (127 <<
    // 8) is 32639.
    t.len = int16_t(len);
    t.domain = domain;
    t.width = width;
    t.scale = scale;
    return t;
}

int Clamp(int v, int lo, int hi) {
    return v < lo ? lo : (v > hi ? hi : v);
}

TypeInfo MapByAffinity(const Parsed& p) {
    const std::string& w = p.words;
    int n = p.p1 > 0 ? Clamp(p.p1, 1, 32767) : 1;
    // The order decides when several fragments occur, as in SQLite: "floating point" contains
    // "int" and so becomes an integer, not a double.
    if (w.find("int") != std::string::npos)
        return Make(asa::DT_INT, 4, 2, 4);
    // A declaration such as varchar(20) not null ends here, since its words match no known name,
    // and becomes a varchar of 20. Without a length the text is described as long.
    if (w.find("char") != std::string::npos || w.find("clob") != std::string::npos ||
        w.find("text") != std::string::npos)
        return p.p1 > 0 ? Make(asa::DT_VARCHAR, n, 9, n)
                        : Make(asa::DT_LONGVARCHAR, 32767, 10, 32767);
    if (w.find("blob") != std::string::npos)
        return Make(asa::DT_LONGBINARY, 32767, 12, 32767);
    if (w.find("real") != std::string::npos || w.find("floa") != std::string::npos ||
        w.find("doub") != std::string::npos)
        return Make(asa::DT_DOUBLE, 8, 5, 8);
    return Make(asa::DT_DECIMAL, 30 | (6 << 8), 3, 30, 6);
}

}  // namespace

TypeInfo MapDeclaredType(std::string_view declared) {
    Parsed p = Parse(declared);
    const std::string& w = p.words;
    // Lengths are held to 1..32767 because len has 16 bits: varchar(40000) is described as 32767,
    // and a plain char as 1.
    int n = p.p1 > 0 ? Clamp(p.p1, 1, 32767) : 1;
    if (w.empty()) {
        TypeInfo t = Make(asa::DT_LONGVARCHAR, 32767, 10, 32767);
        t.exact = false;  // no declared type: the column holds what it is given
        return t;
    }
    if (w == "integer" || w == "int" || w == "signed int" || w == "signed integer")
        return Make(asa::DT_INT, 4, 2, 4);
    if (w == "smallint")
        return Make(asa::DT_SMALLINT, 2, 1, 2);
    if (w == "tinyint" || w == "unsigned tinyint")
        return Make(asa::DT_TINYINT, 1, 19, 1);
    if (w == "bigint")
        return Make(asa::DT_BIGINT, 8, 20, 8);
    if (w == "unsigned int" || w == "unsigned integer")
        return Make(asa::DT_UNSINT, 4, 21, 4);
    if (w == "unsigned smallint")
        return Make(asa::DT_UNSSMALLINT, 2, 22, 2);
    if (w == "unsigned bigint")
        return Make(asa::DT_UNSBIGINT, 8, 23, 8);
    if (w == "bit" || w == "boolean")
        return Make(asa::DT_BIT, 1, 24, 1);
    if (w == "double" || w == "double precision")
        return Make(asa::DT_DOUBLE, 8, 5, 8);
    if (w == "real")
        return Make(asa::DT_FLOAT, 4, 4, 4);
    // float(53) is a double; float without a precision has p1 -1 and stays the 4-byte type.
    if (w == "float")
        return p.p1 > 24 ? Make(asa::DT_DOUBLE, 8, 5, 8) : Make(asa::DT_FLOAT, 4, 4, 4);
    if (w == "decimal" || w == "numeric" || w == "dec" || w == "money" || w == "smallmoney") {
        int prec = p.p1 > 0 ? Clamp(p.p1, 1, 127) : 30, scale = p.p2 >= 0 ? Clamp(p.p2, 0, 127) : 6;
        if (w == "money")
            prec = 19, scale = 4;
        if (w == "smallmoney")
            prec = 10, scale = 4;
        // A precision without a scale means scale 0: decimal(12) gets len 12. With both,
        // decimal(10,2) packs to 10 | (2 << 8) = 522, and a bare decimal keeps 30 and 6.
        if (p.p1 > 0 && p.p2 < 0)
            scale = 0;
        return Make(asa::DT_DECIMAL, prec | (scale << 8), w == "decimal" || w == "dec" ? 27 : 3,
                    prec, scale);
    }
    if (w == "char" || w == "character" || w == "nchar")
        return Make(asa::DT_FIXCHAR, n, 7, n);
    if (w == "varchar" || w == "character varying" || w == "nvarchar" || w == "char varying")
        return Make(asa::DT_VARCHAR, n, 9, n);
    if (w == "long varchar" || w == "text" || w == "clob" || w == "long nvarchar" || w == "xml")
        return Make(asa::DT_LONGVARCHAR, 32767, 10, 32767);
    // binary and varbinary share one described code; the domain, 11 or 28, tells them apart.
    if (w == "binary")
        return Make(asa::DT_BINARY, n, 11, n);
    if (w == "varbinary")
        return Make(asa::DT_BINARY, n, 28, n);
    if (w == "long binary" || w == "blob" || w == "image" || w == "long varbinary")
        return Make(asa::DT_LONGBINARY, 32767, 12, 32767);
    if (w == "date")
        return Make(asa::DT_DATE, 10, 6, 4);
    if (w == "time")
        return Make(asa::DT_TIME, 8, 14, 8);
    if (w == "timestamp" || w == "datetime" || w == "smalldatetime")
        return Make(asa::DT_TIMESTAMP, 26, 13, 8);
    // Anything else by SQLite's affinity rules.
    TypeInfo t = MapByAffinity(p);
    t.exact = false;
    return t;
}

// Gives a static string the caller must not free, or null for a number outside the list. The
// domains MapDeclaredType produces are all in it.
const char* DomainName(int domain) {
    switch (domain) {
        case 1:
            return "smallint";
        case 2:
            return "integer";
        case 3:
            return "numeric";
        case 4:
            return "float";
        case 5:
            return "double";
        case 6:
            return "date";
        case 7:
            return "char";
        case 8:
            return "char";
        case 9:
            return "varchar";
        case 10:
            return "long varchar";
        case 11:
            return "binary";
        case 12:
            return "long binary";
        case 13:
            return "timestamp";
        case 14:
            return "time";
        case 19:
            return "tinyint";
        case 20:
            return "bigint";
        case 21:
            return "unsigned int";
        case 22:
            return "unsigned smallint";
        case 23:
            return "unsigned bigint";
        case 24:
            return "bit";
        case 27:
            return "decimal";
        case 28:
            return "varbinary";
        default:
            return nullptr;
    }
}

}  // namespace slxlib
