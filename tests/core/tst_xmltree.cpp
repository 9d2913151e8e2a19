// The settings files' XML reader and writer: the bounds of size, nesting and expansion (at the
// bound and just past it), a file read and written back unchanged, values that need escaping,
// and elements added to or removed from a laid-out document.
#include <QtTest>

#include <QFile>

#include "XmlTree.h"
#include "testsupport.h"

using xmltree::Document;
using xmltree::Node;
using xmltree::ReadStatus;
Q_DECLARE_METATYPE(ReadStatus)

namespace {

// `depth` elements nested in one another, the root included.
QByteArray nested(int depth, const QByteArray& inner = QByteArray()) {
    QByteArray out = "<config>";
    for (int i = 1; i < depth; ++i)
        out += "<d>";
    out += inner;
    for (int i = 1; i < depth; ++i)
        out += "</d>";
    return out + "</config>";
}

// A well-formed file of exactly `size` bytes: a root and a comment that fills it.
QByteArray ofSize(qint64 size) {
    const QByteArray head = "<config><grid Grid_H=\"3.00\"/><!--";
    const QByteArray tail = "--></config>";
    return head + QByteArray(int(size - head.size() - tail.size()), 'x') + tail;
}

// An entity of `length` characters of `unit`, used `uses` times.
QByteArray expanded(const QByteArray& unit, int repeat, int uses) {
    QByteArray body;
    for (int i = 0; i < uses; ++i)
        body += "&e;";
    return "<!DOCTYPE config [<!ENTITY e \"" + unit.repeated(repeat) + "\">]><config>" + body + "</config>";
}

QByteArray written(const QByteArray& bytes) {
    Document doc;
    const xmltree::ReadResult r = xmltree::readBytes(bytes, &doc);
    return r.ok() ? xmltree::write(doc) : QByteArray("unreadable: ") + r.error.toUtf8();
}

} // namespace

