// The AOA product view's settings pages and the old protocol, end to end: the simulated devices
// (120° anchor, 360° product, old-protocol anchor) on the master side of a real pseudo-terminal,
// the view on its slave side. The four pages' buttons are checked by the exact bytes the device
// receives, the replies by the fields they fill, a read-then-write by what the device gets back,
// and the old protocol's text and JSON lines from link-up to the tag table; hostile JSON lines go
// through the view's receive path.
#include <QtTest>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QGraphicsEllipseItem>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>

#include <algorithm>
#include <cmath>
#include <memory>

#include <qcustomplot.h>

#include "Aoa360Sim.h"
#include "AoaAnchorSim.h"
#include "AoaDeviceLink.h"
#include "AoaOldSim.h"
#include "CMessageBox.h"
#include "DeviceTiming.h"
#include "DeviceSim.h"
#include "FrameBuilder.h"
#include "LogSupport.h"
#include "Loc_client.h"
#include "QueueChecks.h"
#include "SerialTool.h"
#include "FormChecks.h"
#include "ServicesFixture.h"
#include "UserEdits.h"
#include "s_aoaView.h"
#include "testsupport.h"
#include "ui_s_aoaView.h"
#include "widgetplot2d.h"

using testsupport::cell;
using testsupport::checkBoxAt;
using testsupport::waitFor;

namespace {

const QString kBoard = QStringLiteral("AOA系列:开发板(验证级产品)");
const QString kLumo = QStringLiteral("AOA系列:Lumo系列(消费级产品)");
const QString& kFenra = s_aoaView::FullAngleProduct;
constexpr quint64 kAnchor = 0xA0A0A0A0A0A0A0A0ull;
constexpr quint64 kJoined = 0x0123456789ABCDEFull;
constexpr quint64 kHeard = 0x00000000C0FFEE02ull;
const QString kDone = QStringLiteral("操作完成");

// A field's content as one text: number, index, text or check state.
QString contentOf(QWidget* w) {
    if (auto* spin = qobject_cast<QSpinBox*>(w))
        return QString::number(spin->value());
    if (auto* dspin = qobject_cast<QDoubleSpinBox*>(w))
        return QString::number(dspin->value(), 'f', 2);
    if (auto* combo = qobject_cast<QComboBox*>(w))
        return QString::number(combo->currentIndex());
    if (auto* edit = qobject_cast<QLineEdit*>(w))
        return edit->text();
    if (auto* box = qobject_cast<QCheckBox*>(w))
        return box->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
    if (auto* bar = qobject_cast<QProgressBar*>(w))
        return QString::number(bar->value());
    return QStringLiteral("<no field>");
}

// "<object>=<value>" as a user would enter it.
void setField(QWidget* root, const QString& assignment) {
    QWidget* w = root->findChild<QWidget*>(assignment.section(QLatin1Char('='), 0, 0));
    QVERIFY2(w, qPrintable(assignment));
    const QString value = assignment.section(QLatin1Char('='), 1);
    if (auto* edit = qobject_cast<QLineEdit*>(w))
        edit->setText(value);
    else if (auto* spin = qobject_cast<QSpinBox*>(w))
        spin->setValue(value.toInt());
    else if (auto* dspin = qobject_cast<QDoubleSpinBox*>(w))
        dspin->setValue(value.toDouble());
    else if (auto* combo = qobject_cast<QComboBox*>(w))
        combo->setCurrentIndex(value.toInt());
    else if (auto* box = qobject_cast<QCheckBox*>(w))
        box->setChecked(value == QLatin1String("1"));
}

void checkFields(QWidget* root, const QStringList& fields) {
    for (const QString& f : fields) {
        QWidget* w = root->findChild<QWidget*>(f.section(QLatin1Char('='), 0, 0));
        QVERIFY2(w, qPrintable(f));
        QCOMPARE(contentOf(w), f.section(QLatin1Char('='), 1));
    }
}

// An old-protocol JSON line as the anchor writes it: "JS", four digits, the document, CR LF.
QByteArray js(const QByteArray& document) {
    return "JS" + QByteArray::number(document.size(), 16).rightJustified(4, '0').toUpper() + document + "\r\n";
}

// A literal's bytes, zero bytes included, without the closing zero.
template <int N> QByteArray bytes(const char (&text)[N]) {
    return QByteArray(text, N - 1);
}

QString tagName(quint64 a) {
    return QStringLiteral("%1").arg(a, 16, 16, QLatin1Char('0')).toUpper();
}

// A settings page by the name the rows give it: its protocol, its buttons' suffix, its tip line.
struct AoaPage {
    bool newVersion;
    QString suffix;
    QString tip;
};

AoaPage aoaPage(const QString& name) {
    if (name == QLatin1String("old anchor"))
        return {false, QStringLiteral("_3"), QStringLiteral("lineEdit_10")};
    if (name == QLatin1String("tag"))
        return {true, QStringLiteral("_4"), QStringLiteral("lineEdit_12")};
    if (name == QLatin1String("360"))
        return {true, QStringLiteral("_5"), QStringLiteral("lineEdit_40")};
    return {true, QString(), QStringLiteral("lineEdit_6")};
}

using testsupport::DebugCapture;

using DeviceLink = testsupport::AoaDeviceLink;

QString rowColumn(const char* column) {
    return *static_cast<QString*>(QTest::qData(column, qMetaTypeId<QString>()));
}

// The page of the data row's "page" column, with a simulated anchor of its "product" to open.
struct RowPage {
    AoaPage page = aoaPage(rowColumn("page"));
    QString product = rowColumn("product");
    DeviceLink d{page.newVersion, product == kFenra};

    bool open(s_aoaView& view, LocClient* client) {
        return d.pty.isValid() && d.open(view, client, product, page.newVersion);
    }
    // Clicks the page's button of that name (its suffix added).
    void press(QWidget& view, const char* button) const {
        QTest::mouseClick(view.findChild<QPushButton*>(QLatin1String(button) + page.suffix), Qt::LeftButton);
    }
};

} // namespace

class TestS_aoaPages : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    // The pages' buttons; here and below, a table whose rows each open a view on the device is
    // split among test functions by page or kind.
    void anchorPageButtonsSendExactBytes_data() { pageButtonRows(Pages::Anchor); }
    void anchorPageButtonsSendExactBytes() { pageButtonsSendExactBytes(); }
    void tagAnd360PageButtonsSendExactBytes_data() { pageButtonRows(Pages::TagAnd360); }
    void tagAnd360PageButtonsSendExactBytes() { pageButtonsSendExactBytes(); }
    void progressAsTheDeviceAnswers_data();
    void progressAsTheDeviceAnswers();
    void tagWriteJoinsARunningRead();
    void anchorSaveFollowsAJoinedWrite_data();
    void anchorSaveFollowsAJoinedWrite();
    void pressAfterReconnectReachesTheDeviceNow_data();
    void pressAfterReconnectReachesTheDeviceNow();
    // Replies
    void repliesFillTheirPage_data();
    void repliesFillTheirPage();
    void replyKeywordsAcknowledge_data();
    void replyKeywordsAcknowledge();
    void anchorReadChangeWriteKeepsTheDevice_data() { readChangeWriteRows(Pages::Anchor); }
    void anchorReadChangeWriteKeepsTheDevice() { readChangeWriteKeepsTheDevice(); }
    void tagReadChangeWriteKeepsTheDevice_data() { readChangeWriteRows(Pages::TagAnd360); }
    void tagReadChangeWriteKeepsTheDevice() { readChangeWriteKeepsTheDevice(); }
    void writeBackExactly_data();
    void writeBackExactly();
    void keptValuesStayWithTheirDevice_data();
    void keptValuesStayWithTheirDevice();
    void otherLetterCaseFailsTheBatch_data();
    void otherLetterCaseFailsTheBatch();
    void lateReplyWrite_data();
    void lateReplyWrite();
    // The old protocol
    void oldProtocolLinkUpAndPositions_data();
    void oldProtocolLinkUpAndPositions();
    void oldProtocolJoinAndLeave();
    void oldProtocolLineLengths();
    void hostileJsonShapes_data() { hostileJsonRows(Hostile::Shapes); }
    void hostileJsonShapes() { hostileJsonLine(); }
    void hostileJsonAddresses_data() { hostileJsonRows(Hostile::Addresses); }
    void hostileJsonAddresses() { hostileJsonLine(); }
    void hostileJsonElements_data() { hostileJsonRows(Hostile::Elements); }
    void hostileJsonElements() { hostileJsonLine(); }
    void hostileJsonBytes_data() { hostileJsonRows(Hostile::Bytes); }
    void hostileJsonBytes() { hostileJsonLine(); }
    void positionAtTheOrigin();

private:
    // The anchor pages (new and old protocol), and the tag and 360° pages.
    enum class Pages { Anchor, TagAnd360 };
    static void pageButtonRows(Pages pages);
    void pageButtonsSendExactBytes();
    static void readChangeWriteRows(Pages pages);
    void readChangeWriteKeepsTheDevice();
    // What is wrong with a JSON line: the document's shape, an address in it, an element of a
    // list, the bytes around it.
    enum class Hostile { Shapes, Addresses, Elements, Bytes };
    static void hostileJsonRows(Hostile kind);
    void hostileJsonLine();

    std::unique_ptr<testsupport::ViewCase> m_case;
};

void TestS_aoaPages::init() {
    m_case = std::make_unique<testsupport::ViewCase>();
}

void TestS_aoaPages::cleanup() {
    m_case.reset();
}

// ---------------------------------------------------------------------------
// The pages' buttons
// ---------------------------------------------------------------------------

