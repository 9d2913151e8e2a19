// The shared records: every field starts defined (listed default, else zero/false/empty),
// even in memory that held garbage before, and the frame record travels through queued
// signals between threads.

#include "struct_def.h"
#include "testsupport.h"
#include "view_def.h"

#include <QObject>
#include <QThread>
#include <QtTest>

#include <cstring>
#include <new>

namespace {

// Constructs T in storage that was filled with a non-zero pattern first, so a field without
// an initialiser shows up as garbage instead of as a lucky zero.
template <typename T> class OnGarbage {
public:
    // Fills the raw bytes with 0xA5 before building T there. `new (m_storage) T`
    // default-initialises, so every field needs its own initialiser or constructor to lose the
    // pattern; a missed one reads back as 0xA5 bytes rather than zero.
    OnGarbage() {
        std::memset(m_storage, 0xA5, sizeof m_storage);
        m_obj = new (m_storage) T;
    }
    // Placement new gives no owner to free, so the destructor is run by hand. The storage is a
    // plain member and goes with this object.
    ~OnGarbage() { m_obj->~T(); }
    T& operator*() { return *m_obj; }
    T* operator->() { return m_obj; }

private:
    // alignas(T) keeps the placement construction legal for types holding doubles or pointers.
    // sizeof(T) leaves no slack, so the pattern covers exactly the object's bytes.
    alignas(T) unsigned char m_storage[sizeof(T)];
    T* m_obj;
};

// Exact comparison on purpose: a default must be zero, not merely close to it. Negative zero also
// passes.
bool isOrigin(const vec3d_t& v) { return v.x == 0.0 && v.y == 0.0 && v.z == 0.0; }

// Receives frames on a worker thread and hands back what arrived.
class FrameSink : public QObject {
    Q_OBJECT
public:
    // Written only by take() on the worker thread. The test reads it after worker.wait(), so the
    // two threads never touch it at once.
    CommunicationData_t received;
    ConnectionState state = Disconnected;
    QThread* seenOn = nullptr;
public slots:
    // Under the queued connection this runs on the thread the sink lives on. It records that
    // thread for the later check, then emits taken(), which is queued back to the test thread.
    void take(CommunicationData_t data) {
        received = data;
        seenOn = QThread::currentThread();
        emit taken();
    }
    // Same hand-back as take(), so each delivered signal adds one to the counter the test waits
    // on.
    void takeState(ConnectionState s) {
        state = s;
        emit taken();
    }
signals:
    void taken();
};

class FrameSource : public QObject {
    Q_OBJECT
signals:
    // Passed by value across a queued connection. Qt must then know the type as a metatype, which
    // registerSharedMetaTypes() is called for.
    void frame(CommunicationData_t data);
    void connectState(ConnectionState state);
};

} // namespace

class tst_records : public QObject {
    Q_OBJECT

private slots:
    void baseSettingsDefaults();
    void linkRecordsDefaults();
    void communicationDataCopy_data();
    void communicationDataCopy();
    void solverChoice_data();
    void solverChoice();
    void twrRecordsStartDefined();
    void aoaRecordsStartDefined();
    void zaraRecordStartsDefined();
    void framesCrossThreads();
};

