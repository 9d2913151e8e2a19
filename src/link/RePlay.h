// Log replay control window: file name, read mode, progress and the stop buttons.
//
// Minimal version: the controls are built in code; the designed form comes with the replay window.
#pragma once

#include <QString>
#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;

class RePlay : public QWidget {
    Q_OBJECT

public:
    explicit RePlay(QWidget* parent = nullptr);
    ~RePlay() override;

    // Arms the replay worker for path, opens a fresh replay copy log and shows the window.
    void RePlay_Open(const QString& path);
    void RePlay_SetAutoMode(bool automatic);

public slots:
    void updateProgress(int value, int max);

private slots:
    void on_sliderProgress_sliderMoved(int position);
    void on_pushButton_mode_clicked();
    void on_pushButton_close_clicked();
    void on_pushButton_close_2_clicked();

private:
    bool m_progressConnected = false;
    bool m_autoPlayMode = true;
    QLineEdit* m_modeEdit;
    QLineEdit* m_pathEdit;
    QSlider* m_slider;
    QLabel* m_progressLabel;
};