void TestS_aoaPages::pageButtonRows(Pages pages) {
    QTest::addColumn<QString>("product");
    QTest::addColumn<bool>("newVersion");
    QTest::addColumn<QStringList>("fields"); // what the user enters first
    QTest::addColumn<QString>("button");
    QTest::addColumn<QList<QByteArray>>("sent"); // in the order the device receives them
    QTest::addColumn<int>("type");               // frame type of every command (new protocol)
    QTest::addColumn<QString>("tip");            // the page's tip line; empty: a command sent at once
    testsupport::TablePart<Pages> rows(pages);

    rows.part(Pages::Anchor);
    const QStringList newAnchor = {"spinBox_6=3", "lineEdit_15=2A2B", "spinBox_5=2", "comboBox_8=4",
                                   "spinBox_7=55", "checkBox_19=0",   "spinBox_8=41"};
    rows.newRow("new anchor write") << kLumo << true << newAnchor << "pushButton_write"
                                    << QList<QByteArray>{"setcfg 3 3 2A2B 2 1 1 4\r\n", "setfilter 0 41\r\n",
                                                         "setslot 55\r\n", "GETVER\r\n"}
                                    << 2 << "lineEdit_6";
    rows.newRow("new anchor write, defaults")
        << kBoard << true << QStringList() << "pushButton_write"
        << QList<QByteArray>{"setcfg 1 1 1111 -1 1 1 0\r\n", "setfilter 1 30\r\n", "setslot 20\r\n",
                             "GETVER\r\n"}
        << 2 << "lineEdit_6";
    rows.newRow("new anchor read") << kLumo << true << newAnchor << "pushButton_read"
                                   << QList<QByteArray>{"GETCFG\r\n", "GETFILTER\r\n", "GETSLOT\r\n",
                                                        "GETVER\r\n"}
                                   << 2 << "lineEdit_6";
    rows.newRow("new anchor save") << kLumo << true << QStringList() << "pushButton_save"
                                   << QList<QByteArray>{"saver\r\n"} << 2 << QString();
    rows.newRow("new anchor restore") << kLumo << true << QStringList() << "pushButton_restore"
                                      << QList<QByteArray>{"rtoken\r\n"} << 2 << QString();

    const QStringList oldAnchor = {"lineEdit_17=1111", "spinBox_14=2", "checkBox_21=1", "comboBox_12=1"};
    rows.newRow("old anchor write") << kLumo << false << oldAnchor << "pushButton_write_3"
                                    << QList<QByteArray>{"setcfg 1 1 1111 2 100 1 1\r\n", "GETVER\r\n"} << 0
                                    << "lineEdit_10";
    rows.newRow("old anchor write, filter off")
        << kBoard << false
        << QStringList{"lineEdit_17=00C4", "spinBox_14=0", "checkBox_21=0", "comboBox_12=2"}
        << "pushButton_write_3" << QList<QByteArray>{"setcfg 1 1 00C4 0 100 0 2\r\n", "GETVER\r\n"} << 0
        << "lineEdit_10";
    rows.newRow("old anchor read") << kLumo << false << oldAnchor << "pushButton_read_3"
                                   << QList<QByteArray>{"GETCFG\r\n", "GETVER\r\n"} << 0 << "lineEdit_10";
    rows.newRow("old anchor save") << kLumo << false << QStringList() << "pushButton_save_3"
                                   << QList<QByteArray>{"save\r\n"} << 0 << QString();
    rows.newRow("old anchor restore") << kLumo << false << QStringList() << "pushButton_restore_3"
                                      << QList<QByteArray>{"rtoken\r\n"} << 0 << QString();

    rows.part(Pages::TagAnd360);
    const QStringList tag = {"spinBox_16=5",         "spinBox_17=200", "spinBox_18=7",     "checkBox_24=0",
                             "doubleSpinBox_8=3.3", "checkBox_23=1",  "lineEdit_14=0x05", "spinBox_19=3"};
    rows.newRow("tag write 3.3") << kLumo << true << tag << "pushButton_write_4"
                                 << QList<QByteArray>{"settag 5 200 7 0 3.3 1 31 3\r\n"} << 2
                                 << "lineEdit_12";
    rows.newRow("tag write 4.0, power field ignored")
        << kFenra << true << QStringList{"doubleSpinBox_8=4.0", "lineEdit_14=0x00", "checkBox_24=1"}
        << "pushButton_write_4" << QList<QByteArray>{"settag 90 110 10 1 4 0 31 10\r\n"} << 2
        << "lineEdit_12";
    rows.newRow("tag read") << kLumo << true << tag << "pushButton_read_4"
                            << QList<QByteArray>{"GETID\r\n", "GETTAG\r\n", "GETTYPE\r\n", "GETVER\r\n"} << 2
                            << "lineEdit_12";
    rows.newRow("tag save") << kLumo << true << QStringList() << "pushButton_save_4"
                            << QList<QByteArray>{"saver\r\n"} << 2 << QString();
    rows.newRow("tag restore") << kLumo << true << QStringList() << "pushButton_restore_4"
                               << QList<QByteArray>{"rtoken\r\n"} << 2 << QString();

    rows.newRow("360 read") << kFenra << true << QStringList() << "pushButton_read_5"
                            << QList<QByteArray>{"EM_GETVER\r\n", "EM_GMODE\r\n"} << 98 << "lineEdit_40";
    rows.newRow("360 save") << kFenra << true << QStringList() << "pushButton_save_5"
                            << QList<QByteArray>{"em_save\r\n"} << 98 << QString();
    rows.newRow("360 restore") << kFenra << true << QStringList() << "pushButton_restore_5"
                               << QList<QByteArray>{"em_rtoken\r\n"} << 98 << QString();
}

// Each button against an answering device: exactly these texts, in this order, in frames of the
// page's type (new protocol) or bare (old protocol, where the device would record a framed
// command with its header). A queued run ends in "操作完成" and 100 on its own page and sends
// each text once, or again right after itself where a busy machine let the queue's tick come
// before the answer; a save or restore sends one command, once, and leaves the page's tip and
// progress alone.
void TestS_aoaPages::pageButtonsSendExactBytes() {
    QFETCH(QString, product);
    QFETCH(bool, newVersion);
    QFETCH(QStringList, fields);
    QFETCH(QString, button);
    QFETCH(QList<QByteArray>, sent);
    QFETCH(int, type);
    QFETCH(QString, tip);
    DeviceLink d(newVersion, product == kFenra);
    QVERIFY(d.pty.isValid());
    s_aoaView view;
    QVERIFY(d.open(view, m_case->services.client, product, newVersion));
    d.anchor->clearCommands();
    const int framesBefore = d.framesReceived();
    for (const QString& f : fields)
        setField(&view, f);
    auto* push = view.findChild<QPushButton*>(button);
    QVERIFY(push);
    QTest::mouseClick(push, Qt::LeftButton);

    if (!tip.isEmpty()) {
        auto* tipLine = view.findChild<QLineEdit*>(tip);
        QVERIFY(testsupport::waitBatchEnd(view.commandQueue(), kDone));
        QCOMPARE(tipLine->text(), kDone);
        QCOMPARE(view.commandQueue()->progressBar()->value(), 100);
        QCOMPARE(testsupport::withoutRepeats(d.anchor->commands()), sent);
    } else {
        QVERIFY(d.waitCommands(1));
        // Sent outside the queue: nothing queued, no tip on any page.
        QVERIFY(view.commandQueue()->sendcmdList().isEmpty());
        QTest::qWait(2 * CmdQueue::kTickMs);
        for (QLineEdit* t : {view.ui->lineEdit_6, view.ui->lineEdit_10, view.ui->lineEdit_12, view.ui->lineEdit_40})
            QCOMPARE(t->text(), QString());
        for (QProgressBar* b :
             {view.ui->progressBar_2, view.ui->progressBar_5, view.ui->progressBar_6, view.ui->progressBar_7})
            QCOMPARE(b->value(), 0);
        QCOMPARE(d.anchor->commands(), sent);
    }
    if (newVersion) {
        // One frame of the page's type per text the device took, resends included.
        QList<int> types;
        for (int i = 0; i < d.anchor->commands().size(); ++i)
            types << type;
        QCOMPARE(d.typesFrom(framesBefore), types);
        if (d.full)
            QCOMPARE(testsupport::withoutRepeats(d.full->cloudCommands()), type == 98 ? sent : QList<QByteArray>());
    }
}

void TestS_aoaPages::progressAsTheDeviceAnswers_data() {
    QTest::addColumn<QString>("product");
    QTest::addColumn<bool>("newVersion");
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("silent");
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("bar");
    QTest::addColumn<QString>("tip");
    QTest::addColumn<QList<int>>("progress"); // the bar after each tick that sends
    QTest::addColumn<QList<QByteArray>>("sent");
    QTest::addColumn<QString>("verdict");
    const QList<QByteArray> read = {"GETCFG\r\n", "GETFILTER\r\n", "GETSLOT\r\n", "GETVER\r\n"};
    QTest::newRow("new anchor read") << kLumo << true << "pushButton_read" << false << "Chinese"
                                     << "progressBar_2"
                                     << "lineEdit_6" << QList<int>{0, 25, 50, 75} << read << kDone;
    QTest::newRow("new anchor read, English")
        << kLumo << true << "pushButton_read" << false << "English"
        << "progressBar_2"
        << "lineEdit_6" << QList<int>{0, 25, 50, 75} << read << "Operation completed";
    QTest::newRow("tag read") << kBoard << true << "pushButton_read_4" << false << "Chinese"
                              << "progressBar_6"
                              << "lineEdit_12" << QList<int>{0, 25, 50, 75}
                              << QList<QByteArray>{"GETID\r\n", "GETTAG\r\n", "GETTYPE\r\n", "GETVER\r\n"} << kDone;
    QTest::newRow("old anchor read") << kLumo << false << "pushButton_read_3" << false << "Chinese"
                                     << "progressBar_5"
                                     << "lineEdit_10" << QList<int>{0, 50}
                                     << QList<QByteArray>{"GETCFG\r\n", "GETVER\r\n"} << kDone;
    QTest::newRow("360 read") << kFenra << true << "pushButton_read_5" << false << "English"
                              << "progressBar_7"
                              << "lineEdit_40" << QList<int>{0, 50}
                              << QList<QByteArray>{"EM_GETVER\r\n", "EM_GMODE\r\n"} << "Operation completed";
    // The 360° unit has nothing to write: the run ends one tick after the click.
    QTest::newRow("360 write") << kFenra << true << "pushButton_write_5" << false << "Chinese"
                               << "progressBar_7"
                               << "lineEdit_40" << QList<int>() << QList<QByteArray>() << kDone;
    QList<QByteArray> fiveEach;
    for (const QByteArray& c : {QByteArray("GETCFG\r\n"), QByteArray("GETVER\r\n")})
        for (int i = 0; i < CmdQueue::kTries; ++i)
            fiveEach << c;
    QTest::newRow("old anchor read, silent device")
        << kLumo << false << "pushButton_read_3" << true << "Chinese"
        << "progressBar_5"
        << "lineEdit_10" << QList<int>{0, 0, 0, 0, 0, 50, 50, 50, 50, 50} << fiveEach << "操作失败";
    QTest::newRow("360 read, silent device")
        << kFenra << true << "pushButton_read_5" << true << "Chinese"
        << "progressBar_7"
        << "lineEdit_40" << QList<int>{0, 0, 0, 0, 0, 50, 50, 50, 50, 50}
        << QList<QByteArray>{"EM_GETVER\r\n", "EM_GETVER\r\n", "EM_GETVER\r\n", "EM_GETVER\r\n", "EM_GETVER\r\n",
                             "EM_GMODE\r\n",  "EM_GMODE\r\n",  "EM_GMODE\r\n",  "EM_GMODE\r\n",  "EM_GMODE\r\n"}
        << "操作失败";
}

