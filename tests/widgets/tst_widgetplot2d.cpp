// The strip chart, driven through its form as a user would, with the clock and
// the blocking dialogs answered by the test.
//
// The chart keeps its colour sequence and its rate count process-wide, so the
// first two cases rely on running first, in declaration order. The clock the
// charts read is the test's alone: no case depends on how fast it runs.
#include "CurveListChecks.h"
#include "StripGraph.h"
#include "widgetplot2d.h"
#include "testsupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QStyle>
#include <QTranslator>
#include <QTreeWidget>
#include <QtTest>

#include <qcustomplot.h>

#include <algorithm>
#include <cmath>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// A chart whose clock the test sets: the time of day it is built at and the time since.
// Each chart is built at the newest time any chart before it has read, as on a real clock,
// so the rate count the charts share goes on from one to the next as it does in the
// program, whatever the cases before fed.
class ClockedPlot : public WidgetPlot2D {
public:
    ClockedPlot() : WidgetPlot2D(nullptr, int(s_dayReached)), m_origin(s_dayReached) {}

    // The clock reads `msecsOfDay` now: midnight has passed, or the clock was put back.
    static void setTimeOfDay(qint64 msecsOfDay) { s_dayReached = msecsOfDay; }

    qint64 now = 0; // ms since the chart was built

    QCustomPlot* plot() const { return findChild<QCustomPlot*>(QStringLiteral("customPlot")); }
    QPushButton* button(const char* name) const { return findChild<QPushButton*>(QLatin1String(name)); }
    QCheckBox* check(const char* name) const { return findChild<QCheckBox*>(QLatin1String(name)); }
    QLabel* status() const { return findChild<QLabel*>(QStringLiteral("statusLabel")); }
    QScrollBar* scrollBar() const { return findChild<QScrollBar*>(QStringLiteral("horizontalScrollBar")); }
    QComboBox* themeCombo() const { return findChild<QComboBox*>(QStringLiteral("themeCombo")); }
    QSpinBox* spanSpin() const { return findChild<QSpinBox*>(QStringLiteral("timeAxisSpin")); }
    QTreeWidget* tree() const { return findChild<QTreeWidget*>(QStringLiteral("treeWidget")); }
    QWidget* rowWidget(int row, int column) const { return tree()->itemWidget(tree()->topLevelItem(row), column); }
    int points(int graph) const { return plot()->graph(graph)->data()->size(); }

    void feed(qint64 atMsecs, const QString& name, double value) {
        now = atMsecs;
        addData(name, value);
    }

    // The clock time (ms) at which the chart's time of day is `second` and a half
    // seconds past the whole second of its first value. A value that starts a new
    // second moves the scroll bar, which snaps the window to that whole second;
    // values in the same second leave it on the newest point. Needs a graph named
    // "v" and clears the chart.
    qint64 midSecond(int second) {
        if (m_firstKey < 0) {
            feed(0, QStringLiteral("v"), 0);
            m_firstKey = plot()->graph(0)->data()->begin()->key;
            QTest::mouseClick(button("clearPBtn"), Qt::LeftButton);
        }
        return qRound64((std::floor(m_firstKey) + second + 0.5 - m_firstKey) * 1000.0);
    }

protected:
    qint64 elapsedMsecs() const override {
        s_dayReached = std::max(s_dayReached, m_origin + now);
        return now;
    }

private:
    // Milliseconds since midnight that the charts have read so far. From a quarter second past
    // midnight: the cases' hours of values stay within the day, and a chart's seconds do not
    // begin on a whole second of the day.
    static inline qint64 s_dayReached = 250;
    const qint64 m_origin;
    double m_firstKey = -1;
};

// Stands in for a translation file that translates the chart's button texts.
class EnglishButtons : public QTranslator {
public:
    bool isEmpty() const override { return false; }
    QString translate(const char* context, const char* sourceText, const char* disambiguation = nullptr,
                      int n = -1) const override {
        Q_UNUSED(disambiguation)
        Q_UNUSED(n)
        if (qstrcmp(context, "WidgetPlot2D") != 0)
            return QString();
        static const QHash<QString, QString> english{{QStringLiteral("清除"), QStringLiteral("Clear")},
                                                     {QStringLiteral("整图"), QStringLiteral("Fit")},
                                                     {QStringLiteral("保存"), QStringLiteral("Save")},
                                                     {QStringLiteral("暂停"), QStringLiteral("Pause")},
                                                     {QStringLiteral("开始"), QStringLiteral("Start")}};
        return english.value(QString::fromUtf8(sourceText));
    }
};

QColor penColor(const ClockedPlot& chart, int graph) { return chart.plot()->graph(graph)->pen().color(); }

// What graph `graph` draws at the next replot.
QVector<QCPGraphData> drawn(ClockedPlot& chart, int graph) {
    chart.plot()->replot();
    const QSharedPointer<QCPGraphDataContainer> data = chart.plot()->graph(graph)->data();
    return QVector<QCPGraphData>(data->constBegin(), data->constEnd());
}

} // namespace

class TestWidgetPlot2D : public QObject {
    Q_OBJECT

private slots:
    void colourSequenceAndRows();
    void statusLineAndValues();
    void statusAfterTheClockWentBack_data();
    void statusAfterTheClockWentBack();
    void freshChart();
    void headerCaptionsWholeAtLeastWidth_data();
    void headerCaptionsWholeAtLeastWidth();
    void curveNamesApartFromValues_data();
    void curveNamesApartFromValues();
    void graphVisibility();
    void pauseClearFit_data();
    void pauseClearFit();
    void clearKeepsTimeAxisGoing();
    void timeWindowAndFullView();
    void autoRange_data();
    void autoRange();
    void themes();
    void graphColourButton();
    void savePicture_data();
    void savePicture();
    void savePictureRefused_data();
    void savePictureRefused();
    void outputFolderInAUsersFolder_data();
    void outputFolderInAUsersFolder();
    void unregisteredAndRepeatedNames();
    void recentValuesDrawnAsTheyCame_data();
    void recentValuesDrawnAsTheyCame();
    void longHistoryKeptInSummary_data();
    void longHistoryKeptInSummary();
    void denseLineCoversItsColumns_data();
    void denseLineCoversItsColumns();
    void denseWholeHistoryOnScreen_data();
    void denseWholeHistoryOnScreen();
    void linesOnScreenAsThePainterDrawsThem_data();
    void linesOnScreenAsThePainterDrawsThem();
    void denseColumnsOnScreenAtAnyRatio_data();
    void denseColumnsOnScreenAtAnyRatio();
};

void TestWidgetPlot2D::colourSequenceAndRows() {
    ClockedPlot first;
    first.initGraphName({QStringLiteral("A0"), QStringLiteral("A1"), QStringLiteral("A2")});
    QCOMPARE(first.plot()->graphCount(), 3);
    QCOMPARE(penColor(first, 0), QColor(150, 50, 20));
    QCOMPARE(penColor(first, 1), QColor(45, 100, 40));
    QCOMPARE(penColor(first, 2), QColor(195, 150, 60));
    for (int i = 0; i < 3; ++i)
        QVERIFY(!first.plot()->graph(i)->visible());

    // One row per name: check box with the name, value "0", a colour button.
    QTreeWidget* tree = first.tree();
    QCOMPARE(tree->topLevelItemCount(), 3);
    QCOMPARE(tree->headerItem()->text(0), QStringLiteral("名称"));
    QCOMPARE(tree->headerItem()->text(1), QStringLiteral("值"));
    QCOMPARE(tree->headerItem()->text(2), QStringLiteral("颜色"));
    auto* check = qobject_cast<QCheckBox*>(first.rowWidget(1, 0));
    QVERIFY(check);
    QCOMPARE(check->text(), QStringLiteral("A1"));
    QVERIFY(!check->isChecked());
    auto* value = qobject_cast<QLabel*>(first.rowWidget(1, 1));
    QVERIFY(value);
    QCOMPARE(value->text(), QStringLiteral("0"));
    auto* colour = qobject_cast<QPushButton*>(first.rowWidget(1, 2));
    QVERIFY(colour);
    QCOMPARE(colour->styleSheet(), QStringLiteral("QPushButton {background-color:rgb(45,100,40);border: none;}"));
    QCOMPARE(colour->size(), QSize(30, 18));

    // The sequence runs on in the next chart of the process.
    ClockedPlot second;
    QStringList names;
    for (int i = 0; i < 13; ++i)
        names << QStringLiteral("B%1").arg(i);
    second.initGraphName(names);
    const QList<QColor> expected{{90, 200, 80},  {240, 250, 100}, {135, 45, 120}, {30, 95, 140},  {180, 145, 160},
                                 {75, 195, 180}, {225, 245, 200}, {120, 40, 220}, {15, 90, 240},  {165, 140, 5},
                                 {60, 190, 25},  {210, 240, 45},  {105, 35, 65}};
    for (int i = 0; i < expected.size(); ++i)
        QCOMPARE(penColor(second, i), expected[i]);
}

