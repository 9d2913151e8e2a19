// The device frame codec: frame building and conversion, the byte-wise decoders of
// both protocol generations, and the payload readers, checked against fixed wire
// bytes and against the independent device-side builder.
#include <QtTest>

#include <functional>
#include <random>

#include "Command.h"
#include "FrameBuilder.h"
#include "testsupport.h"

namespace {

// The order matters: these values index the names array in decodeStream_data, Twr as 0 through Rtk
// as 3.
enum Family { Twr, Aoa, Deo, Rtk };

// Hands one byte to the decoder of the chosen family. A true result means this byte completed a
// unit in buf, with its length in *len.
bool feedByte(Family f, bool newVersion, uint8_t ch, char* buf, uint16_t* len, Rx_Uart_Flag_t* rx) {
    switch (f) {
    case Twr: return ProcessTwr_readData(newVersion, ch, buf, len, rx);
    case Aoa: return ProcessAOA_readData(newVersion, ch, buf, len, rx);
    case Deo: return ProcessDEO_readData(newVersion, ch, buf, len, rx);
    case Rtk: return ProcessRTK_readData(newVersion, ch, buf, len, rx);
    }
    return false;
}

// What a view's receive slot does: state kept across chunks, every complete unit
// taken out and the pending buffer emptied at once.
struct Receiver {
    Family family;
    bool newVersion;
    // Decoder state kept from chunk to chunk. Tests read and overwrite its state, tmp_len and
    // total_len directly.
    Rx_Uart_Flag_t rx;
    char buf[1024] = {};
    // The pending length as the decoder sets it. Old-generation units carry a flag bit in it, as
    // in 0x8004 for a four-byte line.
    uint16_t len = 0;
    // Counts bytes fed over all chunks, so doneAt holds stream positions, not positions within a
    // chunk.
    long fed = 0;
    QList<QByteArray> units;
    QList<long> doneAt;      // stream index of the byte that completed each unit
    QList<uint16_t> rawLens; // the pending length as the decoder left it

    Receiver(Family f, bool nv) : family(f), newVersion(nv) {}
    // On each completion the unit is copied out, its position and raw length are recorded, and
    // both len and buf are cleared before the next byte. The old decoders need len cleared before
    // they start a new line. A 31-byte frame fed from position 0 is recorded as done at 30.
    void feed(const QByteArray& chunk) {
        for (char c : chunk) {
            if (feedByte(family, newVersion, uint8_t(c), buf, &len, &rx)) {
                // Masking drops the flag bit, so a raw 0x8004 yields the four bytes of the line.
                units.append(QByteArray(buf, len & PENDING_LEN_MASK));
                doneAt.append(fed);
                rawLens.append(len);
                len = 0;
                // Zeroing keeps bytes of a longer earlier unit out of the buffer when a shorter
                // unit follows.
                std::memset(buf, 0, sizeof buf);
            }
            ++fed;
        }
    }
};

// Every log message of the current test function, so that rows can count the decoders' bad-frame
// reports.
QStringList g_messages;
void captureMessages(QtMsgType, const QMessageLogContext&, const QString& msg) { g_messages.append(msg); }

// Spaces only group the digits, as in the eight-byte groups; they are removed before conversion.
QByteArray hex(const char* text) { return QByteArray::fromHex(QByteArray(text).replace(' ', "")); }

// The 31-byte frame that encode_data expects for the GETVER text command. Its payload is eight
// bytes, so frame_payload_len gives 8 and the decoders finish it at position 30.
QByteArray getverFrame() {
    return hex("2A 1A 00 EEEEEEEEEEEEEEEE DDDDDDDDDDDDDDDD 02 02 47 45 54 56 45 52 0D 0A 10 23");
}

// An old-generation TWR frame whose field values place CR and LF bytes inside the binary record.
// The decodeStream rows show it is 101 bytes long and not cut at those inner line breaks.
QByteArray oldTwrBinaryWithCrLfInside() {
    twr_old_General_t g = devsim::zeroed<twr_old_General_t>();
    g.timer = 0x0D0A0D0A;
    g.tagid = 0x0A0D;
    g.mask = 0x07;
    g.rawrange[0] = 0x0A0D;
    g.rawrange[1] = 2570; // 0x0A0A
    g.pos_loc.x = 1.5f;
    return devsim::oldTwrFrame(g, 91, 0x0D);
}

// A device frame with n payload bytes. It is 23 bytes longer than its payload, so 1001 bytes make
// a 1024-byte frame whose length field is 1019.
QByteArray frameWithPayload(int n, uint8_t fill = 0x11) {
    return devsim::deviceFrame(Cmd_Type_uwb_position, 0x0102030405060708ull, QByteArray(n, char(fill)));
}

} // namespace

