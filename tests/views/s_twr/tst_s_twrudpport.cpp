// The UDP product view's port field beside the Serial/Network Assistant's: one UDP server on one
// port, on the program's real UDP link and a socket on 127.0.0.1.
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QUdpSocket>
#include <QtTest>

#include <memory>

#include "Console.h"
#include "FrameBuilder.h"
#include "Loc_client.h"
#include "NetworkTool.h"
#include "ServicesFixture.h"
#include "s_twrView.h"
#include "testsupport.h"
#include "ui_s_twrView.h"

using testsupport::waitFor;

class TestS_twrUdpPort : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void portOpenedInTheAssistant();

private:
    std::unique_ptr<testsupport::ViewCase> m_case; // its own working directory and the services
};

void TestS_twrUdpPort::init() {
    m_case = std::make_unique<testsupport::ViewCase>();
    m_case->services.client->global_para.app_name = QStringLiteral("TWR系列:Varn系列(消费级产品)");
}

void TestS_twrUdpPort::cleanup() { m_case.reset(); }

// The server opened from the assistant on a port typed there: the view's field shows that port,
// also after a language switch (which gives the form's fields their form text, 8080, back), so
// that a stop and start in the view opens it there again and the anchors sending to it are still
// listed in the view.
void TestS_twrUdpPort::portOpenedInTheAssistant() {
    NetworkTool* udp = m_case->services.client->_networktool;
    s_twrView view;
    view.showView();
    QCOMPARE(view.ui->lineEdit->text(), QStringLiteral("8080"));
    Console* console = m_case->services.console;
    console->Console_openView(false);
    auto* consolePort = console->findChild<QLineEdit*>(QStringLiteral("lineEdit"));
    auto* consoleButton = console->findChild<QPushButton*>(QStringLiteral("pushButton_connect"));
    QVERIFY(consolePort && consoleButton);
    const quint16 port = testsupport::openOnFreeUdpPort([&](quint16 p) {
        consolePort->setText(QString::number(p));
        QTest::mouseClick(consoleButton, Qt::LeftButton);
        return udp->connectionState() == Connected;
    });
    QVERIFY(port != 0 && port != 8080);
    QCOMPARE(view.ui->lineEdit->text(), QString::number(port));
    for (const char* language : {"en", "ch"}) {
        view.language_change(QStringLiteral(UWB_QM_DIR "/") + QLatin1String(language) + QStringLiteral(".qm"));
        QCOMPARE(view.ui->lineEdit->text(), QString::number(port));
    }

    QTest::mouseClick(view.ui->pushButton_open, Qt::LeftButton);
    QCOMPARE(udp->connectionState(), Disconnected);
    QTest::mouseClick(view.ui->pushButton_open, Qt::LeftButton);
    QCOMPARE(udp->connectionState(), Connected);
    QCOMPARE(udp->localPort(), port);
    QCOMPARE(consolePort->text(), QString::number(port));

    QUdpSocket anchor;
    QVERIFY(anchor.bind(QHostAddress(QHostAddress::LocalHost), 0));
    anchor.writeDatagram(devsim::deviceFrame(Cmd_Type_uwb_anccfg, 0xA1B2C3D4E5F60708ULL, "GETVER v1\r\n"),
                         QHostAddress(QHostAddress::LocalHost), port);
    QTreeWidget* anchors = view.ui->treeWidget_anchTable_4;
    QVERIFY(waitFor([&] { return anchors->topLevelItemCount() == 1; }));
    QCOMPARE(anchors->topLevelItem(0)->text(0), QStringLiteral("anchMac:A1B2C3D4E5F60708(127.0.0.1)"));
    console->hide();
}

UWB_TEST_MAIN(TestS_twrUdpPort)
#include "tst_s_twrudpport.moc"