void TestWidgetPlot2D::statusLineAndValues() {
    // The first values of the process: the rate count starts here.
    ClockedPlot chart;
    chart.initGraphName({QStringLiteral("x"), QStringLiteral("y")});

    chart.feed(1000, QStringLiteral("x"), 1.0);
    QCOMPARE(chart.status()->text(), QStringLiteral("绘图状态"));
    chart.feed(1100, QStringLiteral("y"), 0.5);
    chart.feed(1200, QStringLiteral("x"), 2.0);
    chart.feed(1300, QStringLiteral("y"), 0.25);
    chart.feed(1400, QStringLiteral("x"), 1234567.0);
    QCOMPARE(chart.status()->text(), QStringLiteral("绘图状态"));
    QCOMPARE(qobject_cast<QLabel*>(chart.rowWidget(0, 1))->text(), QStringLiteral("0"));

    // 0.6 s after the first value: six values in 0.6 s.
    chart.feed(1600, QStringLiteral("y"), -0.125);
    QCOMPARE(chart.status()->text(), QStringLiteral("10 FPS, Total Data points: 6"));
    QCOMPARE(qobject_cast<QLabel*>(chart.rowWidget(0, 1))->text(), QStringLiteral("1.23457e+06"));
    QCOMPARE(qobject_cast<QLabel*>(chart.rowWidget(1, 1))->text(), QStringLiteral("-0.125"));

    // Within 0.5 s of that update nothing changes; after it, the count restarts.
    chart.feed(1800, QStringLiteral("x"), 3.0);
    chart.feed(2000, QStringLiteral("x"), 4.0);
    QCOMPARE(chart.status()->text(), QStringLiteral("10 FPS, Total Data points: 6"));
    QCOMPARE(qobject_cast<QLabel*>(chart.rowWidget(0, 1))->text(), QStringLiteral("1.23457e+06"));
    chart.feed(2400, QStringLiteral("x"), 5.0);
    QCOMPARE(chart.status()->text(), QStringLiteral("4 FPS, Total Data points: 9")); // 3 values in 0.8 s
    QCOMPARE(qobject_cast<QLabel*>(chart.rowWidget(0, 1))->text(), QStringLiteral("5"));
}

void TestWidgetPlot2D::statusAfterTheClockWentBack_data() {
    QTest::addColumn<QTime>("before"); // when the first chart is built
    QTest::addColumn<QTime>("after");  // when the next one is, by the clock
    QTest::newRow("built after midnight") << QTime(23, 59, 58) << QTime(0, 0, 3);
    QTest::newRow("clock put back an hour") << QTime(2, 59, 0) << QTime(2, 10, 0);
}

void TestWidgetPlot2D::statusAfterTheClockWentBack() {
    // A chart built when the time of day reads less than it did for the charts before (the view
    // opened after midnight, or after the clock was put back) still shows its rate and its
    // values half a second after its first value, not once the old time of day comes round.
    QFETCH(QTime, before);
    QFETCH(QTime, after);
    ClockedPlot::setTimeOfDay(before.msecsSinceStartOfDay());
    {
        ClockedPlot earlier;
        earlier.initGraphName({QStringLiteral("v")});
        earlier.feed(0, QStringLiteral("v"), 1.0);
        earlier.feed(1500, QStringLiteral("v"), 1.0);
        QVERIFY(earlier.status()->text().endsWith(QStringLiteral("Total Data points: 2")));
    }
    ClockedPlot::setTimeOfDay(after.msecsSinceStartOfDay());
    ClockedPlot chart;
    chart.initGraphName({QStringLiteral("v")});
    chart.feed(0, QStringLiteral("v"), 7.0);
    chart.feed(400, QStringLiteral("v"), 8.0);
    QCOMPARE(chart.status()->text(), QStringLiteral("绘图状态"));
    chart.feed(600, QStringLiteral("v"), 9.0);
    QCOMPARE(chart.status()->text(), QStringLiteral("5 FPS, Total Data points: 3")); // 3 values in 0.6 s
    QCOMPARE(qobject_cast<QLabel*>(chart.rowWidget(0, 1))->text(), QStringLiteral("9"));
    // The scroll bar ends at the newest value, within its range.
    QCOMPARE(chart.scrollBar()->value(), after.msecsSinceStartOfDay() / 1000);
}

void TestWidgetPlot2D::freshChart() {
    ClockedPlot chart;
    QCOMPARE(chart.plot()->graphCount(), 0);
    QCOMPARE(chart.spanSpin()->value(), 20);
    QCOMPARE(chart.spanSpin()->minimum(), 1);
    QCOMPARE(chart.spanSpin()->maximum(), 999999999);
    QCOMPARE(chart.plot()->yAxis->range(), QCPRange(-20, 20));
    QCOMPARE(chart.plot()->yAxis2->range(), QCPRange(-20, 20));
    QCOMPARE(chart.status()->text(), QStringLiteral("绘图状态"));
    QCOMPARE(chart.scrollBar()->minimum(), 0);
    QCOMPARE(chart.scrollBar()->maximum(), 0);
    QCOMPARE(chart.themeCombo()->count(), 3);
    QCOMPARE(chart.themeCombo()->currentText(), QStringLiteral("亮色"));
    QCOMPARE(chart.plot()->xAxis->basePen().color(), QColor(Qt::black));
    QCOMPARE(chart.plot()->axisRect()->backgroundBrush().color(), QColor(Qt::white));
    QCOMPARE(chart.button("pausePBtn")->text(), QStringLiteral("暂停"));
    QVERIFY(!chart.check("autoRangeCheck")->isChecked());
    QVERIFY(!chart.check("subGridCheck")->isChecked());
    QVERIFY(!chart.check("fullShowCheck")->isChecked());
    // The bottom axis shows the time of day.
    QVERIFY(chart.plot()->xAxis->ticker().dynamicCast<QCPAxisTickerTime>());
}

void TestWidgetPlot2D::headerCaptionsWholeAtLeastWidth_data() { testsupport::addLanguageRows(); }

// With the curve list at its least width, the name, value and colour captions all show whole
// (the English colour caption was once cut to "Colou").
void TestWidgetPlot2D::headerCaptionsWholeAtLeastWidth() {
    QFETCH(QString, translation);
    testsupport::InstalledTranslation translator(translation);
    QVERIFY(translator.isValid());
    ClockedPlot chart;
    chart.initGraphName({QStringLiteral("A0"), QStringLiteral("A1")});
    translator.remove();
    chart.resize(chart.minimumSizeHint());
    chart.show();
    QVERIFY(testsupport::waitExposed(&chart));
    QTreeWidget* tree = chart.tree();
    QCOMPARE(tree->width(), tree->minimumWidth());
    QHeaderView* header = tree->header();
    const int margin = header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
    for (int c = 0; c < 3; ++c) {
        const QString caption = tree->headerItem()->text(c);
        const int needed = header->fontMetrics().horizontalAdvance(caption) + 2 * margin;
        const int shown = qMin(header->sectionSize(c), header->viewport()->width() - header->sectionViewportPosition(c));
        QVERIFY2(shown >= needed, qPrintable(QStringLiteral("%1: %2 for %3").arg(caption).arg(shown).arg(needed)));
    }
}

