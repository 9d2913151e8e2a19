#include "widgetplot2d.h"

#include "ui_widgetplot2d.h"

#include "AtomicSave.h"
#include "SavePlace.h"
#include "StripGraph.h"

#include <QBuffer>
#include <QCheckBox>
#include <QColorDialog>
#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QTreeWidgetItem>

#include <qcustomplot.h>

#include <algorithm>
#include <cmath>

namespace {

const char* const kColorProperty = "graphColor";

// The widest texts a value cell shows (QString::number(v, 'g', 6)): a value of single precision,
// as the curves' measurements are, or a double however far from 0.
const char* const kWidestValues[] = {"-0.000888888", "-8.88888e-308", "-888888"};

QString colorButtonStyle(const QColor& c) {
    return QStringLiteral("QPushButton {background-color:rgb(%1,%2,%3);border: none;}")
        .arg(c.red())
        .arg(c.green())
        .arg(c.blue());
}

void setButtonColor(QPushButton* button, const QColor& color) {
    QPalette pal = button->palette();
    pal.setColor(QPalette::Button, color);
    button->setPalette(pal);
    button->setAutoFillBackground(true);
    button->setFlat(true);
}

// As QCPAxis::rescale: a range without extent (one value, or all equal) keeps the axis's
// span, centred on it.
void fitAxis(QCPAxis* axis, double lower, double upper) {
    QCPRange range(lower, upper);
    if (!QCPRange::validRange(range)) {
        const double centre = (range.lower + range.upper) * 0.5;
        const double span = axis->range().size();
        range = QCPRange(centre - span / 2.0, centre + span / 2.0);
    }
    axis->setRange(range);
}

} // namespace

WidgetPlot2D::WidgetPlot2D(QWidget* parent)
    : WidgetPlot2D(parent, QTime::currentTime().msecsSinceStartOfDay()) {}

WidgetPlot2D::WidgetPlot2D(QWidget* parent, int originMsecsOfDay)
    : QWidget(parent), ui(new Ui::WidgetPlot2D) {
    time = QTime::fromMSecsSinceStartOfDay(originMsecsOfDay);
    m_clock.start();
    m_originSecondsOfDay = originMsecsOfDay / 1000.0;

    getColor = [](QWidget* p, const QColor& initial) { return QColorDialog::getColor(initial, p, QString()); };
    getSaveFileName = [](QWidget* p, const QString& caption, const QString& dir, const QString& filter) {
        return QFileDialog::getSaveFileName(p, caption, dir, filter);
    };
    warning = [](QWidget* p, const QString& title, const QString& text) {
        QMessageBox::warning(p, title, text, QMessageBox::Yes, QMessageBox::Yes);
    };
    outputFolder = QCoreApplication::applicationDirPath() + QStringLiteral("/output");

    ui->setupUi(this);
    // Shares the curve list's cell: its width is the list's preferred width (fitCurveList).
    m_listWidth = new QSpacerItem(0, 0, QSizePolicy::Preferred, QSizePolicy::Minimum);
    ui->frameLayout->addItem(m_listWidth, 0, 1);
    initQCP();
    initWidget();

    ui->horizontalScrollBar->setRange(0, 0);
    connect(ui->horizontalScrollBar, SIGNAL(valueChanged(int)), this, SLOT(horzScrollBarChanged(int)));

    ui->customPlot->yAxis->setRange(-20, 20);
    ui->customPlot->replot(QCustomPlot::rpRefreshHint);
}

WidgetPlot2D::~WidgetPlot2D() { delete ui; }

qint64 WidgetPlot2D::elapsedMsecs() const { return m_clock.elapsed(); }