// Uses OnGarbage, so each expected value comes from the record's own initialisers and not from
// memory that happened to be zero.
void tst_records::baseSettingsDefaults() {
    // A view without a settings file shows a 20 x 10 m area from (0, 0) with a 1 m grid,
    // axes, origin marker, tracks of 10 points and every show switch on.
    OnGarbage<s_twr_para_t> p;
    QCOMPARE(p->map.path, QString());
    QCOMPARE(p->map.X_offset, 0);
    QCOMPARE(p->map.Y_offset, 0);
    QCOMPARE(p->map.X_scale, 1.0);
    QCOMPARE(p->map.Y_scale, 1.0);
    QVERIFY(!p->map.X_turn && !p->map.Y_turn);
    QCOMPARE(p->grid.grid_H, 1.0);
    QCOMPARE(p->grid.grid_W, 1.0);
    QVERIFY(p->grid.gird_Show);
    QCOMPARE(p->coord.coord_X, 0.0);
    QCOMPARE(p->coord.coord_Y, 0.0);
    QCOMPARE(p->coord.coord_W, 20.0);
    QCOMPARE(p->coord.coord_H, 10.0);
    QVERIFY(p->coord.coord_Show);
    QVERIFY(p->origin.origin_Show);
    QCOMPARE(p->track.track_num, 10);
    QVERIFY(p->track.track_Show);
    QVERIFY(p->show.show_AncIco && p->show.show_AncName && p->show.show_TagName && p->show.show_AncDist);

    const arithmetic_t& a = p->arithmetic;
    QCOMPARE(a.paraA, 1.0);
    QCOMPARE(a.paraB, 0.0);
    QVERIFY(a.distKalman);
    QCOMPARE(int(a.dimen), int(Cfg_Dimension_Two));
    QCOMPARE(int(a.method), int(Cfg_Arithmetic_TS_SMOOTH));
    QCOMPARE(a.smoothSigma, 10);
    QCOMPARE(a.kalmanAlpha, 0.02);
    QCOMPARE(a.kalmanDt, 0.02);
    // Six Kalman noise terms share one default, so a single loop checks them all.
    for (double q : {a.kalmanQx, a.kalmanQy, a.kalmanQz, a.kalmanRx, a.kalmanRy, a.kalmanRz})
        QCOMPARE(q, 0.001);
    QVERIFY(!a.sysntag);

    QCOMPARE(p->third_connect.IP, QStringLiteral("127.0.0.1"));
    QCOMPARE(p->third_connect.port, 8888);
    QVERIFY(!p->third_connect.is_auto_connect);
    QVERIFY(!p->third_connect.state); // false until the client reports a connection
    QCOMPARE(p->anc_connect.IP, QStringLiteral("127.0.0.1"));
    QCOMPARE(p->anc_connect.port, 8080);
    QVERIFY(!p->anc_connect.is_auto_connect);
    QVERIFY(!p->anc_connect.state);
    QCOMPARE(p->motion.motion_times, 20);
    QVERIFY(p->motion.motion_judge);

    const scatter3D_t& s = p->scatter3D;
    QVERIFY(!s.enable);
    QCOMPARE(s.track_num, 100);
    QCOMPARE(s.theme, 1);
    QCOMPARE(s.horAngle, 5);
    QCOMPARE(s.verAngle, 0);
    QCOMPARE(s.dotsize, 0.1);
    QCOMPARE(s.scale, 120);
    QVERIFY(!s.show_shadow);
    QVERIFY(s.show_axisName && s.show_axisAnc);
    QCOMPARE(s.x_min, 0.0);
    QCOMPARE(s.x_max, 5.0);
    QCOMPARE(s.y_min, 0.0);
    QCOMPARE(s.y_max, 5.0);
    QCOMPARE(s.z_min, 0.0);
    QCOMPARE(s.z_max, 5.0);

    // Copies are independent values.
    s_twr_para_t copy = *p;
    // QString copies share data until written. Changing the copy detaches it and must leave the
    // original's address and path untouched.
    copy.third_connect.IP = QStringLiteral("10.0.0.1");
    copy.map.path = QStringLiteral("floor.png");
    QCOMPARE(p->third_connect.IP, QStringLiteral("127.0.0.1"));
    QCOMPARE(p->map.path, QString());
}

void tst_records::linkRecordsDefaults() {
    // The whole byte buffer must start zeroed, not only len. A frame shorter than the buffer then
    // leaves known bytes after its end.
    OnGarbage<CommunicationData_t> d;
    QCOMPARE(int(d->len), 0);
    for (char c : d->buf)
        QCOMPARE(int(c), 0);

    OnGarbage<cmd_t> c;
    QCOMPARE(c->cmd_type, 0);
    QVERIFY(c->detail_cmd.isEmpty());
    QCOMPARE(c->fault_idx, 0);

    OnGarbage<Net_t> n;
    QVERIFY(n->IP.isEmpty());
    QCOMPARE(int(n->port), 0);

    // Fixed numbers, since the state may be stored or compared as an int elsewhere.
    QCOMPARE(int(Disconnected), 0);
    QCOMPARE(int(Connected), 1);
}