// The pump driven tick by tick: after each send the device's answer (if any) settles the entry
// before the next tick; the bar shows the share done, the last tick the verdict and 100.
void TestS_aoaPages::progressAsTheDeviceAnswers() {
    QFETCH(QString, product);
    QFETCH(bool, newVersion);
    QFETCH(QString, button);
    QFETCH(bool, silent);
    QFETCH(QString, language);
    QFETCH(QList<int>, progress);
    DeviceLink d(newVersion, product == kFenra);
    s_aoaView view;
    QVERIFY(d.open(view, m_case->services.client, product, newVersion));
    d.anchor->clearCommands();
    d.anchor->setSilent(silent);
    m_case->services.client->global_para.language = language;
    QFETCH(QString, tip);
    QFETCH(QString, bar);
    auto* tipLine = view.findChild<QLineEdit*>(tip);
    auto* progressBar = view.findChild<QProgressBar*>(bar);
    QVERIFY(tipLine && progressBar);

    QTest::mouseClick(view.findChild<QPushButton*>(button), Qt::LeftButton);
    view.m_timer->stop();
    QVERIFY(tipLine->text() != kDone);
    QList<int> seen;
    for (int tick = 0; tick < progress.size(); ++tick) {
        const int queued = view.commandQueue()->sendcmdList().size();
        view.commandQueue()->tick();
        seen << progressBar->value();
        QVERIFY(d.waitCommands(tick + 1));
        if (!silent)
            QVERIFY(waitFor([&] { return view.commandQueue()->sendcmdList().size() == queued - 1; }));
    }
    QCOMPARE(seen, progress);
    view.commandQueue()->tick();
    QTEST(tipLine->text(), "verdict");
    QCOMPARE(progressBar->value(), 100);
    QVERIFY(!view.m_timer->isActive());
    QTEST(d.anchor->commands(), "sent");
}

// A write on the tag page while its read runs: the read's remaining entries stay, the GETTAG
// entry becomes the settag command (so "GETTAG\r\n" is never sent), and the run reports on the
// tag page over all of them.
void TestS_aoaPages::tagWriteJoinsARunningRead() {
    DeviceLink d(true, false);
    s_aoaView view;
    QVERIFY(d.open(view, m_case->services.client, kLumo, true));
    d.anchor->clearCommands();
    QTest::mouseClick(view.ui->pushButton_read_4, Qt::LeftButton);
    view.m_timer->stop();
    view.commandQueue()->tick(); // GETID goes out and is answered
    QVERIFY(waitFor([&] { return view.commandQueue()->sendcmdList().size() == 3; }));
    view.ui->doubleSpinBox_8->setValue(4.0);
    QTest::mouseClick(view.ui->pushButton_write_4, Qt::LeftButton);
    view.m_timer->stop();
    QCOMPARE(view.commandQueue()->sendcmdList().keys(), (QList<QString>{"GETTAG", "GETTYPE", "GETVER"}));
    QCOMPARE(view.commandQueue()->sendcmdCnt(), 3);
    QCOMPARE(view.commandQueue()->tipLine(), view.ui->lineEdit_12);
    view.m_timer->start();
    QVERIFY(testsupport::waitBatchEnd(view.commandQueue(), kDone));
    QCOMPARE(view.ui->lineEdit_12->text(), kDone);
    QCOMPARE(testsupport::withoutRepeats(d.anchor->commands()),
             (QList<QByteArray>{"GETID\r\n", "settag 90 110 10 1 4 0 31 10\r\n", "GETTYPE\r\n", "GETVER\r\n"}));
    QCOMPARE(view.ui->progressBar_6->value(), 100);
    QCOMPARE(d.anchor->settings().alarmBattery, QStringLiteral("4"));
}

// The anchor page's write under way, the tag page's write joins it (the tag page now reports the
// batch), then the anchor page's "保存所有参数" or "恢复出厂模式": it still waits for the anchor's
// write, so the device saves (or resets) the settings just written, not its old ones.
void TestS_aoaPages::anchorSaveFollowsAJoinedWrite_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<QByteArray>("command");
    QTest::newRow("save") << "pushButton_save" << QByteArray("saver\r\n");
    QTest::newRow("factory reset") << "pushButton_restore" << QByteArray("rtoken\r\n");
}

void TestS_aoaPages::anchorSaveFollowsAJoinedWrite() {
    QFETCH(QString, button);
    QFETCH(QByteArray, command);
    DeviceLink d(true, false);
    QVERIFY(d.pty.isValid());
    s_aoaView view;
    QVERIFY(d.open(view, m_case->services.client, kLumo, true));
    d.anchor->clearCommands();
    const auto pressed = testsupport::actOnCommand(d.sim.get(), "setcfg", 1, [&] {
        QTest::mouseClick(view.ui->pushButton_write_4, Qt::LeftButton);
        QTest::mouseClick(view.findChild<QPushButton*>(button), Qt::LeftButton);
    });
    QTest::mouseClick(view.ui->pushButton_write, Qt::LeftButton);
    QVERIFY(testsupport::waitBatchOver(view.commandQueue()));
    QVERIFY(*pressed);
    QVERIFY(waitFor([&] { return d.anchor->commands().contains(command); }));
    QList<QByteArray> sent;
    for (const QByteArray& c : d.anchor->commands())
        if (!c.startsWith("getDlist") && !c.startsWith("getKList"))
            sent << c;
    sent = testsupport::withoutRepeats(sent);
    QCOMPARE(sent.count(command), 1);
    QCOMPARE(sent.last(), command);
    for (const char* write : {"setcfg", "setfilter", "setslot", "settag"}) {
        const auto it = std::find_if(sent.cbegin(), sent.cend(), [&](const QByteArray& c) { return c.startsWith(write); });
        QVERIFY2(it != sent.cend(), write);
    }
    QCOMPARE(view.ui->lineEdit_12->text(), QStringLiteral("操作完成"));
}

// Anchor A does not answer. While the anchor page's batch for it is under way the user closes the
// port: the page says at once that the batch failed. The user connects anchor B (on the same port,
// or on another) and presses the tag page's write, "保存所有参数" or "恢复出厂模式": it goes to B,
// not into A's batch or behind A's write; the tag page's write is a batch of its own that B
// completes. With no press, the pages are B's: its getcfg reply that no page asked for (the
// calibration's read brings one) fills the anchor page.
void TestS_aoaPages::pressAfterReconnectReachesTheDeviceNow_data() {
    QTest::addColumn<QString>("batch");      // A's batch
    QTest::addColumn<QString>("button");     // pressed after B is connected; none: B's unasked getcfg reply
    QTest::addColumn<QByteArray>("command"); // what B gets of it (the start of a write)
    QTest::addColumn<bool>("samePort");
    QTest::newRow("anchor read, no press: B's unasked getcfg reply fills the anchor page, same port")
        << "pushButton_read" << QString() << QByteArray() << true;
    QTest::newRow("anchor write, tag page's write, another port")
        << "pushButton_write" << "pushButton_write_4" << QByteArray("settag ") << false;
    QTest::newRow("anchor read, tag page's write, same port")
        << "pushButton_read" << "pushButton_write_4" << QByteArray("settag ") << true;
    QTest::newRow("anchor write, save, same port")
        << "pushButton_write" << "pushButton_save" << QByteArray("saver\r\n") << true;
    QTest::newRow("anchor write, factory reset, another port")
        << "pushButton_write" << "pushButton_restore" << QByteArray("rtoken\r\n") << false;
}

void TestS_aoaPages::pressAfterReconnectReachesTheDeviceNow() {
    QFETCH(QString, batch);
    QFETCH(QString, button);
    QFETCH(QByteArray, command);
    QFETCH(bool, samePort);
    LocClient* client = m_case->services.client;
    DeviceLink a(true, false);
    DeviceLink other(true, false);
    QVERIFY(a.pty.isValid() && other.pty.isValid());
    client->_serialtool->addPortName(other.pty.slavePath());
    s_aoaView view;
    QVERIFY(a.open(view, client, kLumo, true));
    a.anchor->setSilent(true);
    const int before = a.anchor->commands().size();
    // One send of A's batch, which then stays under way.
    QTest::mouseClick(view.findChild<QPushButton*>(batch), Qt::LeftButton);
    view.m_timer->stop();
    view.commandQueue()->tick();
    QVERIFY(a.waitCommands(before + 1));

    QTest::mouseClick(view.ui->pushButton_connect, Qt::LeftButton);
    QCOMPARE(client->_serialtool->connectionState(), Disconnected);
    QCOMPARE(view.ui->lineEdit_6->text(), QStringLiteral("操作失败"));
    QCOMPARE(view.ui->progressBar_2->value(), 100);

    DeviceLink& b = samePort ? a : other;
    b.anchor->setSilent(false);
    b.anchor->clearCommands();
    QVERIFY(testsupport::connectSerial(client, view.ui->comboBox_2, view.ui->pushButton_connect, b.pty.slavePath()));
    if (button.isEmpty()) {
        // B's own getcfg reply, sent as its answer to a read outside the queue.
        b.anchor->settings().net = QStringLiteral("2A2B");
        b.anchor->settings().pdoaOffset = 3;
        b.anchor->settings().rngOffset = 40;
        const QList<QPair<uint8_t, QByteArray>> reply = b.anchor->answer("GETCFG\r\n");
        QCOMPARE(reply.size(), 1);
        QVERIFY(b.sim->sendRaw(devsim::deviceFrame(reply.first().first, kAnchor, reply.first().second)));
        QVERIFY2(waitFor([&] { return view.ui->lineEdit_21->text() == QStringLiteral("0040(已校准)"); }),
                 qPrintable(view.ui->lineEdit_21->text()));
        checkFields(&view, {"lineEdit_15=2A2B", "lineEdit_23=0003(已校准)", "lineEdit_6=操作失败"});
        return;
    }
    QTest::mouseClick(view.findChild<QPushButton*>(button), Qt::LeftButton);
    // What B gets besides the tag-list requests that every link-up sends.
    const auto got = [&] {
        QList<QByteArray> out;
        for (const QByteArray& c : b.anchor->commands())
            if (!c.startsWith("getDlist") && !c.startsWith("getKList"))
                out << c;
        return testsupport::withoutRepeats(out);
    };
    QVERIFY2(waitFor([&] { return !got().isEmpty(); }), qPrintable(button));
    if (button == QLatin1String("pushButton_write_4")) {
        QVERIFY(testsupport::waitBatchEnd(view.commandQueue(), kDone));
        QCOMPARE(view.ui->lineEdit_12->text(), kDone);
        QCOMPARE(view.ui->progressBar_6->value(), 100);
    }
    QCOMPARE(got().size(), 1);
    QVERIFY2(got().first().startsWith(command), got().first().constData());
    QCOMPARE(view.ui->lineEdit_6->text(), QStringLiteral("操作失败"));
}

