/*
 * Builds the JSON text of one position report. A root "tag" object holds the command pair and
 * "tag_info", which carries id, time, sequence, the solved coordinates, alarm, battery and charge
 * status, acceleration and heart rate. twrReportCarrier puts that text into a CommunicationData_t.
 */
#include "TwrJsonReport.h"

#include <QJsonDocument>
#include <QJsonObject>

QString twrReportTime(const QDateTime& when) {
    // Hours and minutes are joined by a dot and there are no seconds, so reports within one minute
    // carry the same time.
    return when.toString(QStringLiteral("yyyy-MM-dd hh.mm"));
}

QByteArray twrJsonReport(const hd_twrpara_t& record, const QString& cmd_type, const QString& cmd,
                         const QDateTime& when) {
    const hd_twrpara_t::hw_t& hw = record.hw;

    QJsonObject command;
    command.insert(QStringLiteral("cmd_type"), cmd_type);
    command.insert(QStringLiteral("cmd"), cmd);

    QJsonObject coord;
    // Coordinates come from the software solution (sw), every other field from the hardware
    // record.
    coord.insert(QStringLiteral("x"), record.sw.pos_loc.x);
    coord.insert(QStringLiteral("y"), record.sw.pos_loc.y);
    coord.insert(QStringLiteral("z"), record.sw.pos_loc.z);

    QJsonObject acc;
    acc.insert(QStringLiteral("tag_acc_x"), int(hw.sensor.a_x));
    acc.insert(QStringLiteral("tag_acc_y"), int(hw.sensor.a_y));
    acc.insert(QStringLiteral("tag_acc_z"), int(hw.sensor.a_z));

    QJsonObject info;
    info.insert(QStringLiteral("tagID"), int(hw.tagid));
    info.insert(QStringLiteral("time"), twrReportTime(when));
    info.insert(QStringLiteral("seq"), int(hw.seq));
    info.insert(QStringLiteral("coord"), coord);
    info.insert(QStringLiteral("is_alarm"), hw.is_alarm);
    info.insert(QStringLiteral("is_lowbattery"), hw.is_lowbattery);
    info.insert(QStringLiteral("charge_state"), hw.charge_state);
    info.insert(QStringLiteral("battery_val"), double(hw.battery_val));
    info.insert(QStringLiteral("acc"), acc);
    info.insert(QStringLiteral("heartrate"), int(hw.heartrate));

    QJsonObject tag;
    tag.insert(QStringLiteral("cmd"), command);
    tag.insert(QStringLiteral("tag_info"), info);

    QJsonObject root;
    root.insert(QStringLiteral("tag"), tag);
    // Indented output spans several lines rather than one compact line.
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

CommunicationData_t twrReportCarrier(const QByteArray& text) {
    CommunicationData_t data;
    // Passes the text's data pointer and byte length.
    setCommunicationData(&data, text.constData(), text.size());
    return data;
}