class TestCodec : public QObject {
    Q_OBJECT

private slots:
    // Each test function starts with an empty message list and the capturing handler. cleanup
    // passes nullptr to put Qt's default handler back.
    void init() {
        g_messages.clear();
        qInstallMessageHandler(captureMessages);
    }
    void cleanup() { qInstallMessageHandler(nullptr); }

    void xorCheck() {
        // An empty or negative range reads nothing: the pointer lies past a one-byte block.
        uint8_t* one = new uint8_t[1]{0x5A};
        QCOMPARE(get_Xor_CRC(one, 1, 0), uint8_t(0));
        QCOMPARE(get_Xor_CRC(one, 1, -2), uint8_t(0));
        QCOMPARE(get_Xor_CRC(one, 0, 1), uint8_t(0x5A));
        delete[] one;
        uint8_t bytes[] = {0xFF, 0x0F, 0xF0, 0x33};
        QCOMPARE(get_Xor_CRC(bytes, 1, 3), uint8_t(0x0F ^ 0xF0 ^ 0x33));
    }

    // The PC's frames: builder + converter give exactly these bytes, and so does the
    // device-side builder.
    void encode_data() {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("direct");
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<QByteArray>("wire");
        QTest::newRow("GETVER text command") << int(Cmd_Type_uwb_anccfg) << int(Cmd_Direct_C_Req)
                                             << QByteArray("GETVER\r\n") << getverFrame();
        QTest::newRow("firmware reset request")
            << int(Cmd_Type_uwb_Firmware_update) << int(Cmd_Direct_S_Report) << hex("01")
            << hex("2A 13 00 EEEEEEEEEEEEEEEE DDDDDDDDDDDDDDDD 10 04 01 15 23");
        QTest::newRow("no payload") << int(Cmd_Type_uwb_heart) << int(Cmd_Direct_C_Req) << QByteArray()
                                    << hex("2A 12 00 EEEEEEEEEEEEEEEE DDDDDDDDDDDDDDDD 04 02 06 23");
    }
    void encode() {
        QFETCH(int, type);
        QFETCH(int, direct);
        QFETCH(QByteArray, payload);
        QFETCH(QByteArray, wire);
        // Built for all devices. The record's length is the payload plus 18, so 26 for the eight
        // GETVER bytes.
        new_standard_msg_t msg = App_Module_format_build(Cmd_Type_e(type), Cmd_Direct_e(direct), ADDR_ALL_DEVICES,
                                                         reinterpret_cast<uint8_t*>(payload.data()),
                                                         uint16_t(payload.size()));
        QCOMPARE(msg.check, uint8_t(0));
        QCOMPARE(int(msg.length), payload.size() + 18);
        uint8_t out[1024];
        // The return value is the number of bytes written, and the whole converted frame must
        // equal the expected wire bytes.
        const int n = App_Module_format_conver_uint8(msg, out);
        QCOMPARE(QByteArray(reinterpret_cast<char*>(out), n), wire);
        // The independent device-side builder must give the same bytes, so both encoders are held
        // to one wire form.
        QCOMPARE(devsim::pcFrame(uint8_t(type), uint8_t(direct), ADDR_ALL_DEVICES, payload), wire);
    }

    // A payload above 1001 bytes, or a length set by hand above 1019, would write past
    // the 1024-byte buffer every sender uses: it is cut to the largest frame.
    void oversizedFrameStaysInItsBuffer() {
        QByteArray big(1500, 'x');
        new_standard_msg_t msg = App_Module_format_build(Cmd_Type_uwb_transport, Cmd_Direct_C_Req, ADDR_ALL_DEVICES,
                                                         reinterpret_cast<uint8_t*>(big.data()), 1500);
        // The 1500-byte payload is cut so that the length field holds the largest allowed value.
        QCOMPARE(int(msg.length), FRAME_MAX_LENGTH_FIELD);
        // A heap block of exactly 1024 bytes, so any write beyond the frame limit falls outside
        // the allocation.
        uint8_t* out = new uint8_t[1024];
        QCOMPARE(App_Module_format_conver_uint8(msg, out), 1024);
        // The cut frame is still one that the new-generation DEO decoder accepts whole.
        Receiver r(Deo, true);
        r.feed(QByteArray(reinterpret_cast<char*>(out), 1024));
        QCOMPARE(r.units.size(), 1);
        // A length set by hand beyond any frame size still converts to no more than 1024 bytes.
        msg.length = 0xFFFF;
        QCOMPARE(App_Module_format_conver_uint8(msg, out), 1024);
        delete[] out;
    }

