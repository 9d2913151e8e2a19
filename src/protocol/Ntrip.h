// Logging an NTRIP 1.0 client in to a caster: the Base64 credential, the caster request for one
// mount point, and the check of the caster's answer.
//
// The functions open no connection and keep no state: they work on NUL-terminated strings and
// on buffers the caller owns, so they may run on any thread. The credential never reaches a log;
// the heap copies made of it are wiped before they are freed.
#pragma once

// Encodes "user:pwd" in padded Base64 (RFC 4648) into buf, storing at most size - 1 characters
// and a terminating NUL (nothing at all when size is 0 or less). Returns the length of the whole
// encoding, 4 per started group of 3 credential bytes, also when the text stored was cut: a result
// of size or more means the text in buf is incomplete. Returns 0 when the credential cannot be
// held in memory.
int Ql_Ntrip_Encode(char* buf, int size, const char* user, const char* pwd);

// Builds into buf the caster request for mount_point (its name without the leading slash) on the
// caster at ip, with the Basic authorisation of user and pwd:
//   GET /<mount_point> HTTP/1.0, then the User-Agent, Host, Accept, Connection and Authorization
//   header lines and an empty line, every line ending in CR LF.
// Returns the request's length without the NUL. Returns 0 when buf is null, when a field is null
// or holds a CR or LF (it would add lines to the request), or when the credential cannot be
// encoded. Returns -1 when the request and its terminating NUL do not fit in size bytes; buf then
// holds an empty string (when size is 1 or more) and never a cut request.
int Ql_Ntrip_BuileAuthMsg(char* buf, int size, const char* user, const char* pwd, const char* ip,
                          const char* mount_point);

// Returns 1 when the caster's answer in recvbuf holds "ICY 200 OK" (anywhere, case-sensitive),
// else 0. Searches at most size bytes and stops at a NUL; a negative size searches up to the NUL
// alone. A null recvbuf gives 0.
int Ql_Ntrip_check(const char* recvbuf, int size);
