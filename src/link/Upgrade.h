// Firmware update window and the PC side of the over-the-air update exchange.
//
// Minimal version: the window and the two responders exist with their interfaces; no image
// can be loaded yet, so the responders answer nothing (a responder acts only for a loaded image).
#pragma once

#include <QString>
#include <QWidget>

#include <cstdint>

class Upgrade : public QWidget {
    Q_OBJECT

public:
    explicit Upgrade(QWidget* parent = nullptr);
    ~Upgrade() override;

    // Milliseconds since the epoch when the serial responder last handled a request; 0 at start.
    qint64 m_serial_update_timestamp = 0;

    void showView();
    void setOTAremoteIP();
    // Serial responder: buf is the firmware frame's payload, cmd_type its frame type.
    void processOTAData(uint8_t* buf, int cmd_type);
    // Network responder for a device on the UDP link.
    void processOTAData(quint64 s_longaddr, QString client, uint8_t* buf, int cmd_type);

private:
    bool m_firmwareload = false;
};