void TestWidgetPlot2D::curveNamesApartFromValues_data() {
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QStringList>("later");  // names of a second call
    QTest::addColumn<int>("pointSize");      // the chart's font afterwards; 0: as it was
    QTest::addColumn<QString>("styleSheet"); // the chart's style sheet afterwards
    QTest::addColumn<int>("narrowWidth");    // the chart's width until after those changes; 0: wide throughout
    QTest::addColumn<bool>("elided");        // a name is too long for any list
    const QStringList english{"Own distance", "Filter angle 1", "Anc. 0 dist. filt."};
    QTest::newRow("names longer than the column was") << english << QStringList() << 0 << QString() << 0 << false;
    QTest::newRow("longer names of a second call")
        << QStringList{"a"} << QStringList{"Anc. 3 angle (filtered) of the chosen tag"} << 0 << QString() << 0
        << false;
    QTest::newRow("a larger font afterwards") << english << QStringList() << 18 << QString() << 0 << false;
    QTest::newRow("a style sheet's font afterwards")
        << english << QStringList() << 0 << QStringLiteral("QWidget { font-size: 22px; }") << 0 << false;
    QTest::newRow("a name wider than the screen")
        << QStringList{"x", QStringLiteral("Anchor 0 distance, filtered ").repeated(12)} << QStringList() << 0
        << QString() << 0 << true;
    // The list refit while its names are shown elided, then given room: it measured the whole
    // names, not the elided texts, so they come back whole.
    QTest::newRow("a name added while elided, then room")
        << english << QStringList{"b"} << 0 << QString() << 420 << false;
    QTest::newRow("a larger font while elided, then room")
        << english << QStringList() << 14 << QString() << 420 << false;
    QTest::newRow("a style sheet's font while elided, then room")
        << english << QStringList() << 0 << QStringLiteral("QWidget { font-size: 18px; }") << 420 << false;
}

// Each row of the curve list reads its name apart from its value, whatever the names, their
// font or the style: the name column fits the longest name where the list can be that wide, else
// the names are elided; the values stay whole.
void TestWidgetPlot2D::curveNamesApartFromValues() {
    QFETCH(QStringList, names);
    QFETCH(QStringList, later);
    QFETCH(int, pointSize);
    QFETCH(QString, styleSheet);
    QFETCH(int, narrowWidth);
    QFETCH(bool, elided);
    const int wide = 1400; // as wide as on a view's waveform page
    ClockedPlot chart;
    chart.resize(narrowWidth > 0 ? narrowWidth : wide, 500);
    chart.initGraphName(names);
    chart.show();
    QVERIFY(testsupport::waitExposed(&chart));
    auto anyElided = [&] {
        for (int row = 0; row < names.size(); ++row)
            if (qobject_cast<QCheckBox*>(chart.rowWidget(row, 0))->text() != names[row])
                return true;
        return false;
    };
    if (narrowWidth > 0) {
        const QStringList faults = testsupport::waitCurveListReadable(&chart, names);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
        QVERIFY(anyElided());
    }
    if (!later.isEmpty()) {
        chart.initGraphName(later);
        names += later;
    }
    if (pointSize > 0) {
        QFont font = chart.font();
        font.setPointSize(pointSize);
        chart.setFont(font);
    }
    if (!styleSheet.isEmpty())
        chart.setStyleSheet(styleSheet);
    if (narrowWidth > 0) {
        // The refit these changes asked for is queued before this mark: once the mark is
        // reached, the list has been refit while narrow.
        bool marked = false;
        QMetaObject::invokeMethod(&chart, [&marked] { marked = true; }, Qt::QueuedConnection);
        QVERIFY(testsupport::waitFor([&] { return marked; }));
        chart.resize(wide, 500);
    }
    // A wide value in the first row (the values show every half second).
    chart.feed(0, names[0], 1.0);
    chart.feed(600, names[0], testsupport::wideCurveValue().toDouble());
    QCOMPARE(qobject_cast<QLabel*>(chart.rowWidget(0, 1))->text(), testsupport::wideCurveValue());
    // Once the chart's layout has taken the list's new width.
    QTRY_VERIFY2(testsupport::curveListFaults(&chart, names).isEmpty() && anyElided() == elided,
                 qPrintable(testsupport::curveListFaults(&chart, names).join(QLatin1Char('\n'))));
    QVERIFY(testsupport::saveShot(
        &chart, QStringLiteral("curvelist_%1.png").arg(QTest::currentDataTag()).replace(' ', '_')));
}

void TestWidgetPlot2D::graphVisibility() {
    ClockedPlot chart;
    chart.initGraphName({QStringLiteral("a"), QStringLiteral("b")});
    auto* boxB = qobject_cast<QCheckBox*>(chart.rowWidget(1, 0));
    QVERIFY(boxB);
    QTest::mouseClick(boxB, Qt::LeftButton);
    QVERIFY(boxB->isChecked());
    QVERIFY(!chart.plot()->graph(0)->visible());
    QVERIFY(chart.plot()->graph(1)->visible());
    QTest::mouseClick(boxB, Qt::LeftButton);
    QVERIFY(!chart.plot()->graph(1)->visible());
}

void TestWidgetPlot2D::pauseClearFit_data() {
    QTest::addColumn<bool>("translated");
    QTest::addColumn<QString>("pauseText");
    QTest::addColumn<QString>("resumeText");
    QTest::newRow("form texts") << false << QStringLiteral("暂停") << QStringLiteral("开始");
    // The buttons keep working when a translation changes their texts.
    QTest::newRow("translated") << true << QStringLiteral("Pause") << QStringLiteral("Start");
}

void TestWidgetPlot2D::pauseClearFit() {
    QFETCH(bool, translated);
    QFETCH(QString, pauseText);
    QFETCH(QString, resumeText);

    EnglishButtons english;
    if (translated)
        QCoreApplication::installTranslator(&english);

    ClockedPlot chart;
    chart.initGraphName({QStringLiteral("v")});
    QCOMPARE(chart.button("pausePBtn")->text(), pauseText);

    chart.feed(100, QStringLiteral("v"), 1.0);
    QCOMPARE(chart.points(0), 1);

    // Pause: values are dropped.
    QTest::mouseClick(chart.button("pausePBtn"), Qt::LeftButton);
    QCOMPARE(chart.button("pausePBtn")->text(), resumeText);
    chart.feed(200, QStringLiteral("v"), 2.0);
    QCOMPARE(chart.points(0), 1);

    // Resume.
    QTest::mouseClick(chart.button("pausePBtn"), Qt::LeftButton);
    QCOMPARE(chart.button("pausePBtn")->text(), pauseText);
    chart.feed(300, QStringLiteral("v"), 3.0);
    chart.feed(40300, QStringLiteral("v"), -7.0);
    QCOMPARE(chart.points(0), 3);

    // Fit: the bottom axis takes all the data, 40.2 s, instead of the 20 s window.
    QTest::mouseClick(chart.button("fullShowPBtn"), Qt::LeftButton);
    QVERIFY(std::abs(chart.plot()->xAxis->range().size() - 40.2) < 1e-6);
    QCOMPARE(chart.plot()->yAxis->range(), QCPRange(-7, 3));

    // Clear: every graph is emptied.
    QTest::mouseClick(chart.button("clearPBtn"), Qt::LeftButton);
    QCOMPARE(chart.points(0), 0);

    // Save: the dialog opens.
    int dialogs = 0;
    chart.getSaveFileName = [&dialogs](QWidget*, const QString&, const QString&, const QString&) {
        ++dialogs;
        return QString();
    };
    QTest::mouseClick(chart.button("savePBtn"), Qt::LeftButton);
    QCOMPARE(dialogs, 1);

    QCoreApplication::removeTranslator(&english);
}

void TestWidgetPlot2D::clearKeepsTimeAxisGoing() {
    ClockedPlot chart;
    chart.initGraphName({QStringLiteral("v")});
    chart.feed(30000, QStringLiteral("v"), 1.0);
    chart.feed(30100, QStringLiteral("v"), 1.0);
    const double lastKey = (chart.plot()->graph(0)->data()->end() - 1)->key;
    const double shownBefore = chart.plot()->xAxis->range().upper;

    // After Clear the keys, and the time of day on the axis, run on from where they were.
    QTest::mouseClick(chart.button("clearPBtn"), Qt::LeftButton);
    QCOMPARE(chart.points(0), 0);
    chart.feed(30200, QStringLiteral("v"), 2.0);
    const double firstKey = chart.plot()->graph(0)->data()->begin()->key;
    QVERIFY2(std::abs(firstKey - lastKey - 0.1) < 1e-6, qPrintable(QString("%1 -> %2").arg(lastKey).arg(firstKey)));
    QVERIFY(chart.plot()->xAxis->range().upper >= shownBefore - 1.0);
    QVERIFY(chart.scrollBar()->value() >= int(lastKey));
}