void WidgetPlot2D::initQCP() {
    QCustomPlot* plot = ui->customPlot;
    plot->xAxis->setTicks(true);
    plot->xAxis->setTickLabels(true);
    plot->yAxis->setTicks(true);
    plot->yAxis->setTickLabels(true);
    plot->xAxis->grid()->setVisible(true);
    plot->yAxis->grid()->setVisible(true);
    plot->xAxis->grid()->setSubGridVisible(false);
    plot->yAxis->grid()->setSubGridVisible(false);

    plot->xAxis2->setVisible(true);
    plot->yAxis2->setVisible(true);
    plot->yAxis2->setTicks(true);
    plot->yAxis2->setTickLabels(true);
    connect(plot->xAxis, SIGNAL(rangeChanged(QCPRange)), plot->xAxis2, SLOT(setRange(QCPRange)));
    connect(plot->yAxis, SIGNAL(rangeChanged(QCPRange)), plot->yAxis2, SLOT(setRange(QCPRange)));

    setTheme(Qt::black, Qt::white);
    plot->setInteractions(QCP::iRangeDrag | QCP::iRangeZoom);

    QSharedPointer<QCPAxisTickerTime> ticker(new QCPAxisTickerTime);
    ticker->setTimeFormat(QStringLiteral("%h:%m:%s.%z "));
    plot->xAxis->setTicker(ticker);

    plot->axisRect()->setupFullAxesBox(false);
    // The chart shows no legend; entries in the hidden one would still be measured, text
    // and all, at every replot.
    plot->setAutoAddPlottableToLegend(false);
    m_bands = new StripBands(plot);
    connect(plot, &QCustomPlot::beforeReplot, this, &WidgetPlot2D::prepareReplot);
    plot->replot(QCustomPlot::rpRefreshHint);
}

void WidgetPlot2D::initWidget() {
    ui->timeAxisSpin->setValue(20);

    ui->themeCombo->addItem(tr("亮色"));
    ui->themeCombo->addItem(tr("暗色"));
    ui->themeCombo->addItem(tr("自定义"));
    connect(ui->themeCombo, SIGNAL(currentIndexChanged(int)), this, SLOT(changePlotTheme()));

    setButtonColor(ui->axisColorPBtn, Qt::black);
    connect(ui->axisColorPBtn, SIGNAL(clicked()), this, SLOT(changePlotTheme()));
    setButtonColor(ui->backgroundColorPBtn, Qt::white);
    connect(ui->backgroundColorPBtn, SIGNAL(clicked()), this, SLOT(changePlotTheme()));

    connect(ui->clearPBtn, SIGNAL(clicked()), this, SLOT(plotOperation()));
    connect(ui->fullShowPBtn, SIGNAL(clicked()), this, SLOT(plotOperation()));
    connect(ui->savePBtn, SIGNAL(clicked()), this, SLOT(plotOperation()));
    connect(ui->pausePBtn, SIGNAL(clicked()), this, SLOT(plotOperation()));

    ui->treeWidget->installEventFilter(this);
    ui->treeWidget->viewport()->installEventFilter(this);
}

void WidgetPlot2D::initGraphName(QStringList names) {
    // Shared by every chart of the process, so the colour sequence runs on from chart to chart.
    static int r = 0;
    static int g = 0;
    static int b = 0;

    QTreeWidget* tree = ui->treeWidget;
    tree->setColumnCount(3);
    tree->setHeaderLabels({tr("名称"), tr("值"), tr("颜色")});
    tree->header()->setVisible(true);
    for (int c = 0; c < 3; ++c)
        tree->headerItem()->setTextAlignment(c, Qt::AlignLeft | Qt::AlignVCenter);
    tree->header()->setCascadingSectionResizes(false);
    tree->header()->setHighlightSections(false);
    tree->header()->setStretchLastSection(true);

    QCustomPlot* plot = ui->customPlot;
    for (const QString& name : names) {
        // A second call appends: its names map to the graphs it creates.
        const int index = plot->graphCount();
        auto* item = new QTreeWidgetItem(tree);

        auto* check = new QCheckBox(name);
        check->setChecked(false);
        connect(check, SIGNAL(stateChanged(int)), this, SLOT(changeGraphVisible()));
        tree->setItemWidget(item, 0, check);
        isShowCheckBoxVector.append(check);
        m_curveNames.append(name);
        check->installEventFilter(this);

        auto* label = new QLabel(QStringLiteral("0"));
        label->setFont(QFont(QStringLiteral("Courier")));
        tree->setItemWidget(item, 1, label);
        valueLabelVector.append(label);
        label->installEventFilter(this);

        r += 150;
        g += 50;
        b += 20;
        if (r > 255)
            r -= 255;
        if (g > 255)
            g -= 255;
        if (b > 255)
            b -= 255;
        const QColor color(r, g, b, 255);

        auto* colorButton = new QPushButton;
        colorButton->setStyleSheet(colorButtonStyle(color));
        colorButton->setProperty(kColorProperty, color);
        colorButton->setFixedSize(30, 18);
        connect(colorButton, SIGNAL(clicked()), this, SLOT(changeGraphColor()));
        tree->setItemWidget(item, 2, colorButton);
        GraphColorPushButtonVector.append(colorButton);

        QCPGraph* graph = new StripGraph(plot->xAxis, plot->yAxis, m_bands);
        graph->setName(QStringLiteral("Graph %1").arg(plot->graphCount())); // as QCustomPlot names its own
        graph->setPen(QPen(color));
        graph->setVisible(false);
        m_history.emplace_back();
        graph->setData(m_history.back().raw());

        nameToGraphMap[name] = index;
        valueVector.append(0);
    }
    fitCurveList();
}

