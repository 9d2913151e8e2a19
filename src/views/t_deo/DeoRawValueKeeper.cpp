/*
 * Keeps, for each settings widget, the value a device reported when the widget could not show it
 * exactly, together with a snapshot of the widget's state at that moment. The set methods fill a
 * widget and then keep or forget it. The text methods return the kept value only while the
 * snapshot still matches; otherwise they return the widget's own value.
 */
#include "DeoRawValueKeeper.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QSpinBox>

// The snapshot is text: a double at 17 significant digits, so any change to it is seen, and a
// combo box by both index and text, so a renamed item also counts as changed.
QString DeoRawValueKeeper::stateOf(const QWidget* field) {
    if (auto* spin = qobject_cast<const QSpinBox*>(field))
        return QString::number(spin->value());
    if (auto* dspin = qobject_cast<const QDoubleSpinBox*>(field))
        return QString::number(dspin->value(), 'g', 17);
    if (auto* check = qobject_cast<const QCheckBox*>(field))
        return QString::number(int(check->checkState()));
    if (auto* combo = qobject_cast<const QComboBox*>(field))
        return QString::number(combo->currentIndex()) + QLatin1Char(':') + combo->currentText();
    return QString();
}

void DeoRawValueKeeper::keep(const QWidget* field, const QString& raw) {
    // A second keep for the same widget replaces the first entry.
    m_kept.insert(field, Kept{field, raw, stateOf(field)});
}

QString DeoRawValueKeeper::keptText(const QWidget* field) const {
    const auto it = m_kept.constFind(field);
    // A field that went away, or that shows something else now, writes its own value.
    if (it == m_kept.constEnd() || !it->field || stateOf(field) != it->shown)
        return QString();
    return it->raw;
}

void DeoRawValueKeeper::setSpin(QSpinBox* box, qint64 value) {
    if (!box)
        return;
    // The value is bounded at 64 bits before the cast, so a large value cannot wrap. Example:
    // range 0..100 and value 150 gives a box showing 100; since 100 != 150, "150" is kept. Value
    // 40 shows 40, and the entry is forgotten.
    box->setValue(int(qBound<qint64>(box->minimum(), value, box->maximum())));
    if (box->value() == value)
        forget(box);
    else
        keep(box, QString::number(value));
}

void DeoRawValueKeeper::setDoubleSpin(QDoubleSpinBox* box, double value, const QString& rawText) {
    if (!box)
        return;
    box->setValue(value);
    // Comparing the box's value after setValue catches both clamping and rounding; what is kept is
    // the caller's rawText, not the double.
    if (box->value() == value)
        forget(box);
    else
        keep(box, rawText);
}

void DeoRawValueKeeper::setCheck(QCheckBox* box, qint64 value) {
    if (!box)
        return;
    box->setChecked(value != 0);
    // A value such as 2 checks the box but is kept, so a write sends 2 again instead of 1.
    if (value == 0 || value == 1)
        forget(box);
    else
        keep(box, QString::number(value));
}

void DeoRawValueKeeper::setComboText(QComboBox* box, const QString& text) {
    if (!box)
        return;
    const int index = box->findText(text);
    if (index >= 0) {
        box->setCurrentIndex(index);
        forget(box);
    } else {
        keep(box, text);
    }
}

QString DeoRawValueKeeper::spinText(const QSpinBox* box) const {
    const QString kept = keptText(box);
    // With nothing kept, a null box yields "0".
    return kept.isNull() ? QString::number(box ? box->value() : 0) : kept;
}

QString DeoRawValueKeeper::doubleSpinText(const QDoubleSpinBox* box,
                                      const std::function<QString(double)>& format) const {
    const QString kept = keptText(box);
    if (!kept.isNull())
        return kept;
    const double value = box ? box->value() : 0.0;
    // Without a format function, QString::number's default of six significant digits applies.
    return format ? format(value) : QString::number(value);
}

QString DeoRawValueKeeper::checkText(const QCheckBox* box) const {
    const QString kept = keptText(box);
    if (!kept.isNull())
        return kept;
    // A partially checked box counts as 1.
    return box && box->checkState() != Qt::Unchecked ? QStringLiteral("1") : QStringLiteral("0");
}

QString DeoRawValueKeeper::comboText(const QComboBox* box) const {
    const QString kept = keptText(box);
    return kept.isNull() ? (box ? box->currentText() : QString()) : kept;
}
