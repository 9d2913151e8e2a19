// Log replay control window: file name, read mode and progress, the switch between automatic
// and manual reading, a slider to seek in manual mode, and the stop buttons.
//
// It drives the one replay worker of LocClient through the worker's control fields; the
// worker reports back only through progressChanged.
#pragma once

#include <QString>
#include <QWidget>

namespace Ui {
class RePlay;
}

class RePlay : public QWidget {
    Q_OBJECT

public:
    explicit RePlay(QWidget* parent = nullptr);
    ~RePlay() override;

    // Ends the replay playing (if any), arms the replay worker and shows the window. The caller
    // then emits LocClient::Start_ReplayLog(path). When the worker starts the file, the window
    // names it and a fresh replay copy log is opened.
    void RePlay_Open(const QString& path);
    void RePlay_SetAutoMode(bool automatic);

public slots:
    void updateProgress(int value, int max);
    // The worker begins the file `path`.
    void replayStarted(const QString& path);

private slots:
    void on_sliderProgress_sliderMoved(int position);
    void on_pushButton_mode_clicked();
    void on_pushButton_close_clicked();
    void on_pushButton_close_2_clicked();

private:
    Ui::RePlay* ui;
    bool m_progressConnected = false;
    bool m_autoPlayMode = true;
};
