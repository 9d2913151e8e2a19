/*
 * Parses device replies byte by byte in ASCII. scanReply() and scanExactly() are sscanf-like over
 * %d, %x, %f, %s and %[...], with a width and the l modifier, but stricter: a number must end
 * cleanly, a value outside the target type fails instead of wrapping, and a real must be plain
 * decimal. The field helpers split a reply at spaces and parse one field with the same readers.
 * applyReplyRows() picks the row whose prefix and field count fit and reports a reply as filled,
 * malformed or ignored.
 */
#include "ReplyMatcher.h"

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstring>

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isHexDigit(char c) { return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
bool isAlnum(char c) { return isDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
// Expects a hex digit; every caller checks with isHexDigit first.
int hexValue(char c) { return isDigit(c) ? c - '0' : (c >= 'a' && c <= 'f') ? c - 'a' + 10 : c - 'A' + 10; }

// Where a number ends: the next character may not be one more letter, digit or point (as in
// "12AB", "3.5" for a whole number or "1.2.3"), unless the conversion's width stopped it.
bool endsCleanly(const char* next, int used, int width) {
    // Example: "12AB" read by %d stops at 'A' and fails; with %2d the width ends the number after
    // "12" and it succeeds.
    return (width > 0 && used >= width) || !(isAlnum(*next) || *next == '.');
}

// A decimal whole number at p, at most `width` characters (0: no limit) with its sign, within
// [min, max]. Moves p past it.
bool readDecimal(const char*& p, int width, qint64 min, qint64 max, qint64* out) {
    const char* s = p;
    // The sign counts toward the width as well as the digits.
    auto room = [&] { return width <= 0 || int(s - p) < width; };
    bool negative = false;
    if (room() && (*s == '+' || *s == '-'))
        negative = *s++ == '-';
    const char* digits = s;
    // A value past every range stays at the largest one; its digits still count.
    qint64 value = 0;
    while (room() && isDigit(*s)) {
        // Saturates at LLONG_MAX instead of overflowing, so a number too long for any type still
        // fails the range check below.
        value = value > (LLONG_MAX - 9) / 10 ? LLONG_MAX : value * 10 + (*s - '0');
        ++s;
    }
    // At least one digit is required: "+" or "-" alone fails. p moves only on success.
    if (s == digits || !endsCleanly(s, int(s - p), width))
        return false;
    value = negative ? -value : value;
    if (value < min || value > max)
        return false;
    p = s;
    *out = value;
    return true;
}

// A hexadecimal whole number at p (an optional 0x, no sign), at most `width` characters, that
// fits `max`.
bool readHex(const char*& p, int width, quint64 max, quint64* out) {
    const char* s = p;
    auto room = [&] { return width <= 0 || int(s - p) < width; };
    // The prefix is skipped only when a hex digit follows and the width leaves room. In "0x"
    // alone, "0" is read, the 'x' fails endsCleanly, and the whole number fails.
    if (s[0] == '0' && (s[1] == 'x' || s[1] == 'X') && isHexDigit(s[2]) && (width <= 0 || width > 2))
        s += 2;
    const char* digits = s;
    quint64 value = 0;
    bool over = false;
    while (room() && isHexDigit(*s)) {
        // If value exceeds max>>4 before the shift, the next digit would pass max. Example with
        // UINT_MAX: after eight digits, a ninth digit sets over.
        over = over || value > (max >> 4);
        value = (value << 4) | quint64(hexValue(*s));
        ++s;
    }
    if (s == digits || over || value > max || !endsCleanly(s, int(s - p), width))
        return false;
    p = s;
    *out = value;
    return true;
}

// A real in plain decimal notation at p (sign, digits with at most one point, an optional
// exponent); no "nan", "inf" or hexadecimal form. At most `width` characters.
bool readReal(const char*& p, int width, double* out) {
    const char* s = p;
    auto room = [&] { return width <= 0 || int(s - p) < width; };
    if (room() && (*s == '+' || *s == '-'))
        ++s;
    int digits = 0;
    while (room() && isDigit(*s)) {
        ++s;
        ++digits;
    }
    // ".5" and "5." both count, since digits on either side of the point are summed; "." alone
    // fails.
    if (room() && *s == '.') {
        ++s;
        while (room() && isDigit(*s)) {
            ++s;
            ++digits;
        }
    }
    if (digits == 0)
        return false;
    // The exponent is taken only when a digit follows. In "1e" s stays before 'e', so endsCleanly
    // sees a letter and fails.
    if (room() && (*s == 'e' || *s == 'E')) {
        const char* e = s + 1;
        auto eroom = [&] { return width <= 0 || int(e - p) < width; };
        if (eroom() && (*e == '+' || *e == '-'))
            ++e;
        if (eroom() && isDigit(*e)) {
            while (eroom() && isDigit(*e))
                ++e;
            s = e;
        }
    }
    if (!endsCleanly(s, int(s - p), width))
        return false;
    bool ok = false;
    const double value = QByteArray(p, int(s - p)).toDouble(&ok);
    // Rejects values that overflow to infinity, such as "1e999".
    if (!ok || !std::isfinite(value))
        return false;
    p = s;
    *out = value;
    return true;
}

// Returns how many conversions succeeded before the first mismatch; the arguments of later
// conversions are left untouched.
int scanReplyV(const char* reply, const char* format, va_list args) {
    if (!reply || !format)
        return 0;
    const char* p = reply;
    const char* f = format;
    int converted = 0;
    while (*f) {
        // A run of blanks in the format skips any number of blanks in the reply, including none.
        if (isBlank(*f)) {
            while (isBlank(*f))
                ++f;
            while (isBlank(*p))
                ++p;
            continue;
        }
        // A literal character must match exactly. For "%%", blanks in the reply are skipped first,
        // then a '%' must follow.
        if (*f != '%' || f[1] == '%') {
            if (*f == '%') {
                ++f;
                while (isBlank(*p))
                    ++p;
            }
            if (*p != *f)
                return converted;
            ++p;
            ++f;
            continue;
        }
        ++f;
        int width = 0;
        while (isDigit(*f))
            width = width * 10 + (*f++ - '0');
        bool isLong = false;
        if (*f == 'l') {
            isLong = true;
            ++f;
        }
        const char conversion = *f++;
        // Every conversion except %[ skips leading blanks, as in sscanf.
        if (conversion != '[')
            while (isBlank(*p))
                ++p;
        switch (conversion) {
        case 'd': {
            qint64 v = 0;
            // The bounds follow the platform's long for %ld and int otherwise.
            const qint64 lo = isLong ? qint64(LONG_MIN) : qint64(INT_MIN);
            const qint64 hi = isLong ? qint64(LONG_MAX) : qint64(INT_MAX);
            if (!readDecimal(p, width, lo, hi, &v))
                return converted;
            if (isLong)
                *va_arg(args, long*) = long(v);
            else
                *va_arg(args, int*) = int(v);
            break;
        }
        case 'x':
        case 'X': {
            quint64 v = 0;
            if (!readHex(p, width, isLong ? quint64(ULONG_MAX) : quint64(UINT_MAX), &v))
                return converted;
            if (isLong)
                *va_arg(args, unsigned long*) = static_cast<unsigned long>(v);
            else
                *va_arg(args, unsigned*) = unsigned(v);
            break;
        }
        case 'f': {
            double v = 0;
            if (!readReal(p, width, &v))
                return converted;
            // %lf stores a double. %f also fails for a finite double outside float range, such as
            // "1e39".
            if (isLong) {
                *va_arg(args, double*) = v;
            } else {
                // Read at single precision: a value beyond it is no value the device can hold.
                if (!std::isfinite(float(v)))
                    return converted;
                *va_arg(args, float*) = float(v);
            }
            break;
        }
        case 's':
        case '[': {
            bool negated = false;
            QByteArray set;
            if (conversion == '[') {
                if (*f == '^') {
                    negated = true;
                    ++f;
                }
                // The set ends at the first ']'; a set with no ']' ends the scan.
                while (*f && *f != ']')
                    set += *f++;
                if (*f != ']')
                    return converted;
                ++f;
            }
            const char* s = p;
            auto takes = [&](char c) {
                if (!c)
                    return false;
                if (conversion == 's')
                    return !isBlank(c);
                return set.contains(c) != negated;
            };
            while ((width <= 0 || int(s - p) < width) && takes(*s))
                ++s;
            // An empty match ends the scan.
            if (s == p)
                return converted;
            // The caller's buffer must hold the matched bytes plus a terminating zero; only a
            // width bounds that length.
            char* out = va_arg(args, char*);
            std::memcpy(out, p, size_t(s - p));
            out[s - p] = '\0';
            p = s;
            break;
        }
        // Any other conversion letter ends the scan.
        default:
            return converted;
        }
        ++converted;
    }
    return converted;
}

} // namespace

QByteArray upperAscii(const QByteArray& reply) {
    QByteArray upper = reply;
    // Only a to z change; all other bytes, including non-ASCII ones, are copied as they are.
    for (char& c : upper)
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
    return upper;
}

namespace {

// Whether the reply begins with `word` in any letter case.
bool startsWithAnyCase(const char* reply, const char* word) {
    // Compares only the first strlen(word) characters, ignoring letter case.
    return reply && word && qstrnicmp(reply, word, uint(std::strlen(word))) == 0;
}

} // namespace

QByteArray trimReplyEnd(const QByteArray& reply) {
    int n = reply.size();
    // Strips CR, LF, space and tab from the end only; leading blanks stay.
    while (n > 0 && (reply[n - 1] == '\r' || reply[n - 1] == '\n' || reply[n - 1] == ' ' || reply[n - 1] == '\t'))
        --n;
    return reply.left(n);
}

int matchKeyword(const QByteArray& reply, const char* const* keywords, int count) {
    if (!keywords)
        return -1;
    // The reply is upper-cased before comparing, so only upper-case keywords can match. The first
    // match in array order wins, and null entries are skipped.
    const QByteArray upper = upperAscii(reply);
    for (int i = 0; i < count; ++i)
        if (keywords[i] && upper.startsWith(keywords[i]))
            return i;
    return -1;
}

QStringList splitReplyFields(const char* reply) {
    // Splits at each single space and keeps empty parts: "A  1" gives "A", "" and "1"; a null
    // reply gives one empty field.
    return QString::fromUtf8(trimReplyEnd(QByteArray(reply ? reply : "")))
        .split(QLatin1Char(' '), Qt::KeepEmptyParts, Qt::CaseSensitive);
}

bool replyStartsWith(const char* reply, const char* prefix) {
    if (!reply || !prefix)
        return false;
    // Case-sensitive, unlike startsWithAnyCase.
    return std::strncmp(reply, prefix, std::strlen(prefix)) == 0;
}

std::optional<qint64> replyInteger(const QString& field, qint64 min, qint64 max) {
    const QByteArray text = field.trimmed().toLatin1();
    const char* p = text.constData();
    qint64 value = 0;
    // The whole trimmed field must be the number: "12-3" reads 12, then the '-' remains and the
    // result is empty.
    if (!readDecimal(p, 0, min, max, &value) || *p)
        return std::nullopt;
    return value;
}

std::optional<int> replyInt(const QString& field) {
    if (const auto v = replyInteger(field, INT_MIN, INT_MAX))
        return int(*v);
    return std::nullopt;
}

std::optional<uint> replyUInt(const QString& field) {
    // With a minimum of 0, any negative field fails.
    if (const auto v = replyInteger(field, 0, UINT_MAX))
        return uint(*v);
    return std::nullopt;
}

std::optional<double> replyReal(const QString& field) {
    const QByteArray text = field.trimmed().toLatin1();
    const char* p = text.constData();
    double value = 0;
    if (!readReal(p, 0, &value) || *p)
        return std::nullopt;
    return value;
}

ReplyUse applyReplyRows(const char* reply, const ReplyRow* rows, int count, int* row) {
    if (row)
        *row = -1;
    if (!reply || !rows)
        return ReplyUse::Ignored;
    const QStringList fields = splitReplyFields(reply);
    for (int i = 0; i < count; ++i) {
        const ReplyRow& r = rows[i];
        // The prefix must match case-sensitively and the field count must be exact. A row without
        // apply counts as filled; an apply returning false makes the reply malformed.
        if (replyStartsWith(reply, r.prefix) && fields.size() == r.fieldCount) {
            if (r.apply && !r.apply(fields))
                return ReplyUse::Malformed;
            if (row)
                *row = i;
            return ReplyUse::Filled;
        }
    }
    // One of the rows' replies in a form no row can read (wrong field count, upper case).
    for (int i = 0; i < count; ++i)
        if (startsWithAnyCase(reply, rows[i].prefix))
            return ReplyUse::Malformed;
    return ReplyUse::Ignored;
}

ReplyUse wordInAnotherCase(const char* reply, std::initializer_list<const char*> words) {
    for (const char* word : words)
        if (startsWithAnyCase(reply, word) && !replyStartsWith(reply, word))
            return ReplyUse::Malformed;
    return ReplyUse::Ignored;
}

int scanReply(const char* reply, const char* format, ...) {
    va_list args;
    va_start(args, format);
    const int converted = scanReplyV(reply, format, args);
    va_end(args);
    return converted;
}

bool scanExactly(const char* reply, int count, const char* format, ...) {
    va_list args;
    va_start(args, format);
    const int converted = scanReplyV(reply, format, args);
    va_end(args);
    // True only when exactly count conversions succeeded; the count passed must be the number of
    // conversions in the format.
    return converted == count;
}
