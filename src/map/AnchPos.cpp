// Minimal version of the anchor self-positioning dialog; see the header.
#include "AnchPos.h"

#include <QVBoxLayout>

#include "Title.h"

AnchPos::AnchPos(QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_titleBar = new Title(this);
    m_titleBar->setObjectName(QStringLiteral("widget"));
    layout->addWidget(m_titleBar);
    layout->addStretch(1);
    resize(900, 500);
    titleBarSettings();
    setAttribute(Qt::WA_QuitOnClose, false);
    setWindowFlags(Qt::FramelessWindowHint);
}

AnchPos::~AnchPos() = default;

void AnchPos::titleBarSettings() {
    m_titleBar->setTitleContent(QStringLiteral(" 基站自动定位"));
    m_titleBar->setButtonType(MIN_MAX_BUTTON);
    m_titleBar->setAttachedWindow(this);
}

void AnchPos::AnchPos_openView() { show(); }

void AnchPos::processAnchPosData(uint8_t* buf) {
    // The distance table comes with the dialog's own work; nothing is read yet.
    (void)buf;
}