    // Streams fed byte by byte through a view-like receiver: which units come out, at
    // which byte, with which pending length, and how many bad-frame messages.
    void decodeStream_data() {
        QTest::addColumn<int>("family");
        QTest::addColumn<bool>("newVersion");
        QTest::addColumn<QByteArray>("stream");
        QTest::addColumn<QList<QByteArray>>("units");
        QTest::addColumn<QList<long>>("doneAt");
        QTest::addColumn<QList<int>>("rawLens");
        QTest::addColumn<int>("badFrameMessages");

        const QByteArray getver = getverFrame();
        const QByteArray reset = hex("2A 13 00 EEEEEEEEEEEEEEEE DDDDDDDDDDDDDDDD 10 04 01 15 23");
        // Each family's new-generation decoder finishes GETVER at position 30 and reports the
        // plain length 31, with no flag bit.
        for (int f : {Twr, Aoa, Deo, Rtk}) {
            const char* names[] = {"twr", "aoa", "deo", "rtk"};
            QTest::addRow("%s: GETVER frame", names[f])
                << f << true << getver << QList<QByteArray>{getver} << QList<long>{30} << QList<int>{31} << 0;
        }
        // DEO decodes new frames even when the generation flag is false.
        QTest::newRow("deo ignores the generation flag")
            << int(Deo) << false << getver << QList<QByteArray>{getver} << QList<long>{30} << QList<int>{31} << 0;
        QTest::newRow("reset request") << int(Twr) << true << reset << QList<QByteArray>{reset} << QList<long>{23}
                                       << QList<int>{24} << 0;

        // The noise holds footer and CR LF bytes but no '*', so all eight bytes are skipped and
        // the frame finishes at 8 + 30 = 38.
        const QByteArray garbage = hex("00 FF 23 0D 0A 41 42 43");
        QTest::newRow("garbage before a frame")
            << int(Aoa) << true << garbage + getver << QList<QByteArray>{getver} << QList<long>{38}
            << QList<int>{31} << 0;

        // Byte 29 is the one just before the footer at 30. Changing it fails the check, so the
        // frame is dropped with one report, and the second copy finishes at 31 + 30 = 61.
        QByteArray badCheck = getver;
        badCheck[29] = char(0x11);
        QTest::newRow("bad check, then a good frame")
            << int(Twr) << true << badCheck + getver << QList<QByteArray>{getver} << QList<long>{61}
            << QList<int>{31} << 1;
        // A wrong footer also drops the frame with one report.
        QByteArray badFooter = getver;
        badFooter[30] = '$';
        QTest::newRow("missing footer, then a good frame")
            << int(Deo) << true << badFooter + getver << QList<QByteArray>{getver} << QList<long>{61}
            << QList<int>{31} << 1;

        const QByteArray max = frameWithPayload(1001);
        QTest::newRow("length field 1019 is delivered")
            << int(Deo) << true << max << QList<QByteArray>{max} << QList<long>{1023} << QList<int>{1024} << 0;
        // Length 1020: refused after its third byte; the rest of it (no '*' inside) is skipped.
        const QByteArray over = frameWithPayload(1002);
        // over is 1025 bytes long, so the GETVER frame after it finishes at 1025 + 30.
        QTest::newRow("length field 1020 is refused")
            << int(Deo) << true << over + getver << QList<QByteArray>{getver}
            << QList<long>{long(over.size()) + 30} << QList<int>{31} << 0;

        // A length field of 0 is still accepted: the five bytes form a unit done at 4, and the
        // GETVER frame after it finishes at 5 + 30 = 35.
        const QByteArray tiny = hex("2A 00 00 00 23");
        QTest::newRow("length field below 18 is delivered")
            << int(Twr) << true << tiny + getver << QList<QByteArray>{tiny, getver} << QList<long>{4, 35}
            << QList<int>{5, 31} << 0;
        // Back to back, the 24-byte reset frame ends at 31 + 23 = 54.
        QTest::newRow("two frames in a row")
            << int(Aoa) << true << getver + reset << QList<QByteArray>{getver, reset} << QList<long>{30, 54}
            << QList<int>{31, 24} << 0;

        // Old generation.
        QTest::newRow("old twr: text line") << int(Twr) << false << hex("4F 4B 0D 0A")
                                            << QList<QByteArray>{"OK\r\n"} << QList<long>{3} << QList<int>{0x8004}
                                            << 0;
        const QByteArray bin = oldTwrBinaryWithCrLfInside();
        // The binary frame finishes at 100 despite the CR LF in its fields, and the text line then
        // finishes at 101 + 3 = 104.
        QTest::newRow("old twr: binary frame with CR LF inside")
            << int(Twr) << false << bin + "OK\r\n" << QList<QByteArray>{bin, "OK\r\n"} << QList<long>{100, 104}
            << QList<int>{0x8000 | 101, 0x8004} << 0;
        QByteArray binNoEnd = bin;
        // Overwriting byte 99 breaks the CR LF that closes the binary frame, so that frame yields
        // nothing and only the text line comes out.
        binNoEnd[99] = 'x';
        QTest::newRow("old twr: binary frame without CR LF is dropped")
            << int(Twr) << false << binNoEnd + "OK\r\n" << QList<QByteArray>{"OK\r\n"} << QList<long>{104}
            << QList<int>{0x8004} << 0;
        // 1024 bytes with no CR LF fill the buffer and are dropped. The line that follows is still
        // found, done at 1027.
        QTest::newRow("old twr: 1024 bytes without CR LF are dropped")
            << int(Twr) << false << QByteArray(1024, 'a') + "OK\r\n" << QList<QByteArray>{"OK\r\n"}
            << QList<long>{1027} << QList<int>{0x8004} << 0;
        // Old AoA delivers a CmdM:4 line as 10 text bytes, raw 0x800A.
        QTest::newRow("old aoa: a CmdM:4 line is a text line")
            << int(Aoa) << false << QByteArray("CmdM:4,1\r\n") << QList<QByteArray>{"CmdM:4,1\r\n"}
            << QList<long>{9} << QList<int>{0x800A} << 0;
        // Old TWR treats a CmdM:4 start as a binary frame and waits for all 101 bytes, so ten
        // bytes give no unit.
        QTest::newRow("old twr: a short CmdM:4 line waits for 101 bytes")
            << int(Twr) << false << QByteArray("CmdM:4,1\r\n") << QList<QByteArray>{} << QList<long>{}
            << QList<int>{} << 0;
        // Old AoA ends a unit at the first CR LF. In the GETVER frame that is the end of the
        // eight-byte text payload, at bytes 27 and 28, so the unit is the first 29 bytes.
        QTest::newRow("old aoa: a new frame is cut at the CR LF inside it")
            << int(Aoa) << false << getver << QList<QByteArray>{getver.left(29)} << QList<long>{28}
            << QList<int>{0x8000 | 29} << 0;
    }
    void decodeStream() {
        QFETCH(int, family);
        QFETCH(bool, newVersion);
        QFETCH(QByteArray, stream);
        QFETCH(QList<QByteArray>, units);
        QFETCH(QList<long>, doneAt);
        QFETCH(QList<int>, rawLens);
        QFETCH(int, badFrameMessages);

        Receiver r(Family(family), newVersion);
        r.feed(stream);
        QCOMPARE(r.units, units);
        QCOMPARE(r.doneAt, doneAt);
        // The decoder's lengths are uint16_t; they are widened here to match the int column.
        QList<int> lens;
        for (uint16_t l : r.rawLens)
            lens.append(l);
        QCOMPARE(lens, rawLens);
        // Only messages carrying the bad-frame tag are counted; other messages do not count.
        QCOMPARE(g_messages.filter("异常数据1").size(), badFrameMessages);
        if (badFrameMessages) {
            // received check, computed check, footer
            QVERIFY2(g_messages.first().contains(QRegularExpression("^异常数据1 \\d+ \\d+ \\d+$")),
                     qPrintable(g_messages.first()));
        }
        // Old TWR and AoA may rest in the middle of a line, so only the other cases must end in
        // state 0.
        if (newVersion || family == Deo || family == Rtk)
            QCOMPARE(int(r.rx.state), 0); // every row ends on a frame boundary
    }