void tst_records::communicationDataCopy_data() {
    QTest::addColumn<int>("len");
    QTest::addColumn<bool>("accepted");
    // The rows bracket the buffer size: 1024 bytes fill it, and 1025 is one over. A 14-bit length
    // field can claim up to 0x3FFF, far past the limit.
    QTest::newRow("empty") << 0 << true;
    QTest::newRow("one byte") << 1 << true;
    QTest::newRow("full buffer") << 1024 << true;
    QTest::newRow("one byte too long") << 1025 << false;
    QTest::newRow("14-bit pending length") << 0x3FFF << false;
    QTest::newRow("negative") << -1 << false;
}

void tst_records::communicationDataCopy() {
    QFETCH(int, len);
    QFETCH(bool, accepted);
    // qMax keeps a negative test length from building a QByteArray of negative size. The source is
    // empty and only the length argument is negative.
    QByteArray src(qMax(len, 0), '\0');
    for (int i = 0; i < src.size(); ++i)
        src[i] = char(i * 7 + 1);

    CommunicationData_t d;
    // Non-zero leftovers and a stale length of 77 show that setCommunicationData resets both, on
    // success and on refusal.
    std::memset(d.buf, 0x5A, sizeof d.buf); // leftovers of an earlier frame
    d.len = 77;
    QCOMPARE(setCommunicationData(&d, src.constData(), len), accepted);
    // A refused copy leaves len at 0, not at the 77 from before and not at the requested length.
    // For example, 1025 gives len 0.
    QCOMPARE(int(d.len), accepted ? len : 0);
    if (accepted)
        QCOMPARE(QByteArray(d.buf, d.len), src);
    // Checks from the new length to the end. After a refusal len is 0, so every one of the
    // buffer's bytes must read zero, e.g. all 1024 for the 1025 row.
    for (int i = d.len; i < COMMUNICATION_DATA_SIZE; ++i)
        QCOMPARE(int(d.buf[i]), 0);
}

void tst_records::solverChoice_data() {
    QTest::addColumn<int>("stored");
    QTest::addColumn<int>("used");
    QTest::newRow("averaged trilateration") << 0 << int(Cfg_Arithmetic_TS_AVG);
    QTest::newRow("multi-anchor") << 1 << int(Cfg_Arithmetic_TS_SMOOTH);
    QTest::newRow("least squares") << 2 << int(Cfg_Arithmetic_LS_SMOOTH);
    QTest::newRow("3D Kalman") << 3 << int(Cfg_Arithmetic_NT_KALMAN);
    // Stored values outside 0..3 map to the same solver as 0 rather than to an undefined enum
    // value.
    QTest::newRow("4 falls back") << 4 << int(Cfg_Arithmetic_TS_AVG);
    QTest::newRow("255 falls back") << 255 << int(Cfg_Arithmetic_TS_AVG);
}

void tst_records::solverChoice() {
    QFETCH(int, stored);
    QFETCH(int, used);
    // Cast to uint8_t, so the byte a settings file stores is what reaches arithmeticMethod.
    QCOMPARE(int(arithmeticMethod(uint8_t(stored))), used);
}

