// The settings files of the two TWR views: base, anchor and tag file of each layout written and
// read back, files with missing elements, hostile values and unreadable content, and the limits
// put on the stored values that size or index a table.
#include <QtTest>

#include <QBuffer>
#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QImage>
#include <QTranslator>

#include <functional>
#include <limits>
#include <type_traits>

#include "BoundedXml.h"
#include "GraphicsView.h"
#include "HeldPictures.h"
#include "LogSupport.h"
#include "Loc_client.h"
#include "MapGeometry.h"
#include "ServicesFixture.h"
#include "TwrConfigFiles.h"
#include "TwrMapFields.h"
#include "testsupport.h"

using Edit = std::function<void(TwrViewPara&)>;
using Check = std::function<void(const TwrViewPara&)>;
// These registrations let QTest::addColumn and QFETCH carry a layout, an Edit or a Check in a data
// row. Without them the data-driven tests below would not compile.
Q_DECLARE_METATYPE(TwrLayout)
Q_DECLARE_METATYPE(Edit)
Q_DECLARE_METATYPE(Check)

static_assert(!std::is_copy_constructible<TwrViewPara>::value && !std::is_copy_assignable<TwrViewPara>::value,
              "the record owns its anchors and tags: a copy would delete them twice");

namespace {

// The parent folders are made first, so a test can place a file under ./config/… before any save
// has created that folder. An empty content still leaves a zero-byte file, which emptyFileReplaced
// relies on. If a QVERIFY or QCOMPARE here fails, the failure is recorded, but only this helper
// returns.
void writeFile(const QString& path, const QByteArray& content) {
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // Comparing the byte count catches a short write. For an empty array both sides are 0.
    QCOMPARE(f.write(content), qint64(content.size()));
}

// A file that cannot be opened reads as an empty array. A missing file therefore compares equal to
// an empty one.
QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// When the file is missing or does not parse, setContent leaves the document null. Its
// documentElement is then null too, and elements() on it returns an empty list rather than
// failing.
QDomDocument parsed(const QString& path) {
    QDomDocument doc;
    QFile f(path);
    if (f.open(QIODevice::ReadOnly))
        doc.setContent(&f);
    return doc;
}

// Only direct children of the root with this tag are collected, in document order. An element
// nested deeper is not counted.
QList<QDomElement> elements(const QDomDocument& doc, const QString& name) {
    QList<QDomElement> out;
    for (QDomElement e = doc.documentElement().firstChildElement(name); !e.isNull();
         e = e.nextSiblingElement(name))
        out << e;
    return out;
}

// Everything the files can tell about a record, as text: equal lists mean the files cannot
// tell the records apart.
QStringList snapshot(const TwrViewPara& para) {
    QStringList out;
    const s_twr_para_t& b = para.base_para;
    out << QStringLiteral("engine %1 %2 %3").arg(b.third_connect.IP).arg(b.third_connect.port).arg(b.third_connect.is_auto_connect)
        << QStringLiteral("anc %1 %2 %3").arg(b.anc_connect.IP).arg(b.anc_connect.port).arg(b.anc_connect.is_auto_connect)
        << QStringLiteral("map %1 %2 %3 %4 %5 %6 %7")
               .arg(b.map.path).arg(b.map.X_offset).arg(b.map.Y_offset).arg(b.map.X_scale).arg(b.map.Y_scale)
               .arg(b.map.X_turn).arg(b.map.Y_turn)
        << QStringLiteral("grid %1 %2 %3").arg(b.grid.grid_H).arg(b.grid.grid_W).arg(b.grid.gird_Show)
        << QStringLiteral("coord %1 %2 %3 %4 %5")
               .arg(b.coord.coord_X).arg(b.coord.coord_Y).arg(b.coord.coord_H).arg(b.coord.coord_W).arg(b.coord.coord_Show)
        << QStringLiteral("origin %1").arg(b.origin.origin_Show)
        << QStringLiteral("track %1 %2").arg(b.track.track_num).arg(b.track.track_Show)
        << QStringLiteral("show %1 %2 %3 %4")
               .arg(b.show.show_AncIco).arg(b.show.show_AncName).arg(b.show.show_TagName).arg(b.show.show_AncDist);
    // The Kalman values go on their own line, so a mismatch in either group shows up as a separate
    // differing entry in QCOMPARE's output.
    const arithmetic_t& a = b.arithmetic;
    out << QStringLiteral("arith %1 %2 %3 %4 %5 %6 %7")
               .arg(a.paraA).arg(a.paraB).arg(a.distKalman).arg(a.dimen).arg(a.method).arg(a.smoothSigma).arg(a.sysntag)
        << QStringLiteral("kalman %1 %2 %3 %4 %5 %6 %7 %8")
               .arg(a.kalmanAlpha).arg(a.kalmanDt).arg(a.kalmanQx).arg(a.kalmanQy).arg(a.kalmanQz)
               .arg(a.kalmanRx).arg(a.kalmanRy).arg(a.kalmanRz);
    const scatter3D_t& s = b.scatter3D;
    out << QStringLiteral("3d %1 %2 %3 %4 %5 %6 %7 %8 %9 %10")
               .arg(s.enable).arg(s.track_num).arg(s.theme).arg(s.horAngle).arg(s.verAngle).arg(s.dotsize)
               .arg(s.scale).arg(s.show_shadow).arg(s.show_axisName).arg(s.show_axisAnc)
        << QStringLiteral("3d axes %1 %2 %3 %4 %5 %6").arg(s.x_min).arg(s.x_max).arg(s.y_min).arg(s.y_max)
               .arg(s.z_min).arg(s.z_max);
    // anch_para is walked in key order. Two snapshots are equal only if they hold the same keys
    // with the same values. tag_para is not part of the snapshot.
    for (auto it = para.anch_para.cbegin(); it != para.anch_para.cend(); ++it) {
        const twr_Anch_t* n = it.value();
        out << QStringLiteral("anchor %1 %2 %3 %4 %5 %6")
                   .arg(it.key()).arg(n->is_Show).arg(n->anchName).arg(n->x).arg(n->y).arg(n->z);
    }
    return out;
}

// This is the directory part of the base path, for example "./config/twr" when the base path
// starts with "./config/twr/". roundTrip uses it to show that loading alone creates no folder.
QString folderOf(TwrLayout layout) {
    return QFileInfo(twrLayoutInfo(layout).basePath).path();
}

} // namespace

