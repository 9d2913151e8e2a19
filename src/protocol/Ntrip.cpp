#include "Ntrip.h"

#include <QtGlobal>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// RFC 4648, Table 1; no terminating NUL.
const char base64EncodingTable[64] = {
    'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I', 'J', 'K', 'L', 'M', 'N', 'O', 'P',
    'Q', 'R', 'S', 'T', 'U', 'V', 'W', 'X', 'Y', 'Z', 'a', 'b', 'c', 'd', 'e', 'f',
    'g', 'h', 'i', 'j', 'k', 'l', 'm', 'n', 'o', 'p', 'q', 'r', 's', 't', 'u', 'v',
    'w', 'x', 'y', 'z', '0', '1', '2', '3', '4', '5', '6', '7', '8', '9', '+', '/'};

const char kRequest[] = "GET /%s HTTP/1.0\r\n"
                        "User-Agent: Quectel GNSS/v1.0\r\n"
                        "Host: %s\r\n"
                        "Accept: */*\r\n"
                        "Connection: close\r\n"
                        "Authorization: Basic %s\r\n"
                        "\r\n";

const char kSuccess[] = "ICY 200 OK";

// Overwrites a buffer that held a secret; the volatile writes keep the compiler from dropping them
// as dead stores before free().
void wipe(void* p, size_t n) {
    volatile unsigned char* b = static_cast<volatile unsigned char*>(p);
    while (n--)
        *b++ = 0;
}

// Base64 length of an n-byte credential.
size_t encodedLength(size_t n) { return 4 * ((n + 2) / 3); }

// A field that goes into the request as text: a CR or LF in it would end its line and start
// another header (or the body) of the caster's choosing.
bool fitsOnOneLine(const char* field) { return field && !std::strpbrk(field, "\r\n"); }

} // namespace

int Ql_Ntrip_Encode(char* buf, int size, const char* user, const char* pwd) {
    if (!buf)
        size = 0;
    const size_t userLen = std::strlen(user);
    const size_t pwdLen = std::strlen(pwd);
    const size_t n = userLen + 1 + pwdLen;
    // The result is an int: a credential whose encoding it cannot count is not encoded.
    if (n < userLen || encodedLength(n) > size_t(INT_MAX))
        return 0;
    unsigned char* cred = static_cast<unsigned char*>(std::calloc(n + 1, 1));
    if (!cred) {
        std::printf("malloc buf failed");
        return 0;
    }
    std::memcpy(cred, user, userLen);
    cred[userLen] = ':';
    std::memcpy(cred + userLen + 1, pwd, pwdLen);

    int count = 0;
    int stored = 0;
    auto put = [&](char c) {
        if (stored + 1 < size)
            buf[stored++] = c;
    };
    for (size_t i = 0; i < n; i += 3) {
        const unsigned b0 = cred[i];
        const unsigned b1 = i + 1 < n ? cred[i + 1] : 0;
        const unsigned b2 = i + 2 < n ? cred[i + 2] : 0;
        const size_t filled = i + 3 > n ? i + 3 - n : 0;
        put(base64EncodingTable[b0 >> 2]);
        put(base64EncodingTable[((b0 & 0x03) << 4) | (b1 >> 4)]);
        put(filled == 2 ? '=' : base64EncodingTable[((b1 & 0x0F) << 2) | (b2 >> 6)]);
        put(filled ? '=' : base64EncodingTable[b2 & 0x3F]);
        count += 4;
    }
    if (stored < size)
        buf[stored] = '\0';
    wipe(cred, n);
    std::free(cred);
    return count;
}

int Ql_Ntrip_BuileAuthMsg(char* buf, int size, const char* user, const char* pwd, const char* ip,
                          const char* mount_point) {
    if (!buf)
        return 0;
    if (!fitsOnOneLine(user) || !fitsOnOneLine(pwd) || !fitsOnOneLine(ip) || !fitsOnOneLine(mount_point)) {
        if (size > 0)
            buf[0] = '\0';
        return 0;
    }
    // The Base64 buffer is as long as the credential needs, so a long credential is carried whole
    // or the request fails; it is never sent cut.
    const size_t credLen = std::strlen(user) + 1 + std::strlen(pwd);
    const size_t b64Size = encodedLength(credLen) + 1;
    char* b64 = b64Size <= size_t(INT_MAX) ? static_cast<char*>(std::calloc(b64Size, 1)) : nullptr;
    const int encoded = b64 ? Ql_Ntrip_Encode(b64, int(b64Size), user, pwd) : 0;
    if (encoded <= 0) {
        std::puts("base64 encode fial.\r");
        std::free(b64);
        return encoded;
    }
    const int length = std::snprintf(nullptr, 0, kRequest, mount_point, ip, b64);
    int result = -1;
    if (length >= 0 && length < size)
        result = std::snprintf(buf, size_t(size), kRequest, mount_point, ip, b64);
    else if (size > 0)
        buf[0] = '\0';
    wipe(b64, b64Size);
    std::free(b64);
    return result;
}

int Ql_Ntrip_check(const char* recvbuf, int size) {
    if (!recvbuf)
        return 0;
    const size_t len = size < 0 ? std::strlen(recvbuf) : strnlen(recvbuf, size_t(size));
    const size_t needle = sizeof(kSuccess) - 1;
    for (size_t i = 0; i + needle <= len; ++i) {
        if (std::memcmp(recvbuf + i, kSuccess, needle) == 0) {
            qDebug("login to NTRIP caster successfully\r\n");
            return 1;
        }
    }
    return 0;
}
