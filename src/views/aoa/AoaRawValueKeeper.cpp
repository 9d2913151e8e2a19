/*
 * Keeps a device's raw value for each widget, next to the widget state seen right after a reply
 * filled it. The raw value is handed back only while that state is unchanged.
 */
#include "AoaRawValueKeeper.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QSpinBox>

// The casts are tried in this order. A widget of none of these types yields an invalid QVariant,
// and two invalid QVariants compare equal, so such a field keeps its raw value until it is
// forgotten.
QVariant AoaRawValueKeeper::stateOf(const QWidget* field) {
    if (auto* spin = qobject_cast<const QSpinBox*>(field))
        return spin->value();
    if (auto* dspin = qobject_cast<const QDoubleSpinBox*>(field))
        return dspin->value();
    if (auto* combo = qobject_cast<const QComboBox*>(field))
        return combo->currentIndex();
    if (auto* edit = qobject_cast<const QLineEdit*>(field))
        return edit->text();
    if (auto* button = qobject_cast<const QAbstractButton*>(field))
        return button->isChecked();
    return QVariant();
}

void AoaRawValueKeeper::remember(QWidget* field, const QString& raw) {
    if (!field)
        return;
    // insert replaces an earlier entry for the same widget, so the latest reply wins.
    m_entries.insert(field, Entry{field, raw, stateOf(field)});
}

void AoaRawValueKeeper::forget(QWidget* field) {
    m_entries.remove(field);
}

bool AoaRawValueKeeper::hasRaw(QWidget* field, QString* raw) const {
    const auto it = m_entries.constFind(field);
    // The QPointer turns null once the widget is destroyed, so a new widget at the same address
    // never inherits the entry.
    if (it == m_entries.constEnd() || !it->field || stateOf(field) != it->shown)
        return false;
    if (raw)
        *raw = it->raw;
    return true;
}

QString AoaRawValueKeeper::textFor(QWidget* field, const QString& shown) const {
    QString raw;
    return hasRaw(field, &raw) ? raw : shown;
}