// Covers the tag's three parts (engine, hardware/software, view) plus the anchor, distance and
// coordinate records. Every counter, flag, reading and pointer must start at zero, false or empty,
// except first_loc, which starts true.
void tst_records::twrRecordsStartDefined() {
    OnGarbage<twr_Tag_t> t;
    const eg_twrpara_t& eg = t->eg_twrpara;
    QCOMPARE(eg.ridx, 0);
    QVERIFY(!eg.is_Show);
    QVERIFY(eg.tagName.isEmpty() && eg.str_last_Onlinetime.isEmpty());
    QVERIFY(eg.first_loc);
    QVERIFY(isOrigin(eg.pos_loc));
    QVERIFY(!eg.smoothFilter.motionFilterReady);
    QCOMPARE(eg.smoothFilter.filterHisIdx, 0);
    // The smoothing ring is checked slot by slot up to SMOOTH_FILTER_MAX, not just its index. A
    // ring that wrapped would read stale slots.
    for (int i = 0; i < SMOOTH_FILTER_MAX; ++i) {
        QCOMPARE(eg.smoothFilter.smoothXHis[i], 0.0);
        QCOMPARE(eg.smoothFilter.smoothYHis[i], 0.0);
        QCOMPARE(eg.smoothFilter.smoothZHis[i], 0.0);
    }

    const hd_twrpara_t::hw_t& hw = t->hd_twrpara.hw;
    QCOMPARE(hw.timer, 0u);
    QVERIFY(hw.tagid == 0 && hw.ancid == 0 && hw.seq == 0 && hw.mask == 0);
    for (int i = 0; i < TWR_MAX_ANCHORS; ++i) {
        QCOMPARE(hw.range[i], 0);
        QCOMPARE(int(hw.stdNoise[i]), 0);
        QCOMPARE(t->hd_twrpara.sw.kalmanrange[i], 0);
    }
    QVERIFY(!hw.is_alarm && !hw.is_lowbattery);
    QCOMPARE(hw.charge_state, 0);
    QCOMPARE(hw.battery_val, 0.0f);
    QCOMPARE(int(hw.dev_type), 0);
    const hd_twrpara_t::sensor_t& s = hw.sensor;
    QVERIFY(s.a_x == 0 && s.a_y == 0 && s.a_z == 0 && s.g_x == 0 && s.g_y == 0 && s.g_z == 0);
    QVERIFY(s.pitch == 0.0f && s.roll == 0.0f && s.yaw == 0.0f);
    QCOMPARE(int(hw.heartrate), 0);
    QVERIFY(!hw.kalman_enable && !hw.pos_enable && !hw.Coord_valid);
    QVERIFY(hw.dimen == 0 && hw.ancmask == 0);
    QVERIFY(isOrigin(hw.pos_loc));
    QVERIFY(!t->hd_twrpara.sw.Coord_valid);
    QVERIFY(isOrigin(t->hd_twrpara.sw.pos_loc));

    const hd_twrpara_t::rssi_t& r = t->hd_twrpara.rssi;
    QVERIFY(r.maxNoise == 0 && r.firstPathAmp1 == 0 && r.stdNoise == 0 && r.firstPathAmp2 == 0 &&
            r.firstPathAmp3 == 0 && r.maxGrowthCIR == 0 && r.rxPreamCount == 0 && r.firstPath == 0);
    QVERIFY(r.firstPath_Estimating == 0.0f && r.receive_Estimating == 0.0f);

    const vw_twrpara_t& vw = t->vw_twrpara;
    QVERIFY(!vw.histTrack.pre_coord.valid);
    QVERIFY(vw.histTrack.pre_coord.x == 0.0 && vw.histTrack.pre_coord.y == 0.0 &&
            vw.histTrack.pre_coord.z == 0.0);
    QCOMPARE(vw.histTrack.line_idx, 0);
    QVERIFY(vw.histTrack.line.isEmpty());
    QVERIFY(!vw.tagLabel && !vw.ellipse);

    OnGarbage<twr_Anch_t> a;
    QVERIFY(!a->is_Show);
    QVERIFY(a->anchName.isEmpty());
    QVERIFY(a->x == 0.0 && a->y == 0.0 && a->z == 0.0);
    // View pointers must start null, so code that checks before drawing or deleting sees no widget
    // yet.
    QVERIFY(!a->ancLabel && !a->ancPixmap && !a->ellipse);
    QVERIFY(a->tagDistList.isEmpty());

    OnGarbage<twr_Dist_t> d;
    for (const auto& e : d->anch)
        QVERIFY(e.timer == 0 && e.filterDist == 0 && e.preDist == 0);

    OnGarbage<twr_Coord_t> c;
    QVERIFY(!c->xLabel && !c->yLabel);
}