// ---------------------------------------------------------------------------
// Replies
// ---------------------------------------------------------------------------

void TestS_aoaPages::repliesFillTheirPage_data() {
    QTest::addColumn<QString>("product");
    QTest::addColumn<bool>("newVersion");
    QTest::addColumn<QStringList>("preset");  // fields set before the replies
    QTest::addColumn<QStringList>("replies"); // "<frame type>|<text>"; the old protocol: bare lines
    QTest::addColumn<QStringList>("fields");  // "<object>=<content>" afterwards
    const QString cfg = "getcfg Dlist:0 KList:2 Net:00AB AncID:7 Rate:0 Filter:1 UserCmd:1 pdoaOffset:0 "
                        "rngOffset:-12\r\n";
    QTest::newRow("getcfg, new protocol")
        << kLumo << true << QStringList{"checkBox_19=0", "checkBox_21=0"} << QStringList{"2|" + cfg}
        << QStringList{"spinBox_6=2",     "lineEdit_15=AB",           "spinBox_5=-1",
                       "comboBox_8=1",    "lineEdit_21=65524(已校准)", "lineEdit_23=0000(未校准)",
                       "checkBox_19=0",   "lineEdit_17=1111",         "checkBox_21=0",
                       "lineEdit_27="};
    QTest::newRow("getcfg, old protocol")
        << kLumo << false << QStringList{"checkBox_21=0", "spinBox_6=3"} << QStringList{"0|" + cfg}
        << QStringList{"lineEdit_17=AB",          "spinBox_14=-1",           "comboBox_12=1",
                       "checkBox_21=1",           "lineEdit_27=65524(已校准)", "lineEdit_26=0000(未校准)",
                       "spinBox_6=3",             "lineEdit_15=1111",        "spinBox_5=-1",
                       "lineEdit_21="};
    QTest::newRow("getcfg, old protocol, filter off, anchor 3")
        << kBoard << false << QStringList{"checkBox_21=1"}
        << QStringList{"0|getcfg Dlist:0 KList:1 Net:1111 AncID:3 Rate:0 Filter:0 UserCmd:2 pdoaOffset:12 "
                       "rngOffset:0\r\n"}
        << QStringList{"spinBox_14=3", "checkBox_21=0", "comboBox_12=2", "lineEdit_26=0012(已校准)"};
    const QString eight = "getcfg Dlist:0 KList:2 Net:00AB AncID:1 Rate:0 Filter:0 UserCmd:1 pdoaOffset:0\r\n";
    QTest::newRow("getcfg of eight fields, new protocol")
        << kLumo << true << QStringList() << QStringList{"2|" + eight}
        << QStringList{"lineEdit_15=1111", "spinBox_6=1", "spinBox_5=-1", "comboBox_8=0", "lineEdit_21="};
    QTest::newRow("getcfg of eight fields, old protocol")
        << kLumo << false << QStringList() << QStringList{"0|" + eight}
        << QStringList{"lineEdit_17=1111", "spinBox_14=-1", "checkBox_21=1", "lineEdit_26="};
    QTest::newRow("getslot") << kLumo << true << QStringList() << QStringList{"2|getslot 55\r\n"}
                             << QStringList{"spinBox_7=55"};
    QTest::newRow("getfilter") << kLumo << true << QStringList{"checkBox_21=1"}
                               << QStringList{"2|getfilter 0 45\r\n"}
                               << QStringList{"spinBox_8=45", "checkBox_19=0", "checkBox_21=1"};
    QTest::newRow("getver, new protocol")
        << kLumo << true << QStringList() << QStringList{"2|getver software:V1.2,hardware:H3\r\n"}
        << QStringList{"lineEdit_2=V1.2", "lineEdit_3=H3", "lineEdit_8=", "lineEdit_35="};
    QTest::newRow("getver, old protocol")
        << kLumo << false << QStringList() << QStringList{"0|getver software:V1.2,hardware:H3\r\n"}
        << QStringList{"lineEdit_8=V1.2", "lineEdit_9=H3", "lineEdit_2="};
    QTest::newRow("getver without markers keeps the versions")
        << kLumo << true << QStringList()
        << QStringList{"2|getver software:V1.2,hardware:H3\r\n", "2|getver 2.0\r\n"}
        << QStringList{"lineEdit_2=V1.2", "lineEdit_3=H3"};
    QTest::newRow("em_getver in a 360 frame")
        << kFenra << true << QStringList() << QStringList{"98|em_getver software:E1.0,hardware:EH2\r\n"}
        << QStringList{"lineEdit_35=E1.0", "lineEdit_36=EH2", "lineEdit_2=", "lineEdit_16="};
    QTest::newRow("getver in a 360 frame fills nothing")
        << kFenra << true << QStringList() << QStringList{"98|getver software:V1.2,hardware:H3\r\n"}
        << QStringList{"lineEdit_35=", "lineEdit_36=", "lineEdit_2=", "lineEdit_3=", "lineEdit_16="};
    QTest::newRow("em_getver in an anchor frame fills nothing")
        << kFenra << true << QStringList() << QStringList{"2|em_getver software:E1.0,hardware:EH2\r\n"}
        << QStringList{"lineEdit_35=", "lineEdit_2="};
    QTest::newRow("tag getver") << kLumo << true << QStringList()
                                << QStringList{"3|getver software:T9,hardware:TH\r\n"}
                                << QStringList{"lineEdit_16=T9", "lineEdit_18=TH", "lineEdit_2="};
    QTest::newRow("getid") << kLumo << true << QStringList() << QStringList{"3|getid 0000ABCD00001234\r\n"}
                           << QStringList{"lineEdit_25=0000ABCD00001234"};
    QTest::newRow("gettag") << kLumo << true << QStringList{"lineEdit_14=0x05"}
                            << QStringList{"3|gettag acc_min:5 acc_max:200 acc_times:7 chg_work:0 "
                                           "alarm_battery:3.3 uwb_pa:1 uwb_power:1F faultyRanges:3\r\n"}
                            << QStringList{"spinBox_16=5",         "spinBox_17=200", "spinBox_18=7",
                                           "checkBox_24=0",        "doubleSpinBox_8=3.30",
                                           "checkBox_23=1",        "lineEdit_14=0x1f", "spinBox_19=3"};
    QTest::newRow("gettag, power 0x10, charging and PA 2")
        << kLumo << true << QStringList{"checkBox_24=0"}
        << QStringList{"3|gettag acc_min:5 acc_max:200 acc_times:7 chg_work:2 alarm_battery:3.3 uwb_pa:2 "
                       "uwb_power:10 faultyRanges:3\r\n"}
        << QStringList{"checkBox_24=1", "checkBox_23=1", "lineEdit_14=0x10"};
    QTest::newRow("gettype 2") << kLumo << true << QStringList() << QStringList{"3|gettype 2\r\n"}
                               << QStringList{"lineEdit_24=遥控器"};
    QTest::newRow("gettype 0") << kLumo << true << QStringList() << QStringList{"3|gettype 0\r\n"}
                               << QStringList{"lineEdit_24=学习板"};
    QTest::newRow("gettype on the anchor kind") << kLumo << true << QStringList()
                                                << QStringList{"2|gettype 1\r\n"} << QStringList{"lineEdit_24="};
}

// Replies through the view's receive path: the frame type (new protocol) or the protocol (old:
// every reply line is an anchor reply) chooses the page.
void TestS_aoaPages::repliesFillTheirPage() {
    QFETCH(QString, product);
    QFETCH(bool, newVersion);
    QFETCH(QStringList, preset);
    QFETCH(QStringList, replies);
    m_case->services.client->global_para.app_name = product;
    m_case->services.client->global_para.adp_newVersion = newVersion;
    s_aoaView view;
    view.showView();
    for (const QString& f : preset)
        setField(&view, f);
    for (const QString& r : replies) {
        const QByteArray text = r.section(QLatin1Char('|'), 1).toUtf8();
        const int type = r.section(QLatin1Char('|'), 0, 0).toInt();
        view.serial_readData(newVersion ? devsim::deviceFrame(uint8_t(type), kAnchor, text) : text);
    }
    QFETCH(QStringList, fields);
    checkFields(&view, fields);
}

