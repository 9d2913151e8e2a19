// Any byte stream, cut into chunks the input itself chooses, through every frame
// decoder of both protocol generations, the way a view's receive slot drives them;
// each delivered frame then goes through the payload readers. Buffers are heap
// blocks of their exact size so that any access outside them is caught.
#include <QtGlobal>

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "Command.h"

namespace {

typedef bool (*Selector)(bool, uint8_t, char*, uint16_t*, Rx_Uart_Flag_t*);

void quiet(QtMsgType, const QMessageLogContext&, const QString&) {}

void check(bool ok) {
    if (!ok)
        __builtin_trap();
}

void readPayloads(const uint8_t* frame, int len) {
    const int n = frame_payload_len(frame, len);
    check(n >= 0 && n <= FRAME_MAX_PAYLOAD && (n == 0 || FRAME_PAYLOAD_OFFSET + n <= len));
    const uint8_t* p = frame_payload(frame);
    volatile uint32_t sink = frame_type(frame, len) + uint32_t(frame_source_addr(frame, len));
    sink += twr_position_decode(p, n).timer;
    sink += m_twr_position_decode(p, n).timer;
    sink += aoa_position_decode(p, n).timer;
    sink += aoa_rssi_position_decode(p, n).timer;
    sink += aoa_MuliAngleRssi_position_decode(p, n).timer;
    sink += deo_position_decode(p, n).timer;
    sink += deo_hposition_decode(p, n).timer;
    sink += zara_position_decode(p, n).timer;
    sink += ts_T2A_custom_decode(p, n).tsAvail;
    sink += ts_A2T_coord_decode(p, n).tagaddr;
    sink += twr_old_standard_decode(frame, len).gerneal_para.timer;
    (void)sink;
}

struct Stream {
    Selector sel;
    bool newVersion;
    bool oldGeneration; // the selector really runs an old-generation decoder
    Rx_Uart_Flag_t* rx;
    char* pending;
    uint16_t* pendingLen;
    bool holding = false; // a finished old line the caller has not taken yet
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool once = (qInstallMessageHandler(quiet), true);
    (void)once;
    if (size < 2)
        return 0;
    // First byte: chunk size pattern; second: how long a finished old line is left
    // pending before the caller takes it (old generation drops bytes meanwhile).
    const int chunkSeed = data[0];
    const int holdFor = data[1] & 3;
    data += 2;
    size -= 2;

    const struct {
        Selector sel;
        bool nv;
        bool old;
    } kinds[] = {
        {ProcessTwr_readData, true, false}, {ProcessTwr_readData, false, true},
        {ProcessAOA_readData, true, false}, {ProcessAOA_readData, false, true},
        {ProcessDEO_readData, true, false}, {ProcessDEO_readData, false, false},
        {ProcessRTK_readData, true, false}, {ProcessRTK_readData, false, false},
    };
    const int kStreams = int(sizeof kinds / sizeof kinds[0]);
    Stream streams[kStreams];
    for (int i = 0; i < kStreams; ++i) {
        streams[i].sel = kinds[i].sel;
        streams[i].newVersion = kinds[i].nv;
        streams[i].oldGeneration = kinds[i].old;
        streams[i].rx = new Rx_Uart_Flag_t;
        streams[i].pending = static_cast<char*>(std::calloc(FRAME_MAX_SIZE, 1));
        streams[i].pendingLen = new uint16_t(0);
    }

    size_t at = 0;
    int chunkNo = 0;
    while (at < size) {
        // Chunk sizes from 1 to 64, chosen by the input's first byte and the data itself.
        size_t n = size_t(1 + ((chunkSeed * 31 + chunkNo * 17 + data[at]) & 63));
        if (n > size - at)
            n = size - at;
        for (Stream& s : streams) {
            int held = 0;
            for (size_t i = at; i < at + n; ++i) {
                if (s.holding && ++held > holdFor) {
                    *s.pendingLen = 0;
                    std::memset(s.pending, 0, FRAME_MAX_SIZE);
                    s.holding = false;
                }
                if (!s.sel(s.newVersion, data[i], s.pending, s.pendingLen, s.rx))
                    continue;
                const int len = *s.pendingLen & PENDING_LEN_MASK;
                check(len > 0 && len <= FRAME_MAX_SIZE);
                const uint8_t* u = reinterpret_cast<const uint8_t*>(s.pending);
                if (!s.oldGeneration) {
                    check(u[0] == FRAME_HEADER && u[len - 1] == FRAME_FOOTER);
                    check(len == rd_u16le(u + 1) + 5);
                    check(get_Xor_CRC(const_cast<uint8_t*>(u), 3, len - 5) == u[len - 2]);
                    check(s.rx->state == 0);
                } else {
                    check(*s.pendingLen & PENDING_DONE_FLAG);
                }
                readPayloads(u, len);
                if (s.oldGeneration && holdFor > 0) {
                    s.holding = true;
                    held = 0;
                } else {
                    *s.pendingLen = 0;
                    std::memset(s.pending, 0, FRAME_MAX_SIZE);
                }
            }
        }
        at += n;
        ++chunkNo;
    }

    for (Stream& s : streams) {
        delete s.rx;
        std::free(s.pending);
        delete s.pendingLen;
    }

    // The PC side: build and convert a frame from the input as payload. Its type is any value the
    // type holds: the bits of its largest, 113, no more (a value past them is not one).
    static uint8_t out[FRAME_MAX_SIZE];
    new_standard_msg_t msg =
        App_Module_format_build(Cmd_Type_e(chunkSeed & 0x7f), Cmd_Direct_e(holdFor), ADDR_ALL_DEVICES,
                                const_cast<uint8_t*>(data), uint16_t(size > 0xFFFF ? 0xFFFF : size));
    const int written = App_Module_format_conver_uint8(msg, out);
    check(written >= 5 && written <= FRAME_MAX_SIZE);
    return 0;
}
