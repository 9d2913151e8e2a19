// What a device reported for the fields of a settings page that a widget cannot show as it came.
//
// A reply puts its values into the page's widgets, and a widget may not show a value as the
// device sent it: a spin box clamps it to its range, a decimal box rounds it, a combo box has no
// item for it, a check box knows only 0 and 1, a line edit shows it in upper case. Reading a
// device and writing the page straight back would then change settings that the user never
// touched. So the device's value is kept, as the text a command carries, together with the state
// the reply left the widget in; while the widget still shows that state, a write sends the kept
// text, and once the user has changed the widget, the widget's own value. A user who changes a
// field and changes it back has changed nothing.
//
// The set*() helpers show a reply's value and keep it only where the widget could not show it
// as it came, so a device whose values all fit gets exactly the commands its widgets give.
//
// Compared states: spin boxes, decimal boxes and sliders by value, check boxes by check state,
// other buttons by checked, combo boxes by item (and text when editable), line edits by text.
// A widget that is gone has nothing kept. GUI thread only.
#pragma once

#include <QHash>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QWidget>

class QAbstractButton;
class QComboBox;
class QDoubleSpinBox;
class QSpinBox;

class RawValueKeeper {
public:
    // A reply's value has just been put into `field`: keeps `raw` as the device's text, with the
    // state the widget is in now.
    void keep(QWidget* field, const QString& raw);
    // As keep() when the widget could not show the value as it came (`shownAsSent` false), else
    // drops what was kept for the field.
    void note(QWidget* field, bool shownAsSent, const QString& raw);
    void forget(const QWidget* field);
    void clear();

    // The text a write sends for `field`: the kept text while the widget still shows what the
    // reply left in it, else `own` (the widget's own value as the command writes it).
    QString toDevice(const QWidget* field, const QString& own) const;
    // Whether a text is kept for `field` and the widget still shows what the reply left there.
    bool holds(const QWidget* field) const;

    // A reply's value shown and noted in one step. A whole number: the box clamps it to its
    // range. A real: the box clamps and rounds it; it fits when it matches at single precision,
    // the devices' own, and is kept as `raw` (exactText(value) when `raw` is empty). A switch:
    // checked when not 0; a value other than 0 and 1 is kept. A combo box text: the item with
    // that text is selected; without one the selection stays and the text is kept.
    void setSpin(QSpinBox* box, qint64 value);
    void setDoubleSpin(QDoubleSpinBox* box, double value, const QString& raw = QString());
    void setCheck(QAbstractButton* box, qint64 value);
    void setComboText(QComboBox* box, const QString& text);

    // The general format with at most six significant digits ("0.018", "1", "-12.5"), the way
    // the device commands write reals.
    static QString realText(double value);
    // The shortest general-format text that reads back as exactly this number.
    static QString exactText(double value);
    static QString exactText(float value);

private:
    static QVariant stateOf(const QWidget* field);

    struct Kept {
        QPointer<const QWidget> field;
        QVariant state;
        QString raw;
    };
    QHash<const QWidget*, Kept> m_kept;
};
