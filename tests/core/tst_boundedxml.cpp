// The settings files' bounded reader: each bound at its edge and just past it, files that
// would expand past the bounds, a huge file refused unread, malformed files, what is not a
// regular file refused unopened, values with characters XML cannot hold written so that they
// read back, and what a save written into the file itself leaves read as one document.
#include <QtTest>

#include <QDir>
#include <QDomDocument>
#include <QFile>

#include <cstdio>
#include <dlfcn.h>
#include <functional>
#include <unistd.h>

#include "BoundedXml.h"
#include "testsupport.h"

using boundedxml::ReadStatus;
Q_DECLARE_METATYPE(ReadStatus)

namespace {

using boundedxml::MaxDepth;
using boundedxml::MaxFileBytes;
using boundedxml::MaxNodes;

// `depth` elements nested in one another, the root included.
QByteArray nested(int depth) {
    return "<config>" + QByteArray("<d>").repeated(depth - 1) + QByteArray("</d>").repeated(depth - 1) +
           "</config>";
}

// A well-formed file of exactly `size` bytes: a root and a comment that fills it.
QByteArray ofSize(qint64 size) {
    const QByteArray head = "<config><grid Grid_H=\"3.00\"/><!--";
    const QByteArray tail = "--></config>";
    return head + QByteArray(int(size - head.size() - tail.size()), 'x') + tail;
}

// A root holding `nodes` - 1 empty elements: `nodes` nodes in all.
QByteArray ofNodes(qint64 nodes) {
    return "<config>" + QByteArray("<a/>").repeated(int(nodes - 1)) + "</config>";
}

QByteArray declaring(const QByteArray& value) {
    return "<!DOCTYPE config [<!ENTITY e \"" + value + "\">]>";
}

// An entity of `value` used `uses` times in a root whose attribute holds `pad` characters.
QByteArray expanded(const QByteArray& value, int uses, int pad = 0) {
    return declaring(value) + "<config p=\"" + QByteArray(pad, 'p') + "\">" +
           QByteArray("&e;").repeated(uses) + "</config>";
}

// A small file whose entity expands to `over` characters past the size bound, counting what
// the tree holds as the reader does: the document type's text, the root's name and attribute
// and the expanded text.
QByteArray expandedPastBound(int over) {
    const QByteArray value(4000, 'x');
    const qint64 room = MaxFileBytes - declaring(value).size() - QByteArray("configp").size();
    return expanded(value, int(room / value.size()), int(room % value.size()) + over);
}

// What a tree holds, counted as the reader bounds it: nodes (attributes included) and characters.
struct TreeSize {
    qint64 nodes = 0;
    qint64 characters = 0;
    int depth = 0;
};

void measure(const QDomNode& node, int depth, TreeSize* size) {
    for (QDomNode n = node.firstChild(); !n.isNull(); n = n.nextSibling()) {
        ++size->nodes;
        if (n.isElement()) {
            size->depth = qMax(size->depth, depth);
            const QDomNamedNodeMap attributes = n.attributes();
            size->nodes += attributes.count();
            size->characters += n.nodeName().size();
            for (int i = 0; i < attributes.count(); ++i)
                size->characters +=
                    attributes.item(i).nodeName().size() + attributes.item(i).nodeValue().size();
            measure(n, depth + 1, size);
        } else {
            size->characters += n.nodeValue().size();
        }
    }
}

// Settings of two anchors whose values are `digit` repeated: two of them differ in their values
// alone, and a mixture of them reads.
QByteArray twoAnchors(char digit) {
    const QByteArray line = " <anchor v=\"" + QByteArray(20, digit) + "\"/>\n";
    return "<config>\n" + line + line + "</config>\n";
}

QByteArray parsed(const QByteArray& bytes) {
    QDomDocument doc;
    return boundedxml::readBytes(bytes, &doc).ok() ? doc.toByteArray() : QByteArray("does not read");
}

QByteArray pathOf(int fd) {
    char link[64];
    char path[4096];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t n = ::readlink(link, path, sizeof path - 1);
    return n > 0 ? QByteArray(path, int(n)) : QByteArray();
}

// Where set, the first read of the file at g_readPath gives at most g_readFirst bytes, and then
// this is done, once: what happens to the file while it is read.
std::function<void()> g_whileRead;
QByteArray g_readPath;
size_t g_readFirst = 0;

} // namespace

extern "C" ssize_t read(int fd, void* data, size_t size) {
    static const auto real = reinterpret_cast<ssize_t (*)(int, void*, size_t)>(::dlsym(RTLD_NEXT, "read"));
    if (!g_whileRead || pathOf(fd) != g_readPath)
        return real(fd, data, size);
    const std::function<void()> act = std::move(g_whileRead);
    g_whileRead = nullptr;
    const ssize_t n = real(fd, data, qMin(size, g_readFirst));
    act();
    return n;
}

