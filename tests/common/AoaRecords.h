// What the AOA tests build alike: a received frame or line as the decoder hands it on, and the
// measurement record zeroed byte by byte as the frame dispatch makes it.
#pragma once

#include <QByteArray>

#include <cstring>

#include "struct_def.h"
#include "view_def.h"

namespace testsupport {

inline CommunicationData_t received(const QByteArray& frame) {
    CommunicationData_t d;
    setCommunicationData(&d, frame.constData(), frame.size());
    return d;
}

inline hd_aoapara_t zeroRecord() {
    hd_aoapara_t hd;
    std::memset(static_cast<void*>(&hd), 0, sizeof hd);
    return hd;
}

} // namespace testsupport