    void lengthLimit_data() {
        QTest::addColumn<int>("lengthField");
        QTest::addColumn<int>("stateAfterThird");
        QTest::newRow("1019") << 1019 << 3;
        QTest::newRow("1020") << 1020 << 0;
        QTest::newRow("0xFFFF") << 0xFFFF << 0;
        QTest::newRow("0") << 0 << 3;
    }
    void lengthLimit() {
        QFETCH(int, lengthField);
        QFETCH(int, stateAfterThird);
        Receiver r(Twr, true);
        // A start byte followed by the two length bytes, low byte first; for example, 1020 is sent
        // as 0xFC then 0x03.
        r.feed(QByteArray("*") + char(lengthField & 0xFF) + char(lengthField >> 8));
        // An accepted length leaves the decoder in state 3. A refused length puts it back to 0
        // with tmp_len cleared and logs nothing. A length of 0 passes, as the below-18 row of
        // decodeStream also shows.
        QCOMPARE(int(r.rx.state), stateAfterThird);
        if (stateAfterThird == 0)
            QCOMPARE(int(r.rx.tmp_len), 0);
        QVERIFY(g_messages.isEmpty());
    }

    // A decoder state this decoder cannot have left behind (the caller's state record
    // overwritten) restarts the hunt at the byte in hand: the next frame comes through
    // whole, with nothing written or checked outside the frame being collected.
    void impossibleStateRestarts_data() {
        QTest::addColumn<int>("state");
        QTest::addColumn<int>("totalLen");
        QTest::addColumn<int>("tmpLen");
        QTest::newRow("unknown state") << 9 << 0 << 0;
        QTest::newRow("collecting without a size") << 3 << 0 << 0;
        QTest::newRow("collected past the size") << 3 << 31 << 900;
        QTest::newRow("count at the buffer end") << 3 << 1024 << 1024;
        QTest::newRow("size past the buffer") << 3 << 2000 << 10;
        QTest::newRow("length byte at a wrong place") << 1 << 0 << 700;
        QTest::newRow("high length byte at a wrong place") << 2 << 0 << 0;
    }
    void impossibleStateRestarts() {
        QFETCH(int, state);
        QFETCH(int, totalLen);
        QFETCH(int, tmpLen);
        for (int f : {Twr, Aoa, Deo, Rtk}) {
            Receiver r(Family(f), true);
            // The state record is overwritten after construction, so the first GETVER byte meets
            // the impossible state. For every family, the whole frame must still come out and
            // leave state 0.
            r.rx.state = uint8_t(state);
            r.rx.total_len = uint16_t(totalLen);
            r.rx.tmp_len = uint16_t(tmpLen);
            r.feed(getverFrame());
            QCOMPARE(r.units, QList<QByteArray>{getverFrame()});
            QCOMPARE(int(r.rx.state), 0);
        }
        // Restarting is silent: no bad-frame report is logged.
        QVERIFY(g_messages.isEmpty());
    }

