// Minimal version of the firmware update window; see the header.
#include "Upgrade.h"

#include <QLabel>
#include <QVBoxLayout>

Upgrade::Upgrade(QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("硬件升级"), this));
    resize(400, 300);
    setAttribute(Qt::WA_QuitOnClose, false);
    setWindowFlags(Qt::FramelessWindowHint);
}

Upgrade::~Upgrade() = default;

void Upgrade::showView() { show(); }

void Upgrade::setOTAremoteIP() {}

void Upgrade::processOTAData(uint8_t* buf, int cmd_type) {
    // Answers only for a loaded image; none can be loaded yet.
    if (!m_firmwareload || !buf || cmd_type == 0)
        return;
}

void Upgrade::processOTAData(quint64 s_longaddr, QString client, uint8_t* buf, int cmd_type) {
    if (!m_firmwareload || !buf || cmd_type == 0 || client.isEmpty() || s_longaddr == 0)
        return;
}