void TestWidgetPlot2D::timeWindowAndFullView() {
    ClockedPlot chart;
    chart.initGraphName({QStringLiteral("v")});
    for (int s = 0; s <= 60; ++s)
        chart.feed(chart.midSecond(s), QStringLiteral("v"), s);
    const qint64 t = chart.midSecond(60);
    chart.feed(t + 200, QStringLiteral("v"), 0);
    const QCPRange data = QCPRange(chart.plot()->graph(0)->data()->begin()->key,
                                   (chart.plot()->graph(0)->data()->end() - 1)->key);
    QVERIFY(std::abs(data.size() - 60.2) < 1e-6);

    // The window: the last 20 s, ending at the newest point.
    QCPRange range = chart.plot()->xAxis->range();
    QVERIFY(std::abs(range.upper - data.upper) < 1e-6);
    QVERIFY(std::abs(range.size() - 20) < 1e-6);
    QCOMPARE(chart.plot()->xAxis2->range(), range);
    QCOMPARE(chart.scrollBar()->maximum(), int(data.upper));
    QCOMPARE(chart.scrollBar()->value(), int(data.upper));
    QVERIFY(chart.scrollBar()->minimum() <= int(data.lower));

    chart.spanSpin()->setValue(5);
    chart.feed(t + 300, QStringLiteral("v"), 0);
    QVERIFY(std::abs(chart.plot()->xAxis->range().size() - 5) < 1e-6);

    // The scroll bar moves the window in whole seconds.
    const int back = int(data.upper) - 30;
    chart.scrollBar()->setValue(back);
    QCOMPARE(chart.plot()->xAxis->range(), QCPRange(back - 5, back));

    // Full view: the whole data, and the scroll bar no longer moves the window.
    chart.check("fullShowCheck")->setChecked(true);
    QSignalSpy replotted(chart.plot(), &QCustomPlot::afterReplot);
    chart.feed(t + 400, QStringLiteral("v"), 0);
    UWB_TRY_VERIFY(replotted.count() > 0); // the axes follow the data at the replot
    range = chart.plot()->xAxis->range();
    QVERIFY(std::abs(range.lower - data.lower) < 1e-6);
    QVERIFY(std::abs(range.upper - (data.upper + 0.2)) < 1e-6); // up to the newest value
    chart.scrollBar()->setValue(back);
    QCOMPARE(chart.plot()->xAxis->range(), range);

    // Sub-grid follows its check box at the next value.
    chart.check("subGridCheck")->setChecked(true);
    chart.feed(t + 450, QStringLiteral("v"), 0);
    QVERIFY(chart.plot()->xAxis->grid()->subGridVisible());
    QVERIFY(chart.plot()->yAxis->grid()->subGridVisible());
}

void TestWidgetPlot2D::autoRange_data() {
    QTest::addColumn<bool>("autoRange");
    QTest::addColumn<bool>("wholeHistory");
    QTest::newRow("auto range") << true << false;
    QTest::newRow("whole history") << false << true;
    QTest::newRow("both") << true << true;
}

void TestWidgetPlot2D::autoRange() {
    // The axes follow the data when the plot is drawn: once the queued replot has run
    // they cover every value, the newest included, hidden graphs too.
    QFETCH(bool, autoRange);
    QFETCH(bool, wholeHistory);
    ClockedPlot chart;
    chart.initGraphName({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("v")});
    // All values within one second of the chart's clock, so no new second snaps the window.
    const qint64 t0 = chart.midSecond(0) - 450;
    QSignalSpy replotted(chart.plot(), &QCustomPlot::afterReplot);
    auto replot = [&] {
        replotted.clear();
        UWB_TRY_VERIFY(replotted.count() > 0);
    };
    chart.feed(t0 + 100, QStringLiteral("a"), 100);
    chart.feed(t0 + 200, QStringLiteral("b"), -50);
    chart.feed(t0 + 300, QStringLiteral("a"), 0);
    replot();
    QCOMPARE(chart.plot()->yAxis->range(), QCPRange(-20, 20)); // off: the value axis stays

    chart.check("autoRangeCheck")->setChecked(autoRange);
    chart.check("fullShowCheck")->setChecked(wholeHistory);
    chart.feed(t0 + 400, QStringLiteral("a"), 0);
    chart.feed(t0 + 500, QStringLiteral("b"), 250); // the newest value is the new maximum
    replot();
    QCOMPARE(chart.plot()->yAxis->range(), QCPRange(-50, 250));
    QCOMPARE(chart.plot()->yAxis2->range(), QCPRange(-50, 250));

    const double first = chart.plot()->graph(0)->data()->begin()->key;
    const double newest = (chart.plot()->graph(1)->data()->end() - 1)->key;
    const QCPRange x = chart.plot()->xAxis->range();
    // The window ends at the newest value, or at the whole second it started (the scroll bar
    // snaps there when a value opens a new second of the chart's clock).
    const bool endsRight = std::abs(x.upper - newest) < 1e-6 ||
                           (!wholeHistory && std::abs(x.upper - std::floor(newest)) < 1e-6);
    const double lower = wholeHistory ? first : x.upper - 20;
    QVERIFY2(endsRight && std::abs(x.lower - lower) < 1e-6,
             qPrintable(QString("x %1..%2, data %3..%4").arg(x.lower).arg(x.upper).arg(first).arg(newest)));

    // After Clear only the new data counts. A single value has no extent: the value axis
    // keeps its span, centred on it.
    QTest::mouseClick(chart.button("clearPBtn"), Qt::LeftButton);
    chart.feed(t0 + 600, QStringLiteral("a"), 7);
    replot();
    QCOMPARE(chart.plot()->yAxis->range(), QCPRange(7 - 150, 7 + 150));
}

void TestWidgetPlot2D::themes() {
    ClockedPlot chart;
    QCustomPlot* plot = chart.plot();
    auto axisColour = [plot]() { return plot->yAxis2->tickLabelColor(); };
    auto background = [plot]() { return plot->axisRect()->backgroundBrush().color(); };

    chart.themeCombo()->setCurrentIndex(1); // dark
    QCOMPARE(axisColour(), QColor(Qt::white));
    QCOMPARE(plot->xAxis->basePen().color(), QColor(Qt::white));
    QCOMPARE(background(), QColor(Qt::black));
    chart.themeCombo()->setCurrentIndex(0); // light
    QCOMPARE(axisColour(), QColor(Qt::black));
    QCOMPARE(background(), QColor(Qt::white));

    // A cancelled dialog changes nothing.
    chart.getColor = [](QWidget*, const QColor&) { return QColor(); };
    QTest::mouseClick(chart.button("axisColorPBtn"), Qt::LeftButton);
    QCOMPARE(axisColour(), QColor(Qt::black));
    QCOMPARE(chart.themeCombo()->currentIndex(), 0);

    // A theme button's colour switches to the custom theme with both buttons' colours.
    chart.getColor = [](QWidget*, const QColor& initial) {
        return initial == QColor(Qt::white) ? QColor(200, 0, 0) : QColor();
    };
    QTest::mouseClick(chart.button("axisColorPBtn"), Qt::LeftButton);
    QCOMPARE(chart.themeCombo()->currentIndex(), 2);
    QCOMPARE(axisColour(), QColor(200, 0, 0));
    QCOMPARE(background(), QColor(Qt::white));
    chart.getColor = [](QWidget*, const QColor&) { return QColor(0, 0, 60); };
    QTest::mouseClick(chart.button("backgroundColorPBtn"), Qt::LeftButton);
    QCOMPARE(axisColour(), QColor(200, 0, 0));
    QCOMPARE(background(), QColor(0, 0, 60));

    // Back to light and again to custom: the custom colours are kept by the buttons.
    chart.themeCombo()->setCurrentIndex(0);
    QCOMPARE(background(), QColor(Qt::white));
    chart.themeCombo()->setCurrentIndex(2);
    QCOMPARE(axisColour(), QColor(Qt::black)); // the light theme set the buttons back
    QCOMPARE(background(), QColor(Qt::white));
}

void TestWidgetPlot2D::graphColourButton() {
    ClockedPlot chart;
    chart.initGraphName({QStringLiteral("a"), QStringLiteral("b")});
    const QColor a = penColor(chart, 0);
    auto* buttonB = qobject_cast<QPushButton*>(chart.rowWidget(1, 2));
    QVERIFY(buttonB);
    const QString oldStyle = buttonB->styleSheet();

    chart.getColor = [](QWidget*, const QColor&) { return QColor(); };
    QTest::mouseClick(buttonB, Qt::LeftButton);
    QCOMPARE(buttonB->styleSheet(), oldStyle);

    chart.getColor = [](QWidget*, const QColor&) { return QColor(1, 2, 3); };
    QTest::mouseClick(buttonB, Qt::LeftButton);
    QCOMPARE(buttonB->styleSheet(), QStringLiteral("QPushButton {background-color:rgb(1,2,3);border: none;}"));
    QCOMPARE(penColor(chart, 1), QColor(1, 2, 3));
    QCOMPARE(penColor(chart, 0), a);
}

