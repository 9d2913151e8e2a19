/*
 * Implements ReplyValues: each setter puts a reply's value into its widget, then note either drops
 * the entry or keeps the device's raw text with a stateOf snapshot. The snapshot must be taken
 * after the widget was set. arg later compares the widget's current state with that snapshot to
 * choose the kept text or the widget's own.
 */
#include "ReplyValues.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QSpinBox>

#include <limits>

QVariant ReplyValues::stateOf(const QWidget* field) {
    if (auto* spin = qobject_cast<const QSpinBox*>(field))
        return spin->value();
    if (auto* dspin = qobject_cast<const QDoubleSpinBox*>(field))
        return dspin->value();
    if (auto* button = qobject_cast<const QAbstractButton*>(field))
        return button->isChecked();
    if (auto* combo = qobject_cast<const QComboBox*>(field))
        return combo->currentIndex();
    if (auto* edit = qobject_cast<const QLineEdit*>(field))
        return edit->text();
    // Any other widget type gives an invalid QVariant.
    return QVariant();
}

void ReplyValues::note(QWidget* field, bool shownAsSent, const QByteArray& raw) {
    if (shownAsSent)
        forget(field);
    else
        keep(field, raw);
}

void ReplyValues::keep(QWidget* field, const QByteArray& raw) {
    if (!field)
        return;
    // Inserting replaces an earlier entry for the same widget.
    m_kept.insert(field, Kept{field, stateOf(field), raw});
}

void ReplyValues::forget(const QWidget* field) { m_kept.remove(field); }

void ReplyValues::clear() { m_kept.clear(); }

bool ReplyValues::untouched(const QWidget* field) const {
    const auto it = m_kept.constFind(field);
    // An entry whose widget has been destroyed (the QPointer is now null) counts as touched, so
    // arg returns `own`.
    if (it == m_kept.constEnd() || !it->field)
        return false;
    return stateOf(field) == it->state;
}

QByteArray ReplyValues::arg(const QWidget* field, const QByteArray& own) const {
    return untouched(field) ? m_kept.value(field).raw : own;
}

void ReplyValues::setInt(QSpinBox* box, qint64 value) {
    if (!box)
        return;
    const qint64 lo = std::numeric_limits<int>::min();
    const qint64 hi = std::numeric_limits<int>::max();
    // For example, 5000000000 is bounded to 2147483647; the box may clamp further to its range, so
    // it differs from value and "5000000000" is kept.
    box->setValue(int(qBound(lo, value, hi)));
    note(box, box->value() == value, QByteArray::number(value));
}

void ReplyValues::setReal(QDoubleSpinBox* box, double value, const QByteArray& raw) {
    if (!box)
        return;
    box->setValue(value);
    // For example, a box with two decimals shows 0.018 as 0.02, so the raw text is kept.
    note(box, float(box->value()) == float(value), raw.isEmpty() ? exactText(value) : raw);
}

void ReplyValues::setChecked(QAbstractButton* box, qint64 value) {
    if (!box)
        return;
    box->setChecked(value != 0);
    // A value of 2 checks the box and keeps "2".
    note(box, value == 0 || value == 1, QByteArray::number(value));
}

QByteArray ReplyValues::realText(double value) { return QByteArray::number(value, 'g', 6); }

QByteArray ReplyValues::exactText(double value) {
    // Tries 6 to 16 significant digits and returns the first text that reads back equal; 17 digits
    // always reads back as the same double.
    for (int digits = 6; digits < 17; ++digits) {
        const QByteArray text = QByteArray::number(value, 'g', digits);
        if (text.toDouble() == value)
            return text;
    }
    return QByteArray::number(value, 'g', 17);
}

QByteArray ReplyValues::exactText(float value) {
    for (int digits = 6; digits < 9; ++digits) {
        const QByteArray text = QByteArray::number(double(value), 'g', digits);
        // Nine significant digits always read back as the same float.
        if (float(text.toDouble()) == value)
            return text;
    }
    return QByteArray::number(double(value), 'g', 9);
}
