#pragma once

#include <QByteArray>

// Bytes as hex pairs, each followed by one blank ("2a 12 00 "): the form of the frame log lines
// that replay reads back and of the Serial/Network Assistant's hex display.
inline QByteArray hexWithBlanks(const char* data, int len, bool upper = false) {
    static const char lower[] = "0123456789abcdef";
    static const char upperDigits[] = "0123456789ABCDEF";
    const char* digits = upper ? upperDigits : lower;
    QByteArray out;
    if (!data || len <= 0)
        return out;
    out.resize(len * 3);
    char* p = out.data();
    for (int i = 0; i < len; ++i) {
        const auto b = static_cast<unsigned char>(data[i]);
        *p++ = digits[b >> 4];
        *p++ = digits[b & 0x0f];
        *p++ = ' ';
    }
    return out;
}

inline QByteArray hexWithBlanks(const QByteArray& bytes, bool upper = false) {
    return hexWithBlanks(bytes.constData(), bytes.size(), upper);
}