void WidgetPlot2D::fitCurveList() {
    if (m_curveNames.isEmpty())
        return;
    QTreeWidget* tree = ui->treeWidget;
    QHeaderView* header = tree->header();
    const int headerMargin = header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
    auto caption = [&](int column) {
        return header->fontMetrics().horizontalAdvance(tree->headerItem()->text(column)) + 2 * headerMargin;
    };
    // A name ends a character before its value.
    const int gap = tree->fontMetrics().averageCharWidth();
    // The first column begins with the branch area, which its check boxes do not get.
    const int branch = tree->rootIsDecorated() ? tree->indentation() : 0;
    m_nameWidth = caption(0);
    for (int i = 0; i < isShowCheckBoxVector.size() && i < m_curveNames.size(); ++i) {
        QCheckBox* check = isShowCheckBoxVector[i];
        if (check->text() != m_curveNames[i])
            check->setText(m_curveNames[i]);
        const int hint = check->sizeHint().width();
        // What the column holds besides the name's text: branch area, box, gap.
        m_nameChrome = branch + hint - check->fontMetrics().horizontalAdvance(m_curveNames[i]) + gap;
        m_nameWidth = std::max(m_nameWidth, branch + hint + gap);
    }
    m_valueWidth = caption(1);
    for (const QLabel* label : qAsConst(valueLabelVector)) {
        const QMargins margins = label->contentsMargins();
        const int around = margins.left() + margins.right() + 2 * label->margin() + gap;
        for (const char* text : kWidestValues)
            m_valueWidth =
                std::max(m_valueWidth, label->fontMetrics().horizontalAdvance(QLatin1String(text)) + around);
    }
    m_colourWidth = caption(2);
    for (const QPushButton* button : qAsConst(GraphColorPushButtonVector))
        m_colourWidth = std::max(m_colourWidth, button->minimumWidth());
    // The list's preferred width: the chart's layout gives it that much where the chart is wide
    // enough, else less, down to the list's least width.
    const int wanted = 2 * tree->frameWidth() + tree->verticalScrollBar()->sizeHint().width() + m_nameWidth +
                       m_valueWidth + m_colourWidth;
    m_listWidth->changeSize(wanted, 0, QSizePolicy::Preferred, QSizePolicy::Minimum);
    ui->frameLayout->invalidate();
    placeCurveColumns();
}

void WidgetPlot2D::placeCurveColumns() {
    if (m_curveNames.isEmpty())
        return;
    QTreeWidget* tree = ui->treeWidget;
    // Until the list is laid out its width says nothing: the names stay whole.
    const int room =
        tree->isVisible() ? tree->viewport()->width() - m_valueWidth - m_colourWidth : m_nameWidth;
    const int nameWidth = std::max(0, std::min(m_nameWidth, room));
    tree->setColumnWidth(0, nameWidth);
    tree->setColumnWidth(1, m_valueWidth);
    tree->setColumnWidth(2, m_colourWidth);
    if (nameWidth == m_nameWidth) {
        for (int i = 0; i < isShowCheckBoxVector.size() && i < m_curveNames.size(); ++i)
            if (isShowCheckBoxVector[i]->text() != m_curveNames[i])
                isShowCheckBoxVector[i]->setText(m_curveNames[i]);
        return;
    }
    const int textWidth = nameWidth - m_nameChrome;
    for (int i = 0; i < isShowCheckBoxVector.size() && i < m_curveNames.size(); ++i) {
        QCheckBox* check = isShowCheckBoxVector[i];
        const QString shown = check->fontMetrics().elidedText(m_curveNames[i], Qt::ElideRight, textWidth);
        if (check->text() != shown)
            check->setText(shown);
    }
}

