#include "RawValueKeeper.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QSpinBox>

QVariant RawValueKeeper::stateOf(const QWidget* field) {
    if (auto* spin = qobject_cast<const QSpinBox*>(field))
        return spin->value();
    if (auto* dspin = qobject_cast<const QDoubleSpinBox*>(field))
        return dspin->value();
    if (auto* check = qobject_cast<const QCheckBox*>(field))
        return int(check->checkState());
    if (auto* button = qobject_cast<const QAbstractButton*>(field))
        return button->isChecked();
    if (auto* combo = qobject_cast<const QComboBox*>(field)) {
        // An editable box's text can change without another item.
        if (combo->isEditable())
            return QString::number(combo->currentIndex()) + QLatin1Char(':') + combo->currentText();
        return combo->currentIndex();
    }
    if (auto* edit = qobject_cast<const QLineEdit*>(field))
        return edit->text();
    if (auto* slider = qobject_cast<const QAbstractSlider*>(field))
        return slider->value();
    return QVariant();
}

void RawValueKeeper::keep(QWidget* field, const QString& raw) {
    if (!field)
        return;
    m_kept.insert(field, Kept{field, stateOf(field), raw});
}

void RawValueKeeper::note(QWidget* field, bool shownAsSent, const QString& raw) {
    if (shownAsSent)
        forget(field);
    else
        keep(field, raw);
}

void RawValueKeeper::forget(const QWidget* field) { m_kept.remove(field); }

void RawValueKeeper::clear() { m_kept.clear(); }

bool RawValueKeeper::holds(const QWidget* field) const {
    const auto it = m_kept.constFind(field);
    // A widget that went away, or that shows something else now, writes its own value.
    if (it == m_kept.constEnd() || !it->field)
        return false;
    return stateOf(field) == it->state;
}

QString RawValueKeeper::toDevice(const QWidget* field, const QString& own) const {
    return holds(field) ? m_kept.value(field).raw : own;
}

void RawValueKeeper::setSpin(QSpinBox* box, qint64 value) {
    if (!box)
        return;
    box->setValue(int(qBound<qint64>(box->minimum(), value, box->maximum())));
    note(box, box->value() == value, QString::number(value));
}

void RawValueKeeper::setDoubleSpin(QDoubleSpinBox* box, double value, const QString& raw) {
    if (!box)
        return;
    box->setValue(value);
    note(box, float(box->value()) == float(value), raw.isEmpty() ? exactText(value) : raw);
}

void RawValueKeeper::setCheck(QAbstractButton* box, qint64 value) {
    if (!box)
        return;
    box->setChecked(value != 0);
    note(box, value == 0 || value == 1, QString::number(value));
}

void RawValueKeeper::setComboText(QComboBox* box, const QString& text) {
    if (!box)
        return;
    const int index = box->findText(text);
    if (index >= 0)
        box->setCurrentIndex(index);
    note(box, index >= 0, text);
}

QString RawValueKeeper::realText(double value) { return QString::number(value, 'g', 6); }

QString RawValueKeeper::exactText(double value) {
    for (int digits = 6; digits < 17; ++digits) {
        const QString text = QString::number(value, 'g', digits);
        if (text.toDouble() == value)
            return text;
    }
    return QString::number(value, 'g', 17);
}

QString RawValueKeeper::exactText(float value) {
    for (int digits = 6; digits < 9; ++digits) {
        const QString text = QString::number(double(value), 'g', digits);
        if (float(text.toDouble()) == value)
            return text;
    }
    return QString::number(double(value), 'g', 9);
}
