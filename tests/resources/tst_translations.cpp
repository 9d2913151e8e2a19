// The compiled translation files: English turns the Chinese forms into English, Chinese leaves
// them as they are, and every translatable text of every form, and every Chinese text the code
// hands to uiText() or marks with QT_TRANSLATE_NOOP, has an English translation, so a form or a
// text changed without refreshing the translation files (tools/update-translations.sh) shows up.

#include "About.h"
#include "testsupport.h"

#include <QDirIterator>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTranslator>
#include <QXmlStreamReader>
#include <QtTest>

namespace {

// Builds the path of a compiled translation file from a language code, so "en" becomes UWB_QM_DIR
// + "/en.qm"; both initTestCase and formShowsTranslation load through it.
QString qmPath(const QString& language) {
    return QStringLiteral(UWB_QM_DIR "/") + language + QStringLiteral(".qm");
}

// One translatable text of a form, as uic hands it to the translator.
struct FormText {
    // Source file path, used only to name the form in failure messages; code texts put the scanned
    // source file here.
    QString form; // file, for the failure message
    // The form's top-level class name, passed to the translator as the lookup context.
    QString context;
    QString source;
    // The string's comment attribute; it stays empty when there is none, and translated() then
    // looks the text up without a disambiguation.
    QString disambiguation;
};

// Reads a .ui file the way uic does: the context is the form's class, a <string> is
// translatable unless it (or its <stringlist>) carries notr="true", and empty strings are left out.
QList<FormText> readFormTexts(const QString& path, QString* error) {
    QList<FormText> texts;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot open ") + path;
        return texts;
    }
    QXmlStreamReader xml(&f);
    QString context;
    // Names of the open elements from the root down. Elements read with readElementText are never
    // pushed, so each end element seen here pops exactly one entry.
    QStringList stack;
    // Set while inside a <stringlist notr="true"> so that each <string> in it inherits the flag;
    // it is cleared when the list closes.
    bool stringListNotr = false;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isEndElement()) {
            // Only a closing stringlist resets the inherited flag; closing any other element just
            // pops the stack.
            if (stack.last() == QLatin1String("stringlist"))
                stringListNotr = false;
            stack.removeLast();
            continue;
        }
        if (!xml.isStartElement())
            continue;
        const QString name = xml.name().toString();
        const QXmlStreamAttributes attrs = xml.attributes();
        // Only a <class> directly under <ui> names the form; a <class> nested deeper, as under
        // custom widget declarations, has a longer stack and is not taken as the context.
        if (name == QLatin1String("class") && stack == QStringList{QStringLiteral("ui")}) {
            context = xml.readElementText();
            // Skips the push, because there is no end element left for this <class> to pop.
            continue; // readElementText consumed the end element
        }
        if (name == QLatin1String("stringlist"))
            stringListNotr = attrs.value(QLatin1String("notr")) == QLatin1String("true");
        if (name == QLatin1String("string")) {
            const bool notr = stringListNotr || attrs.value(QLatin1String("notr")) == QLatin1String("true");
            const QString disambiguation = attrs.value(QLatin1String("comment")).toString();
            // Reading the text consumes the </string>, so strings are never pushed onto the stack
            // either.
            const QString text = xml.readElementText();
            // Untranslatable and empty strings are dropped, so neither can show up later as an
            // "untranslated" text.
            if (!notr && !text.isEmpty())
                texts.append({path, context, text, disambiguation});
            continue;
        }
        stack.append(name);
    }
    // On a parse error the texts read so far are still returned; the caller fails on the error
    // message first.
    if (xml.hasError())
        *error = path + QStringLiteral(": ") + xml.errorString();
    else if (context.isEmpty())
        *error = path + QStringLiteral(": no form class");
    return texts;
}

// Converts each field to UTF-8 for QTranslator::translate. An empty result means the file has no
// entry for this context, source and disambiguation.
QString translated(const QTranslator& tr, const FormText& t) {
    return tr.translate(t.context.toUtf8().constData(), t.source.toUtf8().constData(),
                        t.disambiguation.isEmpty() ? nullptr : t.disambiguation.toUtf8().constData());
}

// Matches one character from the basic CJK Unified Ideographs block, U+4E00 to U+9FFF. Full-width
// punctuation such as "：" lies outside it, so "制造商：" matches only through its three ideographs.
const QRegularExpression& hanCharacters() {
    static const QRegularExpression re(QStringLiteral("[\\x{4e00}-\\x{9fff}]"));
    return re;
}

} // namespace

class TestTranslations : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void formTexts_data();
    void formTexts();
    void everyFormTextHasEnglish();
    void everyCodeTextHasEnglish();
    void formShowsTranslation_data();
    void formShowsTranslation();

private:
    // Both translators are loaded once in initTestCase and shared by every later test function.
    QTranslator m_en;
    QTranslator m_ch;
};

