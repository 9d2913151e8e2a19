// What a device reported for a settings field that the field cannot show as it is: a number
// its spin box clamps or rounds, a value its combo box has no item for, a switch value other
// than 0 and 1. The field shows what it can; the keeper remembers the reported value, and a
// later write sends that value again for as long as the field still shows what the reply left
// in it. So reading a device and writing it back, touching nothing, leaves the device as it
// was; a field the user changed sends its own value.
//
// A reply that the field can show as it is makes the keeper forget the field.
#pragma once

#include <QHash>
#include <QPointer>
#include <QString>

#include <functional>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QSpinBox;
class QWidget;

class DeoRawValueKeeper {
public:
    // Sets the box to the reported value (the box clamps it to its range).
    void setSpin(QSpinBox* box, qint64 value);
    // Sets the box to the reported value (clamped to its range, rounded to its decimals);
    // `rawText` is the value as a write would send it.
    void setDoubleSpin(QDoubleSpinBox* box, double value, const QString& rawText);
    // Checks the box when the reported value is not 0.
    void setCheck(QCheckBox* box, qint64 value);
    // Selects the item whose text is `text`; without such an item the selection stays.
    void setComboText(QComboBox* box, const QString& text);

    // The text a write sends for a field: the kept value while the field shows what the reply
    // left in it, else the field's own value (a check box as 1 or 0, a combo box as its text,
    // a double spin box through `format`).
    QString spinText(const QSpinBox* box) const;
    QString doubleSpinText(const QDoubleSpinBox* box, const std::function<QString(double)>& format) const;
    QString checkText(const QCheckBox* box) const;
    QString comboText(const QComboBox* box) const;

    // Whether a reported value is kept for the field now (it still shows what the reply left).
    bool holdsRaw(const QWidget* field) const { return !keptText(field).isNull(); }
    void forget(const QWidget* field) { m_kept.remove(field); }

private:
    struct Kept {
        QPointer<const QWidget> field;
        QString raw;   // the reported value as a write sends it
        QString shown; // the field's state when the reply was shown
    };
    static QString stateOf(const QWidget* field);
    void keep(const QWidget* field, const QString& raw);
    // The kept value when the field still shows the reply's state; a null text otherwise.
    QString keptText(const QWidget* field) const;

    QHash<const QWidget*, Kept> m_kept;
};
