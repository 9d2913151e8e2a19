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

    Ui::WidgetPlot2D* ui;
    QVector<QCheckBox*> isShowCheckBoxVector;
    QVector<QLabel*> valueLabelVector;
    QVector<QPushButton*> GraphColorPushButtonVector;
    QMap<QString, int> nameToGraphMap;
    QVector<double> valueVector;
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