// Each test writes the settings files by hand or through a save. It then reads them back with the
// loaders under test, or with QDomDocument to check the file's own layout.
class TestTwrConfigFiles : public QObject {
    Q_OBJECT

private slots:
    // QtTest calls init before every test function and every data row. Each row therefore gets a
    // new TempWorkDir, and no settings file from an earlier row is present.
    void init() { m_dir.reset(new testsupport::TempWorkDir); }
    // Resetting releases the directory after each row, before the next init makes a new one.
    void cleanup() { m_dir.reset(); }

    // Each layout is run twice: once with the defaults, and once with every field the snapshot
    // shows set to a non-default value.
    void roundTrip_data() {
        QTest::addColumn<TwrLayout>("layout");
        QTest::addColumn<Edit>("edit");

        // With no edit, the rows check that the default record, as saved, reads back unchanged.
        const Edit none = [](TwrViewPara&) {};
        const Edit everything = [](TwrViewPara& p) {
            s_twr_para_t& b = p.base_para;
            b.third_connect = {QStringLiteral("10.0.0.7"), 9100, true, false};
            // The address holds &, <, " and > as well as non-ASCII text, so the save must escape
            // it for the reload to match. A port of -1 shows that the port is kept as stored.
            b.anc_connect = {QStringLiteral("基站服务器&<\">"), -1, true, false};
            // The map path has a space and non-ASCII characters. Y_scale 0.0 is stored here,
            // although the map itself would not use it.
            b.map = {QStringLiteral("楼层 2.png"), -120, 340, 25.5, 0.0, true, false};
            b.grid = {0.25, 3.0, false};
            b.coord = {-2.5, 1.75, 30.5, 12.0, false};
            b.origin.origin_Show = false;
            b.track = {-7, false}; // kept as stored, not limited in the file
            b.show = {false, true, false, true};
            b.arithmetic.paraA = 1.0125;
            b.arithmetic.paraB = -35.5;
            b.arithmetic.distKalman = false;
            b.arithmetic.dimen = 1;
            b.arithmetic.method = 3;
            b.arithmetic.smoothSigma = 250; // likewise
            b.arithmetic.kalmanAlpha = 0.5;
            b.arithmetic.kalmanDt = 0.03125;
            b.arithmetic.kalmanQx = 0.00012345;
            b.arithmetic.kalmanRz = 2.0;
            b.arithmetic.sysntag = true;
            b.scatter3D.enable = true;
            // This is 5000 points, while twr3DTrackPoints allows at most 1000. The stored value
            // must still round-trip unchanged.
            b.scatter3D.track_num = 5000;
            b.scatter3D.theme = 0;
            b.scatter3D.horAngle = -45;
            b.scatter3D.dotsize = 0.25;
            b.scatter3D.x_min = -1.0;
            b.scatter3D.z_max = 20.25;
            // Each anchor gets values derived from its key. For example, key 3 becomes shown,
            // named `A3 "角"`, with x 3.75, y -1.5 and z 0. Only key 9, present in both layouts,
            // gets a non-zero z.
            for (auto it = p.anch_para.begin(); it != p.anch_para.end(); ++it) {
                it.value()->is_Show = it.key() % 2 == 1;
                it.value()->anchName = QStringLiteral("A%1 \"角\"").arg(it.key());
                it.value()->x = it.key() * 1.25;
                it.value()->y = -it.key() * 0.5;
                it.value()->z = it.key() == 9 ? 2.75 : 0.0;
            }
        };
        QTest::newRow("product, defaults") << TwrLayout::Product << none;
        QTest::newRow("module, defaults") << TwrLayout::Module << none;
        QTest::newRow("product, every value changed") << TwrLayout::Product << everything;
        QTest::newRow("module, every value changed") << TwrLayout::Module << everything;
    }
    // A view built without files has the defaults and its layout's anchors; what it saves at
    // destruction (folder made, tag file not written) reads back into the same record.
    void roundTrip() {
        QFETCH(TwrLayout, layout);
        QFETCH(Edit, edit);
        const TwrLayoutInfo& info = twrLayoutInfo(layout);

        QStringList saved;
        {
            // The braces end para's life before the files are inspected. Anything written when the
            // record is destroyed is therefore on disk before the checks below.
            TwrViewPara para;
            loadTwrConfigFiles(para, layout);
            // Count N, first key 0 and last key N-1, over unique sorted int keys, together mean
            // the keys are exactly 0 to N-1. For Module with 10 anchors, that is 0 to 9.
            QCOMPARE(para.anch_para.keys().size(), info.anchorCount);
            QCOMPARE(para.anch_para.firstKey(), 0);
            QCOMPARE(para.anch_para.lastKey(), info.anchorCount - 1);
            const twr_Anch_t* last = para.anch_para.last();
            // A default anchor is named 基站 followed by its key, and starts hidden.
            QCOMPARE(last->anchName, QStringLiteral("基站%1").arg(info.anchorCount - 1));
            QVERIFY(!last->is_Show);
            edit(para);
            // Loading with no files must not create the layout's folder. Only the save below may
            // create it.
            QVERIFY(!QDir(folderOf(layout)).exists());
            QVERIFY(saveTwrConfigFiles(para, layout));
            saved = snapshot(para);
        }
        QVERIFY(QFile::exists(info.basePath));
        QVERIFY(!QFile::exists(info.tagPath));
        QVERIFY(info.basePath.startsWith(layout == TwrLayout::Product ? "./config/twr/" : "./config/mtwr/"));

        // The anchor file has a config root and one anc element per anchor. Their ID attributes
        // run 0, 1, 2 … in order.
        const QDomDocument anchors = parsed(info.anchorPath);
        QCOMPARE(anchors.documentElement().tagName(), QStringLiteral("config"));
        const QList<QDomElement> anc = elements(anchors, "anc");
        QCOMPARE(anc.size(), info.anchorCount);
        for (int i = 0; i < anc.size(); ++i)
            QCOMPARE(anc[i].attribute("ID"), QString::number(i));
        // The 3D settings are written as exactly one scatter element in the base file.
        QCOMPARE(elements(parsed(info.basePath), "scatter").size(), 1);

        // Reading back with the two part loaders, not loadTwrConfigFiles, checks that each file
        // alone holds its share of the record.
        TwrViewPara back;
        QCOMPARE(loadTwrBasePara(back.base_para, info.basePath), settings::LoadResult::Loaded);
        QCOMPARE(loadTwrAnchPara(back.anch_para, layout, info.anchorPath), settings::LoadResult::Loaded);
        QCOMPARE(snapshot(back), saved);

        // Saved again unchanged, the files still read the same.
        QVERIFY(saveTwrConfigFiles(back, layout));
        TwrViewPara again;
        loadTwrConfigFiles(again, layout);
        QCOMPARE(snapshot(again), saved);
    }