void TestS_aoaPages::replyKeywordsAcknowledge_data() {
    QTest::addColumn<bool>("newVersion");
    QTest::addColumn<QStringList>("queued");
    QTest::addColumn<QStringList>("unsent"); // filed after the queued ones went out
    QTest::addColumn<int>("type");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QStringList>("left");
    const QStringList none;
    const QByteArray added = js(R"({"TagAdded":{"a64":"1122334455667788","a16":"8001"}})");
    QTest::newRow("em_saver acknowledges EM_SAVE")
        << true << QStringList{"EM_GMODE", "EM_SAVE"} << none << 98 << QByteArray("em_saver ok\r\n")
        << QStringList{"EM_GMODE"};
    QTest::newRow("Em_SaveR in mixed case") << true << QStringList{"EM_GMODE", "EM_SAVE"} << none << 98
                                            << QByteArray("Em_SaveR\r\n") << QStringList{"EM_GMODE"};
    QTest::newRow("SAVER acknowledges SAVE") << true << QStringList{"GETVER", "SAVE"} << none << 2
                                             << QByteArray("SAVER ok\r\n") << QStringList{"GETVER"};
    QTest::newRow("em_getver is not GETVER")
        << true << QStringList{"EM_GETVER", "GETVER"} << none << 98
        << QByteArray("em_getver software:1,hardware:2\r\n") << QStringList{"GETVER"};
    QTest::newRow("em_gmode") << true << QStringList{"EM_GETVER", "EM_GMODE"} << none << 98
                              << QByteArray("em_gmode 0\r\n") << QStringList{"EM_GETVER"};
    QTest::newRow("old protocol saver") << false << QStringList{"GETVER", "SAVE"} << none << 0
                                        << QByteArray("saver\r\n") << QStringList{"GETVER"};
    QTest::newRow("old protocol getcfg in capitals")
        << false << QStringList{"GETCFG", "GETVER"} << none << 0 << QByteArray("GETCFG ?\r\n")
        << QStringList{"GETVER"};
    QTest::newRow("old protocol, no keyword") << false << QStringList{"GETCFG", "GETVER"} << none << 0
                                              << QByteArray("OK\r\n") << QStringList{"GETCFG", "GETVER"};
    QTest::newRow("old protocol getcfg before the setcfg filed under it went out")
        << false << QStringList{"GETVER"} << QStringList{"GETCFG"} << 0 << QByteArray("getcfg ?\r\n")
        << QStringList{"GETCFG", "GETVER"};
    QTest::newRow("old protocol tag added") << false << QStringList{"ADDTAG", "SAVE"} << none << 0 << added
                                            << QStringList{"SAVE"};
    QTest::newRow("old protocol tag added before the addtag went out")
        << false << none << QStringList{"ADDTAG", "SAVE"} << 0 << added << QStringList{"ADDTAG", "SAVE"};
}

void TestS_aoaPages::replyKeywordsAcknowledge() {
    QFETCH(bool, newVersion);
    QFETCH(QStringList, queued);
    QFETCH(QStringList, unsent);
    QFETCH(int, type);
    QFETCH(QByteArray, text);
    m_case->services.client->global_para.app_name = kFenra;
    m_case->services.client->global_para.adp_newVersion = newVersion;
    s_aoaView view;
    view.showView();
    testsupport::fileAsSent(view.commandQueue(), queued);
    for (const QString& key : unsent)
        view.cmd_insert(key.toLatin1(), key.toLatin1() + "\r\n", Cmd_Type_uwb_anccfg, 5);
    view.serial_readData(newVersion ? devsim::deviceFrame(uint8_t(type), kAnchor, text) : text);
    QTEST(QStringList(view.commandQueue()->sendcmdList().keys()), "left");
}

void TestS_aoaPages::readChangeWriteRows(Pages pages) {
    QTest::addColumn<bool>("newVersion");
    QTest::addColumn<QString>("read");
    QTest::addColumn<QString>("tip");
    QTest::addColumn<QStringList>("shown"); // what the read shows within the fields' ranges
    QTest::addColumn<QString>("change");    // the one field the user changes, if any
    QTest::addColumn<QString>("write");
    QTest::addColumn<QList<QByteArray>>("written"); // the write's commands, GETVER aside
    testsupport::TablePart<Pages> rows(pages);
    rows.part(Pages::Anchor);
    // The anchor reports Dlist 3, KList 9, rate 5 and filter 0: setcfg carries them back.
    const QStringList newShown = {"spinBox_5=-1", "spinBox_6=4", "spinBox_7=1000", "spinBox_8=50",
                                  "comboBox_8=-1", "lineEdit_15=AB"};
    rows.newRow("new anchor, nothing changed")
        << true << "pushButton_read"
        << "lineEdit_6" << newShown << QString() << "pushButton_write"
        << QList<QByteArray>{"setcfg 3 9 AB 7 5 0 7\r\n", "setfilter 1 80\r\n", "setslot 5000\r\n"};
    rows.newRow("new anchor, network changed")
        << true << "pushButton_read"
        << "lineEdit_6" << newShown << "lineEdit_15=2222"
        << "pushButton_write"
        << QList<QByteArray>{"setcfg 3 9 2222 7 5 0 7\r\n", "setfilter 1 80\r\n", "setslot 5000\r\n"};
    rows.newRow("new anchor, slot changed")
        << true << "pushButton_read"
        << "lineEdit_6" << newShown << "spinBox_7=200"
        << "pushButton_write"
        << QList<QByteArray>{"setcfg 3 9 AB 7 5 0 7\r\n", "setfilter 1 80\r\n", "setslot 200\r\n"};
    const QStringList oldShown = {"spinBox_14=-1", "comboBox_12=-1", "lineEdit_17=AB", "checkBox_21=0"};
    rows.newRow("old anchor, nothing changed")
        << false << "pushButton_read_3"
        << "lineEdit_10" << oldShown << QString() << "pushButton_write_3"
        << QList<QByteArray>{"setcfg 3 9 AB 7 5 0 7\r\n"};
    rows.newRow("old anchor, filter box ticked")
        << false << "pushButton_read_3"
        << "lineEdit_10" << oldShown << "checkBox_21=1"
        << "pushButton_write_3" << QList<QByteArray>{"setcfg 3 9 AB 7 5 1 7\r\n"};
    rows.newRow("old anchor, format chosen")
        << false << "pushButton_read_3"
        << "lineEdit_10" << oldShown << "comboBox_12=2"
        << "pushButton_write_3" << QList<QByteArray>{"setcfg 3 9 AB 7 5 0 2\r\n"};
    rows.part(Pages::TagAnd360);
    // The tag reports charging 2, PA 2 and the power 0x10: ticks and "0x10" on the page, and
    // back as they came.
    const QStringList tagShown = {"spinBox_16=1000", "spinBox_17=-1", "doubleSpinBox_8=5.00", "spinBox_19=1000",
                                  "checkBox_24=1",   "checkBox_23=1", "lineEdit_14=0x10"};
    rows.newRow("tag, nothing changed") << true << "pushButton_read_4"
                                        << "lineEdit_12" << tagShown << QString() << "pushButton_write_4"
                                        << QList<QByteArray>{"settag 2000 -5 1001 2 6.25 2 16 1500\r\n"};
    rows.newRow("tag, charge box cleared")
        << true << "pushButton_read_4"
        << "lineEdit_12" << tagShown << "checkBox_24=0"
        << "pushButton_write_4" << QList<QByteArray>{"settag 2000 -5 1001 0 6.25 2 16 1500\r\n"};
    rows.newRow("tag, PA box cleared")
        << true << "pushButton_read_4"
        << "lineEdit_12" << tagShown << "checkBox_23=0"
        << "pushButton_write_4" << QList<QByteArray>{"settag 2000 -5 1001 2 6.25 0 16 1500\r\n"};
    rows.newRow("tag, voltage changed")
        << true << "pushButton_read_4"
        << "lineEdit_12" << tagShown << "doubleSpinBox_8=4.2"
        << "pushButton_write_4" << QList<QByteArray>{"settag 2000 -5 1001 2 4.2 2 16 1500\r\n"};
}

// A device whose settings lie outside the fields' ranges (anchor ID 7, format 7, 9 bound tags,
// slot 5000, filter 80, thresholds 2000 and -5, voltage 6.25, charging and PA 2, power 0x10, 1500
// failures) or have no field (Dlist, rate, filter): the read shows them within the ranges, and
// the write afterwards gives the device back every value the user left alone, whatever the field
// shows.
void TestS_aoaPages::readChangeWriteKeepsTheDevice() {
    QFETCH(bool, newVersion);
    QFETCH(QString, tip);
    DeviceLink d(newVersion, false);
    d.anchor->settings() = devsim::AoaAnchorSettings::beyondTheFields(7, 5000, 80);
    s_aoaView view;
    QVERIFY(d.open(view, m_case->services.client, kLumo, newVersion));
    auto* tipLine = view.findChild<QLineEdit*>(tip);

    QFETCH(QString, read);
    QTest::mouseClick(view.findChild<QPushButton*>(read), Qt::LeftButton);
    QVERIFY(testsupport::waitBatchEnd(view.commandQueue(), kDone));
    QCOMPARE(tipLine->text(), kDone);
    QFETCH(QStringList, shown);
    checkFields(&view, shown);
    QFETCH(QString, change);
    if (!change.isEmpty())
        setField(&view, change);
    tipLine->clear();
    d.anchor->clearCommands();
    QFETCH(QString, write);
    QTest::mouseClick(view.findChild<QPushButton*>(write), Qt::LeftButton);
    QVERIFY(testsupport::waitBatchEnd(view.commandQueue(), kDone));
    QCOMPARE(tipLine->text(), kDone);
    QList<QByteArray> sent = testsupport::withoutRepeats(d.anchor->commands());
    sent.removeAll("GETVER\r\n");
    QTEST(sent, "written");
    if (change.isEmpty()) {
        // The device holds what it held.
        const devsim::AoaAnchorSettings& held = d.anchor->settings();
        QCOMPARE(held.ancId, 7);
        QCOMPARE(held.userCmd, 7);
        QCOMPARE(held.dlist, 3);
        QCOMPARE(held.klist, 9);
        QCOMPARE(held.rate, 5);
        QCOMPARE(held.filter, 0);
        if (newVersion) {
            QCOMPARE(held.slot, 5000);
            QCOMPARE(held.alarmBattery, QStringLiteral("6.25"));
            QCOMPARE(held.chgWork, 2);
            QCOMPARE(held.pa, 2);
            QCOMPARE(held.power, 0x10u);
        }
    }
}