void WidgetPlot2D::scheduleCurveListFit() {
    // Once the change has reached every row.
    if (m_curveListFitPending)
        return;
    m_curveListFitPending = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_curveListFitPending = false;
            fitCurveList();
        },
        Qt::QueuedConnection);
}

void WidgetPlot2D::changeEvent(QEvent* event) {
    switch (event->type()) {
    case QEvent::FontChange:
    case QEvent::StyleChange:
    case QEvent::LanguageChange:
        scheduleCurveListFit();
        break;
    default:
        break;
    }
    QWidget::changeEvent(event);
}

bool WidgetPlot2D::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::Resize:
    case QEvent::Show:
        if (watched == ui->treeWidget->viewport())
            placeCurveColumns();
        break;
    case QEvent::FontChange:
    case QEvent::StyleChange:
        scheduleCurveListFit();
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

void WidgetPlot2D::addData(QString name, double data) {
    if (m_paused)
        return;

    QCustomPlot* plot = ui->customPlot;
    const auto found = nameToGraphMap.constFind(name);
    if (found == nameToGraphMap.constEnd() || *found >= plot->graphCount() || *found >= valueVector.size() ||
        *found >= int(m_history.size())) {
        qDebug() << "未注册的曲线" << name;
        return;
    }
    const int index = *found;

    // Process-wide: every chart shares the time base and the rate count.
    static bool firstCall = true;
    static double start = 0;
    static double lastFpsKey = 0;
    static int frameCount = 0;

    // Time of day in seconds from a monotonic clock: Clear does not move it back.
    const double key = m_originSecondsOfDay + elapsedMsecs() / 1000.0;

    // A chart built after midnight, or after the clock was put back, reads a smaller time of
    // day than the charts before it: the time base and the rate count start again with it, or
    // its status would wait for the old time of day to come round.
    if (firstCall || key < lastFpsKey) {
        start = m_originSecondsOfDay;
        lastFpsKey = key;
        frameCount = 0;
        firstCall = false;
    }
    const int span = ui->timeAxisSpin->value();

    plot->xAxis->grid()->setSubGridVisible(ui->subGridCheck->isChecked());
    plot->yAxis->grid()->setSubGridVisible(ui->subGridCheck->isChecked());
    plot->xAxis->setRange(key - span, key);

    ui->horizontalScrollBar->setRange(int(start), int(key));
    ui->horizontalScrollBar->setPageStep(1);
    ui->horizontalScrollBar->setValue(int(key));

    m_history[size_t(index)].add(key, data);
    ++m_valueCount;
    if (!std::isnan(data)) {
        m_valueMin = m_haveValues ? std::min(m_valueMin, data) : data;
        m_valueMax = m_haveValues ? std::max(m_valueMax, data) : data;
        m_haveValues = true;
    }
    // The axes follow the data once per replot, however many values came in (rescaleToData).
    m_rescalePending = ui->autoRangeCheck->isChecked() || ui->fullShowCheck->isChecked();
    plot->replot(QCustomPlot::rpQueuedReplot);
    valueVector[index] = data;

    ++frameCount;

    if (key - lastFpsKey > 0.5) {
        const quint64 total = m_valueCount;
        ui->statusLabel->setText(QStringLiteral("%1 FPS, Total Data points: %2")
                                     .arg(frameCount / (key - lastFpsKey), 0, 'f', 0)
                                     .arg(total));
        lastFpsKey = key;
        frameCount = 0;
        for (int i = 0; i < valueLabelVector.size() && i < valueVector.size(); ++i)
            valueLabelVector[i]->setText(QString::number(valueVector[i], 'g', 6));
    }
}

void WidgetPlot2D::prepareReplot() {
    rescaleToData();
    chooseSeries();
}

void WidgetPlot2D::rescaleToData() {
    if (!m_rescalePending)
        return;
    m_rescalePending = false;
    const bool whole = ui->fullShowCheck->isChecked();
    if (whole || ui->autoRangeCheck->isChecked())
        fitToHistory(whole);
}