void tst_records::aoaRecordsStartDefined() {
    OnGarbage<aoa_Tag_t> t;
    const eg_aoapara_t& eg = t->eg_aoapara;
    QCOMPARE(eg.ridx, 0);
    QVERIFY(!eg.is_Show && !eg.is_Join);
    QCOMPARE(int(eg.addr16), 0);
    QVERIFY(eg.tagName.isEmpty() && eg.str_last_Onlinetime.isEmpty());

    const hd_aoapara_t::hw_t& hw = t->hd_aoapara.hw;
    QCOMPARE(hw.timer, 0u);
    QCOMPARE(hw.tagMac, quint64(0));
    QVERIFY(hw.tagid == 0 && hw.tagslot == 0 && hw.ancid == 0 && hw.seq == 0 && hw.mask == 0);
    QVERIFY(hw.pdoa_deg == 0.0 && hw.pdoa_rad == 0.0);
    QVERIFY(hw.selfdata.range == 0.0f && hw.selfdata.angle == 0.0f);
    for (const auto& anc : hw.filterdata.anc)
        QVERIFY(anc.range == 0.0f && anc.angle == 0.0f && anc.rssi == 0.0f);
    QVERIFY(!hw.is_alarm && !hw.is_lowbattery && !hw.is_anglecalibration && !hw.is_rangecalibration);
    QCOMPARE(hw.charge_state, 0);
    QCOMPARE(hw.battery_val, 0.0f);
    const remote_t& rm = hw.remote;
    QVERIFY(rm.turn_up == 0 && rm.turn_down == 0 && rm.turn_left == 0 && rm.turn_right == 0 &&
            rm.mode == 0 && rm.recal == 0 && rm.lock == 0);
    QCOMPARE(int(hw.dev_type), 0);
    const hd_aoapara_t::sensor_t& s = hw.sensor;
    QVERIFY(s.a_x == 0 && s.a_y == 0 && s.a_z == 0 && s.g_x == 0 && s.g_y == 0 && s.g_z == 0);
    QVERIFY(isOrigin(hw.pos_loc));
    QVERIFY(hw.cloudAngle.angle_360 == 0 && hw.cloudAngle.angle_dir == 0);

    const auto& tm = t->hd_aoapara.testMotion.selfdata;
    QVERIFY(tm.raw_range == 0.0f && tm.raw_angle == 0.0f && tm.filter_angle1 == 0.0f &&
            tm.filter_angle2 == 0.0f);
    const hd_aoapara_t::test360_t& t360 = t->hd_aoapara.test360;
    for (const anchAoA_t& a : t360.sort_AoA) {
        QVERIFY(a.anchId == 0 && a.rssiCnt == 0 && a.rssiAvg == 0 && a.angleCnt == 0 && a.angleAvg == 0);
        QCOMPARE(int(a.tof2.dist), 0);
        for (const auto& smp : a.tof2.arr)
            QVERIFY(smp.angle == 0 && smp.rssi == 0);
    }
    // The one non-zero default in this record: -1 means no anchor yet, where 0 would name the
    // first anchor.
    QCOMPARE(t360.view.lastAnchIdx, -1); // no anchor chosen yet
    QVERIFY(t360.view.lastFilterAngle == 0 && t360.view.lastRawAngle == 0 && t360.view.lastRange == 0);
    QVERIFY(t->hd_aoapara.rssi.firstPath_Estimating == 0.0f && t->hd_aoapara.rssi.receive_Estimating == 0.0f);

    const vw_aoapara_t& vw = t->vw_aoapara;
    QVERIFY(!vw.histTrack.pre_coord.valid);
    QVERIFY(vw.histTrack.pre_coord.x == 0.0 && vw.histTrack.pre_coord.y == 0.0 &&
            vw.histTrack.pre_coord.z == 0.0);
    QCOMPARE(vw.histTrack.line_idx, 0);
    QVERIFY(vw.histTrack.line.isEmpty());
    QVERIFY(!vw.tagLabel && !vw.ellipse && !vw.ellipse_A0 && !vw.ellipse_A1 && !vw.ellipse_A2);

    OnGarbage<tag_reports_t> rp;
    QVERIFY(!rp->motionFilterReady);
    QCOMPARE(rp->filterHisIdx, 0);
    // Checks every history slot up to TAG_REPORTS_HISTORY, including those past the median window
    // that the median never writes.
    for (int i = 0; i < TAG_REPORTS_HISTORY; ++i)
        QVERIFY(rp->estAngleHis[i] == 0.0 && rp->estDistHis[i] == 0.0);
    QVERIFY(!rp->last_smooth_valid);
    QVERIFY(rp->last_smooth_angle == 0.0f && rp->last_median_angle == 0.0f);

    OnGarbage<aoa_Coord_t> c;
    QVERIFY(!c->xLabel && !c->_xLabel);
}