    // The old generation keeps a finished line until the caller clears the pending length.
    void oldLineHeldUntilCleared() {
        Rx_Uart_Flag_t rx;
        char buf[1024] = {};
        uint16_t len = 0;
        const QByteArray okLine = hex("4F 4B 0D 0A");
        for (int i = 0; i < 4; ++i)
            QCOMPARE(ProcessTwr_readData(false, uint8_t(okLine[i]), buf, &len, &rx), i == 3);
        QCOMPARE(int(len), 0x8004);
        // While len still holds 0x8004, the decoder drops new bytes and keeps the buffer as it
        // was.
        QCOMPARE(ProcessTwr_readData(false, 'X', buf, &len, &rx), false);
        QCOMPARE(int(len), 0x8004);
        QCOMPARE(QByteArray(buf, 5), QByteArray("OK\r\n\0", 5));
        // Clearing len, as Receiver::feed does, lets the next byte start a new line at buf[0],
        // with no flag bit in the length.
        len = 0;
        QCOMPARE(ProcessTwr_readData(false, 'Y', buf, &len, &rx), false);
        QCOMPARE(int(len), 1);
        QCOMPARE(buf[0], 'Y');
    }

    // Any device payload, wrapped by the device side, cut into random chunks between
    // noise, comes out of the decoder unchanged, and the payload reader gives back
    // every field (re-encoding the decoded record restores the wire bytes).
    void roundTrip_data() {
        // Type values of 1000 and above tell apart records that share a wire type; type % 1000 is
        // what goes into the frame.
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("size");
        QTest::addColumn<QList<int>>("boolOffsets");
        QTest::newRow("twr position") << int(Cmd_Type_uwb_position) << TWR_POSITION_SIZE << QList<int>{};
        // Offset 51 of this payload is cut to 0 or 1 below, so that the random byte there can
        // survive decoding and re-encoding.
        QTest::newRow("module twr position") << int(Cmd_Type_uwb_mposition) << M_TWR_POSITION_SIZE
                                             << QList<int>{51};
        QTest::newRow("aoa position") << int(Cmd_Type_uwb_position) + 1000 << AOA_POSITION_SIZE << QList<int>{};
        QTest::newRow("aoa rssi position") << int(Cmd_Type_aoa_rssi_position) << AOA_RSSI_POSITION_SIZE
                                           << QList<int>{};
        QTest::newRow("aoa 360 position") << int(Cmd_Type_aoa_muliAngleRssi_position) << AOA_MULI_POSITION_SIZE
                                          << QList<int>{};
        QTest::newRow("deo position") << int(Cmd_Type_uwb_position) + 2000 << DEO_POSITION_SIZE << QList<int>{};
        QTest::newRow("deo high-rate position") << int(Cmd_Type_deo_position_high) << DEO_HPOSITION_SIZE
                                                << QList<int>{};
        QTest::newRow("zara position") << int(Cmd_Type_zara_position) << ZARA_POSITION_SIZE << QList<int>{};
        QTest::newRow("tag custom data") << int(Cmd_Type_uwb_transport) << TS_T2A_CUSTOM_SIZE << QList<int>{};
        QTest::newRow("coordinate sync") << int(Cmd_Type_uwb_transport) + 1000 << TS_A2T_COORD_SIZE
                                         << QList<int>{};
    }
    void roundTrip() {
        QFETCH(int, type);
        QFETCH(int, size);
        QFETCH(QList<int>, boolOffsets);

        // Payload reader, then the device side's writer of the same record.
        std::function<QByteArray(const uint8_t*, int)> reencode;
        // Each case pairs the payload reader under test with the device side's writer of the same
        // record.
        switch (type) {
        case Cmd_Type_uwb_position:
            reencode = [](const uint8_t* p, int n) { return devsim::twrPositionPayload(twr_position_decode(p, n)); };
            break;
        case Cmd_Type_uwb_mposition:
            reencode = [](const uint8_t* p, int n) { return devsim::mTwrPositionPayload(m_twr_position_decode(p, n)); };
            break;
        case Cmd_Type_uwb_position + 1000:
            reencode = [](const uint8_t* p, int n) { return devsim::aoaPositionPayload(aoa_position_decode(p, n)); };
            break;
        case Cmd_Type_aoa_rssi_position:
            reencode = [](const uint8_t* p, int n) {
                return devsim::aoaRssiPositionPayload(aoa_rssi_position_decode(p, n));
            };
            break;
        case Cmd_Type_aoa_muliAngleRssi_position:
            reencode = [](const uint8_t* p, int n) {
                return devsim::aoaMuliAngleRssiPayload(aoa_MuliAngleRssi_position_decode(p, n));
            };
            break;
        case Cmd_Type_uwb_position + 2000:
            reencode = [](const uint8_t* p, int n) { return devsim::deoPositionPayload(deo_position_decode(p, n)); };
            break;
        case Cmd_Type_deo_position_high:
            reencode = [](const uint8_t* p, int n) { return devsim::deoHPositionPayload(deo_hposition_decode(p, n)); };
            break;
        case Cmd_Type_zara_position:
            reencode = [](const uint8_t* p, int n) { return devsim::zaraPositionPayload(zara_position_decode(p, n)); };
            break;
        case Cmd_Type_uwb_transport:
            reencode = [](const uint8_t* p, int n) { return devsim::t2aCustomPayload(ts_T2A_custom_decode(p, n)); };
            break;
        // Only the coordinate sync row, uwb_transport + 1000, reaches the default.
        default:
            reencode = [](const uint8_t* p, int n) { return devsim::a2tCoordPayload(ts_A2T_coord_decode(p, n)); };
            break;
        }

        // The seed depends on the row, so each run of a row draws the same payloads.
        std::mt19937 gen(uint32_t(type * 7919 + size));
        std::uniform_int_distribution<int> byte(0, 255);
        QList<QByteArray> payloads, frames;
        QByteArray stream;
        for (int k = 0; k < 20; ++k) {
            QByteArray payload(size, '\0');
            for (int i = 0; i < size; ++i)
                payload[i] = char(byte(gen));
            for (int off : boolOffsets)
                payload[off] = char(payload[off] & 1);
            payloads.append(payload);
            // Each record gets its own source address, k added to a fixed base, so the checks
            // below tie each unit to its payload.
            const QByteArray f = devsim::deviceFrame(uint8_t(type % 1000), 0x1122334455667788ull + k, payload);
            frames.append(f);
            // Up to two noise letters from 'A' (0x41) on precede each frame. None of them equals
            // '*', so they never start a false frame.
            stream += QByteArray(k % 3, char(0x41 + k)) + f; // noise without '*' between frames
        }
        // Four chunkings of one stream, with chunks of 1 to 97 bytes, so frame boundaries land at
        // many points within chunks.
        for (uint32_t seed : {1u, 2u, 3u, 99u}) {
            // The new-generation TWR decoder serves every record type in this test.
            Receiver r(Twr, true);
            for (const QByteArray& chunk : devsim::Chunker::random(stream, seed, 1, 97))
                r.feed(chunk);
            QCOMPARE(r.units, frames);
            for (int k = 0; k < r.units.size(); ++k) {
                const uint8_t* fb = reinterpret_cast<const uint8_t*>(r.units[k].constData());
                // The frame helpers must give back the payload size, wire type and source address
                // that each frame was built with.
                QCOMPARE(frame_payload_len(fb, r.units[k].size()), size);
                QCOMPARE(int(frame_type(fb, r.units[k].size())), type % 1000);
                QCOMPARE(frame_source_addr(fb, r.units[k].size()), 0x1122334455667788ull + k);
                const QByteArray back = reencode(frame_payload(fb), size);
                if (back != payloads[k]) {
                    // Report the first differing offset.
                    int at = 0;
                    while (at < size && back[at] == payloads[k][at])
                        ++at;
                    QFAIL(qPrintable(QString("record %1 differs at payload offset %2").arg(k).arg(at)));
                }
            }
        }
    }