void TestTranslations::initTestCase() {
    // The path goes into the failure message, so a missing build output shows where it was
    // expected.
    QVERIFY2(m_en.load(qmPath(QStringLiteral("en"))), qPrintable(qmPath(QStringLiteral("en"))));
    QVERIFY2(m_ch.load(qmPath(QStringLiteral("ch"))), qPrintable(qmPath(QStringLiteral("ch"))));
    // The program loads the same files from ../translator as well.
    for (const char* name : {"en.qm", "ch.qm"}) {
        QFile built(QStringLiteral(UWB_QM_DIR "/") + name);
        QFile copy(QStringLiteral(UWB_BINARY_DIR "/translator/") + name);
        QVERIFY2(built.open(QIODevice::ReadOnly) && copy.open(QIODevice::ReadOnly), name);
        // The copy under translator in the build tree has to match the compiled file byte for
        // byte, so a stale copy fails here.
        QCOMPARE(copy.readAll(), built.readAll());
    }
}

void TestTranslations::formTexts_data() {
    QTest::addColumn<QString>("context");
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("english");
    QTest::addColumn<QString>("chinese");

    // Each row is named "context: english", for example "About: OK", which keeps failures readable
    // even though the source texts are Chinese.
    auto row = [](const char* context, const QString& source, const QString& english, const QString& chinese) {
        QTest::addRow("%s: %s", context, qPrintable(english)) << QString::fromUtf8(context) << source << english
                                                             << chinese;
    };
    // A Chinese form text: English in en.qm, itself in ch.qm.
    auto zh = [&](const char* context, const QString& source, const QString& english) {
        row(context, source, english, source);
    };
    zh("SelectView", "产品系列选择", "Product Series");
    zh("SelectView", "记住选择/自动打开", "Remember Selection / Open");
    zh("SelectView", "串口调试助手", "Serial Debugging Assistant");
    // The leading space is part of both the source and the translation and is compared exactly.
    zh("About", " 关于", " About"); // the leading blank of the title strip stays
    zh("About", "确定", "OK");
    zh("About", "制造商：", "Manufacturer:");
    zh("CMessageBox", "版权所有：", "Copyright:");
    zh("CMessageBox", "确定", "OK");
    zh("Guide", "帮助/使用说明", "Help/Instructions");
    zh("Guide", "当前页", "Current page");
    zh("Console", "串口/网络助手", "Serial/Network Assistant");
    zh("Console", "打开/关闭串口", "Open/Close Port");
    zh("Console", "波特率：", "Baud rate:");
    zh("Console", "重复时间(ms)：", "Repeat interval (ms):");
    zh("Upgrade", "硬件升级", "Firmware Upgrade");
    zh("Upgrade", "360°产品", "360° products");
    zh("RePlay", " 日志回放", " Log Replay");
    zh("RePlay", "退出", "Exit");
    zh("AnchPos", "坐标系设置", "Coordinate System");
    zh("WidgetPlot2D", "暂停", "Pause");
    zh("WidgetPlot2D", "保存", "Save");
    // Numbers, units and placeholders are the same in both languages.
    row("Console", "115200", "115200", "115200");
    row("Upgrade", "0kb", "0kb", "0kb");
    row("WidgetPlot2D", " s", " s", " s");
    // English words in the Chinese forms read Chinese in Chinese.
    row("Console", "UDP/Server", "UDP/Server", "UDP/服务器");
    row("Console", "None", "None", "无");
    row("Menu", "Form", "Form", "窗体");
}

void TestTranslations::formTexts() {
    QFETCH(QString, context);
    QFETCH(QString, source);
    QFETCH(QString, english);
    QFETCH(QString, chinese);
    // File and disambiguation stay empty, so the lookup uses the context and source alone.
    const FormText text{QString(), context, source, QString()};
    QCOMPARE(translated(m_en, text), english);
    QCOMPARE(translated(m_ch, text), chinese);
}