// Every page that writes, read from a device off its defaults (values beyond the fields, values no
// field shows, a hardware filter switch of 2, an alarm voltage of seven significant digits), then
// written: with nothing edited the device ends exactly as it was; with one edit it takes that
// value and keeps every other.
void TestS_aoaPages::writeBackExactly_data() {
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("product");
    QTest::addColumn<QStringList>("edit");
    QTest::addColumn<QByteArray>("effect"); // the set command the edit amounts to
    QTest::newRow("new anchor, nothing edited") << "new anchor" << kLumo << QStringList() << QByteArray();
    QTest::newRow("new anchor, slot typed")
        << "new anchor" << kBoard << QStringList{"spinBox_7:type:200"} << QByteArray("setslot 200");
    QTest::newRow("old anchor, nothing edited") << "old anchor" << kLumo << QStringList() << QByteArray();
    QTest::newRow("old anchor, format chosen") << "old anchor" << kLumo << QStringList{"comboBox_12:choose:2"}
                                               << QByteArray("setcfg 3 9 00AB 7 5 0 2");
    QTest::newRow("tag, nothing edited") << "tag" << kLumo << QStringList() << QByteArray();
    QTest::newRow("tag, voltage typed") << "tag" << kLumo << QStringList{"doubleSpinBox_8:type:4.2"}
                                        << QByteArray("settag 2000 -5 1001 2 4.2 2 16 1500");
    QTest::newRow("tag of the 360° product, nothing edited")
        << "tag" << kFenra << QStringList() << QByteArray();
}

void TestS_aoaPages::writeBackExactly() {
    QFETCH(QStringList, edit);
    QFETCH(QByteArray, effect);
    RowPage row;
    devsim::AoaAnchorSim* anchor = row.d.anchor;
    for (const QByteArray& command : devsim::AoaAnchorSettings::offTheDefaults())
        anchor->answer(command);
    devsim::AoaAnchorSim expected;
    expected.settings() = anchor->settings();
    expected.answer(effect);
    s_aoaView view;
    QVERIFY(row.open(view, m_case->services.client));
    auto* tipLine = view.findChild<QLineEdit*>(row.page.tip);
    row.press(view, "pushButton_read");
    QVERIFY(testsupport::waitBatchEnd(view.commandQueue(), kDone));
    QVERIFY(testsupport::userEdits(&view, edit));
    tipLine->clear();
    anchor->clearCommands();
    row.press(view, "pushButton_write");
    QVERIFY(testsupport::waitBatchEnd(view.commandQueue(), kDone));
    QCOMPARE(tipLine->text(), kDone);
    QVERIFY2(anchor->settings() == expected.settings(), anchor->commands().join("|").constData());
}

// An anchor read, the port closed and another anchor connected on the same port or on another,
// written without a read: what the anchor page has no field for (Dlist, rate, the filter as
// reported) goes out as before any read, nothing kept of the first anchor.
void TestS_aoaPages::keptValuesStayWithTheirDevice_data() {
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("product");
    QTest::addColumn<bool>("samePort");
    QTest::newRow("new anchor, same port") << "new anchor" << kLumo << true;
    QTest::newRow("new anchor, another port") << "new anchor" << kLumo << false;
}

void TestS_aoaPages::keptValuesStayWithTheirDevice() {
    QFETCH(bool, samePort);
    RowPage row;
    DeviceLink other(true, false);
    QVERIFY(other.pty.isValid());
    m_case->services.client->_serialtool->addPortName(other.pty.slavePath());
    for (const QByteArray& command : devsim::AoaAnchorSettings::offTheDefaults())
        row.d.anchor->answer(command);
    s_aoaView view;
    QVERIFY(row.open(view, m_case->services.client));
    row.press(view, "pushButton_read");
    QVERIFY(testsupport::waitBatchEnd(view.commandQueue(), kDone));

    QTest::mouseClick(view.ui->pushButton_connect, Qt::LeftButton);
    QCOMPARE(m_case->services.client->_serialtool->connectionState(), Disconnected);
    devsim::AoaAnchorSim* second = samePort ? row.d.anchor : other.anchor;
    second->settings() = devsim::AoaAnchorSettings();
    const QString path = samePort ? row.d.pty.slavePath() : other.pty.slavePath();
    QVERIFY(testsupport::connectSerial(m_case->services.client, view.ui->comboBox_2, view.ui->pushButton_connect, path));
    second->clearCommands();
    row.press(view, "pushButton_write");
    QVERIFY(testsupport::waitBatchEnd(view.commandQueue(), kDone));
    const devsim::AoaAnchorSettings& now = second->settings();
    const QByteArray sent = second->commands().join("|");
    const devsim::AoaAnchorSettings defaults;
    QVERIFY2(now.rate == defaults.rate && now.filter == defaults.filter, sent.constData());
    QVERIFY2(now.dlist == now.klist, sent.constData()); // before any read Dlist follows KList
    QVERIFY2(now.filterOn == 1, sent.constData());      // the switch as the page shows it
}

// A reply that settles a command of the batch but whose word comes in another letter case than
// the page reads: the batch fails and the field keeps what it showed.
void TestS_aoaPages::otherLetterCaseFailsTheBatch_data() {
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("product");
    QTest::addColumn<QByteArray>("word");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QString>("field"); // "<object>=<what it keeps>"
    QTest::newRow("new anchor, GETCFG in capitals")
        << "new anchor" << kLumo << QByteArray("GETCFG")
        << QByteArray(
               "GETCFG DLIST:0 KLIST:2 NET:00AB ANCID:2 RATE:1 FILTER:1 USERCMD:1 PDOAOFFSET:0 RNGOFFSET:0")
        << "spinBox_5=-1";
    QTest::newRow("new anchor, Getfilter")
        << "new anchor" << kLumo << QByteArray("GETFILTER") << QByteArray("Getfilter 2 1") << "spinBox_8=30";
    QTest::newRow("new anchor, GETSLOT")
        << "new anchor" << kBoard << QByteArray("GETSLOT") << QByteArray("GETSLOT 55") << "spinBox_7=20";
    QTest::newRow("old anchor, GETCFG in capitals")
        << "old anchor" << kLumo << QByteArray("GETCFG")
        << QByteArray(
               "GETCFG DLIST:0 KLIST:2 NET:00AB ANCID:2 RATE:1 FILTER:1 USERCMD:1 PDOAOFFSET:0 RNGOFFSET:0")
        << "lineEdit_17=1111";
    QTest::newRow("tag, GETTAG in capitals")
        << "tag" << kLumo << QByteArray("GETTAG")
        << QByteArray(
               "GETTAG ACC_MIN:5 ACC_MAX:200 ACC_TIMES:7 CHG_WORK:0 ALARM_BATTERY:3.3 UWB_PA:1 UWB_POWER:1F "
               "FAULTYRANGES:3")
        << "spinBox_16=90";
    QTest::newRow("tag, GetId") << "tag" << kLumo << QByteArray("GETID")
                                << QByteArray("GetId 0011223344556677") << "lineEdit_25=";
    QTest::newRow("360, EM_GETVER in capitals")
        << "360" << kFenra << QByteArray("EM_GETVER") << QByteArray("EM_GETVER SOFTWARE:V9,HARDWARE:H9")
        << "lineEdit_35=";
}

void TestS_aoaPages::otherLetterCaseFailsTheBatch() {
    QFETCH(QByteArray, word);
    QFETCH(QByteArray, reply);
    QFETCH(QString, field);
    RowPage row;
    row.d.anchor->replyOverride.insert(word, reply);
    s_aoaView view;
    QVERIFY(row.open(view, m_case->services.client));
    row.press(view, "pushButton_read");
    QVERIFY(testsupport::waitBatchEnd(view.commandQueue(), QStringLiteral("操作失败")));
    QCOMPARE(view.findChild<QLineEdit*>(row.page.tip)->text(), QStringLiteral("操作失败"));
    checkFields(&view, {field});
}

void TestS_aoaPages::lateReplyWrite_data() {
    QTest::addColumn<bool>("newVersion");
    QTest::addColumn<QString>("read");
    QTest::addColumn<QString>("key"); // the read's entry whose answer comes again, late
    QTest::addColumn<QStringList>("edits");
    QTest::addColumn<QString>("reverted"); // a field the late answer puts back: "<object>=<content>"
    QTest::addColumn<QString>("write");
    QTest::addColumn<QByteArray>("written");
    QTest::newRow("new anchor page") << true << "pushButton_read"
                                     << "GETCFG" << QStringList{"spinBox_5=2", "lineEdit_15=2A2B"} << "spinBox_5=0"
                                     << "pushButton_write" << QByteArray("setcfg 0 1 2A2B 2 1 1 0\r\n");
    QTest::newRow("old anchor page") << false << "pushButton_read_3"
                                     << "GETCFG" << QStringList{"spinBox_14=3", "comboBox_12=2"}
                                     << "spinBox_14=0"
                                     << "pushButton_write_3" << QByteArray("setcfg 0 1 1111 3 1 1 2\r\n");
    QTest::newRow("tag page") << true << "pushButton_read_4"
                              << "GETTAG" << QStringList{"spinBox_16=5", "doubleSpinBox_8=3.3"} << "spinBox_16=90"
                              << "pushButton_write_4" << QByteArray("settag 5 110 10 1 3.3 0 31 10\r\n");
}

// A device that answers every command twice, the second time a second late: the user reads a
// page, changes fields and writes while the read's second answer is still on its way. That
// answer arrives before the write goes out and puts the device's values back into the fields,
// but settles nothing: the write is sent, and the device gets the user's values.
void TestS_aoaPages::lateReplyWrite() {
    QFETCH(bool, newVersion);
    QFETCH(QString, key);
    DeviceLink d(newVersion, false);
    if (newVersion)
        d.sim->duplicateAfterMs = 1000;
    else
        d.old->duplicateAfterMs = 1000;
    s_aoaView view;
    QVERIFY(d.open(view, m_case->services.client, kLumo, newVersion));
    QFETCH(QString, read);
    QFETCH(QStringList, edits);
    QFETCH(QString, write);
    QFETCH(QString, reverted);
    QWidget* field = view.findChild<QWidget*>(reverted.section(QLatin1Char('='), 0, 0));
    QVERIFY(testsupport::writeWhileReadAnswersLate(
        view.commandQueue(), view.findChild<QPushButton*>(read), key,
        [&] {
            for (const QString& f : edits)
                setField(&view, f);
        },
        view.findChild<QPushButton*>(write),
        [&] { return contentOf(field) == reverted.section(QLatin1Char('='), 1); }, [&] { d.anchor->clearCommands(); },
        kDone));
    QFETCH(QByteArray, written);
    QCOMPARE(testsupport::withoutRepeats(d.anchor->commands()).value(0), written);
    const devsim::AoaAnchorSettings& held = d.anchor->settings();
    if (key == QLatin1String("GETTAG")) {
        QCOMPARE(held.accMin, 5);
        QCOMPARE(held.alarmBattery, QStringLiteral("3.3"));
    } else {
        QCOMPARE(held.ancId, newVersion ? 2 : 3);
        QCOMPARE(held.net, newVersion ? QStringLiteral("2A2B") : QStringLiteral("1111"));
        QCOMPARE(held.userCmd, newVersion ? 0 : 2);
    }
}

