#include "RawValueKeeper.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QSpinBox>

RawValueKeeper::RawValueKeeper(QObject* parent) : QObject(parent) {}

void RawValueKeeper::fromDevice(QWidget* widget, const QString& raw, const std::function<void()>& show) {
    if (!widget)
        return;
    watch(widget);
    untracked(show);
    m_raw.insert(widget, raw);
}

void RawValueKeeper::untracked(const std::function<void()>& change) {
    ++m_untracked;
    if (change)
        change();
    --m_untracked;
}

QString RawValueKeeper::toDevice(QWidget* widget, const QString& shown) const {
    const auto it = m_raw.constFind(widget);
    return it == m_raw.constEnd() ? shown : it.value();
}

void RawValueKeeper::changed(QWidget* widget) {
    if (m_untracked == 0)
        m_raw.remove(widget);
}

void RawValueKeeper::watch(QWidget* widget) {
    if (m_watched.contains(widget))
        return;
    m_watched.insert(widget);
    connect(widget, &QObject::destroyed, this, [this, widget] {
        m_watched.remove(widget);
        m_raw.remove(widget);
    });
    auto onChange = [this, widget] { changed(widget); };
    if (auto* spin = qobject_cast<QSpinBox*>(widget))
        connect(spin, QOverload<int>::of(&QSpinBox::valueChanged), this, onChange);
    else if (auto* dspin = qobject_cast<QDoubleSpinBox*>(widget))
        connect(dspin, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this, onChange);
    else if (auto* combo = qobject_cast<QComboBox*>(widget)) {
        connect(combo, QOverload<int>::of(&QComboBox::currentIndexChanged), this, onChange);
        // An editable box's text can change without another item.
        connect(combo, &QComboBox::editTextChanged, this, onChange);
    } else if (auto* edit = qobject_cast<QLineEdit*>(widget))
        connect(edit, &QLineEdit::textChanged, this, onChange);
    else if (auto* button = qobject_cast<QAbstractButton*>(widget))
        connect(button, &QAbstractButton::toggled, this, onChange);
    else if (auto* slider = qobject_cast<QAbstractSlider*>(widget))
        connect(slider, &QAbstractSlider::valueChanged, this, onChange);
}
