// What a device settings page sends back for a field that a reply filled.
//
// A widget cannot always show the value a device reported: a spin box clamps it to its range,
// a double spin box rounds it to its decimals, a combo box has no item for it. Writing the
// page back would then change the device although the user touched nothing. So a reply that
// fills a field also leaves its raw value here, together with what the widget showed right
// after; when the page is written, a field that still shows exactly that sends the raw value,
// and a field the user changed since sends the widget's own value.
//
// GUI thread only; the widgets belong to the view's form and are watched, so one that is gone
// simply has no raw value any more.
#pragma once

#include <QHash>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QWidget>

class AoaRawValueKeeper {
public:
    // A reply just put `raw` into `field` (spin box, double spin box, combo box, line edit or
    // check box); the field's current state is taken as "untouched".
    void remember(QWidget* field, const QString& raw);
    // Forgets the field's raw value: from now on it sends what it shows.
    void forget(QWidget* field);
    void clear() { m_entries.clear(); }

    // The text to send for `field`: its raw value while it still shows what the reply left in
    // it, else `shown` (the widget's value written as the command wants it).
    QString textFor(QWidget* field, const QString& shown) const;
    // Whether `field` still holds a reply's raw value (and what it is).
    bool hasRaw(QWidget* field, QString* raw = nullptr) const;

    // The state of a field as the keeper compares it: value, index, text or check state.
    static QVariant stateOf(const QWidget* field);

private:
    struct Entry {
        QPointer<QWidget> field;
        QString raw;
        QVariant shown;
    };
    QHash<const QWidget*, Entry> m_entries;
};