// ---------------------------------------------------------------------------
// The old protocol
// ---------------------------------------------------------------------------

void TestS_aoaPages::oldProtocolLinkUpAndPositions_data() {
    QTest::addColumn<bool>("jsonLists");
    QTest::newRow("JSON tag lists") << true;
    QTest::newRow("text tag lists") << false;
}

// Link-up asks bare "getDlist" and then "getKList"; the lists (JSON or text) register the heard
// tag unjoined and the joined tag with its short address; a "TWR" line of the joined tag reaches
// the table, the map and the status panel.
void TestS_aoaPages::oldProtocolLinkUpAndPositions() {
    QFETCH(bool, jsonLists);
    DeviceLink d(false, false);
    d.old->setJsonTagLists(jsonLists);
    d.anchor->addTag(kJoined, true, 0x1A2B, 30.0, 2.0);
    d.anchor->addTag(kHeard, false, 0, 0.0, 1.0);
    s_aoaView view;
    QVERIFY(d.open(view, m_case->services.client, kLumo, false));
    QCOMPARE(d.anchor->commands().mid(0, 2), (QList<QByteArray>{"getDlist\r\n", "getKList\r\n"}));
    QTableWidget* table = view.ui->tableWidget_tagTable;
    QVERIFY(waitFor([&] { return table->rowCount() == 2; }));
    QCOMPARE(cell(table, 0, AoaView::ColumnID), tagName(kHeard));
    QCOMPARE(table->item(0, AoaView::ColumnJoin)->checkState(), Qt::Unchecked);
    QCOMPARE(cell(table, 1, AoaView::ColumnID), tagName(kJoined));
    QCOMPARE(table->item(1, AoaView::ColumnJoin)->checkState(), Qt::Checked);
    const aoa_Tag_t* joined = view.m_aoa_para.tag_para.value(kJoined);
    QVERIFY(joined);
    QCOMPARE(joined->eg_aoapara.addr16, quint16(0x1A2B));
    QCOMPARE(view.m_aoa_para.tag_para.value(kHeard)->eg_aoapara.addr16, quint16(0));
    QCOMPARE(view.ui->comboBox->count(), 2);
    QCOMPARE(view.ui->comboBox_9->count(), 2);

    d.anchor->sendPositions(false);
    QVERIFY(waitFor([&] { return cell(table, 1, AoaView::ColumnX) == QLatin1String("1.00"); }));
    // Xcm 100, Ycm 173, D 200: the angle is atan(x / y).
    const QString angle = QString::number(std::atan(1.00 / 1.73) * 180.0 / 3.141592653589793, 'f', 2);
    QCOMPARE(angle, QStringLiteral("30.03"));
    QCOMPARE(cell(table, 1, AoaView::ColumnY), QStringLiteral("1.73"));
    QCOMPARE(cell(table, 1, AoaView::ColumnselfAngle), angle);
    QCOMPARE(cell(table, 1, AoaView::ColumnselfDist), QStringLiteral("2.00"));
    QCOMPARE(cell(table, 1, AoaView::ColumnA0Angle), angle);
    QCOMPARE(cell(table, 1, AoaView::ColumnA0Dist), QStringLiteral("2.00"));
    QCOMPARE(cell(table, 0, AoaView::ColumnX), QString());
    QCOMPARE(joined->vw_aoapara.ellipse->opacity(), 1.0);
    QVERIFY(qAbs(joined->vw_aoapara.ellipse->pos().x() - 1.0) < 1e-6);
    QCOMPARE(view.ui->lineEdit_19->text(), angle);
    QCOMPARE(view.ui->lineEdit_20->text(), QStringLiteral("2.00"));
    QCOMPARE(view.m_aoa_para.tag_para.size(), 2);
}

// The join box in the old protocol: bare "addtag <a64> <sum> 1 1 1" and "SAVE"; the JSON
// "TagAdded" joins the tag and settles ADDTAG. Unticking sends "deltag <a64>"; "TagDeleted"
// settles it and the tag stays. The old anchor page's read is answered into the old page.
void TestS_aoaPages::oldProtocolJoinAndLeave() {
    DeviceLink d(false, false);
    d.anchor->addTag(kHeard, false, 0, 0.0, 1.0);
    d.anchor->settings().net = QStringLiteral("00C4");
    d.anchor->settings().ancId = 2;
    d.anchor->settings().userCmd = 1;
    s_aoaView view;
    QVERIFY(d.open(view, m_case->services.client, kLumo, false));
    QTableWidget* table = view.ui->tableWidget_tagTable;
    QVERIFY(waitFor([&] { return table->rowCount() == 1; }));
    view.ui->tabWidget->setCurrentIndex(2);
    QCOMPARE(view.ui->tabWidget->currentWidget()->findChild<QTableWidget*>(), table);
    QVERIFY(testsupport::waitExposed(&view));
    d.anchor->clearCommands();

    QTableWidgetItem* join = table->item(0, AoaView::ColumnJoin);
    QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, checkBoxAt(table, join));
    QCOMPARE(join->checkState(), Qt::Checked);
    QVERIFY(d.waitCommands(2));
    const QByteArray sum = QByteArray::number(devsim::AoaAnchorSim::wordSum(kHeard), 16).toUpper();
    QCOMPARE(d.anchor->commands().first(), "addtag 00000000C0FFEE02 " + sum + " 1 1 1\r\n");
    QVERIFY(waitFor([&] { return view.commandQueue()->sendcmdList().isEmpty(); }));
    QCOMPARE(testsupport::withoutRepeats(d.anchor->commands()),
             (QList<QByteArray>{"addtag 00000000C0FFEE02 " + sum + " 1 1 1\r\n", "SAVE\r\n"}));
    const aoa_Tag_t* tag = view.m_aoa_para.tag_para.value(kHeard);
    QVERIFY(waitFor([&] { return tag->eg_aoapara.is_Join; }));
    QCOMPARE(tag->eg_aoapara.addr16, d.anchor->tag(kHeard)->addr16);
    QVERIFY(tag->eg_aoapara.addr16 != 0);

    d.anchor->clearCommands();
    QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, checkBoxAt(table, join));
    QCOMPARE(join->checkState(), Qt::Unchecked);
    QVERIFY(d.waitCommands(1));
    QCOMPARE(d.anchor->commands().first(), QByteArray("deltag 00000000C0FFEE02\r\n"));
    QVERIFY(waitFor([&] { return !view.commandQueue()->sendcmdList().contains(QStringLiteral("DELTAG")); }));
    // The JSON answer settled "deltag": the batch did not give it up after its tries.
    QVERIFY(view.commandQueue()->handleState());
    QVERIFY(d.anchor->commands().count("deltag 00000000C0FFEE02\r\n") < CmdQueue::kTries);
    QVERIFY(!d.anchor->tag(kHeard)->joined);
    QCOMPARE(table->rowCount(), 1);
    QCOMPARE(view.m_aoa_para.tag_para.size(), 1);

    // Replies fill the old anchor page, never the new one.
    QVERIFY(waitFor([&] { return view.commandQueue()->sendcmdList().isEmpty(); }));
    QTest::mouseClick(view.ui->pushButton_read_3, Qt::LeftButton);
    QVERIFY(testsupport::waitBatchEnd(view.commandQueue(), kDone));
    QCOMPARE(view.ui->lineEdit_10->text(), kDone);
    checkFields(&view, {"lineEdit_17=C4", "spinBox_14=2", "comboBox_12=1", "lineEdit_27=0000(未校准)",
                        "lineEdit_8=V3.2.1", "lineEdit_9=AOA-H2", "lineEdit_15=1111", "lineEdit_2=",
                        "lineEdit_3=", "spinBox_5=-1"});
}

// An old-protocol line that begins with "JS" is a JSON line only from 7 bytes on; a shorter one
// is reported as invalid. Both leave the tags alone.
void TestS_aoaPages::oldProtocolLineLengths() {
    m_case->services.client->global_para.app_name = kLumo;
    m_case->services.client->global_para.adp_newVersion = false;
    s_aoaView view;
    view.showView();
    {
        DebugCapture debug;
        view.serial_readData("JSab\r\n");
        QVERIFY(debug.contains(QStringLiteral("旧协议/无效命令")));
        QVERIFY(!debug.contains(QStringLiteral("JSON line dropped")));
    }
    {
        DebugCapture debug;
        view.serial_readData("JSabc\r\n");
        QVERIFY(!debug.contains(QStringLiteral("旧协议/无效命令")));
        QVERIFY(debug.contains(QStringLiteral("JSON line dropped")));
    }
    {
        // Seven bytes carry no document yet; one more makes the smallest that registers a tag.
        view.serial_readData(js("{\"NewTag\":\"5\"}"));
        QVERIFY(view.m_aoa_para.tag_para.contains(5));
    }
    QCOMPARE(view.m_aoa_para.tag_para.size(), 1);
}