class TestBoundedXml : public QObject {
    Q_OBJECT

private slots:
    void bounds_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<ReadStatus>("status");
        QTest::newRow("nested to the bound") << nested(MaxDepth) << ReadStatus::Ok;
        QTest::newRow("nested one past") << nested(MaxDepth + 1) << ReadStatus::TooDeep;
        // The file that crashed the program at every start.
        QTest::newRow("nested 50,000 deep") << nested(50000) << ReadStatus::TooDeep;
        QTest::newRow("size at the bound") << ofSize(MaxFileBytes) << ReadStatus::Ok;
        QTest::newRow("size one past") << ofSize(MaxFileBytes + 1) << ReadStatus::TooLarge;
        QTest::newRow("nodes at the bound") << ofNodes(MaxNodes) << ReadStatus::Ok;
        QTest::newRow("nodes one past") << ofNodes(MaxNodes + 1) << ReadStatus::TooLarge;
        // Small files that expand: text to the bound and one past, elements, and elements
        // nested past the depth bound.
        QTest::newRow("expanded to the bound") << expandedPastBound(0) << ReadStatus::Ok;
        QTest::newRow("expanded one past") << expandedPastBound(1) << ReadStatus::TooLarge;
        QTest::newRow("entity elements")
            << expanded(QByteArray("<a/>").repeated(1000), 600) << ReadStatus::TooLarge;
        QTest::newRow("entity nesting past")
            << declaring("<d><d></d></d>") + "<config>" + QByteArray("<d>").repeated(MaxDepth - 2) + "&e;" +
                   QByteArray("</d>").repeated(MaxDepth - 2) + "</config>"
            << ReadStatus::TooDeep;
        QTest::newRow("attribute defaults")
            << "<!DOCTYPE config [<!ATTLIST a v CDATA \"" + QByteArray(4000, 'v') + "\">]><config>" +
                   QByteArray("<a/>").repeated(300) + "</config>"
            << ReadStatus::TooLarge;
        QTest::newRow("entity within bounds")
            << expanded(QByteArray("<a/>").repeated(10), 10) << ReadStatus::Ok;
        QTest::newRow("empty") << QByteArray() << ReadStatus::Malformed;
        QTest::newRow("cut short") << QByteArray("<config><grid a=\"1\"") << ReadStatus::Malformed;
        QTest::newRow("undeclared entity") << QByteArray("<config>&nope;</config>") << ReadStatus::Malformed;
        QTest::newRow("forbidden code point")
            << QByteArray("<config a=\"&#xFFFF;\"/>") << ReadStatus::Malformed;
        QTest::newRow("control character") << QByteArray("<config>&#1;</config>") << ReadStatus::Malformed;
    }
    // The same result from bytes, from a file and from the check alone; a file that reads gives
    // a tree within the bounds (what the check counted is what the tree holds), any other gives
    // a null document.
    void bounds() {
        QFETCH(QByteArray, content);
        QFETCH(ReadStatus, status);
        QDomDocument doc;
        const boundedxml::ReadResult r = boundedxml::readBytes(content, &doc);
        QVERIFY2(r.status == status, qPrintable(r.error));
        QCOMPARE(boundedxml::readBytes(content, nullptr).status, status);
        testsupport::TempWorkDir dir;
        QFile f(QStringLiteral("f.xml"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        QCOMPARE(f.write(content), qint64(content.size()));
        f.close();
        QCOMPARE(boundedxml::readFile(QStringLiteral("f.xml"), &doc).status, status);

        QCOMPARE(doc.isNull(), status != ReadStatus::Ok);
        if (status != ReadStatus::Ok) {
            QVERIFY(!r.error.isEmpty());
            return;
        }
        QCOMPARE(doc.documentElement().tagName(), QStringLiteral("config"));
        TreeSize size;
        measure(doc, 1, &size);
        QVERIFY2(size.nodes <= MaxNodes, qPrintable(QString::number(size.nodes)));
        QVERIFY2(size.characters <= MaxFileBytes, qPrintable(QString::number(size.characters)));
        QVERIFY(size.depth <= MaxDepth);
    }

    // The trees at the bounds are built whole: all the nesting, all the expanded text.
    void treeAtTheBounds() {
        QDomDocument doc;
        QVERIFY(boundedxml::readBytes(nested(MaxDepth), &doc).ok());
        TreeSize size;
        measure(doc, 1, &size);
        QCOMPARE(size.depth, MaxDepth);
        const QByteArray expanding = expandedPastBound(0);
        QVERIFY(boundedxml::readBytes(expanding, &doc).ok());
        QCOMPARE(doc.documentElement().text().size(), expanding.count("&e;") * 4000);
    }

    // A file far past the size bound is refused before it is read: a sparse file of 5 GB
    // (where the file system has them) is not read into memory.
    void hugeFileNotRead() {
        testsupport::TempWorkDir dir;
        QFile f(QStringLiteral("huge.xml"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        QVERIFY(f.write("<config>") == 8);
        if (!f.resize(5LL << 30))
            QVERIFY(f.resize(MaxFileBytes + 1));
        f.close();
        QDomDocument doc;
        QCOMPARE(boundedxml::readFile(QStringLiteral("huge.xml"), &doc).status, ReadStatus::TooLarge);
        QCOMPARE(boundedxml::readFile(QStringLiteral("missing.xml"), &doc).status, ReadStatus::NoFile);
    }

    // What is not a regular file is refused at once, unread: a FIFO would hold the reader in its
    // opening for ever, a device would read without end.
    void onlyRegularFilesRead_data() {
        using testsupport::SpecialFile;
        testsupport::addSpecialFileRows(
            {SpecialFile::Fifo, SpecialFile::LinkToFifo, SpecialFile::LinkToDevice, SpecialFile::Folder});
    }
    void onlyRegularFilesRead() {
        QFETCH(testsupport::SpecialFile, kind);
        testsupport::TempWorkDir dir;
        const QString path = QStringLiteral("config/global_Config.xml");
        UWB_MAKE_SPECIAL_FILE(kind, path);
        QDomDocument doc;
        QCOMPARE(boundedxml::readFile(path, &doc).status, ReadStatus::NotRegular);
        QVERIFY(doc.isNull());
        QVERIFY(testsupport::specialFileIntact(kind, path));
    }

    // Settings kept elsewhere, behind a link, read as ever.
    void linkToRegularFileReads() {
        testsupport::TempWorkDir dir;
        QVERIFY(QDir().mkpath(QStringLiteral("elsewhere")) && QDir().mkpath(QStringLiteral("config")));
        QFile f(QStringLiteral("elsewhere/kept.xml"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("<config><global_cfg language=\"English\"/></config>");
        f.close();
        const QString path = QStringLiteral("config/global_Config.xml");
        QVERIFY(QFile::link(QFileInfo(f).absoluteFilePath(), path));
        QDomDocument doc;
        QVERIFY(boundedxml::readFile(path, &doc).ok());
        QCOMPARE(doc.documentElement().firstChildElement().attribute(QStringLiteral("language")),
                 QStringLiteral("English"));
    }

    // Values set through writableText are written so that the file reads back: those that
    // need escaping as they were, characters that XML cannot hold as U+FFFD.
    void writableValues_data() {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("readBack");
        const QString same;
        QTest::newRow("markup") << QStringLiteral("a<b>&c\"d'e") << same;
        QTest::newRow("blanks") << QStringLiteral("l1\nl2\r\tend ") << same;
        QTest::newRow("end of CDATA") << QStringLiteral("]]>") << same;
        QTest::newRow("Chinese") << QStringLiteral("基站 0") << same;
        QTest::newRow("pair of surrogates") << QStringLiteral("\U0001F600") << same;
        QTest::newRow("control characters")
            << QStringLiteral("a\x01z\x1F") << QStringLiteral("a\uFFFDz\uFFFD");
        QTest::newRow("half a surrogate pair") << QString(QChar(0xD800)) + 'x' << QStringLiteral("\uFFFDx");
        QTest::newRow("non-characters")
            << QString(QChar(0xFFFF)) + QChar(0xFFFE) << QStringLiteral("\uFFFD\uFFFD");
    }
    void writableValues() {
        QFETCH(QString, value);
        QFETCH(QString, readBack);
        if (readBack.isNull())
            readBack = value;
        QDomDocument doc;
        QDomElement root = doc.createElement(QStringLiteral("config"));
        doc.appendChild(root);
        QDomElement e = doc.createElement(QStringLiteral("e"));
        root.appendChild(e);
        e.setAttribute(QStringLiteral("v"), boundedxml::writableText(value));
        e.appendChild(doc.createTextNode(boundedxml::writableText(value)));

        const QByteArray bytes = doc.toByteArray(1);
        QDomDocument back;
        QVERIFY2(boundedxml::readBytes(bytes, &back).ok(), bytes.constData());
        const QDomElement read = back.documentElement().firstChildElement(QStringLiteral("e"));
        QCOMPARE(read.attribute(QStringLiteral("v")), readBack);
        QCOMPARE(read.text(), readBack);
    }

    void leftBySavesIntoTheFile_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QByteArray>("reads"); // the settings it reads as
        const QByteArray old = twoAnchors('0');
        const QByteArray fresh = twoAnchors('1');
        const QByteArray mixed = fresh.left(40) + old.mid(40);
        const QByteArray record = boundedxml::savingRecord(fresh);
        QTest::newRow("a whole record after a mixture") << mixed + '\n' + record << fresh;
        QTest::newRow("a record alone") << record << fresh;
        QTest::newRow("a record cut short") << old + '\n' + record.left(record.size() / 2) << old;
        QByteArray holed = record;
        holed.replace(30, 8, QByteArray(8, '\0'));
        QTest::newRow("a record missing a piece") << old + '\n' + holed << old;
        // Whole base64 all the same: other settings under the record's digest (pages of an older
        // record where a power cut lost this one's) are not the settings saved.
        QByteArray other = record;
        other.replace(fresh.toBase64(), twoAnchors('2').toBase64());
        QTest::newRow("a record whose settings its digest does not match") << old + '\n' + other << old;
        QTest::newRow("a whole record, then records cut short")
            << mixed + '\n' + record + '\n' + boundedxml::savingRecord(old).left(40) + "\n\n" +
                   boundedxml::savingRecord(old).left(20)
            << fresh;
        QTest::newRow("zero bytes at the end") << old + QByteArray(3000, '\0') << old;
        // A kill cuts a write inside a page only where what is written is not in memory.
        QTest::newRow("a mark cut short") << old + "\n\n<!--uwb-sa" << old;
        const QByteArray own = "<config><!--uwb-saving of its own --><anchor v=\"1\"/></config>\n";
        QTest::newRow("the mark in a comment of the document's own") << own << own;
        QTest::newRow("the mark in a comment of the document's own, then a record cut short")
            << own + record.left(100) << own;
        // Each one cut short by a save killed before its record was whole.
        QByteArray cutShort = old;
        for (int i = 0; i < 5000; ++i)
            cutShort += '\n' + record.left(30 + i % 40);
        QTest::newRow("5000 records cut short") << cutShort << old;
    }
    // A save written into the file itself (another user's settings, saved by a user the file lets
    // write them) first puts a record of the new settings at the file's end: a whole record stands
    // for the file, whatever is before it; one cut short is passed over, and so are zero bytes at
    // the end. So whatever moment a kill or a power cut stops such a save at reads as the old or
    // the new settings, never a mixture.
    void leftBySavesIntoTheFile() {
        QFETCH(QByteArray, content);
        QFETCH(QByteArray, reads);
        testsupport::TempWorkDir dir;
        QFile f(QStringLiteral("f.xml"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        QCOMPARE(f.write(content), qint64(content.size()));
        f.close();
        QDomDocument doc;
        const boundedxml::ReadResult read = boundedxml::readFile(QStringLiteral("f.xml"), &doc);
        QVERIFY2(read.ok(), qPrintable(read.error));
        QCOMPARE(doc.toByteArray(), parsed(reads));
    }

    // A read that meets the end of such a save (the new settings written over the old, and the
    // file cut to them) got a mixture of old and new without the record that stood for them, cut
    // away meanwhile: the file is read again.
    void readWhileASaveEnds() {
        testsupport::TempWorkDir dir;
        const QByteArray old = twoAnchors('0');
        const QByteArray fresh = twoAnchors('1');
        const QByteArray mixed = fresh.left(40) + old.mid(40);
        QFile f(QStringLiteral("f.xml"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(mixed + '\n' + boundedxml::savingRecord(fresh));
        f.close();
        g_readPath = QFile::encodeName(QFileInfo(f).canonicalFilePath());
        g_readFirst = size_t(mixed.size());
        g_whileRead = [&fresh] {
            QFile again(QStringLiteral("f.xml"));
            QVERIFY(again.open(QIODevice::ReadWrite));
            QCOMPARE(again.write(fresh), qint64(fresh.size()));
            QVERIFY(again.resize(fresh.size()));
        };
        QDomDocument doc;
        const boundedxml::ReadResult read = boundedxml::readFile(QStringLiteral("f.xml"), &doc);
        const bool met = !g_whileRead;
        g_whileRead = nullptr;
        QVERIFY(met);
        QVERIFY2(read.ok(), qPrintable(read.error));
        QCOMPARE(doc.toByteArray(), parsed(fresh));
    }
};

QTEST_GUILESS_MAIN(TestBoundedXml)
#include "tst_boundedxml.moc"
