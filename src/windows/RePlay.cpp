#include "RePlay.h"
#include "ui_RePlay.h"

#include <QCloseEvent>

#include "Loc_CoreLayor.h"
#include "Loc_client.h"
#include "Pthread_ReplayLog.h"
#include "UiLanguage.h"

namespace {

QString autoText() {
    return uiText("RePlay", "自动模式读取");
}

QString manualText() {
    return uiText("RePlay", "手动模式读取");
}

Pthread_ReplayLog* worker() {
    LocClient* client = Loc_CoreLayor::locClient();
    return client ? client->t_ReplayLog : nullptr;
}

} // namespace

RePlay::RePlay(QWidget* parent) : QWidget(parent), ui(new Ui::RePlay) {
    ui->setupUi(this);
    setAttribute(Qt::WA_QuitOnClose, false);
    setWindowFlags(Qt::FramelessWindowHint);
    // Named in the task bar as in its header.
    setWindowTitle(ui->label_4->text().trimmed());
    RePlay_SetAutoMode(true);
}

RePlay::~RePlay() { delete ui; }

void RePlay::RePlay_Open(const QString& path) {
    RePlay_SetAutoMode(true);
    Pthread_ReplayLog* w = worker();
    if (w) {
        // One replay at a time, the one chosen last: the one playing ends now, a request still
        // waiting is dropped, and this one is played even after an earlier close.
        w->stopAll();
        w->acceptRequests();
        w->setAutoPlayMode(true);
        w->m_replay = true;
    }
    if (w && !m_progressConnected) {
        connect(w, &Pthread_ReplayLog::replayStarted, this, &RePlay::replayStarted);
        connect(w, &Pthread_ReplayLog::progressChanged, this, &RePlay::updateProgress);
        m_progressConnected = true;
    }
    // Without a worker nothing plays; the window still names what was chosen.
    if (!w)
        replayStarted(path);
    show();
}

void RePlay::replayStarted(const QString& path) {
    // Reached in the order of the worker's signals: every line of the replay this one ended has
    // been handled, so the window and the copy log never name a file whose lines are not the
    // ones playing.
    ui->lineEdit->setText(path);
    updateProgress(0, 0);
    if (LocClient* client = Loc_CoreLayor::locClient())
        client->_dbg_log2logCreate();
}

void RePlay::RePlay_SetAutoMode(bool automatic) {
    m_autoPlayMode = automatic;
    ui->lineEdit_2->setText(automatic ? autoText() : manualText());
    ui->sliderProgress->setEnabled(!automatic);
}

void RePlay::updateProgress(int value, int max) {
    // Setting the slider does not count as the user's dragging: no seek follows.
    ui->sliderProgress->setMaximum(max);
    ui->sliderProgress->setValue(value);
    ui->labelProgress->setText(QStringLiteral("%1/%2").arg(value).arg(max));
}

void RePlay::on_sliderProgress_sliderMoved(int position) {
    if (Pthread_ReplayLog* w = worker())
        w->setReplayPosition(position);
}

void RePlay::on_pushButton_mode_clicked() {
    // The window's own mode decides, not the field: the field shows the mode in the language in
    // force when it was set, and a language switch changes the texts at once, so comparing them
    // would read a press as the other one. Only a text the user typed into the field is read:
    // manual when it holds exactly the automatic text, automatic otherwise.
    const QLineEdit* field = ui->lineEdit_2;
    const bool toManual = field->isModified() ? field->text() == autoText() : m_autoPlayMode;
    RePlay_SetAutoMode(!toManual);
    if (Pthread_ReplayLog* w = worker())
        w->setAutoPlayMode(m_autoPlayMode);
}

void RePlay::stopReplay() {
    if (Pthread_ReplayLog* w = worker()) {
        // Stops the running replay now and drops the ones queued behind it, which would
        // otherwise play with this window hidden.
        w->stopAll();
        w->m_totalLines = 0;
        w->m_currentLine = 0;
        w->setAutoPlayMode(true);
        w->m_manualSeek = false;
    }
}

void RePlay::closeEvent(QCloseEvent* event) {
    // Whatever closes the window: a replay hidden from the user could no longer be stopped. A
    // window never shown (each menu bar's own, closed as it is made) has no replay to stop.
    if (isVisible())
        stopReplay();
    QWidget::closeEvent(event);
}

void RePlay::on_pushButton_close_clicked() { close(); }

void RePlay::on_pushButton_close_2_clicked() { on_pushButton_close_clicked(); }
