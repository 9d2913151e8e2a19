// Recognising and reading the text replies of the devices.
//
// A reply is first recognised by the view's keyword table: upper-case keywords, tried in
// table order, the first one the upper-cased reply begins with wins. A recognised reply is
// then parsed by its own leading word, case-sensitively, and used only when it holds exactly
// the number of fields its kind has and every number in it reads as one; otherwise it changes
// nothing and counts as unreadable.
//
// Devices end their replies with CR LF or with nothing; the line end, and blanks before it,
// are no part of the last field. Numbers are read strictly: a field that is no plain decimal
// (or, where the format says so, hexadecimal) number, a real that is not finite ("nan", "inf",
// one beyond single precision) and a whole number that does not fit the type it is read into
// make the reply unreadable, rather than showing as 0 or as a wrapped value that a later write
// would send to the device.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <functional>
#include <initializer_list>
#include <optional>

// How a reply went into a page: not one of the page's replies, used, or one of the page's replies
// that could not be read (wrong field count, a field that is no number, a word in the wrong case).
enum class ReplyUse { Ignored, Filled, Malformed };

// The reply with its ASCII letters a to z made upper case; every other byte unchanged.
QByteArray upperAscii(const QByteArray& reply);

// The reply without the CR, LF and blanks at its end.
QByteArray trimReplyEnd(const QByteArray& reply);

// Index of the first keyword (in table order) with which the upper-cased reply begins, or -1.
int matchKeyword(const QByteArray& reply, const char* const* keywords, int count);
template <std::size_t N> int matchKeyword(const QByteArray& reply, const char* const (&keywords)[N]) {
    return matchKeyword(reply, keywords, int(N));
}

// The reply read as UTF-8 (up to its first NUL), its line end and trailing blanks dropped, and
// split at every single blank, empty fields kept: two blanks in a row give an empty field, a
// leading blank an empty first field. Field 0 is the reply word.
QStringList splitReplyFields(const char* reply);

// True when reply begins with prefix, compared byte for byte (letter case counts).
bool replyStartsWith(const char* reply, const char* prefix);

// A reply field read strictly as a number (blanks around it allowed): a decimal whole number
// within [min, max], or a finite real in plain decimal notation. Nothing when it is not one.
std::optional<qint64> replyInteger(const QString& field, qint64 min, qint64 max);
std::optional<int> replyInt(const QString& field);
std::optional<uint> replyUInt(const QString& field);
std::optional<double> replyReal(const QString& field);

// Malformed when the reply begins with one of `words` in another letter case only: a reply of the
// page that its case-sensitive reading cannot take; Ignored otherwise.
ReplyUse wordInAnotherCase(const char* reply, std::initializer_list<const char*> words);

// One kind of blank-separated reply: its leading word, its number of fields (the word
// included) and what it does with the fields. `apply` reads every field before it changes
// anything, and returns false, having changed nothing, when a field cannot be read.
struct ReplyRow {
    const char* prefix;
    int fieldCount;
    std::function<bool(const QStringList& fields)> apply;
};

// Splits the reply and applies the first row whose prefix it begins with and whose field
// count it has exactly. Filled when that row took it (its index in `row`); Malformed when the
// row could not read its fields, or when a row's word begins the reply in any letter case but no
// row took it; Ignored otherwise.
ReplyUse applyReplyRows(const char* reply, const ReplyRow* rows, int count, int* row = nullptr);
template <std::size_t N> ReplyUse applyReplyRows(const char* reply, const ReplyRow (&rows)[N], int* row = nullptr) {
    return applyReplyRows(reply, rows, int(N), row);
}

// sscanf over a reply, with numbers read strictly: the count of fields converted before the
// first mismatch, where a number that is garbled (directly followed by a letter, digit or point
// its conversion does not take), not finite, or too large for its field is a mismatch. Knows
// the conversions the devices' formats use: %d (int), %x and %X (unsigned, or unsigned long with
// l; no sign), %f (float), %s and %[set] / %[^set] (char buffers), each with an optional width;
// a blank in the format matches any run of white space, as does the skip before a number or %s.
int scanReply(const char* reply, const char* format, ...) __attribute__((format(scanf, 2, 3)));
// The same with the exact-count rule: true only when the format converted exactly `count`
// fields (an empty reply converts none).
bool scanExactly(const char* reply, int count, const char* format, ...) __attribute__((format(scanf, 3, 4)));