void TestWidgetPlot2D::savePicture_data() {
    QTest::addColumn<bool>("folderUsable");
    QTest::addColumn<bool>("cancel");
    QTest::addColumn<QString>("name");
    QTest::newRow("saved") << true << false << "curve.png";
    QTest::newRow("cancelled") << true << true << "curve.png";
    // The output folder cannot be made: a warning, and the dialog still opens.
    QTest::newRow("no output folder") << false << false << "curve.png";
    // Refused as "could not be written": its temporary file's name was past the limit of a name.
    QTest::newRow("a name of 240 characters") << true << false << QString(236, QLatin1Char('c')) + ".png";
}

void TestWidgetPlot2D::savePicture() {
    QFETCH(bool, folderUsable);
    QFETCH(bool, cancel);
    QFETCH(QString, name);

    testsupport::TempWorkDir dir;
    ClockedPlot chart;
    chart.initGraphName({QStringLiteral("v")});
    chart.feed(100, QStringLiteral("v"), 1);
    chart.feed(200, QStringLiteral("v"), 2);

    if (folderUsable) {
        chart.outputFolder = dir.path() + QStringLiteral("/output");
    } else {
        QFile blocker(dir.path() + QStringLiteral("/file"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        chart.outputFolder = blocker.fileName() + QStringLiteral("/output");
    }

    QStringList warnings;
    chart.warning = [&warnings](QWidget*, const QString& title, const QString& text) {
        warnings << title + QLatin1Char('|') + text;
    };
    QString askedIn;
    QString caption;
    QString filter;
    const QString target = dir.path() + QLatin1Char('/') + name;
    chart.getSaveFileName = [&](QWidget*, const QString& c, const QString& d, const QString& f) {
        caption = c;
        askedIn = d;
        filter = f;
        return cancel ? QString() : target;
    };

    QTest::mouseClick(chart.button("savePBtn"), Qt::LeftButton);
    QCOMPARE(askedIn, chart.outputFolder);
    QCOMPARE(caption, QStringLiteral("保存波形数据"));
    QCOMPARE(filter, QStringLiteral("Save Picture (*.png *jpg)"));
    if (folderUsable) {
        QVERIFY(warnings.isEmpty());
        QVERIFY(QFileInfo(chart.outputFolder).isDir());
    } else {
        QCOMPARE(warnings, QStringList{QStringLiteral("warning|保存文件目录未找到!")});
    }

    QCOMPARE(QFile::exists(target), !cancel);
    if (!cancel) {
        QImage image(target);
        QCOMPARE(image.size(), QSize(1280, 800));
        QVERIFY(std::abs(image.dotsPerMeterX() * 0.0254 - 255) < 1);
    }
}

void TestWidgetPlot2D::savePictureRefused_data() {
    // A SpecialFile at the chosen name; -1: a read-only picture; -2: the chosen folders are not there
    QTest::addColumn<int>("special");
    QTest::addColumn<QString>("name");    // the chosen name, in the test's folder
    QTest::addColumn<QString>("warning"); // %1: the chosen name, or the missing folder
    // A FIFO held the window in its opening for ever; a device behind a link was written into,
    // and its failure not shown.
    QTest::newRow("FIFO") << int(testsupport::SpecialFile::Fifo) << "curve.png"
                          << QStringLiteral("\"%1\"不是普通文件, 图片未保存");
    QTest::newRow("link to a device") << int(testsupport::SpecialFile::LinkToDevice) << "curve.png"
                                      << QStringLiteral("\"%1\"不是普通文件, 图片未保存");
    // Saved as an ordinary user: the picture is not replaced.
    QTest::newRow("read-only picture") << -1 << "curve.png" << QStringLiteral("没有写入\"%1\"的权限, 图片未保存");
    // A typo in a folder's name: the folders were made without a word.
    QTest::newRow("folders not there") << -2 << "typo/deeper/curve.png"
                                       << QStringLiteral("文件夹\"%1\"不存在, 图片未保存");
}

// What stands at the chosen name is left as it is, and the warning says why no picture was saved.
void TestWidgetPlot2D::savePictureRefused() {
    QFETCH(int, special);
    QFETCH(QString, name);
    QFETCH(QString, warning);
    testsupport::TempWorkDir dir;
    UWB_AS_ORDINARY_USER(user, special == -1);
    const QString target = dir.path() + QLatin1Char('/') + name;
    const QStringList before = QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    if (special >= 0) {
        UWB_MAKE_SPECIAL_FILE(testsupport::SpecialFile(special), target);
    } else if (special == -1) {
        QFile old(target);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("old");
        old.close();
        QVERIFY(old.setPermissions(QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther));
    }
    ClockedPlot chart;
    chart.initGraphName({QStringLiteral("v")});
    chart.feed(100, QStringLiteral("v"), 1);
    chart.outputFolder = dir.path();
    QStringList warnings;
    chart.warning = [&warnings](QWidget*, const QString& title, const QString& text) {
        warnings << title + QLatin1Char('|') + text;
    };
    chart.getSaveFileName = [&target](QWidget*, const QString&, const QString&, const QString&) {
        return target;
    };

    QTest::mouseClick(chart.button("savePBtn"), Qt::LeftButton);
    const QString named = special == -2 ? QFileInfo(target).path() : target;
    QCOMPARE(warnings, QStringList{QStringLiteral("warning|") + warning.arg(named)});
    if (special >= 0)
        QVERIFY(testsupport::specialFileIntact(testsupport::SpecialFile(special), target));
    else if (special == -2)
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
    else
        QCOMPARE(testsupport::fileContent(target), QByteArray("old"));
    QCOMPARE(QDir(dir.path())
                 .entryList(QDir::Files | QDir::Hidden | QDir::System)
                 .filter(QStringLiteral("uwb-saving")),
             QStringList());
}

void TestWidgetPlot2D::outputFolderInAUsersFolder_data() {
    QTest::addColumn<bool>("asUser");
    // The output folder's folder is the user's link to a root-only folder.
    QTest::addColumn<bool>("throughLink");
    QTest::addColumn<bool>("made");
    // Root's, where the user may not save.
    QTest::newRow("as root") << false << false << true;
    // Root made root's folder in the root-only folder.
    QTest::newRow("as root, through the user's link to a root-only folder") << false << true << false;
    QTest::newRow("as the user") << true << false << true;
}

// The output folder a run as root (sudo, to reach a serial port) makes in a user's folder is the
// folder owner's, and through the user's link it is made only where the user could make it: else
// the warning says it is not there, and the dialog still opens.
void TestWidgetPlot2D::outputFolderInAUsersFolder() {
    QFETCH(bool, asUser);
    QFETCH(bool, throughLink);
    QFETCH(bool, made);
    if (::geteuid() != 0)
        QSKIP("only root may set up the folders and links of another user");
    testsupport::TempWorkDir dir;
    const uid_t owner = asUser ? 65534 : 1000; // the user OrdinaryUser acts as, or another
    QCOMPARE(::chown(".", owner, owner), 0);
    QVERIFY(QDir().mkdir(QStringLiteral("rootonly")));
    QCOMPARE(::chmod("rootonly", 0700), 0);
    QVERIFY(QFile::link(dir.path() + QStringLiteral("/rootonly"), QStringLiteral("link")));
    QCOMPARE(::lchown("link", owner, owner), 0);
    UWB_AS_ORDINARY_USER(user, asUser);

    ClockedPlot chart;
    chart.outputFolder =
        dir.path() + (throughLink ? QStringLiteral("/link/output") : QStringLiteral("/output"));
    QStringList warnings;
    chart.warning = [&warnings](QWidget*, const QString& title, const QString& text) {
        warnings << title + QLatin1Char('|') + text;
    };
    bool asked = false;
    chart.getSaveFileName = [&asked](QWidget*, const QString&, const QString&, const QString&) {
        asked = true;
        return QString();
    };
    QTest::mouseClick(chart.button("savePBtn"), Qt::LeftButton);
    QVERIFY(asked);
    QCOMPARE(warnings, made ? QStringList() : QStringList{QStringLiteral("warning|保存文件目录未找到!")});
    struct stat st {};
    QCOMPARE(::lstat(QFile::encodeName(chart.outputFolder).constData(), &st) == 0, made);
    if (made)
        QCOMPARE(st.st_uid, owner);
    if (!asUser)
        QCOMPARE(QDir(QStringLiteral("rootonly")).isEmpty(), true);
}

void TestWidgetPlot2D::unregisteredAndRepeatedNames() {
    {
        ClockedPlot empty;
        empty.feed(100, QStringLiteral("nobody"), 1.0); // no graph at all: nothing happens
        QCOMPARE(empty.plot()->graphCount(), 0);
    }

    ClockedPlot chart;
    chart.initGraphName({QStringLiteral("a"), QStringLiteral("b")});
    chart.feed(100, QStringLiteral("nobody"), 1.0);
    QCOMPARE(chart.points(0), 0);

    // A second registration appends graphs, and its names reach their own graphs.
    chart.initGraphName({QStringLiteral("c")});
    QCOMPARE(chart.plot()->graphCount(), 3);
    QCOMPARE(chart.tree()->topLevelItemCount(), 3);
    chart.feed(200, QStringLiteral("c"), 5.0);
    chart.feed(300, QStringLiteral("a"), 6.0);
    QCOMPARE(chart.points(0), 1);
    QCOMPARE(chart.points(1), 0);
    QCOMPARE(chart.points(2), 1);
    QCOMPARE(chart.plot()->graph(2)->data()->begin()->value, 5.0);
}

void TestWidgetPlot2D::recentValuesDrawnAsTheyCame_data() {
    QTest::addColumn<int>("rateHz");
    QTest::addColumn<int>("seconds");
    QTest::addColumn<bool>("wholeHistory");
    // Sparse: the plot draws every value, exactly as it came.
    QTest::newRow("sparse, time window") << 10 << 5 << false;
    QTest::newRow("sparse, whole history") << 10 << 5 << true;
    // Denser than the plot's pixels: it draws the smallest and largest values of short
    // stretches, every one of them a value that came in, the extremes of the window included.
    QTest::newRow("dense, time window") << 100 << 30 << false;
    QTest::newRow("dense, whole history") << 100 << 30 << true;
}

void TestWidgetPlot2D::recentValuesDrawnAsTheyCame() {
    QFETCH(int, rateHz);
    QFETCH(int, seconds);
    QFETCH(bool, wholeHistory);
    ClockedPlot chart;
    chart.initGraphName({QStringLiteral("v")});
    chart.check("fullShowCheck")->setChecked(wholeHistory);
    QVector<QCPGraphData> fed;
    for (int i = 0; i < rateHz * seconds; ++i) {
        const double value = 10.0 * std::sin(i * 0.37) + ((i * 7919) % 13) - (i == rateHz * seconds - 50 ? 99 : 0);
        chart.feed(qint64(i) * 1000 / rateHz, QStringLiteral("v"), value);
        fed.append(QCPGraphData((chart.plot()->graph(0)->data()->end() - 1)->key, value));
    }
    const QVector<QCPGraphData> shown = drawn(chart, 0);
    const QCPRange range = chart.plot()->xAxis->range();
    QVector<QCPGraphData> inView;
    for (const QCPGraphData& d : fed)
        if (range.contains(d.key))
            inView.append(d);
    QVERIFY(!inView.isEmpty());
    auto same = [](const QCPGraphData& a, const QCPGraphData& b) { return a.key == b.key && a.value == b.value; };

    if (rateHz * seconds <= 100) {
        QCOMPARE(shown.size(), fed.size());
        QVERIFY(std::equal(shown.begin(), shown.end(), fed.begin(), same));
        return;
    }
    QVERIFY2(shown.size() < fed.size(), "a dense history is drawn reduced");
    for (const QCPGraphData& d : shown)
        QVERIFY2(std::any_of(fed.begin(), fed.end(), [&](const QCPGraphData& f) { return same(f, d); }),
                 qPrintable(QString("drawn (%1, %2) never came in").arg(d.key, 0, 'f', 3).arg(d.value)));
    auto byValue = [](const QCPGraphData& a, const QCPGraphData& b) { return a.value < b.value; };
    for (auto extreme : {std::max_element(inView.begin(), inView.end(), byValue),
                         std::min_element(inView.begin(), inView.end(), byValue)})
        QVERIFY2(std::any_of(shown.begin(), shown.end(), [&](const QCPGraphData& d) { return same(d, *extreme); }),
                 qPrintable(QString("extreme %1 at %2 not drawn").arg(extreme->value).arg(extreme->key, 0, 'f', 3)));
}

void TestWidgetPlot2D::longHistoryKeptInSummary_data() {
    QTest::addColumn<double>("peakAtSecond");
    QTest::addColumn<double>("peak");
    QTest::newRow("peak in the first minute") << 40.0 << 500.0;
    QTest::newRow("dip an hour in") << 3600.5 << -500.0;
    QTest::newRow("peak a minute before the end") << 2.0 * 3600 - 60 << 321.0;
}

void TestWidgetPlot2D::longHistoryKeptInSummary() {
    // Two hours at 2 Hz with one short peak: the values of the first hours are no longer
    // kept one by one, yet the whole-history view spans the run and shows the peak, and the
    // automatic range covers it.
    QFETCH(double, peakAtSecond);
    QFETCH(double, peak);
    ClockedPlot chart;
    chart.initGraphName({QStringLiteral("v"), QStringLiteral("w")});
    chart.check("autoRangeCheck")->setChecked(true);
    const int steps = 2 * 3600 * 2;
    QCPRange values(peak, peak);
    for (int i = 0; i <= steps; ++i) {
        const double s = i * 0.5;
        chart.feed(qint64(i) * 500, QStringLiteral("v"), s == peakAtSecond ? peak : std::sin(s));
        chart.feed(qint64(i) * 500 + 1, QStringLiteral("w"), std::cos(s));
        values.expand(std::sin(s));
        values.expand(std::cos(s));
    }
    chart.plot()->replot();
    QCOMPARE(chart.plot()->yAxis->range(), values);

    chart.check("fullShowCheck")->setChecked(true);
    chart.feed(qint64(steps) * 500 + 2, QStringLiteral("v"), 0);
    const QVector<QCPGraphData> shown = drawn(chart, 0);
    QCOMPARE(chart.plot()->yAxis->range(), values);
    const QCPRange time = chart.plot()->xAxis->range();
    QVERIFY(std::abs(time.size() - (2 * 3600 + 0.002)) < 1e-6);
    QVERIFY(!shown.isEmpty());
    // The line runs from an extreme of the first bucket to one of the newest: within a
    // bucket (two points) of the ends of the run.
    const double bucket = 2.0 * time.size() / shown.size();
    QVERIFY(shown.first().key - time.lower < bucket);
    QVERIFY(time.upper - shown.last().key < bucket);
    QVERIFY2(shown.size() < steps / 4, qPrintable(QString::number(shown.size())));
    QVERIFY(std::any_of(shown.begin(), shown.end(),
                        [&](const QCPGraphData& d) { return d.value == peak && std::abs(d.key - time.lower - peakAtSecond) < 1e-6; }));

    // The status line still counts every value since the chart started.
    chart.feed(qint64(steps) * 500 + 900, QStringLiteral("v"), 0);
    QCOMPARE(chart.status()->text().section(QLatin1Char(' '), -1), QString::number(2 * (steps + 1) + 2));

    // Zoomed into the first minutes, long after their values were reduced: the view is
    // still drawn from the start of the run.
    chart.check("fullShowCheck")->setChecked(false);
    chart.plot()->xAxis->setRange(time.lower, time.lower + 120);
    const QVector<QCPGraphData> early = drawn(chart, 0);
    QVERIFY(!early.isEmpty());
    QVERIFY(early.first().key <= time.lower + 1e-6);
}

void TestWidgetPlot2D::denseLineCoversItsColumns_data() {
    QTest::addColumn<double>("spacing"); // pixels between points
    QTest::addColumn<double>("zigzag");  // pixels up and down at every point
    QTest::addColumn<double>("wave");    // pixels amplitude of a wave 25 pixels long
    QTest::addColumn<bool>("asColumns");
    QTest::newRow("full-height zigzag") << 0.6 << 150.0 << 0.0 << true;
    QTest::newRow("tall zigzag on a wave") << 0.8 << 100.0 << 40.0 << true;
    // Drawn as the line it is: the strokes hardly overlap, or the line would read differently.
    QTest::newRow("zigzag with points apart") << 2.5 << 150.0 << 0.0 << false;
    QTest::newRow("small ripple") << 0.6 << 4.0 << 0.0 << false;
    QTest::newRow("steep smooth wave") << 0.5 << 0.0 << 190.0 << false;
}

void TestWidgetPlot2D::denseLineCoversItsColumns() {
    // A line dense enough is filled column by column; each column must then cover every row
    // the line passes through in it, its extremes and where it crosses into the neighbours.
    QFETCH(double, spacing);
    QFETCH(double, zigzag);
    QFETCH(double, wave);
    QFETCH(bool, asColumns);
    const int left = 10;
    const int right = 310;
    QVector<QPointF> line;
    for (double x = left - 3.3; x < right + 3; x += spacing) {
        const int i = line.size();
        line.append(QPointF(x, 200 + (i % 2 ? zigzag / 2 : -zigzag / 2) + wave * std::sin(x / 4.0)));
    }
    const QVector<QRect> columns = StripGraph::columnsOf(line, left, right);
    QCOMPARE(!columns.isEmpty(), asColumns);
    if (!asColumns)
        return;
    QCOMPARE(columns.size(), right - left);
    for (int i = 0; i < columns.size(); ++i) {
        const QRect& column = columns[i];
        QCOMPARE(column.left(), left + i);
        QCOMPARE(column.width(), 1);
        // Sample the line finely within the column: every sample lies in the column's rows.
        for (int k = 1; k < line.size(); ++k) {
            const QPointF a = line[k - 1];
            const QPointF b = line[k];
            for (double t = 0; t <= 1.0; t += 1.0 / 64) {
                const QPointF p = a + (b - a) * t;
                if (std::floor(p.x()) != column.left())
                    continue;
                QVERIFY2(p.y() >= column.top() && p.y() < column.bottom() + 1,
                         qPrintable(QString("column %1 rows %2..%3 miss %4")
                                        .arg(column.left())
                                        .arg(column.top())
                                        .arg(column.bottom())
                                        .arg(p.y())));
            }
        }
    }
}

void TestWidgetPlot2D::denseWholeHistoryOnScreen_data() {
    QTest::addColumn<double>("peakAtSecond");
    QTest::newRow("peak early") << 600.0;
    QTest::newRow("peak late") << 6600.0;
}

void TestWidgetPlot2D::denseWholeHistoryOnScreen() {
    // Two hours of a value swinging between -10 and 10 at every sample, with one peak, seen
    // whole: on screen the curve's colour covers the rows from -10 to 10 across the run (a
    // column here and there only where the line runs flat along one edge), and the peak
    // stands at its time.
    QFETCH(double, peakAtSecond);
    const double peak = 30;
    ClockedPlot chart;
    chart.initGraphName({QStringLiteral("v")});
    qobject_cast<QCheckBox*>(chart.rowWidget(0, 0))->setChecked(true);
    chart.check("autoRangeCheck")->setChecked(true);
    chart.check("fullShowCheck")->setChecked(true);
    chart.resize(1009, 531);
    chart.show();
    QVERIFY(QTest::qWaitForWindowExposed(&chart));
    const int steps = 2 * 3600 * 2;
    for (int i = 0; i <= steps; ++i)
        chart.feed(qint64(i) * 500, QStringLiteral("v"), i * 0.5 == peakAtSecond ? peak : (i % 2 ? 10.0 : -10.0));
    QCustomPlot* plot = chart.plot();
    plot->replot();
    const QImage shown = plot->grab().toImage();
    const QColor pen = penColor(chart, 0);
    auto isPen = [&](double x, double y) {
        // Antialiased strokes tint a pixel only in part: nearer the pen than the background.
        auto distance = [](const QColor& a, const QColor& b) {
            return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
        };
        for (int dx : {-1, 0, 1}) {
            const QColor c = shown.pixelColor(int(std::floor(x)) + dx, int(std::floor(y)));
            if (distance(c, pen) < distance(c, Qt::white))
                return true;
        }
        return false;
    };
    const QCPRange time = plot->xAxis->range();
    for (double s = 60; s < time.size() - 60; s += 97) {
        const double x = plot->xAxis->coordToPixel(time.lower + s);
        for (double value : {-9.0, 0.0, 9.0})
            QVERIFY2(isPen(x, plot->yAxis->coordToPixel(value)),
                     qPrintable(QString("second %1, value %2 not drawn").arg(s).arg(value)));
    }
    const double peakX = plot->xAxis->coordToPixel(time.lower + peakAtSecond);
    const double peakY = plot->yAxis->coordToPixel(peak - 1);
    QVERIFY(isPen(peakX, peakY));
    // Nowhere else does the curve reach that high.
    for (double s = 60; s < time.size() - 60; s += 97)
        if (std::abs(s - peakAtSecond) > 120)
            QVERIFY(!isPen(plot->xAxis->coordToPixel(time.lower + s), peakY));
}

enum class Shape { RippledWave, SlowRamps, FarSpikes, Gaps, SteepWave };
Q_DECLARE_METATYPE(Shape)

namespace {

// The plot as a screen of `ratio` device pixels to a pixel shows it: drawn into paint buffers
// of that ratio and laid one to one into a picture of the device's pixels.
QImage onScreenAt(QCustomPlot* plot, double ratio) {
    plot->setBufferDevicePixelRatio(ratio);
    plot->replot();
    QImage picture(plot->size() * ratio, QImage::Format_RGB32); // as large as the buffers
    picture.setDevicePixelRatio(ratio);
    picture.fill(Qt::white);
    plot->render(&picture);
    return picture;
}

// The plot's axis rectangle in the device pixels of a picture from onScreenAt().
QRect axisRectOn(const QImage& picture, QCustomPlot* plot) {
    const double ratio = picture.devicePixelRatioF();
    return QTransform::fromScale(ratio, ratio).mapRect(QRectF(plot->axisRect()->rect())).toAlignedRect() &
           picture.rect();
}

int inkOf(QRgb c) {
    return 765 - qRed(c) - qGreen(c) - qBlue(c);
}

// How a picture of the chart's curves compares with the painter's picture of the same curves,
// within an area.
struct Likeness {
    double inkRatio = 0; // the ink of the one against the other's
    int inked = 0;       // pixels inked in either
    int unlike = 0;      // pixels clearly of another colour
    QString figures() const {
        return QString("ink %1 of the painter's, %2 of %3 inked pixels unlike")
            .arg(inkRatio, 0, 'f', 4)
            .arg(unlike)
            .arg(inked);
    }
    // Close enough to pass for the painter's own strokes.
    bool alike() const { return inked > 500 && std::abs(inkRatio - 1.0) < 0.01 && unlike <= inked / 50; }
};

Likeness compare(const QImage& shown, const QImage& painted, const QRect& area) {
    Likeness result;
    qint64 inkShown = 0, inkPainted = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QRgb a = shown.pixel(x, y), b = painted.pixel(x, y);
            inkShown += inkOf(a);
            inkPainted += inkOf(b);
            if (inkOf(a) > 24 || inkOf(b) > 24)
                ++result.inked;
            if (std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                          std::abs(qBlue(a) - qBlue(b))}) > 48)
                ++result.unlike;
        }
    result.inkRatio = inkPainted ? double(inkShown) / double(inkPainted) : 0.0;
    return result;
}

