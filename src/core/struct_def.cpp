/*
 * Helpers for the shared records: a bounded copy of a frame into the fixed buffer, a mapping from
 * a stored solver number to a known solver, and the metatype registration that queued signals
 * need.
 */
#include "struct_def.h"

#include <cstring>

bool setCommunicationData(CommunicationData_t* out, const char* bytes, int len) {
    if (!out)
        return false;
    // Cleared before the checks, so a refused frame still leaves an empty, zeroed record.
    std::memset(out->buf, 0, sizeof(out->buf));
    out->len = 0;
    if (len < 0 || len > COMMUNICATION_DATA_SIZE || (len > 0 && !bytes))
        return false;
    if (len > 0)
        std::memcpy(out->buf, bytes, static_cast<size_t>(len));
    out->len = static_cast<uint16_t>(len);
    return true;
}

Cfg_Arithmetic_e arithmeticMethod(uint8_t method) {
    switch (method) {
    case Cfg_Arithmetic_TS_SMOOTH:
        return Cfg_Arithmetic_TS_SMOOTH;
    case Cfg_Arithmetic_LS_SMOOTH:
        return Cfg_Arithmetic_LS_SMOOTH;
    case Cfg_Arithmetic_NT_KALMAN:
        return Cfg_Arithmetic_NT_KALMAN;
    default:
        return Cfg_Arithmetic_TS_AVG;
    }
}

void registerSharedMetaTypes() {
    qRegisterMetaType<CommunicationData_t>("CommunicationData_t");
    qRegisterMetaType<ConnectionState>("ConnectionState");
}
