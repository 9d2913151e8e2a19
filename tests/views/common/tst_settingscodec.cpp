// The views' settings files: the base file's groups written and read back in their notations,
// the reading rules for odd values, content the table does not know kept through a save,
// missing or broken files, files past the reader's bounds and files that are not regular files,
// the size of what a save writes, saves that fail part-way (base file and global file), and keyed
// lists of elements.
#include <QtTest>

#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QLocale>

#include <csignal>
#include <functional>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "AtomicSave.h"
#include "BaseParaFile.h"
#include "BoundedXml.h"
#include "Loc_client.h"
#include "SettingsCodec.h"
#include "testsupport.h"

using Edit = std::function<void(s_twr_para_t&)>;
using Attributes = QMap<QString, QString>;
// Registering these types lets QFETCH carry lambdas, attribute maps and layouts as data columns;
// without it the data rows would not compile.
Q_DECLARE_METATYPE(Edit)
Q_DECLARE_METATYPE(Attributes)
Q_DECLARE_METATYPE(BaseParaLayout)

namespace {

// The path is relative, so it resolves inside the temporary working folder that init() makes for
// each row, and every row starts with no config folder.
const QString kBase = QStringLiteral("config/twr/BasePara_Config.xml");

// The order a full (Twr) save writes its groups in: groupRoundTrip compares the document order to
// it, and unknownContentKept checks that each group exists after a save.
const char* const kGroups[] = {"third_connect", "anc_connect", "map",   "grid",       "Coordinate",
                               "origin",        "track",       "show",  "arithmetic", "scatter"};

// Creates any missing parent folders and truncates an existing file; a failed open or short write
// marks the test failed through the macros, which return from this helper.
void writeFile(const QString& path, const QByteArray& content) {
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(content), qint64(content.size()));
}

// Gives an empty array when the file cannot be opened, so comparing a missing ".unreadable" copy
// with non-empty content yields false.
QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A file whose root holds `depth` - 1 elements nested in one another, inside `open` and `close`.
QByteArray nested(int depth, const QByteArray& open = QByteArray(), const QByteArray& close = QByteArray()) {
    // For example nested(3) is "<config><d><d></d></d></config>": the root plus two d elements,
    // three levels in all; open and close sit directly inside the root, around the d chain.
    return "<config>" + open + QByteArray("<d>").repeated(depth - 1) + QByteArray("</d>").repeated(depth - 1) +
           close + "</config>";
}

// The parse result is not checked: a missing or unparsable file gives a document with a null root,
// so child() then returns null elements and attribute lookups return empty strings.
QDomDocument parsed(const QString& path) {
    QFile f(path);
    QDomDocument doc;
    if (f.open(QIODevice::ReadOnly))
        doc.setContent(&f);
    return doc;
}

// Looks only at direct children of the root, so a group nested deeper, such as origin inside
// other, is not found.
QDomElement child(const QDomDocument& doc, const QString& name) {
    return doc.documentElement().firstChildElement(name);
}

// A QMap is sorted by attribute name, so comparisons ignore the order of attributes in the file,
// and keys() comes back sorted, as layouts_data lists them.
Attributes attributesOf(const QDomElement& e) {
    Attributes out;
    const QDomNamedNodeMap map = e.attributes();
    for (int i = 0; i < map.count(); ++i)
        out.insert(map.item(i).nodeName(), map.item(i).nodeValue());
    return out;
}

// Every field the base file holds, as text in its notation: two records that the file
// cannot tell apart give the same map.
QStringList stored(s_twr_para_t para) {
    // para is a copy, and the table's getters read from it; values are compared as written text,
    // so 0.333 and 0.33 under a two-decimal notation give the same entry. The one-argument table
    // is the full Twr one.
    QStringList out;
    const settings::SettingsTable table = baseParaTable(para);
    for (const settings::SettingsGroup& g : table.groups)
        for (const settings::SettingsField& f : g.fields)
            out << g.element + '/' + f.attribute + '=' + settings::formatValue(f.notation, f.digits, f.get());
    return out;
}

// Makes every write past `bytes` of a file fail (root is bound by it too) until destroyed.
class FileSizeLimit {
public:
    // Only the soft limit changes; setrlimit fails when the requested value exceeds the hard
    // limit, and ok() then reports false. SIGXFSZ is ignored so that a write past the limit
    // returns an error instead of ending the process.
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &m_old);
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_old;
        limit.rlim_cur = bytes;
        m_ok = setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    // Restores the old limit and handler, so a limit lasts only to the end of the scope it is
    // declared in, and later saves in the same test run without it.
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_oldHandler);
    }
    bool ok() const { return m_ok; }

private:
    rlimit m_old{};
    void (*m_oldHandler)(int) = nullptr;
    bool m_ok = false;
};

// Hidden files are listed too, so that a temporary file left behind with a leading dot would still
// show in the comparison; folders are not listed.
QStringList filesIn(const QString& folder) {
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
}

// A keyed list of the anchor-file kind: four anchors 0 to 3, numbers outside skipped.
struct Anchor {
    bool show = false;
    QString name;
    double x = 0.0;
};

// Every lambda captures anchors by reference, so the table must not outlive the vector; loads
// write into it and saves read from it.
settings::SettingsTable anchorTable(QVector<Anchor>& anchors, settings::MissingAttribute missing) {
    settings::SettingsList list;
    list.element = QStringLiteral("anc");
    list.keyAttribute = QStringLiteral("ID");
    // "2" gives "2"; "9" is out of range, and "x" or a missing ID fail toInt, so all three give an
    // empty key and the element is skipped. Numbering through QString::number also turns "02" into
    // "2".
    list.resolveKey = [&anchors](const QString& text) {
        bool ok = false;
        const int id = text.toInt(&ok);
        return ok && id >= 0 && id < anchors.size() ? QString::number(id) : QString();
    };
    // Every index 0 to 3 is listed whether or not the file holds it, so a save adds an element for
    // each entry the file lacks.
    list.keys = [&anchors] {
        QStringList keys;
        for (int i = 0; i < anchors.size(); ++i)
            keys << QString::number(i);
        return keys;
    };
    // The key comes from keys() or resolveKey and is always in range here; x uses a fixed
    // two-decimal notation, so 7.0 is written as "7.00".
    list.fields = [&anchors](const QString& key) {
        Anchor& a = anchors[key.toInt()];
        return QVector<settings::SettingsField>{settings::flagField(QStringLiteral("Show"), a.show),
                                                settings::textField(QStringLiteral("anchName"), a.name),
                                                settings::fixedField(QStringLiteral("x"), a.x, 2)};
    };
    settings::SettingsTable table;
    table.lists << list;
    table.missing = missing;
    return table;
}

} // namespace