class TestXmlTree : public QObject {
    Q_OBJECT

private slots:
    void bounds_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<ReadStatus>("status");
        using xmltree::MaxDepth;
        using xmltree::MaxFileBytes;
        QTest::newRow("nested to the bound") << nested(MaxDepth) << ReadStatus::Ok;
        QTest::newRow("nested one past") << nested(MaxDepth + 1) << ReadStatus::TooDeep;
        // The file that crashed a recursive parser at every start.
        QTest::newRow("nested 50,000 deep") << nested(50000) << ReadStatus::TooDeep;
        QTest::newRow("size at the bound") << ofSize(MaxFileBytes) << ReadStatus::Ok;
        QTest::newRow("size one past") << ofSize(MaxFileBytes + 1) << ReadStatus::TooLarge;
        // Small files that would expand past the bounds: text, then elements.
        QTest::newRow("entity text") << expanded("x", 4000, 300) << ReadStatus::TooLarge;
        QTest::newRow("entity elements") << expanded("<a/>", 1000, 600) << ReadStatus::TooLarge;
        QTest::newRow("entity within bounds") << expanded("<a/>", 10, 10) << ReadStatus::Ok;
        QTest::newRow("empty") << QByteArray() << ReadStatus::Malformed;
        QTest::newRow("cut short") << QByteArray("<config><grid a=\"1\"") << ReadStatus::Malformed;
        QTest::newRow("undeclared entity") << QByteArray("<config>&nope;</config>") << ReadStatus::Malformed;
        QTest::newRow("forbidden code point") << QByteArray("<config a=\"&#xFFFF;\"/>") << ReadStatus::Malformed;
    }
    void bounds() {
        QFETCH(QByteArray, content);
        QFETCH(ReadStatus, status);
        Document doc;
        const xmltree::ReadResult r = xmltree::readBytes(content, &doc);
        QCOMPARE(r.status, status);
        QCOMPARE(doc.root() != nullptr, status == ReadStatus::Ok);
        QCOMPARE(xmltree::readBytes(content, nullptr).status, status);

        // The same through a file.
        testsupport::TempWorkDir dir;
        QFile f(QStringLiteral("f.xml"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        QCOMPARE(f.write(content), qint64(content.size()));
        f.close();
        QCOMPARE(xmltree::readFile(QStringLiteral("f.xml"), &doc).status, status);
        if (status == ReadStatus::Ok)
            QCOMPARE(xmltree::write(doc), written(content));
    }

    // A file far past the size bound is refused before it is read: a sparse file of 5 GB
    // (where the file system has them) is not read into memory.
    void hugeFileNotRead() {
        testsupport::TempWorkDir dir;
        QFile f(QStringLiteral("huge.xml"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        QVERIFY(f.write("<config>") == 8);
        if (!f.resize(5LL << 30))
            QVERIFY(f.resize(xmltree::MaxFileBytes + 1));
        f.close();
        Document doc;
        const xmltree::ReadResult r = xmltree::readFile(QStringLiteral("huge.xml"), &doc);
        QCOMPARE(r.status, ReadStatus::TooLarge);
        QCOMPARE(xmltree::readFile(QStringLiteral("missing.xml"), &doc).status, ReadStatus::NoFile);
    }

    // What the program writes and what it reads back from a hand-edited file comes back byte for
    // byte: no indentation added, nothing dropped, nested content of any allowed depth as it was.
    void writtenBackUnchanged_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("program's layout") << QByteArray("<config>\n <grid Grid_H=\"3.00\" Grid_Show=\"1\"/>\n"
                                                        " <track TrackNum=\"10\"/>\n</config>\n");
        QTest::newRow("compact") << QByteArray("<config><grid Grid_H=\"3.00\"/><track/></config>\n");
        QTest::newRow("everything kept")
            << QByteArray("<!DOCTYPE config>\n<!-- by hand -->\n<?app mode=\"x\"?>\n<config v=\"2\">\n"
                          "  <grid><note>a &amp; b &lt; c</note><![CDATA[<raw>]]></grid>\t\n</config>\n"
                          "<!-- after -->\n");
        QTest::newRow("nested at the bound, indented")
            << nested(xmltree::MaxDepth - 1, "\n   <leaf a=\"1\"/>\n  ").replace("<d>", "\n <d>") + "\n";
    }
    void writtenBackUnchanged() {
        QFETCH(QByteArray, content);
        QCOMPARE(written(content), content);
    }

    // Values that need escaping read back as they were; characters that XML cannot hold read
    // back as U+FFFD.
    void escaping_data() {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("readBack");
        const QString same;
        QTest::newRow("markup") << QStringLiteral("a<b>&c\"d'e") << same;
        QTest::newRow("double quotes only") << QStringLiteral("say \"hi\"") << same;
        QTest::newRow("more single quotes") << QStringLiteral("'a' 'b' \"c\"") << same;
        QTest::newRow("blanks") << QStringLiteral("l1\nl2\r\tend ") << same;
        QTest::newRow("end of CDATA") << QStringLiteral("]]>") << same;
        QTest::newRow("Chinese") << QStringLiteral("基站 0") << same;
        QTest::newRow("control character") << QStringLiteral("a\x01z") << QStringLiteral("a\uFFFDz");
        QTest::newRow("half a surrogate pair") << QString(QChar(0xD800)) + 'x' << QStringLiteral("\uFFFDx");
        QTest::newRow("non-character") << QString(QChar(0xFFFF)) << QStringLiteral("\uFFFD");
    }
    void escaping() {
        QFETCH(QString, value);
        QFETCH(QString, readBack);
        if (readBack.isNull())
            readBack = value;
        Document doc = Document::withRoot(QStringLiteral("config"));
        Node& e = doc.root()->appendElement(QStringLiteral("e"));
        e.setAttribute(QStringLiteral("v"), value);
        e.children.push_back(Node::textNode(value));

        Document back;
        QVERIFY2(xmltree::readBytes(xmltree::write(doc), &back).ok(), xmltree::write(doc).constData());
        const Node* root = back.root();
        QVERIFY(root);
        const Node* element = nullptr;
        for (const Node& n : root->children)
            if (n.isElement())
                element = &n;
        QVERIFY(element);
        QCOMPARE(element->attribute(QStringLiteral("v")), readBack);
        QString text;
        for (const Node& n : element->children)
            text += n.text;
        QCOMPARE(text, readBack);
    }

    // Added elements follow the document's layout; a removed one takes its line with it.
    void layout_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("new document") << QByteArray() << QByteArray("<config>\n <a x=\"1\"/>\n <b/>\n</config>\n");
        QTest::newRow("laid out") << QByteArray("<config>\n  <old/>\n <gone/>\n</config>")
                                  << QByteArray("<config>\n  <old/>\n  <a x=\"1\"/>\n  <b/>\n</config>\n");
        QTest::newRow("compact") << QByteArray("<config><old/><gone/></config>")
                                 << QByteArray("<config><old/><a x=\"1\"/><b/></config>\n");
        QTest::newRow("empty root") << QByteArray("<config/>") << QByteArray("<config><a x=\"1\"/><b/></config>\n");
    }
    void layout() {
        QFETCH(QByteArray, content);
        QFETCH(QByteArray, expected);
        Document doc = Document::withRoot(QStringLiteral("config"));
        if (!content.isEmpty())
            QVERIFY(xmltree::readBytes(content, &doc).ok());
        Node* root = doc.root();
        for (int i = 0; i < int(root->children.size()); ++i)
            if (root->children[size_t(i)].name == QLatin1String("gone"))
                root->removeChild(i);
        root->appendElement(QStringLiteral("a")).setAttribute(QStringLiteral("x"), QStringLiteral("1"));
        root->appendElement(QStringLiteral("b"));
        QCOMPARE(xmltree::write(doc), expected);
    }
};

QTEST_GUILESS_MAIN(TestXmlTree)
#include "tst_xmltree.moc"
