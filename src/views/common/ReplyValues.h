// What a device reported for the fields of a settings page that a widget cannot show as it came.
//
// A reply puts its values into the page's widgets, and a widget may not show a value as the
// device sent it: a spin box clamps it to its range, a double spin box rounds it to its
// decimals, a combo box has no item for a code, a check box knows only 0 and 1. Writing the page
// back would then change settings that the user never touched. So such a value is kept together
// with the state the reply left the widget in; while the widget still shows that state, a write
// sends the kept value, and once the user has changed the widget, the widget's own value.
//
// A value that the widget shows as it came is not kept: the page then writes what the widget
// gives, so a device whose values all fit gets exactly the commands it always got.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QPointer>
#include <QVariant>
#include <QWidget>

class QAbstractButton;
class QDoubleSpinBox;
class QSpinBox;

class ReplyValues {
public:
    // Once a reply's value has been put into `field`: keeps `raw` as the device's value when
    // the widget could not show it (`shownAsSent` false), else drops what was kept for it.
    void note(QWidget* field, bool shownAsSent, const QByteArray& raw);
    // Keeps `raw` as the device's value behind `field`, with the state the widget is in now.
    void keep(QWidget* field, const QByteArray& raw);
    void forget(const QWidget* field);
    void clear();

    // The command argument for `field`: the kept value while the widget still shows what the
    // reply left in it, else `own` (the argument the widget's own value gives).
    QByteArray arg(const QWidget* field, const QByteArray& own) const;
    // Whether a value is kept for `field` and the widget still shows what the reply left there.
    bool untouched(const QWidget* field) const;

    // A reply's value shown and noted in one step: a whole number (the spin box clamps it), a
    // real (the box rounds it to its decimals and clamps it; compared at single precision, the
    // devices' own; kept as `raw`, or as exactText(value) when `raw` is empty), a switch
    // (checked when not 0; a value other than 0 and 1 is kept).
    void setInt(QSpinBox* box, qint64 value);
    void setReal(QDoubleSpinBox* box, double value, const QByteArray& raw = QByteArray());
    void setChecked(QAbstractButton* box, qint64 value);

    // The general format with at most six significant digits ("0.018", "1", "-12.5"), the way
    // the device commands write reals.
    static QByteArray realText(double value);
    // The shortest general-format text that reads back as exactly this number.
    static QByteArray exactText(double value);
    static QByteArray exactText(float value);

private:
    // What the widget shows, in a form that compares: value, check state, item index or text.
    static QVariant stateOf(const QWidget* field);

    struct Kept {
        QPointer<QWidget> field;
        QVariant state;
        QByteArray raw;
    };
    QHash<const QWidget*, Kept> m_kept;
};