    // The two layouts keep their files apart.
    void layoutsSeparate() {
        // Only the Product files are written here. The Module load below must still see the grid
        // default of 1.0 and the default name of anchor 3.
        TwrViewPara product;
        loadTwrConfigFiles(product, TwrLayout::Product);
        product.base_para.grid.grid_W = 4.0;
        product.anch_para[3]->anchName = QStringLiteral("product");
        QVERIFY(saveTwrConfigFiles(product, TwrLayout::Product));

        TwrViewPara module;
        loadTwrConfigFiles(module, TwrLayout::Module);
        QCOMPARE(module.base_para.grid.grid_W, 1.0);
        QCOMPARE(module.anch_para[3]->anchName, QStringLiteral("基站3"));
    }

    // In every row, the body is wrapped with an extra note element, and the anchor file alone is
    // written.
    void anchorIds_data() {
        QTest::addColumn<TwrLayout>("layout");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QStringList>("expected"); // "key name x" of the anchors the file changed
        QTest::addColumn<int>("keptAsIs");         // skipped elements that a save leaves untouched

        // Only the low four bits of an ID are used. 16 gives 0, -1 (all bits set) gives 15, and 35
        // (binary 100011) gives 3. The expected list follows key order, and no element is skipped.
        QTest::newRow("product: low four bits")
            << TwrLayout::Product
            << QByteArray("<anc ID=\"16\" Show=\"1\" anchName=\"sixteen\" x=\"1.5\"/>"
                          "<anc ID=\"-1\" Show=\"1\" anchName=\"minus one\" x=\"2\"/>"
                          "<anc ID=\"35\" Show=\"1\" anchName=\"thirty-five\"/>")
            << QStringList{"0 sixteen 1.5", "3 thirty-five 0", "15 minus one 2"} << 0;
        // "x", a missing ID, "2.5" and "99999999999" are each skipped, which makes four. Only ID 4
        // changes an anchor. Its absent y and z leave the snapshot's x at 4.
        QTest::newRow("product: not a whole number")
            << TwrLayout::Product
            << QByteArray("<anc ID=\"x\" Show=\"1\" anchName=\"x\"/><anc Show=\"1\" anchName=\"no id\"/>"
                          "<anc ID=\"2.5\" anchName=\"half\"/><anc ID=\"99999999999\" anchName=\"huge\"/>"
                          "<anc ID=\"4\" Show=\"1\" anchName=\"four\" x=\"4\"/>")
            << QStringList{"4 four 4"} << 4;
        // Module keeps IDs 0 to 9 as they are. 10, -1, 16 and the element with no ID are skipped,
        // without wrapping, which makes four.
        QTest::newRow("module: 0 to 9 only")
            << TwrLayout::Module
            << QByteArray("<anc ID=\"10\" Show=\"1\" anchName=\"ten\"/><anc ID=\"-1\" anchName=\"minus\"/>"
                          "<anc ID=\"16\" anchName=\"sixteen\"/><anc anchName=\"none\"/>"
                          "<anc ID=\"9\" Show=\"1\" anchName=\"nine\" x=\"9.25\"/>"
                          "<anc ID=\"0\" Show=\"1\" anchName=\"zero\" x=\"-3\"/>")
            << QStringList{"0 zero -3", "9 nine 9.25"} << 4;
        // The second element with ID 5 overwrites the first. Neither counts as skipped, because
        // both name a key of the table.
        QTest::newRow("later element wins")
            << TwrLayout::Module
            << QByteArray("<anc ID=\"5\" Show=\"1\" anchName=\"first\" x=\"1\"/>"
                          "<anc ID=\"5\" Show=\"1\" anchName=\"second\" x=\"2\"/>")
            << QStringList{"5 second 2"} << 0;
    }
    // An element names an anchor of the table or is skipped; the table never grows; skipped
    // elements stay in the file through a save.
    void anchorIds() {
        // The note element shows that elements other than anc also survive a save.
        QFETCH(TwrLayout, layout);
        QFETCH(QByteArray, body);
        QFETCH(QStringList, expected);
        QFETCH(int, keptAsIs);
        const TwrLayoutInfo& info = twrLayoutInfo(layout);
        writeFile(info.anchorPath, "<config>" + body + "<note keep=\"yes\"/></config>");

        TwrViewPara para;
        QCOMPARE(loadTwrAnchPara(para.anch_para, layout, info.anchorPath), settings::LoadResult::Loaded);
        QCOMPARE(para.anch_para.size(), info.anchorCount);
        QStringList changed;
        // An anchor counts as changed when its name differs from the default. Any anchor left at
        // the default name must also still be hidden.
        for (auto it = para.anch_para.cbegin(); it != para.anch_para.cend(); ++it) {
            const twr_Anch_t* a = it.value();
            if (a->anchName != QStringLiteral("基站%1").arg(it.key()))
                changed << QStringLiteral("%1 %2 %3").arg(it.key()).arg(a->anchName).arg(a->x);
            else
                QVERIFY(!a->is_Show);
        }
        QCOMPARE(changed, expected);

        // Skipped elements are counted by asking twrFileAnchorKey for each anc ID in the saved
        // file. A negative key means the element names no anchor. The count must equal keptAsIs.
        QVERIFY(saveTwrAnchPara(para.anch_para, layout, info.anchorPath));
        const QDomDocument doc = parsed(info.anchorPath);
        QCOMPARE(elements(doc, "note").size(), 1);
        int skipped = 0;
        for (const QDomElement& e : elements(doc, "anc"))
            if (twrFileAnchorKey(layout, e.attribute("ID")) < 0)
                ++skipped;
        QCOMPARE(skipped, keptAsIs);
        TwrViewPara back;
        loadTwrAnchPara(back.anch_para, layout, info.anchorPath);
        QCOMPARE(snapshot(back), snapshot(para));
    }