// The plot without the chart's own pictures of its curves (left hidden: a later replot would
// lay what they still hold).
QImage withoutPictures(QCustomPlot* plot, double ratio) {
    QCPLayer* pictures = plot->layer(QStringLiteral("stripBands"));
    if (pictures)
        pictures->setVisible(false);
    return onScreenAt(plot, ratio);
}

} // namespace

void TestWidgetPlot2D::linesOnScreenAsThePainterDrawsThem_data() {
    QTest::addColumn<Shape>("shape");
    QTest::addColumn<int>("rateHz");
    QTest::addColumn<int>("seconds");
    QTest::addColumn<bool>("wholeHistory");
    QTest::addColumn<double>("ratio"); // device pixels to a pixel
    // A row at each ratio given, named after it but for 1.
    auto rows = [](const char* name, Shape shape, int rateHz, int seconds, bool wholeHistory,
                   std::initializer_list<double> ratios) {
        for (double ratio : ratios) {
            const QByteArray tag =
                ratio == 1 ? QByteArray(name) : QByteArray(name) + ", ratio " + QByteArray::number(ratio);
            QTest::newRow(tag.constData()) << shape << rateHz << seconds << wholeHistory << ratio;
        }
    };
    rows("sparse points, time window", Shape::RippledWave, 5, 20, false, {1, 2, 1.5});
    // More values than pixels: the graph reduces them to each pixel's smallest and largest
    // (a ripple small enough that the line is not yet a solid band, filled as columns).
    rows("dense ripple, time window", Shape::RippledWave, 100, 30, false, {1, 2, 1.5});
    rows("dense ripple, whole history", Shape::RippledWave, 100, 90, true, {1, 1.25});
    rows("dense ripple, history shorter than the window", Shape::RippledWave, 100, 12, false, {1});
    rows("steep wave, whole history", Shape::SteepWave, 20, 600, true, {1, 2, 1.5});
    rows("nearly flat lines", Shape::SlowRamps, 10, 20, false, {1});
    // Lines to values a million times the axis's range, cut at the plot's edge.
    rows("values far off the axis", Shape::FarSpikes, 10, 20, false, {1, 1.5});
    rows("gaps in the line", Shape::Gaps, 10, 20, false, {1, 2});
}

