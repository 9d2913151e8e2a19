#include "ReplyMatcher.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

QByteArray upperAscii(const QByteArray& reply) {
    QByteArray upper = reply;
    for (char& c : upper)
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
    return upper;
}

int matchKeyword(const QByteArray& reply, const char* const* keywords, int count) {
    if (!keywords)
        return -1;
    const QByteArray upper = upperAscii(reply);
    for (int i = 0; i < count; ++i)
        if (keywords[i] && upper.startsWith(keywords[i]))
            return i;
    return -1;
}

QStringList splitReplyFields(const char* reply) {
    return QString::fromUtf8(reply ? reply : "")
        .split(QLatin1Char(' '), Qt::KeepEmptyParts, Qt::CaseSensitive);
}

bool replyStartsWith(const char* reply, const char* prefix) {
    if (!reply || !prefix)
        return false;
    return std::strncmp(reply, prefix, std::strlen(prefix)) == 0;
}

int applyReplyRows(const char* reply, const ReplyRow* rows, int count) {
    if (!reply || !rows)
        return -1;
    const QStringList fields = splitReplyFields(reply);
    for (int i = 0; i < count; ++i) {
        const ReplyRow& row = rows[i];
        if (replyStartsWith(reply, row.prefix) && fields.size() == row.fieldCount) {
            if (row.apply)
                row.apply(fields);
            return i;
        }
    }
    return -1;
}

bool scanExactly(const char* reply, int count, const char* format, ...) {
    if (!reply || !format)
        return false;
    va_list args;
    va_start(args, format);
    const int converted = std::vsscanf(reply, format, args);
    va_end(args);
    return converted == count;
}