void TestS_aoaPages::hostileJsonRows(Hostile kind) {
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QStringList>("registered"); // tags the line names properly
    testsupport::TablePart<Hostile> rows(kind);
    rows.part(Hostile::Shapes);
    const QByteArray twrTail = ",\"R\":1,\"V\":0,\"M\":\"0\",\"X\":0,\"Y\":0,\"Z\":0,\"Xcm\":100,\"Ycm\":100,\"P\":3,\"D\":141}}";
    rows.newRow("malformed") << js("{\"DList\":[\"0000000000000001\",}") << QStringList();
    rows.newRow("cut short") << js("{\"TWR\":{\"a16\":\"0022\",\"Xcm\":100") << QStringList();
    rows.newRow("cut short list") << js("{\"KList\":[{\"a64\":\"0000000000000001\",\"a16\":\"0001\"}")
                                  << QStringList();
    rows.newRow("not an object") << js("[\"0000000000000001\"]") << QStringList();
    rows.newRow("a bare text") << js("\"0000000000000001\"") << QStringList();
    rows.newRow("list as text") << js("{\"DList\":\"0000000000000001\"}") << QStringList();
    rows.newRow("list element a number") << js("{\"DList\":[1]}") << QStringList();
    rows.newRow("klist element a text") << js("{\"KList\":[\"0000000000000001\"]}") << QStringList();
    rows.newRow("new tag a number") << js("{\"NewTag\":5}") << QStringList();
    rows.newRow("tag added a text") << js("{\"TagAdded\":\"0000000000000001\"}") << QStringList();
    rows.part(Hostile::Addresses);
    rows.newRow("twr a16 a number") << js("{\"TWR\":{\"a16\":34" + twrTail) << QStringList();
    rows.newRow("twr a16 not hex") << js("{\"TWR\":{\"a16\":\"zz\"" + twrTail) << QStringList();
    rows.newRow("twr a16 past FFFF") << js("{\"TWR\":{\"a16\":\"10022\"" + twrTail) << QStringList();
    rows.newRow("twr a16 signed") << js("{\"TWR\":{\"a16\":\"-22\"" + twrTail) << QStringList();
    rows.newRow("twr without a16") << js("{\"TWR\":{\"Xcm\":100,\"Ycm\":100,\"D\":141}}") << QStringList();
    rows.newRow("new tag not hex") << js("{\"NewTag\":\"00000000000000XY\"}") << QStringList();
    rows.newRow("new tag with prefix") << js("{\"NewTag\":\"0x5\"}") << QStringList();
    rows.newRow("new tag past 64 bits") << js("{\"NewTag\":\"1FFFFFFFFFFFFFFFF\"}") << QStringList();
    rows.part(Hostile::Elements);
    rows.newRow("dlist empty text") << js("{\"DList\":[\"\"]}") << QStringList();
    rows.newRow("tag added without a64") << js("{\"TagAdded\":{\"a16\":\"0001\"}}") << QStringList();
    rows.newRow("tag added without a16")
        << js("{\"TagAdded\":{\"a64\":\"0000000000000007\"}}") << QStringList();
    rows.newRow("tag added a16 past FFFF")
        << js("{\"TagAdded\":{\"a64\":\"0000000000000007\",\"a16\":\"10000\"}}") << QStringList();
    rows.newRow("klist without a64") << js("{\"KList\":[{\"a16\":\"0001\"}]}") << QStringList();
    rows.newRow("klist, one good element of two") << js("{\"KList\":[{\"a64\":\"xyz\",\"a16\":\"0002\"},{"
                                                        "\"a64\":\"0000000000000005\",\"a16\":\"0003\"}]}")
                                                  << QStringList{"0000000000000005"};
    rows.newRow("dlist, one good element of three")
        << js("{\"DList\":[null,\"0000000000000009\",{\"a64\":\"1\"}]}") << QStringList{"0000000000000009"};
    rows.part(Hostile::Bytes);
    QByteArray garbage("JS");
    for (int i = 0; i < 60; ++i)
        garbage.append(char((i * 37 + 11) & 0xFF));
    garbage.replace("\r\n", "..");
    rows.newRow("binary garbage") << garbage + "\r\n" << QStringList();
    // The four bytes after "JS" are never read, whatever they hold; a zero byte in the document
    // ends nothing early and makes it invalid.
    rows.newRow("zero bytes where nobody reads")
        << bytes("JS\x00\x00\x00\x00{\"NewTag\":\"5\"}\r\n") << QStringList{"0000000000000005"};
    rows.newRow("a zero byte in the document") << bytes("JS0012{\"NewTag\":\"5\x00\"}\r\n") << QStringList();
    // Lines of the decoder's whole 1024-byte buffer, CR LF included: a list element of 1002
    // digits (too long for an address), and a good document padded with blanks to the end.
    const QByteArray full = js("{\"DList\":[\"" + QByteArray(1002, 'A') + "\"]}");
    const QByteArray fullGood = js("{\"DList\":[\"0000000000000011\"]" + QByteArray(986, ' ') + "}");
    if (full.size() != 1024 || fullGood.size() != 1024)
        qFatal("the whole-buffer lines are %d and %d bytes", full.size(), fullGood.size());
    rows.newRow("a line of the whole buffer") << full << QStringList();
    rows.newRow("a good line of the whole buffer") << fullGood << QStringList{"0000000000000011"};
    rows.newRow("a line past the buffer")
        << js("{\"DList\":[\"" + QByteArray(1500, '1') + "\"]}") << QStringList();
}

// Hostile JSON lines through the receive path of an old-protocol view with one joined tag (short
// address 0x22): no crash, no tag the line does not name properly, no row without its tag, no
// position; a debug line tells why. The view goes on working: a good line afterwards is shown.
void TestS_aoaPages::hostileJsonLine() {
    QFETCH(QByteArray, line);
    QFETCH(QStringList, registered);
    m_case->services.client->global_para.app_name = kLumo;
    m_case->services.client->global_para.adp_newVersion = false;
    s_aoaView view;
    view.showView();
    view.aoa_InsertTag(kJoined, 0x22, true);
    QTableWidget* table = view.ui->tableWidget_tagTable;
    {
        DebugCapture debug;
        view.serial_readData(line);
        QVERIFY(!DebugCapture::lines().isEmpty());
    }
    QStringList names{tagName(kJoined)};
    names << registered;
    names.sort();
    QStringList have;
    for (quint64 key : view.m_aoa_para.tag_para.keys())
        have << tagName(key);
    QCOMPARE(have, names);
    QVERIFY(!view.m_aoa_para.tag_para.contains(0));
    QCOMPARE(table->rowCount(), names.size());
    for (int row = 0; row < table->rowCount(); ++row) {
        QVERIFY(view.tagAtRow(row));
        QCOMPARE(cell(table, row, AoaView::ColumnX), QString());
        QCOMPARE(cell(table, row, AoaView::ColumnselfAngle), QStringLiteral("-"));
    }
    const aoa_Tag_t* tag = view.m_aoa_para.tag_para.value(kJoined);
    QCOMPARE(tag->vw_aoapara.ellipse->opacity(), 0.0);
    QVERIFY(tag->eg_aoapara.is_Join);

    view.serial_readData(js("{\"TWR\":{\"a16\":\"0022\",\"Xcm\":100,\"Ycm\":100,\"D\":141}}"));
    QCOMPARE(cell(table, tag->eg_aoapara.ridx, AoaView::ColumnX), QStringLiteral("1.00"));
    QCOMPARE(cell(table, tag->eg_aoapara.ridx, AoaView::ColumnselfAngle), QStringLiteral("45.00"));
    QCOMPARE(tag->vw_aoapara.ellipse->opacity(), 1.0);
}

// A position at the origin has no angle of its own: 0 in the table, the curves and the log,
// never NaN. Elsewhere the angle is atan(x / y): (-100, -100) gives 45.
void TestS_aoaPages::positionAtTheOrigin() {
    QDir().mkpath(QStringLiteral("Logs"));
    m_case->services.client->global_para.app_name = kLumo;
    m_case->services.client->global_para.adp_newVersion = false;
    s_aoaView view;
    view.showView();
    view.aoa_InsertTag(kJoined, 0x22, true);
    view.ui->comboBox->setCurrentIndex(0);
    QTest::mouseClick(view.ui->pushButton_lookwave, Qt::LeftButton);
    QVERIFY(view.m_waveform.start);
    view.log_create();
    QTableWidget* table = view.ui->tableWidget_tagTable;

    view.serial_readData(js("{\"TWR\":{\"T\":7,\"a16\":\"0022\",\"R\":1,\"Xcm\":0,\"Ycm\":0,\"P\":3,\"D\":150}}"));
    QCOMPARE(cell(table, 0, AoaView::ColumnselfAngle), QStringLiteral("0.00"));
    QCOMPARE(cell(table, 0, AoaView::ColumnA0Angle), QStringLiteral("0.00"));
    QCOMPARE(cell(table, 0, AoaView::ColumnselfDist), QStringLiteral("1.50"));
    QCOMPARE(view.ui->lineEdit_19->text(), QStringLiteral("0.00"));
    auto* plot = view.ui->widget_CH1->findChild<QCustomPlot*>();
    QVERIFY(plot && plot->graphCount() == 16);
    // Curve 1 is the own angle, curve 8 the angle of anchor entry 0.
    for (int g : {1, 8}) {
        QCOMPARE(plot->graph(g)->dataCount(), 1);
        QCOMPARE(plot->graph(g)->data()->at(0)->value, 0.0);
    }

    view.serial_readData(
        js("{\"TWR\":{\"T\":8,\"a16\":\"0022\",\"R\":2,\"Xcm\":-100,\"Ycm\":-100,\"P\":3,\"D\":141}}"));
    QCOMPARE(cell(table, 0, AoaView::ColumnselfAngle), QStringLiteral("45.00"));
    QCOMPARE(cell(table, 0, AoaView::ColumnX), QStringLiteral("-1.00"));
    QCOMPARE(plot->graph(1)->dataCount(), 2);
    QVERIFY(qAbs(plot->graph(1)->data()->at(1)->value - 45.0) < 1e-4);

    m_case->services.client->_dbg_generateLogs("flush");
    QString positions;
    for (const QFileInfo& fi : QDir(QStringLiteral("Logs")).entryInfoList(QDir::Files)) {
        QFile f(fi.filePath());
        QVERIFY(f.open(QIODevice::ReadOnly));
        if (fi.fileName().startsWith(QLatin1String("aoa")))
            positions += QString::fromUtf8(f.readAll());
    }
    QVERIFY2(positions.contains(QLatin1String("hw:(timer:7 tagid:0022 ancid:0 seq:1 mask:01 acc:0 0 0 0 0 0 "
                                              "self_range:1.50 self_anlge:0.0) sw:(filterrange:1.50 0.00 0.00 "
                                              "0.00 filterangle: 0.0 0.0 0.0 0.0 pos_loc:0.000000")),
             qPrintable(positions));
    QVERIFY(positions.contains(QLatin1String("self_anlge:45.0")));
    QVERIFY(!positions.contains(QLatin1String("nan"), Qt::CaseInsensitive));
}

UWB_TEST_MAIN(TestS_aoaPages)
#include "tst_s_aoapages.moc"