    void anchorNamesFollowTheLanguage_data() {
        QTest::addColumn<QString>("language");
        // A null QString stands for "write no anchor file", which is distinct from any stored
        // name.
        QTest::addColumn<QString>("stored"); // the name anchor 1 has in the file; null: no file
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("saved");
        const QString none;
        QTest::newRow("English, no file") << "English" << none << "Anchor 1" << "基站1";
        QTest::newRow("English, the program's name") << "English" << "基站1" << "Anchor 1" << "基站1";
        QTest::newRow("English, another anchor's name") << "English" << "基站2" << "基站2" << "基站2";
        QTest::newRow("English, a name of the user's") << "English" << "北门" << "北门" << "北门";
        QTest::newRow("Chinese, no file") << "Chinese" << none << "基站1" << "基站1";
        QTest::newRow("Chinese, the program's name") << "Chinese" << "基站1" << "基站1" << "基站1";
        QTest::newRow("Chinese, an English name") << "Chinese" << "Anchor 1" << "Anchor 1" << "Anchor 1";
        // With no language the English translator is still loaded, yet the name stays Chinese. The
        // translator alone does not decide.
        QTest::newRow("no language, the program's name") << "" << "基站1" << "基站1" << "基站1";
    }
    // The program's name for an anchor shows in the interface's language and is kept in the file
    // in Chinese, so either language reads it as the program's; a name of the user's stays as it is.
    void anchorNamesFollowTheLanguage() {
        QFETCH(QString, language);
        QFETCH(QString, stored);
        QFETCH(QString, shown);
        QFETCH(QString, saved);
        // The translator the program starts with for the language.
        QTranslator startUp;
        // ch.qm is used for Chinese and en.qm for every other language, including the empty one.
        QVERIFY(startUp.load(QStringLiteral(UWB_QM_DIR "/") +
                             (language == QLatin1String("Chinese") ? "ch.qm" : "en.qm")));
        QCoreApplication::installTranslator(&startUp);
        const TwrLayoutInfo& info = twrLayoutInfo(TwrLayout::Module);
        // The file holds anchor 1 only. Every other anchor keeps its default.
        if (!stored.isNull())
            writeFile(info.anchorPath, "<config><anc ID=\"1\" Show=\"1\" anchName=\"" + stored.toUtf8() + "\"/></config>");

        TwrViewPara para;
        {
            // The client's language is set only while the anchors load. The save below runs after
            // the fixture is gone, so it cannot read that setting.
            testsupport::ServicesFixture services(testsupport::ServicesFixture::Client);
            services.client->global_para.language = language;
            loadTwrAnchPara(para.anch_para, TwrLayout::Module, info.anchorPath);
        }
        // Anchor 1's name is checked with the value(1) lookup.
        QCOMPARE(para.anch_para.value(1)->anchName, shown);
        // Written as the program writes it, when the views go after the global settings.
        const bool written = saveTwrAnchPara(para.anch_para, TwrLayout::Module, info.anchorPath);
        // The save's result is held in a variable, so the translator is removed before QVERIFY can
        // return from the test.
        QCoreApplication::removeTranslator(&startUp);
        QVERIFY(written);
        QString savedName;
        // Anchor 1 is found in the saved file by its ID attribute. If no such element exists,
        // savedName stays null and the comparison fails.
        for (const QDomElement& e : elements(parsed(info.anchorPath), "anc"))
            if (e.attribute("ID") == QLatin1String("1"))
                savedName = e.attribute("anchName");
        QCOMPARE(savedName, saved);
    }

    void hostileValues_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<Check>("check");