void WidgetPlot2D::fitToHistory(bool timeToo) {
    // As QCustomPlot's rescaleAxes(false) over all graphs, hidden ones included, without
    // scanning the history: the value range is kept as the values come in, and the time
    // range runs from the first to the newest key of the curves' histories.
    QCustomPlot* plot = ui->customPlot;
    if (m_haveValues)
        fitAxis(plot->yAxis, m_valueMin, m_valueMax);
    if (!timeToo)
        return;
    bool any = false;
    double first = 0;
    double last = 0;
    for (const CurveHistory& history : m_history) {
        if (history.isEmpty())
            continue;
        first = any ? std::min(first, history.firstKey()) : history.firstKey();
        last = any ? std::max(last, history.lastKey()) : history.lastKey();
        any = true;
    }
    if (any)
        fitAxis(plot->xAxis, first, last);
}

void WidgetPlot2D::chooseSeries() {
    // About two points per pixel column: where the raw values are that sparse the plot draws
    // each of them; where they are denser it gets the smallest and largest value per bucket of
    // about a pixel, which is what QCustomPlot would reduce them to while drawing, so the
    // picture stays the same while a redraw no longer grows with the history.
    QCustomPlot* plot = ui->customPlot;
    const QCPRange range = plot->xAxis->range();
    const int maxPoints = 2 * std::max(plot->axisRect()->width(), 100) + 2;
    for (int i = 0; i < plot->graphCount() && i < int(m_history.size()); ++i) {
        QSharedPointer<QCPGraphDataContainer> series = m_history[size_t(i)].seriesFor(range, maxPoints);
        if (plot->graph(i)->data() != series)
            plot->graph(i)->setData(series);
    }
}

void WidgetPlot2D::horzScrollBarChanged(int value) {
    if (ui->fullShowCheck->isChecked())
        return;
    ui->customPlot->xAxis->setRange(value - ui->timeAxisSpin->value(), value);
    ui->customPlot->replot(QCustomPlot::rpRefreshHint);
}

void WidgetPlot2D::changeGraphVisible() {
    QCustomPlot* plot = ui->customPlot;
    for (int i = 0; i < isShowCheckBoxVector.size() && i < plot->graphCount(); ++i)
        plot->graph(i)->setVisible(isShowCheckBoxVector[i]->isChecked());
}

void WidgetPlot2D::changeGraphColor() {
    auto* button = qobject_cast<QPushButton*>(sender());
    if (!button)
        return;
    const QColor color = getColor(this, Qt::white);
    if (!color.isValid())
        return;
    button->setStyleSheet(colorButtonStyle(color));
    button->setProperty(kColorProperty, color);

    QCustomPlot* plot = ui->customPlot;
    for (int i = 0; i < GraphColorPushButtonVector.size() && i < plot->graphCount(); ++i)
        plot->graph(i)->setPen(QPen(GraphColorPushButtonVector[i]->property(kColorProperty).value<QColor>()));
    plot->replot(QCustomPlot::rpRefreshHint);
}

