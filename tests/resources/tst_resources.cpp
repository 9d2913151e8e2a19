// The compiled-in resources: every icon the program names resolves, the sizes the map and
// the splash rely on hold, the application style sheet parses, and the Windows font
// families of the forms reach an installed Chinese font.

#include "AppFonts.h"
#include "testsupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDirIterator>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLineEdit>
#include <QMap>
#include <QMenu>
#include <QPixmap>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTextEdit>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QtTest>

namespace {

// Every ":/pic/" name in the program's sources, with the files that use it.
QMap<QString, QStringList> picNamesInSources() {
    QMap<QString, QStringList> names;
    const QString root = QStringLiteral(UWB_SOURCE_DIR "/src");
    // A name may hold blanks ("Signal Level.png"); it ends at ".png" and never spans a
    // quote, a bracket or a line.
    const QRegularExpression re(QStringLiteral(":/pic/([^\"'()<>;\\n]*?\\.png)"));
    QDirIterator it(root, {"*.cpp", "*.h", "*.ui", "*.qss"}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            continue;
        const QString text = QString::fromUtf8(f.readAll());
        auto m = re.globalMatch(text);
        while (m.hasNext()) {
            const QString name = m.next().captured(1);
            const QString rel = path.mid(root.size() + 1);
            if (!names[name].contains(rel))
                names[name] << rel;
        }
    }
    return names;
}

QtMessageHandler g_previousHandler = nullptr;
QStringList g_styleWarnings;

void collectStyleWarnings(QtMsgType type, const QMessageLogContext& ctx, const QString& msg) {
    if (msg.contains(QLatin1String("Could not parse")) || msg.contains(QLatin1String("Could not create pixmap")))
        g_styleWarnings << msg;
    if (g_previousHandler)
        g_previousHandler(type, ctx, msg);
}

} // namespace

class TestResources : public QObject {
    Q_OBJECT

private slots:
    void sourceIconsResolve_data();
    void sourceIconsResolve();
    void productIconsResolve_data();
    void productIconsResolve();
    void iconSizesTheViewsRelyOn();
    void styleSheetIsAsciiAndParses();
    void windowsFontsReachChineseFont_data();
    void windowsFontsReachChineseFont();
};

void TestResources::sourceIconsResolve_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("usedIn");
    const auto names = picNamesInSources();
    // The application style sheet alone names several icons, so the scan cannot come back empty.
    QVERIFY2(names.contains(QStringLiteral("checkbox_selected4.png")), "the source scan found no style sheet icons");
    for (auto it = names.cbegin(); it != names.cend(); ++it)
        QTest::newRow(qPrintable(it.key())) << it.key() << it.value().join(QStringLiteral(", "));
}

void TestResources::sourceIconsResolve() {
    QFETCH(QString, name);
    QFETCH(QString, usedIn);
    const QPixmap pm(QStringLiteral(":/pic/") + name);
    QVERIFY2(!pm.isNull(), qPrintable(QStringLiteral(":/pic/%1 (used in %2) does not load").arg(name, usedIn)));
}

void TestResources::productIconsResolve_data() {
    QTest::addColumn<QString>("name");
    // Every icon the windows, forms and style sheets of the product name.
    static const char* const names[] = {
        "2Dmap.png", "2Dmap2.png", "3Dmap.png", "4G.png", "Anch.png", "Signal Level.png", "SkyView.png",
        "about.png", "acc_para.png", "center2.png", "checkbox_selected.png", "checkbox_selected2.png",
        "checkbox_selected4.png", "checkbox_unenable.png", "checkbox_unselected.png", "checkbox_unselected3.png",
        "clear.png", "clear3.png", "close.png", "connect2.png", "console.png", "coordinate.png", "createLog3.png",
        "disconnect.png", "down.png", "down2.png", "firstPathPower.png", "help.png", "language.png", "left.png",
        "list.png", "logo.png", "logo3.png", "max.png", "min.png", "openFile.png", "recall_off.png", "recall_on.png",
        "recvPower.png", "remote_down_off.png", "remote_down_on.png", "remote_follow_off.png",
        "remote_follow_on.png", "remote_left_off.png", "remote_left_on.png", "remote_off.png", "remote_on.png",
        "remote_right_off.png", "remote_right_on.png", "remote_stop_off.png", "remote_stop_on.png",
        "remote_up_off.png", "remote_up_on.png", "replayLog2.png", "restore.png", "right.png", "search.png",
        "serial.png", "server2.png", "settings.png", "start.png", "stop.png", "tag2.png", "toolbutton3.png",
        "under_para.png", "under_para2.png", "unlock.png", "unlock_off.png", "up2.png", "upgrade2.png",
        "version.png", "waveform3.png",
    };
    for (const char* n : names)
        QTest::newRow(n) << QString::fromUtf8(n);
}

void TestResources::productIconsResolve() {
    QFETCH(QString, name);
    const QPixmap pm(QStringLiteral(":/pic/") + name);
    QVERIFY2(!pm.isNull(), qPrintable(name));
    // Forms show icons at 16 to 65 pixels; a tiny image would look blurred when scaled up.
    QVERIFY2(qMin(pm.width(), pm.height()) >= 16, qPrintable(name));
}

