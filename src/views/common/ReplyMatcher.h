// Recognising and splitting the text replies of the devices.
//
// A reply is first recognised by the view's keyword table: upper-case keywords, tried in
// table order, the first one the upper-cased reply begins with wins. A recognised reply is
// then parsed by its own leading word, case-sensitively, and used only when it holds exactly
// the number of fields its kind has; otherwise it changes nothing.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <functional>

// The reply with its ASCII letters a to z made upper case; every other byte unchanged.
QByteArray upperAscii(const QByteArray& reply);

// Index of the first keyword (in table order) with which the upper-cased reply begins, or -1.
int matchKeyword(const QByteArray& reply, const char* const* keywords, int count);
template <std::size_t N> int matchKeyword(const QByteArray& reply, const char* const (&keywords)[N]) {
    return matchKeyword(reply, keywords, int(N));
}

// The reply read as UTF-8 (up to its first NUL) and split at every single blank, empty
// fields kept: two blanks in a row give an empty field, a leading or trailing blank an empty
// first or last field, and a line end stays on the last field. Field 0 is the reply word.
QStringList splitReplyFields(const char* reply);

// True when reply begins with prefix, compared byte for byte (letter case counts).
bool replyStartsWith(const char* reply, const char* prefix);

// One kind of blank-separated reply: its leading word, its number of fields (the word
// included) and what it does with the fields.
struct ReplyRow {
    const char* prefix;
    int fieldCount;
    std::function<void(const QStringList& fields)> apply;
};

// Splits the reply and applies the first row whose prefix it begins with and whose field
// count it has exactly; returns that row's index, or -1 when no row applies.
int applyReplyRows(const char* reply, const ReplyRow* rows, int count);
template <std::size_t N> int applyReplyRows(const char* reply, const ReplyRow (&rows)[N]) {
    return applyReplyRows(reply, rows, int(N));
}

// sscanf over a reply with the exact-count rule: true only when the format converted
// exactly `count` fields (an empty reply converts none).
bool scanExactly(const char* reply, int count, const char* format, ...) __attribute__((format(scanf, 3, 4)));