// Problems from every form are gathered into three lists and reported together, so one run shows
// every stale text rather than only the first.
void TestTranslations::everyFormTextHasEnglish() {
    QStringList forms;
    QDirIterator it(QStringLiteral(UWB_SOURCE_DIR "/src"), {QStringLiteral("*.ui")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        forms << it.next();
    QVERIFY(!forms.isEmpty());

    QStringList untranslated;
    QStringList notEnglish;
    QStringList notChinese;
    for (const QString& form : qAsConst(forms)) {
        QString error;
        const QList<FormText> texts = readFormTexts(form, &error);
        // A form that fails to parse or has no class stops the test, since its texts would be
        // incomplete.
        QVERIFY2(error.isEmpty(), qPrintable(error));
        for (const FormText& t : texts) {
            const QString where = QFileInfo(t.form).fileName() + QStringLiteral(" [") + t.context +
                                  QStringLiteral("] \"") + t.source + QLatin1Char('"');
            const QString en = translated(m_en, t);
            if (en.isEmpty())
                untranslated << where;
            else if (en.contains(hanCharacters()))
                notEnglish << where + QStringLiteral(" -> ") + en;
            // Chinese texts stay exactly as the form has them in the Chinese file.
            const QString ch = translated(m_ch, t);
            // For a source with ideographs ch.qm must return it exactly; for any other source,
            // such as "None" giving "无", it only needs some entry.
            if (t.source.contains(hanCharacters()) ? ch != t.source : ch.isEmpty())
                notChinese << where + QStringLiteral(" -> ") + ch;
        }
    }
    QVERIFY2(untranslated.isEmpty(),
             qPrintable(QStringLiteral("form texts without an English translation (run "
                                       "tools/update-translations.sh and translate them):\n") +
                        untranslated.join(QLatin1Char('\n'))));
    QVERIFY2(notEnglish.isEmpty(), qPrintable(notEnglish.join(QLatin1Char('\n'))));
    QVERIFY2(notChinese.isEmpty(), qPrintable(notChinese.join(QLatin1Char('\n'))));
}

// The texts of the code: the literal arguments of uiText(context, text) and
// QT_TRANSLATE_NOOP(context, text), adjacent literals joined, escapes read as the compiler does.
void TestTranslations::everyCodeTextHasEnglish() {
    // Group 1 is the context literal and group 2 one or more adjacent literals. uiText("Ctx", "a"
    // "b") therefore yields source "ab"; a call whose text is not a literal does not match and is
    // not checked.
    static const QRegularExpression call(QStringLiteral(
        "\\b(?:uiText|QT_TRANSLATE_NOOP)\\(\\s*\"([^\"]+)\"\\s*,\\s*((?:\"(?:[^\"\\\\]|\\\\.)*\"\\s*)+)\\)"));
    // Matches one string literal at a time, skipping escaped quotes, so the adjacent literals of
    // group 2 can be joined.
    static const QRegularExpression literal(QStringLiteral("\"((?:[^\"\\\\]|\\\\.)*)\""));
    // Only \n and \" are turned back into the characters the compiler would produce; these are the
    // escapes the scanned texts are expected to hold.
    auto unescape = [](QString text) {
        return text.replace(QLatin1String("\\n"), QLatin1String("\n")).replace(QLatin1String("\\\""), QLatin1String("\""));
    };
    QStringList problems;
    int found = 0;
    QDirIterator it(QStringLiteral(UWB_SOURCE_DIR "/src"), {QStringLiteral("*.cpp"), QStringLiteral("*.h")},
                    QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile f(it.next());
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QString code = QString::fromUtf8(f.readAll());
        for (auto m = call.globalMatch(code); m.hasNext();) {
            const QRegularExpressionMatch c = m.next();
            QString source;
            for (auto l = literal.globalMatch(c.captured(2)); l.hasNext();)
                source += unescape(l.next().captured(1));
            // The context comes straight from the first literal without unescaping, and code texts
            // carry no disambiguation.
            const FormText t{f.fileName(), c.captured(1), source, QString()};
            ++found;
            const QString where = QFileInfo(t.form).fileName() + QStringLiteral(" [") + t.context +
                                  QStringLiteral("] \"") + t.source + QLatin1Char('"');
            const QString en = translated(m_en, t);
            if (en.isEmpty() || en.contains(hanCharacters()))
                problems << where + QStringLiteral(" -> English \"") + en + QLatin1Char('"');
            // Unlike form texts, every code text must come back from ch.qm exactly as written,
            // whether or not it contains ideographs.
            if (translated(m_ch, t) != t.source)
                problems << where + QStringLiteral(" -> Chinese \"") + translated(m_ch, t) + QLatin1Char('"');
        }
    }
    // Guards against the pattern silently matching nothing, which would let the problem check pass
    // on an empty scan.
    QVERIFY(found > 0);
    QVERIFY2(problems.isEmpty(),
             qPrintable(QStringLiteral("code texts without their translations (run tools/update-translations.sh "
                                       "and translate them):\n") +
                        problems.join(QLatin1Char('\n'))));
}

// The translation reaches a built form through its generated retranslation code.
void TestTranslations::formShowsTranslation_data() {
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("maker");
    QTest::addColumn<QString>("button");
    QTest::addRow("English") << "en" << "Manufacturer:" << "OK";
    QTest::addRow("Chinese") << "ch" << "制造商：" << "确定";
}

void TestTranslations::formShowsTranslation() {
    QFETCH(QString, language);
    QFETCH(QString, maker);
    QFETCH(QString, button);
    QTranslator tr;
    QVERIFY(tr.load(qmPath(language)));
    // The translator is installed only while About is constructed; the test relies on About taking
    // its texts at that point, and removing it right away keeps it out of later rows.
    QVERIFY(QCoreApplication::installTranslator(&tr));
    auto* about = new About;
    QCoreApplication::removeTranslator(&tr);

    QStringList labels;
    // findChildren searches recursively, so labels inside nested layouts and frames are collected
    // as well.
    for (const QLabel* l : about->findChildren<QLabel*>())
        labels << l->text();
    QStringList buttons;
    for (const QPushButton* b : about->findChildren<QPushButton*>())
        buttons << b->text();
    // The texts were copied out beforehand, so the widget can be deleted before the checks without
    // leaking on failure.
    delete about;
    QVERIFY2(labels.contains(maker), qPrintable(labels.join(QLatin1Char('|'))));
    QVERIFY2(buttons.contains(button), qPrintable(buttons.join(QLatin1Char('|'))));
}

UWB_TEST_MAIN(TestTranslations)
#include "tst_translations.moc"
