// The frame every product view shares: where the window goes on a screen, the routing of the
// frames that every view hands on, and the debug line for a frame that no handler takes.
#include <QtTest>

#include "Command.h"
#include "FrameBuilder.h"
#include "Loc_CoreLayor.h"
#include "Loc_client.h"
#include "ProductView.h"
#include "ServicesFixture.h"
#include "testsupport.h"

namespace {

// A product view of the kit alone, recording what reaches the view's own analysis.
class KitView : public ProductView {
public:
    explicit KitView(int traits = AnchorDistanceFrames)
        : ProductView({QStringLiteral(" kit"), "twr", ProcessTwr_readData, traits,
                       QStringLiteral("./config/kit/BasePara_Config.xml")},
                      nullptr) {
        setUpThinWindow();
    }
    QList<int> ownFrames;

protected:
    void analysFrame(const CommunicationData_t& data, const QString& client) override {
        ownFrames << frame_type(reinterpret_cast<const uint8_t*>(data.buf), data.len);
        ProductView::analysFrame(data, client);
    }
};

} // namespace

class TestProductView : public QObject {
    Q_OBJECT

private slots:
    void placement_data();
    void placement();
    void routing();
    void invalidFrameLineStaysInsideTheFrame();
};

void TestProductView::placement_data() {
    QTest::addColumn<QRect>("area");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QSize>("minimum");
    QTest::addColumn<QRect>("expected");
    // Centred with halves rounded toward zero.
    QTest::newRow("fits") << QRect(0, 0, 1600, 1000) << QSize(1001, 700) << QSize(0, 0) << QRect(299, 150, 1001, 700);
    QTest::newRow("area with a panel on top") << QRect(0, 40, 1366, 728) << QSize(1000, 700) << QSize(0, 0)
                                              << QRect(183, 54, 1000, 700);
    QTest::newRow("second screen") << QRect(1920, 0, 1280, 1024) << QSize(800, 600) << QSize(0, 0)
                                   << QRect(2160, 212, 800, 600);
    // Larger than the area: shrinks to it.
    QTest::newRow("small screen") << QRect(0, 0, 1024, 600) << QSize(1426, 873) << QSize(0, 0)
                                  << QRect(0, 0, 1024, 600);
    // A layout that cannot shrink that far: the top-left corner, with the title bar, stays inside.
    QTest::newRow("cannot shrink") << QRect(0, 0, 1024, 600) << QSize(1426, 873) << QSize(1200, 700)
                                   << QRect(0, 0, 1200, 700);
    QTest::newRow("cannot shrink, offset area") << QRect(100, 30, 1024, 600) << QSize(1426, 873)
                                                << QSize(1100, 650) << QRect(100, 30, 1100, 650);
}

void TestProductView::placement() {
    QFETCH(QRect, area);
    QFETCH(QSize, size);
    QFETCH(QSize, minimum);
    QFETCH(QRect, expected);
    QCOMPARE(viewsupport::placeInArea(area, size, minimum), expected);
}

// Firmware frames go to the update window and anchor-distance frames to the self-positioning
// dialog; everything else reaches the view's own analysis, also in a chunk holding several frames.
void TestProductView::routing() {
    testsupport::ServicesFixture services;
    KitView view;
    QByteArray chunk;
    chunk += devsim::deviceFrame(Cmd_Type_uwb_Firmware_update, 0x11, QByteArray::fromHex("03"));
    chunk += devsim::deviceFrame(Cmd_Type_twr_position_ancPos, 0x11, QByteArray(10, '\0'));
    chunk += devsim::deviceFrame(Cmd_Type_uwb_anccfg, 0x11, QByteArray("GETVER v1\r\n"));
    chunk += devsim::deviceFrame(Cmd_Type_cloud_Firmware_update, 0x11, QByteArray::fromHex("03"));
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral("^基站自定位数据长度错误 10 ")));
    view.serial_readData(chunk);
    QCOMPARE(view.ownFrames, QList<int>({Cmd_Type_uwb_anccfg, Cmd_Type_cloud_Firmware_update}));

    // The 360-degree product's cloud firmware type is a firmware frame for that view only.
    KitView cloud(ProductView::CloudFirmwareFrames);
    cloud.serial_readData(chunk);
    QCOMPARE(cloud.ownFrames, QList<int>({Cmd_Type_twr_position_ancPos, Cmd_Type_uwb_anccfg}));
}

// A device line filling the whole buffer with no zero byte: the line shows the frame's bytes and
// nothing past them (the sanitizers catch a read beyond the buffer).
void TestProductView::invalidFrameLineStaysInsideTheFrame() {
    CommunicationData_t data;
    std::memset(data.buf, 'A', sizeof data.buf);
    data.len = 5;
    QTest::ignoreMessage(QtDebugMsg, "新协议/无效命令 \"AAAAA\" 5");
    viewsupport::reportInvalidFrame(data, true);
    data.len = sizeof data.buf;
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral("^旧协议/无效命令 \"A{1024}\" 1024$")));
    viewsupport::reportInvalidFrame(data, false);
}

UWB_TEST_MAIN(TestProductView)
#include "tst_productview.moc"
