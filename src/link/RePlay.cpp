// Minimal version of the replay window; see the header.
#include "RePlay.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>

#include "Loc_CoreLayor.h"
#include "Loc_client.h"
#include "Pthread_ReplayLog.h"

namespace {
// Looks the worker up on every use instead of keeping it, so a missing client yields null and each
// caller then leaves the worker alone.
Pthread_ReplayLog* worker() {
    LocClient* client = Loc_CoreLayor::locClient();
    return client ? client->t_ReplayLog : nullptr;
}
} // namespace

RePlay::RePlay(QWidget* parent) : QWidget(parent) {
    auto* layout = new QGridLayout(this);
    auto* title = new QLabel(QStringLiteral(" 日志回放"), this);
    auto* close2 = new QPushButton(this);
    close2->setObjectName(QStringLiteral("pushButton_close_2"));
    close2->setFixedSize(30, 30);
    close2->setIcon(QIcon(QStringLiteral(":/pic/close.png")));
    layout->addWidget(title, 0, 0, 1, 4);
    layout->addWidget(close2, 0, 4);
    layout->addWidget(new QLabel(QStringLiteral("日志读模式："), this), 1, 0);
    m_modeEdit = new QLineEdit(this);
    m_modeEdit->setObjectName(QStringLiteral("lineEdit_2"));
    layout->addWidget(m_modeEdit, 1, 1, 1, 4);
    layout->addWidget(new QLabel(QStringLiteral("日志文件名："), this), 2, 0);
    m_pathEdit = new QLineEdit(this);
    m_pathEdit->setObjectName(QStringLiteral("lineEdit"));
    layout->addWidget(m_pathEdit, 2, 1, 1, 4);
    layout->addWidget(new QLabel(QStringLiteral("日志进度条："), this), 3, 0);
    m_slider = new QSlider(Qt::Horizontal, this);
    m_slider->setObjectName(QStringLiteral("sliderProgress"));
    layout->addWidget(m_slider, 3, 1, 1, 3);
    m_progressLabel = new QLabel(QStringLiteral("TextLabel"), this);
    m_progressLabel->setObjectName(QStringLiteral("labelProgress"));
    layout->addWidget(m_progressLabel, 3, 4);
    auto* mode = new QPushButton(QStringLiteral("切换模式"), this);
    mode->setObjectName(QStringLiteral("pushButton_mode"));
    auto* close = new QPushButton(QStringLiteral("退出"), this);
    close->setObjectName(QStringLiteral("pushButton_close"));
    layout->addWidget(mode, 5, 1, 1, 2);
    layout->addWidget(close, 5, 3);
    resize(447, 160);
    // Binds each on_<objectName>_<signal> slot by name, so the object names set above must match
    // the slot names; renaming either side leaves that control unconnected without any error.
    QMetaObject::connectSlotsByName(this);

    // Closing this window does not end the application even when it is the last one shown. Being
    // frameless, it offers its own close buttons.
    setAttribute(Qt::WA_QuitOnClose, false);
    setWindowFlags(Qt::FramelessWindowHint);
    RePlay_SetAutoMode(true);
}

RePlay::~RePlay() = default;

// The window and the worker are both put into automatic mode and the replay is allowed before the
// copy log is created.
void RePlay::RePlay_Open(const QString& path) {
    m_pathEdit->setText(path);
    RePlay_SetAutoMode(true);
    Pthread_ReplayLog* w = worker();
    if (w) {
        w->m_autoPlayMode = true;
        w->m_replay = true;
    }
    if (LocClient* client = Loc_CoreLayor::locClient())
        client->_dbg_log2logCreate();
    // Connected only once, because a second connection on a later open would call updateProgress
    // twice for each change.
    if (w && !m_progressConnected) {
        connect(w, &Pthread_ReplayLog::progressChanged, this, &RePlay::updateProgress);
        m_progressConnected = true;
    }
    show();
}

void RePlay::RePlay_SetAutoMode(bool automatic) {
    m_autoPlayMode = automatic;
    m_modeEdit->setText(automatic ? QStringLiteral("自动模式读取") : QStringLiteral("手动模式读取"));
    // The slider seeks only in manual mode, so it is disabled while reading is automatic.
    m_slider->setEnabled(!automatic);
}

void RePlay::updateProgress(int value, int max) {
    // The maximum is set before the value so the value is not clamped to an older, smaller range.
    // For example, with a maximum of 100, a value of 250 of 500 would otherwise stick at 100.
    m_slider->setMaximum(max);
    m_slider->setValue(value);
    m_progressLabel->setText(QStringLiteral("%1/%2").arg(value).arg(max));
}

// sliderMoved fires only when the user drags the slider, not on setValue, so progress updates
// never trigger seeks.
void RePlay::on_sliderProgress_sliderMoved(int position) {
    if (Pthread_ReplayLog* w = worker())
        w->setReplayPosition(position);
}

void RePlay::on_pushButton_mode_clicked() {
    // The mode is toggled from the edit's text: the automatic label switches to manual, and any
    // other text switches to automatic.
    RePlay_SetAutoMode(m_modeEdit->text() != QStringLiteral("自动模式读取"));
    if (Pthread_ReplayLog* w = worker())
        w->m_autoPlayMode = m_autoPlayMode;
}

void RePlay::on_pushButton_close_clicked() {
    // Clearing m_replay ends the running replay, and the other fields return to their start
    // values.
    if (Pthread_ReplayLog* w = worker()) {
        w->m_replay = false;
        w->m_totalLines = 0;
        w->m_currentLine = 0;
        w->m_autoPlayMode = true;
        w->m_manualSeek = false;
    }
    close();
}

// The title-bar icon button does the same as the exit button.
void RePlay::on_pushButton_close_2_clicked() { on_pushButton_close_clicked(); }
