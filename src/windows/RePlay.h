// Log replay control window: file name, read mode and progress, the switch between automatic
// and manual reading, a slider to seek in manual mode, and the stop buttons.
//
// It drives the one replay worker of LocClient through the worker's control fields; the
// worker reports back only through progressChanged. Closing the shown window, by its buttons,
// by the window system or by close(), ends the replay: none plays on unseen.
#pragma once

#include <QString>
#include <QWidget>

class QCloseEvent;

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

protected:
    void closeEvent(QCloseEvent* event) override;

private slots:
    void on_sliderProgress_sliderMoved(int position);
    void on_pushButton_mode_clicked();
    void on_pushButton_close_clicked();
    void on_pushButton_close_2_clicked();

private:
    // Ends the running replay and drops the ones queued behind it.
    void stopReplay();

    Ui::RePlay* ui;
    bool m_progressConnected = false;
    // The mode in force, which the mode button toggles; the field only shows it.
    bool m_autoPlayMode = true;
};