class TestSettingsCodec : public QObject {
    Q_OBJECT

private slots:
    // QtTest runs init before every data row as well, so each row gets a fresh empty folder.
    void init() { m_dir.reset(new testsupport::TempWorkDir); }
    // Dropping the folder object before the next init, and resetting the default locale, keeps the
    // German locale set by groupRoundTrip from leaking into later tests.
    void cleanup() {
        m_dir.reset();
        QLocale::setDefault(QLocale::c());
    }

    // Each row changes one group away from the defaults and lists every attribute that group must
    // hold afterwards, in its notation.
    void groupRoundTrip_data() {
        QTest::addColumn<QString>("element");
        QTest::addColumn<Edit>("edit");
        QTest::addColumn<Attributes>("written");

        QTest::newRow("third_connect") << "third_connect" << Edit([](s_twr_para_t& p) {
            p.third_connect.IP = QStringLiteral("192.168.1.20");
            p.third_connect.port = 9000;
            p.third_connect.is_auto_connect = true;
        }) << Attributes{{"Server_Port", "9000"}, {"Server_IP", "192.168.1.20"}, {"Auto", "1"}};
        QTest::newRow("anc_connect") << "anc_connect" << Edit([](s_twr_para_t& p) {
            // Ampersand, angle brackets, both quote kinds and Chinese text check that escaping
            // round-trips; the negative port is written as it is.
            p.anc_connect.IP = QStringLiteral("服务器&<\"'>");
            p.anc_connect.port = -1;
            p.anc_connect.is_auto_connect = true;
        }) << Attributes{{"Server_Port", "-1"}, {"Server_IP", "服务器&<\"'>"}, {"Auto", "1"}};
        QTest::newRow("map") << "map" << Edit([](s_twr_para_t& p) {
            p.map.path = QStringLiteral("楼层 1.png");
            p.map.X_offset = -120;
            p.map.Y_offset = 340;
            p.map.X_scale = 25.5;
            // A zero scale is still written in full two-decimal notation, as "0.00".
            p.map.Y_scale = 0.0;
            p.map.X_turn = true;
            p.map.Y_turn = false;
        }) << Attributes{{"Map_path", "楼层 1.png"}, {"Map_XOffset", "-120"}, {"Map_YOffset", "340"},
                         {"Map_XScale", "25.50"}, {"Map_YScale", "0.00"}, {"Map_XTurn", "1"}, {"Map_YTurn", "0"}};
        QTest::newRow("grid") << "grid" << Edit([](s_twr_para_t& p) {
            p.grid.grid_H = 0.25;
            p.grid.grid_W = 3.0;
            // The member spelled gird_Show is the one written as Grid_Show.
            p.grid.gird_Show = false;
        }) << Attributes{{"Grid_H", "0.25"}, {"Grid_W", "3.00"}, {"Grid_Show", "0"}};
        QTest::newRow("Coordinate") << "Coordinate" << Edit([](s_twr_para_t& p) {
            p.coord.coord_X = -2.5;
            p.coord.coord_Y = 1.75;
            p.coord.coord_H = 12.0;
            p.coord.coord_W = 30.5;
            p.coord.coord_Show = false;
        }) << Attributes{{"Coord_X", "-2.50"}, {"Coord_Y", "1.75"}, {"Coord_H", "12.00"}, {"Coord_W", "30.50"},
                         {"Coord_Show", "0"}};
        QTest::newRow("origin") << "origin" << Edit([](s_twr_para_t& p) { p.origin.origin_Show = false; })
                                << Attributes{{"Origin_Show", "0"}};
        QTest::newRow("track") << "track" << Edit([](s_twr_para_t& p) {
            p.track.track_num = 25;
            p.track.track_Show = false;
        }) << Attributes{{"TrackNum", "25"}, {"TrackShow", "0"}};
        QTest::newRow("show") << "show" << Edit([](s_twr_para_t& p) {
            p.show.show_AncIco = false;
            p.show.show_AncName = true;
            p.show.show_TagName = false;
            p.show.show_AncDist = true;
        }) << Attributes{{"Show_AncIcon", "0"}, {"Show_AncName", "1"}, {"Show_TagName", "0"}, {"Show_AncDist", "1"}};
        QTest::newRow("arithmetic") << "arithmetic" << Edit([](s_twr_para_t& p) {
            arithmetic_t& a = p.arithmetic;
            // ParaA and ParaB use four decimals, the kalman values eight, so -35.5 becomes
            // "-35.5000" and 0.00012345 needs all eight places.
            a.paraA = 1.0125;
            a.paraB = -35.5;
            a.distKalman = false;
            a.dimen = Cfg_Dimension_Three;
            a.method = Cfg_Arithmetic_NT_KALMAN;
            // A zero integer is written as plain "0", without decimals.
            a.smoothSigma = 0;
            a.kalmanAlpha = 0.5;
            a.kalmanDt = 0.03125;
            a.kalmanQx = 0.00012345;
            a.kalmanQy = 0.25;
            a.kalmanQz = 1.5;
            a.kalmanRx = 2.0;
            a.kalmanRy = 0.125;
            a.kalmanRz = 0.0;
            a.sysntag = true;
        }) << Attributes{{"ParaA", "1.0125"},           {"ParaB", "-35.5000"},       {"KalmanEnable", "0"},
                         {"Dimen", "1"},                {"Method", "3"},             {"Sigma", "0"},
                         {"kalmanAlpha", "0.50000000"}, {"kalmanDt", "0.03125000"},  {"kalmanQx", "0.00012345"},
                         {"kalmanQy", "0.25000000"},    {"kalmanQz", "1.50000000"},  {"kalmanRx", "2.00000000"},
                         {"kalmanRy", "0.12500000"},    {"kalmanRz", "0.00000000"},  {"SysnTag", "1"}};
        QTest::newRow("scatter") << "scatter" << Edit([](s_twr_para_t& p) {
            scatter3D_t& s = p.scatter3D;
            s.enable = true;
            s.track_num = 300;
            s.theme = 0;
            s.horAngle = -45;
            s.verAngle = 30;
            s.dotsize = 0.25;
            s.scale = 80;
            s.show_shadow = true;
            s.show_axisName = false;
            s.show_axisAnc = false;
            s.x_min = -1.0;
            s.x_max = 10.5;
            s.y_min = -2.0;
            s.y_max = 20.25;
            s.z_min = 0.5;
            s.z_max = 3.0;
        }) << Attributes{{"Enable", "1"},         {"TrackNum", "300"},     {"Theme", "0"},        {"HorAngle", "-45"},
                         {"VerAngle", "30"},      {"Dotsize", "0.25"},     {"Scale", "80"},       {"Show_shadow", "1"},
                         {"Show_axisName", "0"},  {"Show_axisAnc", "0"},   {"X_min", "-1.00"},    {"X_max", "10.50"},
                         {"Y_min", "-2.00"},      {"Y_max", "20.25"},      {"Z_min", "0.50"},     {"Z_max", "3.00"}};
    }
    // Each group is written with exactly its attributes in their notations (whatever the
    // default locale) and reads back into the same fields; the other groups keep the defaults.
    void groupRoundTrip() {
        QFETCH(QString, element);
        QFETCH(Edit, edit);
        QFETCH(Attributes, written);
        // German formatting uses a comma as its decimal separator, so "25.50" rather than "25,50"
        // proves that the notations ignore the default locale.
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));

        s_twr_para_t para;
        edit(para);
        // The config folder does not exist yet, so the save itself must create config/twr.
        QVERIFY(!QDir(QStringLiteral("config")).exists());
        QVERIFY(saveBasePara(para, kBase));

        const QDomDocument doc = parsed(kBase);
        QCOMPARE(doc.documentElement().tagName(), QStringLiteral("config"));
        QStringList order;
        for (QDomElement e = doc.documentElement().firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
            order << e.tagName();
        QStringList expectedOrder;
        for (const char* g : kGroups)
            expectedOrder << QString::fromLatin1(g);
        QCOMPARE(order, expectedOrder);
        QCOMPARE(attributesOf(child(doc, element)), written);

        s_twr_para_t back;
        back.motion.motion_times = 7; // not in the file: untouched by the load
        loadBasePara(back, kBase);
        // Compared through stored(), that is, as formatted text, so double values need only match
        // within their notation.
        QCOMPARE(stored(back), stored(para));
        QCOMPARE(back.motion.motion_times, 7);
        // state is not in the table, so the load leaves it at its default.
        QCOMPARE(back.third_connect.state, false);
    }

    // Values the notations cannot hold come back rounded, and from then on stay the same.
    void rounding() {
        // Each value needs more places than its notation holds: 0.333 becomes "0.33", 0.126
        // becomes 0.13, and 0.00007 rounds to 0.0001 under four decimals; 0.001 fits in eight
        // decimals and stays exact.
        s_twr_para_t para;
        para.grid.grid_W = 0.333;
        para.scatter3D.dotsize = 0.126;
        para.arithmetic.paraB = 0.00007;
        para.arithmetic.kalmanQx = 0.001;
        QVERIFY(saveBasePara(para, kBase));
        const QDomDocument doc = parsed(kBase);
        QCOMPARE(child(doc, "grid").attribute("Grid_W"), QStringLiteral("0.33"));
        QCOMPARE(child(doc, "arithmetic").attribute("kalmanQx"), QStringLiteral("0.00100000"));
        s_twr_para_t back;
        loadBasePara(back, kBase);
        // The value read back is the rounded one, and saving it again writes the same text, so the
        // file no longer changes.
        QCOMPARE(back.grid.grid_W, 0.33);
        QCOMPARE(back.scatter3D.dotsize, 0.13);
        QCOMPARE(back.arithmetic.paraB, 0.0001);
        QCOMPARE(back.arithmetic.kalmanQx, 0.001);
    }

    // Each row gives raw children of the root and an edit that turns a default record into the
    // expected one; only fields in the full table are compared.
    void readRules_data() {
        QTest::addColumn<BaseParaLayout>("layout");
        QTest::addColumn<QByteArray>("body"); // children of <config>
        QTest::addColumn<Edit>("expect");     // applied to a default record gives the result

        const BaseParaLayout twr = BaseParaLayout::Twr;
        // A group element that is present but lacks an attribute sets that field to zero, false or
        // empty; groups absent from the file, such as Coordinate, keep their defaults.
        QTest::newRow("missing attributes read as empty, not as defaults")
            << twr << QByteArray("<grid Grid_W=\"2\"/><map/><third_connect/>") << Edit([](s_twr_para_t& p) {
                   p.grid.grid_W = 2.0;
                   p.grid.grid_H = 0.0;
                   p.grid.gird_Show = false;
                   p.map.path.clear();
                   p.map.X_scale = 0.0;
                   p.map.Y_scale = 0.0;
                   p.third_connect.IP = QString();
                   p.third_connect.port = 0;
               });
        // Three track copies each yield 10: "0", a missing attribute and "abc". The last copy
        // wins, and it too gives 10.
        QTest::newRow("track length 0, missing or not a number reads as 10")
            << twr << QByteArray("<track TrackNum=\"0\" TrackShow=\"1\"/><track TrackShow=\"1\"/>"
                                 "<track TrackNum=\"abc\" TrackShow=\"1\"/>")
            << Edit([](s_twr_para_t& p) { p.track.track_num = 10; });
        QTest::newRow("negative track length taken as it is")
            << twr << QByteArray("<track TrackNum=\"-4\" TrackShow=\"0\"/>") << Edit([](s_twr_para_t& p) {
                   p.track.track_num = -4;
                   p.track.track_Show = false;
               });
        // 258 keeps its low byte, 258 & 0xFF = 2, and -1 becomes 255; KalmanEnable 2 is non-zero
        // and so true; "true" is not a number and reads as false; "x" reads as 0.0; " 12 " reads
        // as 12 despite the blanks. The kalman values are left out of the edit, so they must read
        // as the defaults, with "1e-3" read as 0.001.
        QTest::newRow("bytes keep their low 8 bits, flags any non-zero")
            << twr
            << QByteArray("<arithmetic Dimen=\"258\" Method=\"-1\" KalmanEnable=\"2\" SysnTag=\"true\" ParaA=\"1.5\" "
                          "ParaB=\"x\" Sigma=\" 12 \" kalmanAlpha=\"0.02\" kalmanDt=\"0.02\" kalmanQx=\"1e-3\" "
                          "kalmanQy=\"0.001\" kalmanQz=\"0.001\" kalmanRx=\"0.001\" kalmanRy=\"0.001\" "
                          "kalmanRz=\"0.001\"/>")
            << Edit([](s_twr_para_t& p) {
                   p.arithmetic.dimen = 2;
                   p.arithmetic.method = 255;
                   p.arithmetic.distKalman = true;
                   p.arithmetic.sysntag = false;
                   p.arithmetic.paraA = 1.5;
                   p.arithmetic.paraB = 0.0;
                   p.arithmetic.smoothSigma = 12;
               });
        // motion is not in the table and origin is nested inside an unknown element, so neither is
        // read; the second grid replaces all three values of the first.
        QTest::newRow("the later of two copies wins; unknown and nested elements ignored")
            << twr
            << QByteArray("<grid Grid_H=\"2\" Grid_W=\"2\" Grid_Show=\"1\"/><motion motion_times=\"3\"/>"
                          "<other><origin Origin_Show=\"0\"/></other>"
                          "<grid Grid_H=\"5\" Grid_W=\"6\" Grid_Show=\"0\"/>")
            << Edit([](s_twr_para_t& p) {
                   p.grid.grid_H = 5.0;
                   p.grid.grid_W = 6.0;
                   p.grid.gird_Show = false;
               });
        // The lower-case coordinate element and the lower-case enable attribute are not matched;
        // the other scatter values are chosen so that only enable differs from the defaults.
        QTest::newRow("names are case-sensitive")
            << twr << QByteArray("<coordinate Coord_H=\"3\"/><scatter enable=\"1\" Enable=\"1\" TrackNum=\"100\" "
                                 "Theme=\"1\" HorAngle=\"5\" Scale=\"120\" Dotsize=\"0.1\" Show_axisName=\"1\" "
                                 "Show_axisAnc=\"1\" X_max=\"5\" Y_max=\"5\" Z_max=\"5\"/>")
            << Edit([](s_twr_para_t& p) { p.scatter3D.enable = true; });
        // In the AOA layout Coord_W, ParaA and Map_XScale are not read, so those fields keep their
        // defaults; a show element without Show_TagName turns that flag off.
        QTest::newRow("AOA file: Coordinate holds height and switch only")
            << BaseParaLayout::Aoa
            << QByteArray("<Coordinate Coord_W=\"3\" Coord_H=\"4.5\" Coord_Show=\"0\"/><show Show_AncIcon=\"1\"/>"
                          "<arithmetic ParaA=\"3\"/><map Map_XScale=\"4\"/>")
            << Edit([](s_twr_para_t& p) {
                   p.coord.coord_H = 4.5;
                   p.coord.coord_Show = false;
                   p.show.show_TagName = false;
               });
        // The Distance layout reads only Coord_H from Coordinate, so Coord_Show="0" is ignored;
        // track is not read, and the empty show element clears both flags that the layout holds.
        QTest::newRow("DEO and ZARA file: Coordinate holds the height only")
            << BaseParaLayout::Distance
            << QByteArray("<Coordinate Coord_H=\"7.5\" Coord_Show=\"0\"/><track TrackNum=\"3\"/><show/>")
            << Edit([](s_twr_para_t& p) {
                   p.coord.coord_H = 7.5;
                   p.show.show_AncIco = false;
                   p.show.show_TagName = false;
               });
    }
    // The body is wrapped in the expected root, loaded with the row's layout, and compared under
    // the full Twr table.
    void readRules() {
        QFETCH(BaseParaLayout, layout);
        QFETCH(QByteArray, body);
        QFETCH(Edit, expect);
        writeFile(kBase, "<config>" + body + "</config>");
        s_twr_para_t para;
        loadBasePara(para, kBase, layout);
        s_twr_para_t expected;
        expect(expected);
        QCOMPARE(stored(para), stored(expected));
    }

    // Each layout writes its own groups and attributes, nothing more.
    void layouts_data() {
        QTest::addColumn<BaseParaLayout>("layout");
        QTest::addColumn<QStringList>("elements");
        QTest::addColumn<QStringList>("coordinate");
        QTest::newRow("AOA") << BaseParaLayout::Aoa
                             << QStringList{"grid", "Coordinate", "origin", "track", "show", "arithmetic"}
                             << QStringList{"Coord_H", "Coord_Show"};
        QTest::newRow("DEO and ZARA") << BaseParaLayout::Distance << QStringList{"grid", "Coordinate", "origin", "show"}
                                      << QStringList{"Coord_H"};
    }
    // A non-default height makes the written value visible as "7.50".
    void layouts() {
        QFETCH(BaseParaLayout, layout);
        QFETCH(QStringList, elements);
        QFETCH(QStringList, coordinate);
        s_twr_para_t para;
        para.coord.coord_H = 7.5;
        QVERIFY(saveBasePara(para, kBase, layout));
        const QDomDocument doc = parsed(kBase);
        QStringList order;
        for (QDomElement e = doc.documentElement().firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
            order << e.tagName();
        QCOMPARE(order, elements);
        QCOMPARE(attributesOf(child(doc, "Coordinate")).keys(), coordinate);
        QCOMPARE(child(doc, "Coordinate").attribute("Coord_H"), QStringLiteral("7.50"));
        // Only these two show flags belong to both layouts, written from the record's values.
        QCOMPARE(attributesOf(child(doc, "show")),
                 (Attributes{{"Show_AncIcon", "1"}, {"Show_TagName", "1"}}));
        QVERIFY(!child(doc, "grid").isNull());
        // In AOA the arithmetic element is written with no attributes at all.
        if (elements.contains("arithmetic"))
            QVERIFY(attributesOf(child(doc, "arithmetic")).isEmpty());
    }

    // A newer or hand-edited file loses nothing that the table does not know.
    void unknownContentKept() {
        // The input holds a comment before the root, a root attribute, an unknown grid attribute
        // with a child, unknown elements, and a second grid copy holding Grid_H alone.
        writeFile(kBase,
                  "<!-- edited by hand -->\n"
                  "<config version=\"2\">\n"
                  " <grid Grid_H=\"2.00\" Grid_W=\"2.00\" Grid_Show=\"1\" Grid_Color=\"#ff0000\">\n"
                  "  <note text=\"inner\"/>\n"
                  " </grid>\n"
                  " <motion motion_times=\"3\" motion_judge=\"0\"/>\n"
                  " <future a=\"x\"><deep b=\"y\"/></future>\n"
                  " <grid Grid_H=\"9.00\"/>\n"
                  "</config>\n");
        s_twr_para_t para;
        loadBasePara(para, kBase);
        // The later copy wins, and since it lacks Grid_W, that field reads as empty.
        QCOMPARE(para.grid.grid_H, 9.0);
        para.grid.grid_H = 4.0;
        // The file has no map element, so this value can only reach it if the save adds the group.
        para.map.path = QStringLiteral("plan.png");
        QVERIFY(saveBasePara(para, kBase));

        const QDomDocument doc = parsed(kBase);
        const QDomElement root = doc.documentElement();
        QCOMPARE(root.tagName(), QStringLiteral("config"));
        QCOMPARE(root.attribute("version"), QStringLiteral("2"));
        QVERIFY(doc.firstChild().isComment());
        QCOMPARE(doc.firstChild().nodeValue(), QStringLiteral(" edited by hand "));

        const QDomNodeList grids = root.elementsByTagName("grid");
        QCOMPARE(grids.count(), 2);
        for (int i = 0; i < grids.count(); ++i) {
            const QDomElement g = grids.at(i).toElement();
            QCOMPARE(g.attribute("Grid_H"), QStringLiteral("4.00")); // every copy, so it reads back the same
            // "0.00" because the later copy lacked Grid_W, which therefore read as zero, and the
            // save writes the record's value into both copies.
            QCOMPARE(g.attribute("Grid_W"), QStringLiteral("0.00"));
        }
        // elementsByTagName lists the copies in document order, so index 0 is the first copy, the
        // one holding the unknown colour and note.
        QCOMPARE(grids.at(0).toElement().attribute("Grid_Color"), QStringLiteral("#ff0000"));
        QCOMPARE(grids.at(0).firstChildElement("note").attribute("text"), QStringLiteral("inner"));
        QCOMPARE(attributesOf(child(doc, "motion")), (Attributes{{"motion_times", "3"}, {"motion_judge", "0"}}));
        QCOMPARE(child(doc, "future").attribute("a"), QStringLiteral("x"));
        QCOMPARE(child(doc, "future").firstChildElement("deep").attribute("b"), QStringLiteral("y"));
        for (const char* g : kGroups)
            QVERIFY2(!child(doc, g).isNull(), g);
        QCOMPARE(child(doc, "map").attribute("Map_path"), QStringLiteral("plan.png"));

        s_twr_para_t back;
        loadBasePara(back, kBase);
        QCOMPARE(stored(back), stored(para));
    }

    // A value holding characters that no XML file may hold (a path set by the program, say) is
    // written with U+FFFD in their place, since the document would write them as they are and
    // make the whole file unreadable: the file still reads back, with the settings in it.
    void unwritableCodePoints() {
        s_twr_para_t para;
        para.grid.grid_H = 3.0;
        // U+FFFF is a noncharacter, U+D800 is a lone surrogate and U+0001 is a control character;
        // XML 1.0 allows none of them.
        para.map.path = QStringLiteral("a") + QChar(0xFFFF) + 'b' + QChar(0xD800) + 'c' + QChar(0x01) + 'd';
        QVERIFY(saveBasePara(para, kBase));
        const QString replaced = QStringLiteral("a\uFFFDb\uFFFDc\uFFFDd");
        const QDomDocument doc = parsed(kBase);
        QVERIFY(!doc.isNull());
        QCOMPARE(child(doc, "grid").attribute("Grid_H"), QStringLiteral("3.00"));
        QCOMPARE(child(doc, "map").attribute("Map_path"), replaced);
        s_twr_para_t back;
        // loadSettings is called directly so that its result code can be checked.
        QCOMPARE(settings::loadSettings(kBase, baseParaTable(back)), settings::LoadResult::Loaded);
        QCOMPARE(back.map.path, replaced);
    }

    void unreadableFileLeavesRecord_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("result");
        // A null array means the row writes no file at all, while the empty row writes a zero-byte
        // file.
        QTest::newRow("no file") << QByteArray() << int(settings::LoadResult::NoFile);
        QTest::newRow("empty file") << QByteArray("") << int(settings::LoadResult::Malformed);
        QTest::newRow("cut short") << QByteArray("<config><grid Grid_H=\"3\"") << int(settings::LoadResult::Malformed);
        // The explicit size keeps the leading NUL byte, which would otherwise end the literal.
        QTest::newRow("not XML") << QByteArray("\x00\xff garbage", 10) << int(settings::LoadResult::Malformed);
        QTest::newRow("other root") << QByteArray("<settings><grid Grid_H=\"3\"/></settings>")
                                    << int(settings::LoadResult::OtherRoot);
        // A character reference to U+FFFF is also refused when read, not only when written.
        QTest::newRow("forbidden code point") << QByteArray("<config><grid Grid_H=\"3\"/><map Map_path=\"&#xFFFF;\"/></config>")
                                              << int(settings::LoadResult::Malformed);
        // Past the reader's bounds: nesting (the file that once crashed every start), size, and
        // a small file whose entities would expand past them.
        const int malformed = int(settings::LoadResult::Malformed);
        // The root plus 49,999 nested d elements.
        QTest::newRow("nested 50,000 deep") << nested(50000) << malformed;
        QTest::newRow("nested deep in a group") << nested(5000, "<grid Grid_H=\"3\">", "</grid>") << malformed;
        // The comment alone holds MaxFileBytes dashes, so the whole file exceeds the bound while
        // staying well formed.
        QTest::newRow("past the size bound")
            << QByteArray("<config><grid Grid_H=\"3\"/><!--") + QByteArray(int(boundedxml::MaxFileBytes), '-') +
                   "--></config>"
            << malformed;
        // About 5 kB on disk, but 300 references to a 4,000-character entity would expand to
        // 1,200,000 characters.
        QTest::newRow("entities past the bounds")
            << QByteArray("<!DOCTYPE config [<!ENTITY e \"") + QByteArray(4000, 'x') + "\">]><config><grid Grid_H=\"3\"/>" +
                   QByteArray("&e;").repeated(300) + "</config>"
            << malformed;
    }
    // The record keeps what it held (defaults or earlier values); a save then writes it out whole.
    void unreadableFileLeavesRecord() {
        QFETCH(QByteArray, content);
        QFETCH(int, result);
        // isNull, not isEmpty, so the "empty file" row still writes its zero-byte file.
        if (!content.isNull())
            writeFile(kBase, content);
        s_twr_para_t para;
        para.grid.grid_H = 2.5;
        para.arithmetic.method = 2;
        const QStringList before = stored(para);
        // Cast to int to match the int column that the data rows use.
        QCOMPARE(int(settings::loadSettings(kBase, baseParaTable(para))), result);
        QCOMPARE(stored(para), before);

        // The save succeeds over a broken file and writes every field, so the next load reads
        // Loaded.
        QVERIFY(saveBasePara(para, kBase));
        s_twr_para_t back;
        QCOMPARE(settings::loadSettings(kBase, baseParaTable(back)), settings::LoadResult::Loaded);
        QCOMPARE(stored(back), before);
        // The user's file is kept beside the new one, whatever its size.
        if (!content.isEmpty()) {
            QFile copy(kBase + ".unreadable");
            QVERIFY(copy.open(QIODevice::ReadOnly));
            // Byte for byte, so even the rows past the size bound must be kept whole.
            QVERIFY(copy.readAll() == content);
        }
    }

    void specialFileLeftAlone_data() {
        testsupport::addSpecialFileRows({testsupport::SpecialFile::Fifo, testsupport::SpecialFile::LinkToDevice});
    }
    // A view's settings file that is no regular file: read at once as no file, the record kept;
    // the save skipped, the thing left as it is and never copied aside.
    void specialFileLeftAlone() {
        QFETCH(testsupport::SpecialFile, kind);
        // The row's kind of special file is put where the base file would be.
        UWB_MAKE_SPECIAL_FILE(kind, kBase);
        s_twr_para_t para;
        para.grid.grid_H = 2.5;
        const QStringList before = stored(para);
        QCOMPARE(settings::loadSettings(kBase, baseParaTable(para)), settings::LoadResult::NoFile);
        QCOMPARE(stored(para), before);
        // The save reports failure instead of writing into or replacing the special file.
        QVERIFY(!saveBasePara(para, kBase));
        QVERIFY(testsupport::specialFileIntact(kind, kBase));
        QVERIFY(!QFileInfo::exists(kBase + ".unreadable"));
    }

    void savedSizeFollowsContent_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("keptDepth"); // nesting of the unknown content kept; 0: none
        QTest::addColumn<bool>("keptAside"); // the file kept as "<file>.unreadable"
        using boundedxml::MaxDepth;
        // Once saved as 25 MB: every level of a deep file indented anew at every save.
        QTest::newRow("nested 5,000 deep") << nested(5000) << 0 << true;
        // nested(MaxDepth) holds MaxDepth - 1 d elements, which load and are all kept, so none is
        // set aside.
        QTest::newRow("nested to the bound") << nested(MaxDepth) << MaxDepth - 1 << false;
        // The same depth with newlines and indentation already present, which the save must not
        // add to again.
        QTest::newRow("nested to the bound, laid out")
            << nested(MaxDepth).replace("<d>", "\n  <d>").replace("</config>", "\n</config>\n") << MaxDepth - 1
            << false;
        // 64 kB that read, but indented 63 deep would pass the size bound: the next start would
        // refuse the file, so the settings are written alone.
        QTest::newRow("indented past the size bound")
            << "<config>" + QByteArray("<d>").repeated(MaxDepth - 2) + QByteArray("<x/>").repeated(16000) +
                   QByteArray("</d>").repeated(MaxDepth - 2) + "</config>"
            << 0 << true;
    }
    // A save writes what the content needs: the file read, with the table's values, laid out one
    // blank per level, so that the indentation added is bounded by the nesting the reader allows.
    // What it keeps, it keeps whole; what it cannot keep stays beside it.
    void savedSizeFollowsContent() {
        QFETCH(QByteArray, content);
        QFETCH(int, keptDepth);
        QFETCH(bool, keptAside);
        s_twr_para_t para;
        // The size of a save of the default record alone gives the part of the bound owed to the
        // table's own groups.
        QVERIFY(saveBasePara(para, QStringLiteral("fresh.xml")));
        const qint64 fresh = QFileInfo(QStringLiteral("fresh.xml")).size();

        writeFile(kBase, content);
        // For unreadable content the record stays at its defaults, and the save still goes
        // through.
        loadBasePara(para, kBase);
        QVERIFY(saveBasePara(para, kBase));
        // At most a line of its own for each tag, indented no deeper than the reader allows.
        const qint64 indentation = keptDepth > 0 ? 2 * content.count("<d>") * (boundedxml::MaxDepth + 1) : 0;
        const qint64 saved = QFileInfo(kBase).size();
        QVERIFY2(saved <= content.size() + fresh + indentation, qPrintable(QString::number(saved)));
        // The saved file must itself stay within the reader's size bound, or the next start would
        // refuse it.
        QVERIFY(saved <= boundedxml::MaxFileBytes);
        int depth = 0;
        // Follows the first d child at each level to count how deep the kept chain is.
        for (QDomElement e = parsed(kBase).documentElement().firstChildElement("d"); !e.isNull();
             e = e.firstChildElement("d"))
            ++depth;
        QCOMPARE(depth, keptDepth);
        // readAll gives an empty array when no copy exists, so rows that keep nothing aside
        // compare false.
        QCOMPARE(readAll(kBase + ".unreadable") == content, keptAside);
        // Saved again, it stays as large as it is.
        QVERIFY(saveBasePara(para, kBase));
        // A second save of the same content is exactly the same size, so indentation does not
        // build up from save to save.
        QCOMPARE(QFileInfo(kBase).size(), saved);
    }

    void failedSaveKeepsOldFile_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("sizeLimit"); // 0: none
        // "blocker" is made a regular file, so the folder blocker/twr cannot be created.
        QTest::newRow("folder is a file") << QStringLiteral("blocker/twr/BasePara_Config.xml") << 0;
        QTest::newRow("target is a folder") << QStringLiteral("config/twr/BasePara_Config.xml") << 0;
        // 600 bytes is less than the new file, which holds a 2,000-character path, so the write
        // fails part-way.
        QTest::newRow("disk full half-way") << QStringLiteral("config/twr/BasePara_Config.xml") << 600;
    }
    // A save that cannot finish reports failure and leaves whatever stood there, without
    // leaving temporary files behind.
    void failedSaveKeepsOldFile() {
        QFETCH(QString, path);
        QFETCH(int, sizeLimit);
        const QByteArray old = "<config>\n <grid Grid_H=\"3.00\" Grid_W=\"3.00\" Grid_Show=\"0\"/>\n</config>\n";
        const QString tag = QString::fromLatin1(QTest::currentDataTag());
        // The setup depends on the data tag: a file where a folder must go, a folder where the
        // file must go, or an old file to be kept.
        if (tag == "folder is a file")
            writeFile(QStringLiteral("blocker"), "not a folder");
        else if (tag == "target is a folder")
            QVERIFY(QDir().mkpath(path));
        else
            writeFile(path, old);
        const QString folder = QFileInfo(path).path();
        // For the blocker row the folder does not exist, so the listing is empty both before and
        // after.
        const QStringList filesBefore = filesIn(folder);

        s_twr_para_t para;
        para.map.path = QString(2000, QLatin1Char('p')); // the new file is well past the limit
        bool saved = true;
        {
            // Rows without a limit pass RLIM_INFINITY, so ok() still checks that setrlimit worked.
            FileSizeLimit limit(sizeLimit ? rlim_t(sizeLimit) : RLIM_INFINITY);
            QVERIFY(limit.ok());
            saved = saveBasePara(para, path);
        }
        // The limit has already been lifted at the end of the scope above, so the checks and the
        // later save run without it.
        QVERIFY(!saved);
        // Same listing as before: no temporary file is left behind, and no partial file is put in
        // place.
        QCOMPARE(filesIn(folder), filesBefore);
        if (tag == "disk full half-way") {
            s_twr_para_t back;
            // The old file still reads in full: its grid values are there, and the path is still
            // empty, so none of the new content reached it.
            QCOMPARE(settings::loadSettings(path, baseParaTable(back)), settings::LoadResult::Loaded);
            QCOMPARE(back.grid.grid_H, 3.0);
            QCOMPARE(back.grid.gird_Show, false);
            QVERIFY(back.map.path.isEmpty());
            // Without the limit the same save goes through.
            QVERIFY(saveBasePara(para, path));
            loadBasePara(back, path);
            QCOMPARE(back.map.path, para.map.path);
        }
        // The file standing where the folder should be is left with its content unchanged.
        if (tag == "folder is a file") {
            QFile blocker(QStringLiteral("blocker"));
            QVERIFY(blocker.open(QIODevice::ReadOnly));
            QCOMPARE(blocker.readAll(), QByteArray("not a folder"));
        }
    }

    // The global settings go through the same atomic save: a failed write keeps the last file.
    void globalFileAtomic() {
        const QString path = QStringLiteral("./config/global_Config.xml");
        // The fields set below are written by saveConfigFile; the client's own constructor and
        // destructor are not covered by this comment.
        LocClient client;
        client.global_para.app_auto = true;
        client.global_para.app_name = QStringLiteral("TWR系列:Kestro系列(开发板)");
        client.global_para.language = QStringLiteral("English");
        client.saveConfigFile();

        client.global_para.app_auto = false;
        // 4,000 characters take the new file well past the 1,000-byte limit set below.
        client.global_para.app_name = QString(4000, QLatin1Char('n'));
        {
            FileSizeLimit limit(1000);
            QVERIFY(limit.ok());
            client.saveConfigFile();
        }
        // Still a single file, so the failed save left no temporary file in the folder.
        QCOMPARE(filesIn(QStringLiteral("config")), QStringList{"global_Config.xml"});
        {
            // A new client must come up with the values of the first save, so the failed second
            // save replaced nothing.
            LocClient again;
            QCOMPARE(again.global_para.app_auto, true);
            QCOMPARE(again.global_para.app_name, QStringLiteral("TWR系列:Kestro系列(开发板)"));
            QCOMPARE(again.global_para.language, QStringLiteral("English"));
            again.global_para.language = QStringLiteral("Chinese");
        } // saved at destruction, replacing the file
        const QDomElement cfg = child(parsed(path), "global_cfg");
        QCOMPARE(cfg.attribute("language"), QStringLiteral("Chinese"));
        // app_auto is still "1", from the first save that `again` read back; only the language was
        // changed before it was saved.
        QCOMPARE(cfg.attribute("app_auto"), QStringLiteral("1"));
    }

    void saveFileAtomicallyReplaces() {
        // The folders a/b do not exist yet, so the first call must create them.
        QVERIFY(saveFileAtomically(QStringLiteral("a/b/c.txt"), "first"));
        QVERIFY(saveFileAtomically(QStringLiteral("a/b/c.txt"), "second"));
        QFile f(QStringLiteral("a/b/c.txt"));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("second"));
        // After the replace only c.txt is present, with no temporary file beside it.
        QCOMPARE(filesIn(QStringLiteral("a/b")), QStringList{"c.txt"});
    }

    // A view's first save in a run as root (sudo, to reach a serial port) made its settings
    // folder root's, and the user's later saves of that view were refused: what root makes is
    // the owner's of the folder it is made in.
    void firstSaveAsRootLeftToTheUser() {
        // Changing a folder's owner and saving on another user's behalf both need an effective uid
        // of 0.
        if (::geteuid() != 0)
            QSKIP("only root may save in another user's folder");
        const QString path = QStringLiteral("config/zara/BasePara_Config.xml");
        const uid_t user = 65534;
        // The working folder is given to that uid and gid; the folders and file that the save
        // makes inside it must take the same owner.
        QCOMPARE(::chown(".", user, user), 0);
        s_twr_para_t para;
        QVERIFY(saveBasePara(para, path, BaseParaLayout::Distance));
        // Checks both folders the save created as well as the file itself.
        for (const QString& made : {QStringLiteral("config"), QStringLiteral("config/zara"), path}) {
            struct stat st {};
            QCOMPARE(::stat(QFile::encodeName(made).constData(), &st), 0);
            QCOMPARE(st.st_uid, user);
            QCOMPARE(st.st_gid, gid_t(user));
        }
        UWB_AS_ORDINARY_USER(ordinary, true);
        para.grid.grid_H = 4.5;
        // A second save in the folders the first one made must succeed.
        QVERIFY(saveBasePara(para, path, BaseParaLayout::Distance));
    }

    void keyedList_data() {
        QTest::addColumn<int>("missing");
        QTest::addColumn<QString>("nameWithoutAttribute");
        // With ReadsAsEmpty, anchor 1's element lacks anchName, so the name becomes empty; with
        // KeepsValue it stays "A1".
        QTest::newRow("missing reads as empty") << int(settings::MissingAttribute::ReadsAsEmpty) << QString();
        QTest::newRow("missing keeps the value") << int(settings::MissingAttribute::KeepsValue)
                                                 << QStringLiteral("A1");
    }
    // Entries found by their key; elements without a usable key skipped and kept; entries the
    // file lacks added; extra attributes of an entry kept.
    void keyedList() {
        QFETCH(int, missing);
        QFETCH(QString, nameWithoutAttribute);
        const QString path = QStringLiteral("config/AnchPara_Config.xml");
        // Five elements: ID 2 with an unknown colour, ID 9 out of range, ID "x" not a number, one
        // with no ID, and ID 1 without anchName.
        writeFile(path, "<config>"
                        "<anc ID=\"2\" Show=\"1\" anchName=\"A2\" x=\"2.5\" colour=\"blue\"/>"
                        "<anc ID=\"9\" Show=\"1\" anchName=\"far\" x=\"9\"/>"
                        "<anc ID=\"x\" Show=\"1\"/>"
                        "<anc Show=\"1\" anchName=\"no id\"/>"
                        "<anc ID=\"1\" Show=\"1\" x=\"1.25\"/>"
                        "</config>");
        // Preset names show which entries a load changed; entries 0 and 3 are absent from the file
        // and keep theirs.
        QVector<Anchor> anchors(4);
        for (int i = 0; i < anchors.size(); ++i)
            anchors[i].name = QStringLiteral("A%1").arg(i);
        const auto policy = settings::MissingAttribute(missing);
        QCOMPARE(settings::loadSettings(path, anchorTable(anchors, policy)), settings::LoadResult::Loaded);
        QCOMPARE(anchors[2].show, true);
        QCOMPARE(anchors[2].name, QStringLiteral("A2"));
        QCOMPARE(anchors[2].x, 2.5);
        QCOMPARE(anchors[1].name, nameWithoutAttribute);
        QCOMPARE(anchors[1].x, 1.25);
        QCOMPARE(anchors[0].show, false);
        QCOMPARE(anchors[3].name, QStringLiteral("A3"));

        // Changed so the save must rewrite x in ID 2's existing element, as "7.00".
        anchors[2].x = 7.0;
        QVERIFY(settings::saveSettings(path, anchorTable(anchors, policy)));
        const QDomDocument doc = parsed(path);
        QMap<QString, QDomElement> byId;
        int skipped = 0;
        // The search covers all descendants, including the three elements that have no usable key.
        const QDomNodeList all = doc.documentElement().elementsByTagName("anc");
        for (int i = 0; i < all.count(); ++i) {
            const QDomElement e = all.at(i).toElement();
            if (QStringList{"0", "1", "2", "3"}.contains(e.attribute("ID")))
                byId.insert(e.attribute("ID"), e);
            else
                ++skipped;
        }
        // 0 and 3 were not in the file; they are present now because keys() lists all four
        // entries.
        QCOMPARE(byId.keys(), (QStringList{"0", "1", "2", "3"}));
        QCOMPARE(skipped, 3); // 9, x and the one without ID stay as they were
        QCOMPARE(attributesOf(byId["2"]),
                 (Attributes{{"ID", "2"}, {"Show", "1"}, {"anchName", "A2"}, {"x", "7.00"}, {"colour", "blue"}}));
        // An added entry carries the record's values: false as "0" and 0.0 as "0.00".
        QCOMPARE(attributesOf(byId["0"]), (Attributes{{"ID", "0"}, {"Show", "0"}, {"anchName", "A0"}, {"x", "0.00"}}));

        // A fresh vector read from the saved file must match every value that was saved, the empty
        // name under ReadsAsEmpty included.
        QVector<Anchor> back(4);
        settings::loadSettings(path, anchorTable(back, policy));
        for (int i = 0; i < 4; ++i) {
            QCOMPARE(back[i].show, anchors[i].show);
            QCOMPARE(back[i].name, anchors[i].name);
            QCOMPARE(back[i].x, anchors[i].x);
        }
    }

private:
    // Replaced in init and released in cleanup, so each row has its own working folder.
    QScopedPointer<testsupport::TempWorkDir> m_dir;
};

UWB_TEST_MAIN(TestSettingsCodec)
#include "tst_settingscodec.moc"