void TestWidgetPlot2D::linesOnScreenAsThePainterDrawsThem() {
    // The chart on screen turns its points to pixels and strokes its lines itself, on a screen
    // of one device pixel to a pixel or of more; they must look as QCustomPlot's own graphs
    // with the same points and pens draw them through the painter: the same device pixels
    // inked, as strongly, in the same colours.
    QFETCH(Shape, shape);
    QFETCH(int, rateHz);
    QFETCH(int, seconds);
    QFETCH(bool, wholeHistory);
    QFETCH(double, ratio);
    ClockedPlot chart;
    const QStringList names{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")};
    chart.initGraphName(names);
    for (int i = 0; i < names.size(); ++i)
        qobject_cast<QCheckBox*>(chart.rowWidget(i, 0))->setChecked(true);
    chart.check("fullShowCheck")->setChecked(wholeHistory);
    chart.resize(1009, 531);
    chart.show();
    QVERIFY(QTest::qWaitForWindowExposed(&chart));
    auto value = [&](int curve, int i) {
        const double t = double(i) / rateHz;
        switch (shape) {
        case Shape::RippledWave:
            return 12.0 * std::sin(0.7 * t + curve) + 0.6 * std::sin(37.0 * t * (curve + 1));
        case Shape::SteepWave:
            return 15.0 * std::sin(2.0 * t + curve);
        case Shape::SlowRamps:
            return -15.0 + 10.0 * curve + std::fmod(t, 7.0) * (curve - 1) * 0.8;
        case Shape::FarSpikes:
            return i % 23 == 11 ? (curve % 2 ? -1e7 : 1e7) : 5.0 * std::sin(t + curve);
        case Shape::Gaps:
            return i % 17 < 3 ? std::nan("") : 8.0 * std::sin(t * (curve + 1)) + 4.0 * curve;
        }
        return 0.0;
    };
    for (int i = 0; i < rateHz * seconds; ++i)
        for (int c = 0; c < names.size(); ++c)
            chart.feed(qint64(i) * 1000 / rateHz, names[c], value(c, i));
    QCustomPlot* plot = chart.plot();
    // Drawn more than once, as the running chart does: nothing may pile up from one to the next.
    const QImage first = onScreenAt(plot, ratio);
    for (int i = 0; i < 3; ++i)
        plot->replot();
    const QImage shown = onScreenAt(plot, ratio);
    QVERIFY(shown == first);
    const int charted = plot->graphCount();
    for (int i = 0; i < charted; ++i)
        plot->graph(i)->setVisible(false);
    const QImage bare = onScreenAt(plot, ratio);
    for (int i = 0; i < charted; ++i) {
        QCPGraph* own = plot->addGraph();
        own->setData(plot->graph(i)->data());
        own->setPen(plot->graph(i)->pen());
    }
    const QImage painted = onScreenAt(plot, ratio);
    QCOMPARE(shown.size(), painted.size());
    const QRect area = axisRectOn(shown, plot);
    const Likeness likeness = compare(shown, painted, area);
    QVERIFY2(likeness.alike(), qPrintable(likeness.figures()));
    // And the chart's own pictures drew the curves: without them the plot is bare.
    for (int i = 0; i < plot->graphCount(); ++i)
        plot->graph(i)->setVisible(i < charted);
    const int leftOver = compare(withoutPictures(plot, ratio), bare, area).unlike;
    QVERIFY2(leftOver <= likeness.inked / 100,
             qPrintable(QString("%1 pixels drawn without the pictures").arg(leftOver)));
}

void TestWidgetPlot2D::denseColumnsOnScreenAtAnyRatio_data() {
    QTest::addColumn<double>("ratio"); // device pixels to a pixel
    QTest::newRow("1") << 1.0;
    QTest::newRow("2") << 2.0;
    QTest::newRow("1.5") << 1.5;
    QTest::newRow("1.25") << 1.25;
}

void TestWidgetPlot2D::denseColumnsOnScreenAtAnyRatio() {
    // A line swinging many times within every device pixel column is filled column by column,
    // whatever the screen's device pixels to a pixel: each device pixel column covers the rows
    // its own stretch of the line does (the swing's height changes from one to the next), as
    // the painter's strokes do, none left out. Drawn without antialiasing, so that the
    // painter's strokes too stay within their columns.
    QFETCH(double, ratio);
    QCustomPlot plot;
    auto* bands = new StripBands(&plot);
    QCPGraph* strip = new StripGraph(plot.xAxis, plot.yAxis, bands);
    QSharedPointer<QCPGraphDataContainer> data(new QCPGraphDataContainer);
    const int count = 12000; // some 19 points to a pixel
    for (int i = 0; i < count; ++i) {
        const double swing = 4.0 + 3.5 * std::sin(i * 2.0 * M_PI / 37.0); // over about two pixels
        data->add(QCPGraphData(i, 3.0 * std::sin(i / 1500.0) + (i % 2 ? swing : -swing)));
    }
    plot.xAxis->setRange(0, count - 1);
    plot.yAxis->setRange(-15, 15);
    plot.resize(701, 301);
    plot.show();
    QVERIFY(QTest::qWaitForWindowExposed(&plot));
    for (QCPGraph* graph : {strip, plot.addGraph()}) {
        graph->setData(data);
        graph->setPen(QPen(QColor(30, 90, 160)));
        graph->setAdaptiveSampling(false); // every point drawn
        graph->setAntialiased(false);
    }
    plot.graph(1)->setVisible(false);
    const QImage shown = onScreenAt(&plot, ratio);
    strip->setVisible(false);
    const QImage bare = onScreenAt(&plot, ratio);
    plot.graph(1)->setVisible(true);
    const QImage painted = onScreenAt(&plot, ratio);
    const QRect area = axisRectOn(shown, &plot);
    const Likeness likeness = compare(shown, painted, area);
    QVERIFY2(likeness.alike(), qPrintable(likeness.figures()));
    // Each device pixel column is drawn, over rows of its own: a column as wide as two
    // would cover the same rows as its neighbour.
    int sameAsNeighbour = 0;
    std::pair<int, int> previous(-1, -1);
    for (int x = area.left() + 1; x < area.right(); ++x) {
        std::pair<int, int> rows(-1, -1);
        for (int y = area.top(); y <= area.bottom(); ++y)
            if (inkOf(shown.pixel(x, y)) > 24 && inkOf(bare.pixel(x, y)) <= 24)
                rows = {rows.first < 0 ? y : rows.first, y};
        QVERIFY2(rows.first >= 0, qPrintable(QString("device pixel column %1 left out").arg(x)));
        sameAsNeighbour += rows == previous;
        previous = rows;
    }
    QVERIFY2(
        sameAsNeighbour < area.width() / 8,
        qPrintable(
            QString("%1 device pixel columns cover the same rows as their neighbour").arg(sameAsNeighbour)));
    plot.graph(1)->setVisible(false);
    strip->setVisible(true);
    const int leftOver = compare(withoutPictures(&plot, ratio), bare, area).unlike;
    QVERIFY2(leftOver <= likeness.inked / 100,
             qPrintable(QString("%1 pixels drawn without the pictures").arg(leftOver)));
}

UWB_TEST_MAIN(TestWidgetPlot2D)
#include "tst_widgetplot2d.moc"
