// The views' lines in the debug logs: the frame log holds the whole frame as the view received
// it, and the DEO view's high-rate line goes to the replay copy log as it is.
#include <QtTest>

#include <QFile>

#include "Command.h"
#include "FrameBuilder.h"
#include "Loc_CoreLayor.h"
#include "Loc_client.h"
#include "s_twrView.h"
#include "t_deoView.h"
#include "LogSupport.h"
#include "testsupport.h"

using testsupport::hexLine;
using testsupport::readFile;

class TestViewLogs : public QObject {
    Q_OBJECT

private slots:
    void init() {
        m_log.reset(new testsupport::LoggingClient);
        m_client = m_log->client.data();
    }
    void cleanup() { m_log.reset(); }

    // A frame longer than 339 bytes goes into the frame log whole, as the view received it,
    // so that it replays whole.
    void viewLogsWholeFrame() {
        s_twrView view;
        view.log_create();
        QVERIFY(view.m_create_Log);
        const QByteArray payload(600, '\x5a');
        const QByteArray frame = devsim::deviceFrame(Cmd_Type_uwb_position, 0x1122334455667788ULL, payload);
        QVERIFY(frame.size() > 340);
        view.serial_readData(frame);
        QCOMPARE(readFile(QStringLiteral("./Logs/QtDebug_twr(2024-05-01 14.03).log")),
                 "打印时间:2024-05-01 14:03:07.125,data:" + hexLine(frame) + "\n");
    }

    // The DEO view's high-rate line goes to the replay copy log as it is.
    void deoHighRateLine() {
        t_deoView view;
        deo_hposition_t pos = devsim::zeroed<deo_hposition_t>();
        pos.timer = 4000000000u;
        pos.addr16 = 77;
        pos.sn = 9;
        pos.onlineCnt = 2;
        pos.cap = 2;
        deo_dev2_para_t dev{};
        dev.dev_id = 5;
        pos.tof_Ax[0].dev_para = devsim::deoDev2Word(dev);
        pos.tof_Ax[0].distance = 1234;
        const QByteArray frame =
            devsim::deviceFrame(Cmd_Type_deo_position_high, 0x10, devsim::deoHPositionPayload(pos));
        m_client->_dbg_log2logCreate();
        view.serial_readData(frame);
        QByteArray expected = "打印时间:2024-05-01 14:03:07.125,Online Cnt:2, timer:4000000000, sn:9, addr:,77 id:5,1234 ";
        for (int i = 1; i < DEO_HPOSITION_ENTRIES; ++i)
            expected += "id:0,0 ";
        QCOMPARE(readFile(QStringLiteral("./Logs/log2log(2024-05-01 14.03).log")), expected + "\n");
    }

private:
    QScopedPointer<testsupport::LoggingClient> m_log;
    LocClient* m_client = nullptr;
};

UWB_TEST_MAIN(TestViewLogs)
#include "tst_viewlogs.moc"