void tst_records::zaraRecordStartsDefined() {
    OnGarbage<zara_Tag_t> t;
    QCOMPARE(t->eg_dstopara.ridx, 0);
    QVERIFY(!t->eg_dstopara.is_Show);
    QVERIFY(t->eg_dstopara.tagName.isEmpty());
    const hd_dstopara_t& hd = t->hd_dstopara;
    QVERIFY(hd.timer == 0 && hd.devid == 0 && hd.role == 0 && hd.cap == 0 && hd.sn == 0);
    QVERIFY(!hd.is_alarm && !hd.is_lowbattery);
    // The battery and charge columns show these although no ZARA frame carries them.
    QCOMPARE(hd.charge_state, 0);
    QCOMPARE(hd.battery_val, 0.0f);
    QVERIFY(hd.dev_mode == 0 && hd.dev_id == 0 && hd.dev_type == 0);
    QCOMPARE(hd.distance, 0.0f);
    QVERIFY(!t->vw_dstopara.tagLabel && !t->vw_dstopara.tagDistEllipse);
}

void tst_records::framesCrossThreads() {
    // Calling it a second time must not break registration. The queued emits below still have to
    // arrive.
    registerSharedMetaTypes();
    registerSharedMetaTypes(); // start-up may run twice in tests; harmless

    QThread worker;
    FrameSink sink;
    // Moved before the thread starts, so from the first event the sink's queued slots run on the
    // worker.
    sink.moveToThread(&worker);
    FrameSource source;
    connect(&source, &FrameSource::frame, &sink, &FrameSink::take, Qt::QueuedConnection);
    connect(&source, &FrameSource::connectState, &sink, &FrameSink::takeState, Qt::QueuedConnection);
    // The lambda's context object is source, which lives on the test thread. Each increment is
    // therefore queued here and needs no lock.
    int taken = 0; // counted on this thread
    connect(&sink, &FrameSink::taken, &source, [&taken] { ++taken; }, Qt::QueuedConnection);
    worker.start();

    CommunicationData_t d;
    // Fills the whole buffer, COMMUNICATION_DATA_SIZE bytes, so the full array crosses. Bytes run
    // 0xFF down to 0x00 and repeat: index 0 gives 0xFF, 255 gives 0x00, 256 gives 0xFF.
    QByteArray bytes(COMMUNICATION_DATA_SIZE, '\0');
    for (int i = 0; i < bytes.size(); ++i)
        bytes[i] = char(0xFF - (i & 0xFF));
    QVERIFY(setCommunicationData(&d, bytes.constData(), bytes.size()));
    // A queued emit copies the argument when it is posted. Clearing d right after must not reach
    // the sink.
    emit source.frame(d);
    // The sender's copy may change at once: the receiver got its own.
    std::memset(d.buf, 0, sizeof d.buf);
    emit source.connectState(Connected);
    // Two hand-backs are expected, one for the frame and one for the state.
    QVERIFY(testsupport::waitFor([&taken] { return taken == 2; }));

    // The worker is stopped and joined before its fields are read, so no slot can still be writing
    // them.
    worker.quit();
    QVERIFY(worker.wait(testsupport::kEventWaitMs));
    // Inside a QThread's event loop, currentThread() returns that QThread object, so this proves
    // the slot ran on the worker.
    QCOMPARE(sink.seenOn, &worker);
    QCOMPARE(int(sink.received.len), COMMUNICATION_DATA_SIZE);
    // Equal to the pattern, not to the cleared sender buffer, which confirms the receiver got its
    // own copy.
    QCOMPARE(QByteArray(sink.received.buf, sink.received.len), bytes);
    QCOMPARE(sink.state, Connected);
}

UWB_TEST_MAIN(tst_records)
#include "tst_records.moc"
