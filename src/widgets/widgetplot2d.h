// Real-time strip chart: named curves against a time-of-day axis, with a tree of
// the curves (visibility, latest value, colour), themes, a time window, automatic
// range, full view, pause, clear and PNG export.
#pragma once

#include <QColor>
#include <QElapsedTimer>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QTime>
#include <QVector>
#include <QWidget>

#include <functional>
#include <vector>

#include "CurveHistory.h"

class StripBands;

class QCheckBox;
class QLabel;
class QPushButton;
class QSpacerItem;

namespace Ui {
class WidgetPlot2D;
}

class WidgetPlot2D : public QWidget {
    Q_OBJECT
public:
    explicit WidgetPlot2D(QWidget* parent = nullptr);
    ~WidgetPlot2D() override;

    // Creates one hidden graph and one tree row per name, in list order.
    void initGraphName(QStringList names);

    // The blocking dialogs go through these hooks; the defaults open the standard
    // dialogs, a test answers them itself.
    std::function<QColor(QWidget* parent, const QColor& initial)> getColor;
    std::function<QString(QWidget* parent, const QString& caption, const QString& dir, const QString& filter)>
        getSaveFileName;
    std::function<void(QWidget* parent, const QString& title, const QString& text)> warning;

    // Folder the save dialog starts in; the program's directory followed by "/output".
    QString outputFolder;

public slots:
    void addData(QString name, double data);

protected:
    // A chart whose clock is driven from outside (a test): `originMsecsOfDay` stands for the
    // time of day at construction, from which elapsedMsecs() counts.
    WidgetPlot2D(QWidget* parent, int originMsecsOfDay);
    // Milliseconds since the chart was built; the time axis is derived from it.
    virtual qint64 elapsedMsecs() const;

    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private slots:
    void changeGraphVisible();
    void changeGraphColor();
    void plotOperation();
    void horzScrollBarChanged(int value);
    void changePlotTheme();

private:
    void initQCP();
    void initWidget();
    void setTheme(QColor axisColor, QColor backgroundColor);
    bool isDirExist(QString fullPath);
    void savePlotPng();
    void setPaused(bool paused);
    // Before a replot: fits the axes to the data when "auto range" or "whole history"
    // asked for it since the last replot, then hands each graph the series of its history
    // that suits the time range in view.
    void prepareReplot();
    void rescaleToData();
    void chooseSeries();
    // Fits the value axis to every value and, when `timeToo`, the time axis to the whole history.
    void fitToHistory(bool timeToo);
    // The curve list reads each row's name apart from its value: the name column as wide as the
    // longest name in the font in use, the value column as the widest value a row shows. The
    // list grows to hold them where the chart is wide enough; where it is narrower, the names are
    // elided, never the values. Done again when the names, the fonts, the style or
    // the language change (scheduleCurveListFit), the columns again when the list is resized.
    void fitCurveList();
    void scheduleCurveListFit();
    void placeCurveColumns();

    Ui::WidgetPlot2D* ui;
    QVector<QCheckBox*> isShowCheckBoxVector;
    QVector<QLabel*> valueLabelVector;
    QVector<QPushButton*> GraphColorPushButtonVector;
    QMap<QString, int> nameToGraphMap;
    QVector<double> valueVector;
    QStringList m_curveNames; // each row's whole name; its check box shows it elided where needed
    // The column widths that show every name and value whole, and what the name column holds
    // besides a name's text.
    int m_nameWidth = 0;
    int m_valueWidth = 0;
    int m_colourWidth = 0;
    int m_nameChrome = 0;
    bool m_curveListFitPending = false;
    QSpacerItem* m_listWidth = nullptr; // owned by the layout
    QTime time; // origin of the chart's clock; Clear restarts it

    QElapsedTimer m_clock; // monotonic, never restarted: the time axis never runs backwards
    double m_originSecondsOfDay = 0; // time of day of construction, seconds
    bool m_paused = false;
    bool m_rescalePending = false; // values came in with "auto range" or "whole history" ticked
    // Smallest and largest value (NaN left out) of all graphs since the last Clear.
    bool m_haveValues = false;
    double m_valueMin = 0;
    double m_valueMax = 0;
    // One per graph: what the graph draws is one of its series.
    std::vector<CurveHistory> m_history;
    StripBands* m_bands = nullptr; // owned by the plot
    quint64 m_valueCount = 0; // values since the last Clear, for the status line
};