void TestResources::iconSizesTheViewsRelyOn() {
    // The map draws the anchor picture at scale 0.006: 221 x 200 pixels make about 1.3 x 1.2 metres.
    const QPixmap anchor(QStringLiteral(":/pic/Anch.png"));
    QCOMPARE(anchor.size(), QSize(221, 200));

    // The splash scales the logo to 316 x 112 keeping its aspect ratio: it must fill that box
    // without being enlarged.
    const QPixmap logo(QStringLiteral(":/pic/logo3.png"));
    QVERIFY(logo.width() >= 316 && logo.height() >= 112);
    const QSize shown = logo.size().scaled(316, 112, Qt::KeepAspectRatio);
    QVERIFY2(qAbs(shown.width() - 316) <= 3 && qAbs(shown.height() - 112) <= 3,
             qPrintable(QStringLiteral("logo shown at %1 x %2").arg(shown.width()).arg(shown.height())));

    // The remote-control pad stretches its state picture over a 65 x 50 label.
    const QPixmap remote(QStringLiteral(":/pic/remote_on.png"));
    QVERIFY(qAbs(remote.width() * 50.0 / remote.height() - 65.0) < 2.0);
}

void TestResources::styleSheetIsAsciiAndParses() {
    QFile f(QStringLiteral(":/style.qss"));
    QVERIFY(f.exists());
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    QVERIFY(!bytes.isEmpty());
    // The program reads the sheet as Latin-1, so anything beyond ASCII would be garbled.
    for (int i = 0; i < bytes.size(); ++i)
        QVERIFY2(static_cast<unsigned char>(bytes.at(i)) < 0x80, qPrintable(QStringLiteral("non-ASCII byte at %1").arg(i)));

    g_styleWarnings.clear();
    g_previousHandler = qInstallMessageHandler(collectStyleWarnings);
    qApp->setStyleSheet(QString::fromLatin1(bytes));

    // Build one widget of every kind the sheet styles, so every rule is parsed and applied.
    QWidget w;
    auto* layout = new QVBoxLayout(&w);
    auto* combo = new QComboBox;
    combo->addItems({QStringLiteral("115200"), QStringLiteral("460800")});
    auto* disabledCheck = new QCheckBox(QStringLiteral("disabled"));
    disabledCheck->setEnabled(false);
    auto* checked = new QCheckBox(QStringLiteral("checked"));
    checked->setChecked(true);
    auto* tree = new QTreeWidget;
    new QTreeWidgetItem(tree, {QStringLiteral("row")});
    auto* group = new QGroupBox(QStringLiteral("group"));
    auto* spin = new QSpinBox;
    layout->addWidget(new QLineEdit);
    layout->addWidget(new QTextEdit);
    layout->addWidget(spin);
    layout->addWidget(new QDoubleSpinBox);
    layout->addWidget(combo);
    layout->addWidget(new QPushButton(QStringLiteral("button")));
    layout->addWidget(checked);
    layout->addWidget(disabledCheck);
    layout->addWidget(tree);
    layout->addWidget(group);
    QMenu menu;
    menu.addAction(QStringLiteral("entry"));
    w.show();
    menu.ensurePolished();
    QVERIFY(testsupport::waitExposed(&w));
    w.grab();
    menu.grab();

    qInstallMessageHandler(g_previousHandler);
    const QStringList warnings = g_styleWarnings;

    // What the user sees: the grey background and fixed-height combo boxes.
    const QColor background = w.palette().color(QPalette::Window);
    const int comboHeight = combo->height();
    const QColor fieldBase = spin->palette().color(QPalette::Base);
    qApp->setStyleSheet(QString());

    QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join(QLatin1Char('\n'))));
    QCOMPARE(background, QColor(221, 221, 221));
    QCOMPARE(fieldBase, QColor(237, 242, 255));
    QCOMPARE(comboHeight, 25);
}

void TestResources::windowsFontsReachChineseFont_data() {
    QTest::addColumn<QString>("family");
    for (const QString& family : missingWindowsFontFamilies())
        QTest::newRow(qPrintable(family)) << family;
    // The application style sheet writes the Latin name with a lower-case h.
    QTest::newRow("Microsoft Yahei") << QStringLiteral("Microsoft Yahei");
}

void TestResources::windowsFontsReachChineseFont() {
    QFETCH(QString, family);
    if (installedCjkFontFamily().isEmpty())
        QSKIP("no font covering Chinese is installed");
    installFontSubstitutes();
    installFontSubstitutes(); // start-up may run twice in one test process: no duplicates
    QCOMPARE(QFont::substitutes(family).filter(installedCjkFontFamily(), Qt::CaseInsensitive).size(), 1);

    QFont font(family);
    font.setPointSize(11);
    const QFontInfo info(font);
    const QFontDatabase db;
    // The family really used covers Chinese itself, not only through a per-glyph fallback.
    QVERIFY2(db.writingSystems(info.family()).contains(QFontDatabase::SimplifiedChinese),
             qPrintable(QStringLiteral("%1 resolves to %2").arg(family, info.family())));
    QVERIFY(QFontMetrics(font).inFont(QChar(0x4E2D)));
}

UWB_TEST_MAIN(TestResources)
#include "tst_resources.moc"