    // The old TWR frame through the old decoder and back through its reader.
    void oldTwrFrameRoundTrip() {
        twr_old_General_t g = devsim::zeroed<twr_old_General_t>();
        g.timer = 123456;
        g.tagid = 7;
        g.ancid = 2;
        g.seq = 9;
        g.mask = 0x05;
        g.rawrange[0] = 1500;
        g.rawrange[2] = -5;
        g.kalman_enable = true;
        g.kalmanrange[7] = 99;
        g.pos_enable = true;
        g.dimen = 2;
        g.ancmask = 0x0F;
        g.Coord_valid = true;
        g.pos_loc = {1.25f, -2.5f, 0.75f};
        const QByteArray wire = devsim::oldTwrFrame(g);
        QCOMPARE(wire.size(), OLD_TWR_FRAME_SIZE);
        Receiver r(Twr, false);
        // Chunk boundaries fall inside the frame, so the old decoder's state must carry across
        // feeds.
        for (const QByteArray& c : devsim::Chunker::bySizes(wire, {1, 5, 60, 2}))
            r.feed(c);
        QCOMPARE(r.units.size(), 1);
        const twr_old_standard_t d =
            twr_old_standard_decode(reinterpret_cast<const uint8_t*>(r.units[0].constData()), r.units[0].size());
        QCOMPARE(QByteArray(d.header, 6), QByteArray("CmdM:4"));
        // Re-encoding with the decoded length and check byte reproduces every wire byte.
        QCOMPARE(devsim::oldTwrFrame(d.gerneal_para, d.length, d.check), wire);
        QCOMPARE(d.gerneal_para.rawrange[2], -5);
        QCOMPARE(d.gerneal_para.pos_loc.y, -2.5f);
    }