void WidgetPlot2D::setTheme(QColor axisColor, QColor backgroundColor) {
    setButtonColor(ui->axisColorPBtn, axisColor);
    setButtonColor(ui->backgroundColorPBtn, backgroundColor);

    QCustomPlot* plot = ui->customPlot;
    const QPen pen(QBrush(axisColor), 1.0, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
    for (QCPAxis* axis : {plot->xAxis, plot->yAxis, plot->xAxis2, plot->yAxis2}) {
        axis->setLabelColor(axisColor);
        axis->setTickLabelColor(axisColor);
        axis->setBasePen(pen);
        axis->setTickPen(pen);
        axis->setSubTickPen(pen);
    }
    plot->setBackground(QBrush(backgroundColor, Qt::SolidPattern));
    plot->axisRect()->setBackground(QBrush(backgroundColor, Qt::SolidPattern));
    plot->replot(QCustomPlot::rpRefreshHint);
}

void WidgetPlot2D::changePlotTheme() {
    QObject* from = sender();
    if (from == ui->themeCombo) {
        switch (ui->themeCombo->currentIndex()) {
        case 0:
            setTheme(Qt::black, Qt::white);
            break;
        case 1:
            setTheme(Qt::white, Qt::black);
            break;
        case 2:
            setTheme(ui->axisColorPBtn->palette().color(QPalette::Button),
                     ui->backgroundColorPBtn->palette().color(QPalette::Button));
            break;
        default:
            break;
        }
        return;
    }
    auto* button = qobject_cast<QPushButton*>(from);
    if (!button)
        return;
    const QColor color = getColor(this, Qt::white);
    if (!color.isValid())
        return;
    setButtonColor(button, color);
    setTheme(ui->axisColorPBtn->palette().color(QPalette::Button),
             ui->backgroundColorPBtn->palette().color(QPalette::Button));
    ui->themeCombo->setCurrentIndex(2);
}

void WidgetPlot2D::plotOperation() {
    // The buttons are told apart by object, not by their (translated) text.
    QObject* from = sender();
    QCustomPlot* plot = ui->customPlot;
    if (from == ui->clearPBtn) {
        m_haveValues = false;
        m_rescalePending = false;
        m_valueCount = 0;
        for (int i = 0; i < plot->graphCount(); ++i) {
            if (i < int(m_history.size())) {
                m_history[size_t(i)].clear();
                plot->graph(i)->setData(m_history[size_t(i)].raw());
            }
            plot->replot(QCustomPlot::rpRefreshHint);
            time = QTime::currentTime();
            qDebug() << "当前时间" << time;
        }
    } else if (from == ui->fullShowPBtn) {
        fitToHistory(true);
        plot->replot(QCustomPlot::rpRefreshHint);
    } else if (from == ui->savePBtn) {
        savePlotPng();
    } else if (from == ui->pausePBtn) {
        setPaused(!m_paused);
    }
}

void WidgetPlot2D::setPaused(bool paused) {
    m_paused = paused;
    ui->pausePBtn->setText(paused ? tr("开始") : tr("暂停"));
}

// Made as every folder the program makes: a run as root leaves it to the owner of the folder it
// is made in, and makes it through another user's link only where that user could.
bool WidgetPlot2D::isDirExist(QString fullPath) {
    return saveplace::NewFilesFolder(QFile::encodeName(fullPath)).isThere();
}

void WidgetPlot2D::savePlotPng() {
    const QString folder = outputFolder;
    if (!isDirExist(folder)) {
        const QString text = tr("保存文件目录未找到!");
        qDebug() << text;
        warning(this, QStringLiteral("warning"), text);
    }
    const QString fileName =
        getSaveFileName(this, tr("保存波形数据"), folder, QStringLiteral("Save Picture (*.png *jpg)"));
    if (fileName.isNull())
        return;
    // Drawn in memory, 1280 x 800 pixels at 255 dots per inch, then saved as every file the
    // program writes at a path it is given: the chosen name may be a FIFO (opening it would wait
    // for ever), a link to a device, or a file the user may not write. A typed name whose folder
    // is not there (a typo) makes no folders.
    QImage picture = ui->customPlot->toPixmap(1280, 800, 1.0).toImage();
    const int dotsPerMeter = int(255 / 0.0254);
    picture.setDotsPerMeterX(dotsPerMeter);
    picture.setDotsPerMeterY(dotsPerMeter);
    QByteArray png;
    QBuffer buffer(&png);
    SaveProblem problem = SaveProblem::WriteFailed;
    if (buffer.open(QIODevice::WriteOnly) && picture.save(&buffer, "PNG") &&
        saveFileAtomically(fileName, png, &problem, MissingFolder::Refused))
        return;
    QString text;
    switch (problem) {
    case SaveProblem::NoFolder:
        warning(this, QStringLiteral("warning"),
                tr("文件夹\"%1\"不存在, 图片未保存")
                    .arg(QDir::toNativeSeparators(QFileInfo(fileName).absolutePath())));
        return;
    case SaveProblem::NotRegular:
        text = tr("\"%1\"不是普通文件, 图片未保存");
        break;
    case SaveProblem::NotWritable:
        text = tr("没有写入\"%1\"的权限, 图片未保存");
        break;
    default:
        text = tr("图片未能写入\"%1\"");
        break;
    }
    warning(this, QStringLiteral("warning"), text.arg(QDir::toNativeSeparators(fileName)));
}
