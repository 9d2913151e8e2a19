// What a device settings page read from the device, kept beside the widgets that show it.
//
// A widget cannot always show a device's value as the device holds it: a spin box clamps it to
// its range, a decimal box rounds it, a combo box lacks the item and keeps its old one. Reading a
// device and writing the page straight back would then change the device although the user
// changed nothing. The keeper remembers, per widget, the device's value as the text the command
// would carry, and forgets it as soon as the user changes the widget; a write takes the kept
// text for every widget the user has not touched since the last reply, and the widget's own
// value for the others.
//
// A change counts as the user's unless it happens inside fromDevice() or untracked(): typing,
// stepping, picking an item, ticking a box, and also a program (or a test) setting the widget
// directly.
//
// Watched widgets: QSpinBox, QDoubleSpinBox, QComboBox, QLineEdit, QAbstractButton (check boxes),
// QAbstractSlider. GUI thread only.
#pragma once

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>

#include <functional>

class QWidget;

class RawValueKeeper : public QObject {
    Q_OBJECT

public:
    explicit RawValueKeeper(QObject* parent = nullptr);

    // Shows a device value in a widget: `show` puts it there (the widget may clamp, round or
    // refuse it), and `raw` is kept as the device's own text for the next write.
    void fromDevice(QWidget* widget, const QString& raw, const std::function<void()>& show);
    // Runs `change` without counting the widget changes it makes as the user's (a form's
    // retranslation, the page's own set-up).
    void untracked(const std::function<void()>& change);

    // The text a write sends for the widget: the kept device text while the user has not changed
    // the widget since the device's last value, else `shown`, the widget's own value as the
    // command writes it.
    QString toDevice(QWidget* widget, const QString& shown) const;

    bool holds(QWidget* widget) const { return m_raw.contains(widget); }
    QString raw(QWidget* widget) const { return m_raw.value(widget); }
    void forget(QWidget* widget) { m_raw.remove(widget); }
    void clear() { m_raw.clear(); }

private:
    void watch(QWidget* widget);
    void changed(QWidget* widget);

    QHash<QWidget*, QString> m_raw;
    QSet<QWidget*> m_watched;
    int m_untracked = 0;
};