    // Fixed byte positions of the device records, so that a layout mistake shared by
    // both sides cannot hide.
    void recordLayout() {
        // Coordinate sync for tag 0x0102 at (1.25, -2.5, 0) and UTC 1,700,028,800.
        ts_A2T_coord_t c{Transport_A2T_RespCoord, 0x0102, {1.25f, -2.5f, 0.0f, 1700028800u}};
        uint8_t out[TS_A2T_COORD_SIZE];
        // The encoder returns the count of bytes it wrote. The expected bytes fix the position of
        // the type, the tag and each field.
        QCOMPARE(ts_A2T_coord_encode(c, out), 19);
        QCOMPARE(QByteArray(reinterpret_cast<char*>(out), 19),
                 hex("03 02 01 00 00 A0 3F 00 00 20 C0 00 00 00 00 80 61 54 65"));

        QByteArray twr(TWR_POSITION_SIZE, '\0');
        // Slot ranges start at offset 13 and are four bytes apart, so slot 15 begins at 13 + 60 =
        // 73.
        twr[13] = char(123);                     // slot 0 range, centimetres
        twr[13 + 4 * 15] = char(1);              // slot 15 range
        // The mask is little-endian at offsets 9 and 10, so 0x01, 0x80 reads as 0x8001.
        twr[9] = char(0x01), twr[10] = char(0x80); // mask bits 0 and 15
        twr[75] = 1;
        // Battery 420 shifted to bit 4, plus bits 25 and 26: 6720 + 33554432 + 67108864 =
        // 100670016. This decodes below as battery 420, dev_type 3 and every flag clear.
        const uint32_t status = (420u << 4) | (1u << 25) | (1u << 26);
        for (int i = 0; i < 4; ++i)
            twr[104 + i] = char(status >> (8 * i));
        twr[108] = char(0x80), twr[109] = char(0x3F); // a_x 0x3F80
        const twr_position_t t = twr_position_decode(reinterpret_cast<const uint8_t*>(twr.constData()), twr.size());
        QCOMPARE(int(t.tof[0].dist), 123);
        QCOMPARE(int(t.tof[15].dist), 1);
        QCOMPARE(int(t.tag_mask), 0x8001);
        QCOMPARE(int(t.pos.tag_res), 1);
        QCOMPARE(int(t.t2a_sensor.a_x), 0x3F80);
        const tag_detail_para_t s = tag_detail_para_decode(t.t2a_sensor.tag_detailpara);
        QCOMPARE(int(s.battery_val), 420);
        QCOMPARE(int(s.dev_type), 3);
        QVERIFY(!s.is_alarm && !s.is_lowbattery && !s.is_chrg && !s.is_tdby);

        // ZARA peer word: dev_mode in the low two bits of byte 0, dev_type in bits 2-4 of byte 4.
        const uint8_t zw[8] = {0x05, 0x00, 0x00, 0x00, 0x08, 0, 0, 0};
        // Byte 0 is 0x05, whose low two bits give dev_mode 1 and whose bit 2 gives dev_id 1. Byte
        // 4 is 0x08, whose bits 2-4 give dev_type 2.
        const devPara_zara_t z = devPara_zara_decode(rd_u64le(zw));
        QCOMPARE(int(z.dev_mode), 1);
        QCOMPARE(z.dev_id, 1u);
        QCOMPARE(int(z.dev_type), 2);

        // A short payload reads zeros past its end, never the bytes behind it.
        QByteArray shortZara = QByteArray(16, '\x01') + QByteArray(200, '\x7F');
        const zara_position_t zp =
            zara_position_decode(reinterpret_cast<const uint8_t*>(shortZara.constData()), 16);
        QCOMPARE(int(zp.onlineCnt), 1);
        // The first peer's word lies beyond the 16 bytes, so it reads as 0 rather than as 0x7F
        // bytes.
        QCOMPARE(zp.tof_Ax[0].dev_para, 0ull);

        // Custom data: the usable length is bounded by what arrived and by 128.
        QByteArray custom(8 + 10, '\0');
        custom[0] = char(Transport_T2A_Data);
        custom[7] = char(200);
        const ts_T2A_custom_t cu = ts_T2A_custom_decode(reinterpret_cast<const uint8_t*>(custom.constData()),
                                                        custom.size());
        // tsLen keeps the declared 200, while tsAvail is the smallest of 200, the 10 bytes that
        // arrived, and 128.
        QCOMPARE(int(cu.tsLen), 200);
        QCOMPARE(int(cu.tsAvail), 10);
    }