        // An empty config root in both files must give exactly a default record with Product's
        // default anchors.
        QTest::newRow("every element missing") << QByteArray("") << Check([](const TwrViewPara& p) {
            TwrViewPara defaults;
            makeDefaultTwrAnchors(defaults.anch_para, TwrLayout::Product);
            QCOMPARE(snapshot(p), snapshot(defaults));
        });
        // The stored value stays -5, so it round-trips. The ring length the view uses from it is
        // 0.
        QTest::newRow("negative track length") << QByteArray("<track TrackNum=\"-5\" TrackShow=\"1\"/>")
                                               << Check([](const TwrViewPara& p) {
                                                      QCOMPARE(p.base_para.track.track_num, -5);
                                                      QCOMPARE(twrTrackRingLength(p.base_para.track.track_num), 0);
                                                  });
        // INT_MAX is kept as stored. Its ring length is cut to 1000.
        QTest::newRow("huge track length") << QByteArray("<track TrackNum=\"2147483647\"/>")
                                           << Check([](const TwrViewPara& p) {
                                                  QCOMPARE(p.base_para.track.track_num, 2147483647);
                                                  QCOMPARE(twrTrackRingLength(p.base_para.track.track_num), 1000);
                                              });
        // A number that does not fit in an int is not clamped. The default of 10 is taken instead,
        // as for text in the next row.
        QTest::newRow("track length out of int range") << QByteArray("<track TrackNum=\"99999999999\"/>")
                                                       << Check([](const TwrViewPara& p) {
                                                              QCOMPARE(p.base_para.track.track_num, 10);
                                                          });
        QTest::newRow("text as track length") << QByteArray("<track TrackNum=\"lots\"/>")
                                              << Check([](const TwrViewPara& p) {
                                                     QCOMPARE(p.base_para.track.track_num, 10);
                                                 });
        // A Sigma of -3 is stored as it is and gives a window of 0. A 3D TrackNum of -1 gives 1
        // point, the lowest count twr3DTrackPoints returns.
        QTest::newRow("smoothing window out of range")
            << QByteArray("<arithmetic Sigma=\"-3\" ParaA=\"1\"/><scatter TrackNum=\"-1\"/>")
            << Check([](const TwrViewPara& p) {
                   QCOMPARE(p.base_para.arithmetic.smoothSigma, -3);
                   QCOMPARE(twrSmoothWindow(p.base_para.arithmetic.smoothSigma), 0);
                   QCOMPARE(twr3DTrackPoints(p.base_para.scatter3D.track_num), 1);
               });
        // Sigma 100000 gives a window of 100, and 70000 3D points give 1000. These are the upper
        // ends also tested in limits.
        QTest::newRow("huge smoothing window") << QByteArray("<arithmetic Sigma=\"100000\"/><scatter TrackNum=\"70000\"/>")
                                               << Check([](const TwrViewPara& p) {
                                                      QCOMPARE(twrSmoothWindow(p.base_para.arithmetic.smoothSigma), 100);
                                                      QCOMPARE(twr3DTrackPoints(p.base_para.scatter3D.track_num), 1000);
                                                  });
        // NaN and infinities, written in either case and with a sign, are replaced by defaults. So
        // are 1e999 and -1e400, which overflow a double to infinity.
        QTest::newRow("not finite: defaults")
            << QByteArray("<grid Grid_H=\"nan\" Grid_W=\"inf\" Grid_Show=\"1\"/>"
                          "<Coordinate Coord_X=\"-inf\" Coord_Y=\"1e999\" Coord_H=\"NaN\" Coord_W=\"+inf\"/>"
                          "<map Map_XScale=\"nan\" Map_YScale=\"-1e400\"/>"
                          "<arithmetic ParaA=\"nan\" ParaB=\"inf\" kalmanQx=\"nan\" kalmanDt=\"inf\"/>"
                          "<scatter Dotsize=\"nan\" X_max=\"inf\" Z_min=\"-inf\"/>")
            << Check([](const TwrViewPara& p) {
                   // d is a default-constructed record, so each comparison names the default that
                   // took the bad value's place. An attribute missing from an element that is
                   // present reads 0.0 instead, as y_max shows.
                   const s_twr_para_t d;
                   const s_twr_para_t& b = p.base_para;
                   QCOMPARE(b.grid.grid_H, d.grid.grid_H);
                   QCOMPARE(b.grid.grid_W, d.grid.grid_W);
                   QCOMPARE(b.coord.coord_X, d.coord.coord_X);
                   QCOMPARE(b.coord.coord_Y, d.coord.coord_Y);
                   QCOMPARE(b.coord.coord_H, d.coord.coord_H);
                   QCOMPARE(b.coord.coord_W, d.coord.coord_W);
                   QCOMPARE(b.map.X_scale, d.map.X_scale);
                   QCOMPARE(b.map.Y_scale, d.map.Y_scale);
                   QCOMPARE(b.arithmetic.paraA, d.arithmetic.paraA);
                   QCOMPARE(b.arithmetic.paraB, d.arithmetic.paraB);
                   QCOMPARE(b.arithmetic.kalmanQx, d.arithmetic.kalmanQx);
                   QCOMPARE(b.arithmetic.kalmanDt, d.arithmetic.kalmanDt);
                   QCOMPARE(b.arithmetic.kalmanRz, 0.0); // missing: read as empty
                   QCOMPARE(b.scatter3D.dotsize, d.scatter3D.dotsize);
                   QCOMPARE(b.scatter3D.x_max, d.scatter3D.x_max);
                   QCOMPARE(b.scatter3D.z_min, d.scatter3D.z_min);
                   QCOMPARE(b.scatter3D.y_max, 0.0);
               });
        // Text in number fields reads as 0, unlike TrackNum, whose text falls back to 10.
        QTest::newRow("text where numbers go")
            << QByteArray("<grid Grid_H=\"wide\" Grid_W=\"\"/><third_connect Server_Port=\"http\" Server_IP=\"\"/>"
                          "<arithmetic Dimen=\"258\" Method=\"-1\" Sigma=\"ten\"/>")
            << Check([](const TwrViewPara& p) {
                   QCOMPARE(p.base_para.grid.grid_H, 0.0);
                   QCOMPARE(mapgeometry::gridStep(p.base_para.grid.grid_W), 0.0);
                   QCOMPARE(p.base_para.third_connect.port, 0);
                   QCOMPARE(p.base_para.third_connect.IP, QString());
                   // Dimen and Method wrap as an 8-bit unsigned value would: 258-256 gives 2, and
                   // -1+256 gives 255. arithmeticMethod then maps 255 to Cfg_Arithmetic_TS_AVG.
                   QCOMPARE(int(p.base_para.arithmetic.dimen), 2);
                   QCOMPARE(int(p.base_para.arithmetic.method), 255);
                   QCOMPARE(arithmeticMethod(p.base_para.arithmetic.method), Cfg_Arithmetic_TS_AVG);
                   QCOMPARE(p.base_para.arithmetic.smoothSigma, 0);
               });
        // Kept as stored, so the file round-trips; the map takes the defaults in their place.
        QTest::newRow("map geometry the map cannot use")
            << QByteArray("<Coordinate Coord_X=\"1e308\" Coord_Y=\"-7\" Coord_W=\"-7\" Coord_H=\"0\"/>"
                          "<map Map_XScale=\"-7\" Map_YScale=\"1e308\"/>")
            << Check([](const TwrViewPara& p) {
                   QCOMPARE(p.base_para.coord.coord_W, -7.0);
                   QCOMPARE(p.base_para.map.Y_scale, 1e308);
                   // applyLoadedMapSettings is given no view here. Only the values it puts in the
                   // fields are checked.
                   TwrMapFields used;
                   used.applyLoadedMapSettings(p.base_para, nullptr);
                   // Coord_X 1e308 becomes 0.0 and Coord_Y -7 is kept. Width -7 becomes 20 and
                   // height 0 becomes 10.
                   QCOMPARE(QRectF(used.m_coord_x, used.m_coord_y, used.m_coord_width, used.m_coord_height),
                            QRectF(0.0, -7.0, 20.0, 10.0));
                   // Both a negative scale and 1e308 fall back to 1.0.
                   QCOMPARE(used.m_floorplanXScale, 1.0);
                   QCOMPARE(used.m_floorplanYScale, 1.0);
               });
        // The stored -4 is kept. gridStep turns it into 0, and turns 1e12 into 1000.
        QTest::newRow("grid steps out of range") << QByteArray("<grid Grid_H=\"-4\" Grid_W=\"1e12\"/>")
                                                 << Check([](const TwrViewPara& p) {
                                                        QCOMPARE(p.base_para.grid.grid_H, -4.0);
                                                        QCOMPARE(mapgeometry::gridStep(p.base_para.grid.grid_H), 0.0);
                                                        QCOMPARE(mapgeometry::gridStep(p.base_para.grid.grid_W), 1000.0);
                                                    });
        // A non-finite anchor position reads as 0.0 on each axis, while the name in the same
        // element is still taken.
        QTest::newRow("anchor positions not finite")
            << QByteArray("<anc ID=\"2\" Show=\"1\" anchName=\"A2\" x=\"nan\" y=\"inf\" z=\"-1e999\"/>")
            << Check([](const TwrViewPara& p) {
                   const twr_Anch_t* a = p.anch_para.value(2);
                   QCOMPARE(a->anchName, QStringLiteral("A2"));
                   QCOMPARE(a->x, 0.0);
                   QCOMPARE(a->y, 0.0);
                   QCOMPARE(a->z, 0.0);
               });
    }
    // Whatever the files hold, the record gets usable values, and what a save writes back reads
    // as the same record.
    void hostileValues() {
        // The same body goes into both the base and the anchor file. Each loader takes the
        // elements it knows from it, so one row can test either file.
        QFETCH(QByteArray, body);
        QFETCH(Check, check);
        const TwrLayoutInfo& info = twrLayoutInfo(TwrLayout::Product);
        writeFile(info.basePath, "<config>" + body + "</config>");
        writeFile(info.anchorPath, "<config>" + body + "</config>");

        TwrViewPara para;
        loadTwrConfigFiles(para, TwrLayout::Product);
        check(para);

        // The check runs again on the reloaded record, so the values and limits hold after a save
        // as well as after the first load.
        QVERIFY(saveTwrConfigFiles(para, TwrLayout::Product));
        TwrViewPara back;
        loadTwrConfigFiles(back, TwrLayout::Product);
        QCOMPARE(snapshot(back), snapshot(para));
        check(back);
    }

    void unreadableFileKept_data() {
        QTest::addColumn<TwrLayout>("layout");
        QTest::addColumn<bool>("anchorFile");
        QTest::addColumn<QByteArray>("content");

        // The file ends inside an open tag, so it does not parse.
        const QByteArray cut("<config>\n <grid Grid_H=\"3.00\" Grid_W=\"2.00\"");
        // The explicit length 14 is needed because the literal starts with a NUL byte. Without it,
        // QByteArray would stop at that byte and the array would be empty.
        const QByteArray binary("\x00\xff\xfe settings \x01", 14);
        // This is well-formed XML, but its root is not config, so the file counts as unreadable.
        const QByteArray otherRoot("<settings><grid Grid_H=\"3.00\"/></settings>");
        QTest::newRow("product base, cut short") << TwrLayout::Product << false << cut;
        QTest::newRow("product anchors, not XML") << TwrLayout::Product << true << binary;
        QTest::newRow("module base, other root") << TwrLayout::Module << false << otherRoot;
        QTest::newRow("module anchors, cut short") << TwrLayout::Module << true << cut;
        // Past the reader's bounds: these once crashed the view's constructor at every start.
        const QByteArray deep = "<config>" + QByteArray("<x>").repeated(50000) + QByteArray("</x>").repeated(50000) +
                                "</config>";
        QTest::newRow("product base, nested 50,000 deep") << TwrLayout::Product << false << deep;
        // The run of spaces alone is MaxFileBytes long. The whole file is therefore past the bound
        // whatever the anc element adds.
        QTest::newRow("module anchors, past the size bound")
            << TwrLayout::Module << true
            << "<config><anc ID=\"1\" anchName=\"mine\"/>" + QByteArray(int(boundedxml::MaxFileBytes), ' ') + "</config>";
    }
    // A file that cannot be read leaves the defaults; the save at exit writes a good file and
    // keeps the unreadable one, unchanged, beside it.
    void unreadableFileKept() {
        QFETCH(TwrLayout, layout);
        QFETCH(bool, anchorFile);
        QFETCH(QByteArray, content);
        const TwrLayoutInfo& info = twrLayoutInfo(layout);
        // Only one of the two files is made unreadable. The other is missing and also loads as
        // defaults.
        const QString path = anchorFile ? info.anchorPath : info.basePath;
        writeFile(path, content);

        TwrViewPara para;
        loadTwrConfigFiles(para, layout);
        TwrViewPara defaults;
        makeDefaultTwrAnchors(defaults.anch_para, layout);
        QCOMPARE(snapshot(para), snapshot(defaults));

        // The edits make the saved files differ from the defaults, so the reload below shows that
        // they were written.
        para.base_para.grid.grid_W = 2.5;
        para.anch_para[1]->anchName = QStringLiteral("edited");
        QVERIFY(saveTwrConfigFiles(para, layout));
        // The user's file, byte for byte: it is a copy, not a file this program writes.
        QCOMPARE(readFile(path + ".unreadable"), content);
        TwrViewPara back;
        loadTwrConfigFiles(back, layout);
        QCOMPARE(snapshot(back), snapshot(para));
        // The good file it replaced is not copied again.
        QVERIFY(QFile::remove(path + ".unreadable"));
        QVERIFY(saveTwrConfigFiles(back, layout));
        // The second save finds a readable file in place, so it makes no new .unreadable copy.
        QVERIFY(!QFile::exists(path + ".unreadable"));
    }

    // When no copy of an unreadable file can be made, the file is not replaced.
    void unreadableFileNotReplacedWithoutCopy() {
        const TwrLayoutInfo& info = twrLayoutInfo(TwrLayout::Module);
        const QByteArray content("<config><anc ID=\"1\" anchName=\"mine\"");
        writeFile(info.anchorPath, content);
        // A directory sits where the copy of the unreadable file would go, so the copy cannot be
        // made.
        QVERIFY(QDir().mkpath(info.anchorPath + ".unreadable")); // the copy's place is taken

        TwrViewPara para;
        loadTwrConfigFiles(para, TwrLayout::Module);
        // The save reports failure as a whole, and the unreadable anchor file stays byte for byte
        // as it was.
        QVERIFY(!saveTwrConfigFiles(para, TwrLayout::Module));
        QCOMPARE(readFile(info.anchorPath), content);
        QVERIFY(QFile::exists(info.basePath)); // the other file is written all the same
    }

    // An empty file holds nothing to lose: it is replaced without a copy.
    void emptyFileReplaced() {
        const TwrLayoutInfo& info = twrLayoutInfo(TwrLayout::Product);
        // A zero-byte base file is the case here. The save must write a full file with a config
        // root and leave no copy.
        writeFile(info.basePath, QByteArray());
        TwrViewPara para;
        loadTwrConfigFiles(para, TwrLayout::Product);
        QVERIFY(saveTwrConfigFiles(para, TwrLayout::Product));
        QVERIFY(!QFile::exists(info.basePath + ".unreadable"));
        QCOMPARE(parsed(info.basePath).documentElement().tagName(), QStringLiteral("config"));
    }

    void tagFile_data() {
        QTest::addColumn<TwrLayout>("layout");
        QTest::addColumn<QByteArray>("content");
        // Whether or not the content parses, the tag file must come through the save untouched,
        // and no copy of it is made.
        QTest::newRow("product, tags") << TwrLayout::Product
                                       << QByteArray("<config><tag tagID=\"5\"/><tag tagID=\"x\"/></config>");
        QTest::newRow("product, broken") << TwrLayout::Product << QByteArray("<config><tag");
        QTest::newRow("module, tags") << TwrLayout::Module << QByteArray("<config><tag tagID=\"65535\"/></config>");
        QTest::newRow("module, not XML") << TwrLayout::Module << QByteArray("\xff\xfe");
    }
    // The tag file is read and nothing is taken from it; it is never written.
    void tagFile() {
        QFETCH(TwrLayout, layout);
        QFETCH(QByteArray, content);
        const TwrLayoutInfo& info = twrLayoutInfo(layout);
        writeFile(info.tagPath, content);
        TwrViewPara para;
        loadTwrConfigFiles(para, layout);
        QVERIFY(para.tag_para.isEmpty());
        QVERIFY(saveTwrConfigFiles(para, layout));
        QCOMPARE(readFile(info.tagPath), content); // untouched
        QVERIFY(!QFile::exists(info.tagPath + ".unreadable"));
    }

    void floorPlanAtStart_data() {
        QTest::addColumn<TwrLayout>("layout");
        QTest::addColumn<QString>("picture"); // what the file the settings name holds
        QTest::addColumn<QString>("why");     // in the debug line; empty: the plan is read
        QTest::newRow("product, a picture") << TwrLayout::Product << "picture" << "";
        QTest::newRow("product, text") << TwrLayout::Product << "text" << "not a picture";
        QTest::newRow("product, PNG cut short") << TwrLayout::Product << "cut" << "does not decode";
        QTest::newRow("module, text") << TwrLayout::Module << "text" << "not a picture";
        QTest::newRow("module, PNG cut short") << TwrLayout::Module << "cut" << "does not decode";
        QTest::newRow("module, no file") << TwrLayout::Module << "none" << "not read";
        QTest::newRow("module, past the bounds") << TwrLayout::Module << "huge" << "past the bounds";
    }
    // A floor plan the settings file names is read when a map first needs it, not with the
    // settings; one that cannot be used is dropped with a debug line naming the file and why: no
    // one chose it in a window that could say so.
    void floorPlanAtStart() {
        QFETCH(TwrLayout, layout);
        QFETCH(QString, picture);
        QFETCH(QString, why);
        // An absolute path is used so the path stored in the settings, kept by the load and named
        // in the debug lines is the same string.
        const QString plan = QDir::current().absoluteFilePath(QStringLiteral("plan.png"));
        // A 64×48 white PNG is made in memory. The "cut" row writes its first half, which is a PNG
        // header that does not decode.
        QImage image(64, 48, QImage::Format_RGB32);
        image.fill(Qt::white);
        QByteArray png;
        QBuffer buffer(&png);
        QVERIFY(buffer.open(QIODevice::WriteOnly) && image.save(&buffer, "PNG"));
        if (picture == QLatin1String("picture"))
            writeFile(plan, png);
        else if (picture == QLatin1String("text"))
            writeFile(plan, "a floor plan, once");
        else if (picture == QLatin1String("cut"))
            writeFile(plan, png.left(png.size() / 2));
        else if (picture == QLatin1String("huge"))
            QVERIFY(testsupport::writeBlankPicture(plan, 30000, 30000));
        // The base file names the plan and sets Map_XScale. No anchor file is written.
        writeFile(twrLayoutInfo(layout).basePath,
                  "<config><map Map_path=\"" + plan.toUtf8() + "\" Map_XScale=\"2\"/></config>");

        // DebugCapture collects the debug lines emitted during the rest of the test. They are
        // searched below for the plan's path.
        testsupport::DebugCapture debug;
        TwrViewPara para;
        TwrMapFields fields;
        // loadTwrSettings is called with no view. The map path must be taken from the file as it
        // stands.
        fields.loadTwrSettings(para, layout, nullptr);
        QCOMPARE(para.base_para.map.path, plan); // kept for the next start
        // Queued events are run first, so a read started by the load would have had its chance.
        // Even so, no pixmap is set and no read is waiting.
        QCoreApplication::processEvents();
        QVERIFY(fields.m_floorplan_pixmap.isNull());
        QCOMPARE(PictureLoader::waiting(), 0);
        GraphicsView map;
        // Handing the fields to a GraphicsView is what starts the read. QTRY then waits, up to
        // pictureReadWaitMs, for PictureLoader to have nothing waiting.
        fields.giveMapFields(&map);
        QTRY_COMPARE_WITH_TIMEOUT(PictureLoader::waiting(), 0, testsupport::pictureReadWaitMs());
        // The fields and the map have a pixmap only when the picture was usable.
        QCOMPARE(fields.m_floorplan_pixmap.isNull(), !why.isEmpty());
        QCOMPARE(map.m_floorplan_pixmap.isNull(), !why.isEmpty());
        QStringList said;
        // Only lines that contain the plan's path are counted. A usable plan must produce none,
        // and an unusable one exactly one that states the reason.
        for (const QString& line : testsupport::DebugCapture::lines())
            if (line.contains(plan))
                said << line;
        if (why.isEmpty())
            QVERIFY2(said.isEmpty(), qPrintable(said.join('\n')));
        else
            QVERIFY2(said.size() == 1 && said.first().contains(why), qPrintable(said.join('\n')));
    }

    void limits_data() {
        QTest::addColumn<QString>("what");
        // The columns are doubles, so INT_MIN and INT_MAX can be listed. int() turns each back
        // into the value passed.
        QTest::addColumn<double>("stored");
        QTest::addColumn<double>("used");
        QTest::newRow("track 0") << "track" << 0.0 << 0.0;
        QTest::newRow("track 1000") << "track" << 1000.0 << 1000.0;
        QTest::newRow("track 1001") << "track" << 1001.0 << 1000.0;
        // INT_MIN gives a ring length of 0, the same lower end as 0 and -5 elsewhere.
        QTest::newRow("track min int") << "track" << double(std::numeric_limits<int>::min()) << 0.0;
        QTest::newRow("smoothing 100") << "smooth" << 100.0 << 100.0;
        QTest::newRow("smoothing 101") << "smooth" << 101.0 << 100.0;
        QTest::newRow("smoothing -1") << "smooth" << -1.0 << 0.0;
        // Zero 3D points become 1. That limit's range is 1 to 1000, while the track runs 0 to 1000
        // and smoothing 0 to 100.
        QTest::newRow("3D points 0") << "3d" << 0.0 << 1.0;
        QTest::newRow("3D points 1000") << "3d" << 1000.0 << 1000.0;
        QTest::newRow("3D points max int") << "3d" << double(std::numeric_limits<int>::max()) << 1000.0;
    }
    void limits() {
        QFETCH(QString, what);
        QFETCH(double, stored);
        QFETCH(double, used);
        // "what" picks the limit function. Any name other than "track" or "smooth" tests the 3D
        // point count.
        if (what == "track")
            QCOMPARE(twrTrackRingLength(int(stored)), int(used));
        else if (what == "smooth")
            QCOMPARE(twrSmoothWindow(int(stored)), int(used));
        else
            QCOMPARE(twr3DTrackPoints(int(stored)), int(used));
    }

private:
    // This holds the current row's working directory. init replaces it and cleanup releases it.
    QScopedPointer<testsupport::TempWorkDir> m_dir;
};

// The class is declared in this source file, so its moc output is included below for Q_OBJECT.
UWB_TEST_MAIN(TestTwrConfigFiles)
#include "tst_twrconfigfiles.moc"