    // Bit-field words: every defined bit survives decode and re-encode.
    void statusWords() {
        std::mt19937 gen(7);
        for (int i = 0; i < 2000; ++i) {
            const uint32_t w = gen();
            const uint64_t w64 = (uint64_t(gen()) << 32) | gen();
            // The masks keep the defined bits: 28 for the tag detail word, 27 for the DEO word, 13
            // for the second DEO word and 39 for the ZARA word. Bits outside them come back as 0.
            QCOMPARE(devsim::tagDetailWord(tag_detail_para_decode(w)), w & 0x0FFFFFFFu);
            QCOMPARE(devsim::deoDevWord(deo_dev_para_decode(w)), w & 0x07FFFFFFu);
            QCOMPARE(devsim::deoDev2Word(deo_dev2_para_decode(uint16_t(w))), uint16_t(w & 0x1FFF));
            QCOMPARE(devsim::zaraDevWord(devPara_zara_decode(w64)), w64 & ((1ull << 39) - 1));
        }
    }

    // "length - 18" is guarded for the callers: a short length field gives 0, a lying
    // one never more than the frame holds.
    void payloadLength_data() {
        QTest::addColumn<QByteArray>("frame");
        QTest::addColumn<int>("payloadLen");
        QTest::newRow("GETVER") << getverFrame() << 8;
        QTest::newRow("length 0") << hex("2A 00 00 00 23") << 0;
        // Length fields 0 and 17 are below the 18 header and check bytes, so both give payload
        // length 0.
        QTest::newRow("length 17") << hex("2A 11 00") + QByteArray(17, '\0') + hex("00 23") << 0;
        QByteArray lying = getverFrame();
        // 0xF0 claims 240 bytes, more than the 31 in the frame, so the result is capped at what
        // the frame holds: 31 - 23 = 8.
        lying[1] = char(0xF0);
        QTest::newRow("length above the frame") << lying << 8;
        // Two bytes cannot hold the whole length field.
        QTest::newRow("too short to hold a length") << hex("2A 1A") << 0;
    }
    void payloadLength() {
        QFETCH(QByteArray, frame);
        QFETCH(int, payloadLen);
        QCOMPARE(frame_payload_len(reinterpret_cast<const uint8_t*>(frame.constData()), frame.size()), payloadLen);
    }

    void chunker() {
        const QByteArray s(1000, 'z');
        for (uint32_t seed : {0u, 5u}) {
            const QList<QByteArray> a = devsim::Chunker::random(s, seed, 3, 17);
            // The same seed gives the same chunks, so a failure found with random chunking can be
            // replayed.
            QCOMPARE(devsim::Chunker::random(s, seed, 3, 17), a);
            int total = 0;
            for (int i = 0; i < a.size(); ++i) {
                total += a[i].size();
                // Only the last chunk may fall short of the minimum of 3.
                if (i + 1 < a.size())
                    QVERIFY(a[i].size() >= 3 && a[i].size() <= 17);
            }
            QCOMPARE(total, s.size());
        }
        const QList<QByteArray> b = devsim::Chunker::bySizes("abcdefg", {1, 2, 0});
        QCOMPARE(b, (QList<QByteArray>{"a", "bc", "d", "e", "fg"}));
    }

    // The device side's reader finds the PC's frames between noise and bad frames.
    void frameReader() {
        QByteArray bad = getverFrame();
        // Zeroing byte 29 breaks the check of the first frame, and the '*' at the end of the noise
        // starts a false frame before it.
        bad[29] = 0;
        const QByteArray stream = QByteArray("noise*") + bad + getverFrame() + devsim::pcFrame(5, 2, 0x42, "xy");
        devsim::FrameReader reader;
        QList<devsim::ParsedFrame> got;
        for (const QByteArray& c : devsim::Chunker::random(stream, 4, 1, 9))
            got += reader.feed(c);
        // Only the good GETVER frame and the two-byte frame to address 0x42 come through.
        QCOMPARE(got.size(), 2);
        QCOMPARE(got[0].payload, QByteArray("GETVER\r\n"));
        QCOMPARE(got[0].dst, ADDR_ALL_DEVICES);
        QCOMPARE(got[1].type, uint8_t(5));
        QCOMPARE(got[1].dst, 0x42ull);
        QCOMPARE(got[1].payload, QByteArray("xy"));
    }
};

UWB_TEST_MAIN(TestCodec)
#include "tst_codec.moc"
