/*
 * The set*() helpers fill a widget inside a Filling scope and then call note(), which drops the
 * field's kept text when the widget showed the value exactly and keeps the device's text when it
 * did not. keep() first ties the keeper to the device from keepFor() and hooks the widget through
 * watch() once. Later value changes reach changed(), which releases only outside a Filling scope,
 * and user edits reach forget() directly. toDevice() and unshown() give back kept text only while
 * the chosen device is the one it was kept for. s_filling is one counter shared by every keeper.
 */
#include "RawValueKeeper.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QSpinBox>

#include "FrameSource.h"

// Number of Filling scopes alive at once, across all keepers; above zero, widget changes count as
// the program's own.
int RawValueKeeper::s_filling = 0;

void RawValueKeeper::watch(QWidget* field) {
    if (m_watched.contains(field))
        return;
    m_watched.insert(field);
    // Only the widget's address serves as key, so the destroyed handler can still remove it from
    // both tables after the widget is gone.
    const QWidget* key = field;
    auto change = [this, key] { changed(key); };
    auto edit = [this, key] { forget(key); };
    // Every connection has m_context as its context, so none of them can call into a keeper that
    // no longer exists.
    QObject* ctx = &m_context;
    QObject::connect(field, &QObject::destroyed, ctx, [this, key] {
        m_watched.remove(key);
        m_kept.remove(key);
    });
    // Value changes go to changed(), which honours Filling; user edits (textEdited, clicked,
    // activated) go to forget() with no check. A QSpinBox matches both its own cast and
    // QAbstractSpinBox, so it gets both kinds.
    if (auto* spin = qobject_cast<QSpinBox*>(field))
        QObject::connect(spin, QOverload<int>::of(&QSpinBox::valueChanged), ctx, change);
    if (auto* dspin = qobject_cast<QDoubleSpinBox*>(field))
        QObject::connect(dspin, QOverload<double>::of(&QDoubleSpinBox::valueChanged), ctx, change);
    if (qobject_cast<QAbstractSpinBox*>(field)) {
        // Typing into the box is an edit even when it ends on the value shown.
        if (auto* line = field->findChild<QLineEdit*>())
            QObject::connect(line, &QLineEdit::textEdited, ctx, edit);
    }
    if (auto* slider = qobject_cast<QAbstractSlider*>(field))
        QObject::connect(slider, &QAbstractSlider::valueChanged, ctx, change);
    if (auto* button = qobject_cast<QAbstractButton*>(field)) {
        QObject::connect(button, &QAbstractButton::toggled, ctx, change);
        QObject::connect(button, &QAbstractButton::clicked, ctx, edit);
    }
    if (auto* combo = qobject_cast<QComboBox*>(field)) {
        QObject::connect(combo, QOverload<int>::of(&QComboBox::currentIndexChanged), ctx, change);
        QObject::connect(combo, &QComboBox::editTextChanged, ctx, change);
        // Choosing an item is an edit, also the item already shown.
        QObject::connect(combo, QOverload<int>::of(&QComboBox::activated), ctx, edit);
    }
    if (auto* line = qobject_cast<QLineEdit*>(field)) {
        QObject::connect(line, &QLineEdit::textChanged, ctx, change);
        QObject::connect(line, &QLineEdit::textEdited, ctx, edit);
    }
}

void RawValueKeeper::changed(const QWidget* field) {
    if (!filling())
        forget(field);
}

void RawValueKeeper::keepFor() {
    const FrameSource* source = FrameSource::current();
    // A frame being handled names its own device; outside one, the device chosen now is used.
    const LinkDevice from = source ? source->device : chosenDevice();
    if (from == m_device)
        return;
    // Example: values kept from device A, then a reply from device B arrives; all kept fields and
    // unshown values are cleared before B's are stored.
    clear();
    m_device = from;
}

bool RawValueKeeper::forChosen() const { return m_device == chosenDevice(); }

void RawValueKeeper::keepUnshown(const QString& name, const QString& raw) {
    keepFor();
    m_unshown.insert(name, raw);
}

QString RawValueKeeper::unshown(const QString& name, const QString& own) const {
    return forChosen() ? m_unshown.value(name, own) : own;
}

void RawValueKeeper::keep(QWidget* field, const QString& raw) {
    if (!field)
        return;
    keepFor();
    watch(field);
    // A second keep() for the same field replaces the earlier text.
    m_kept.insert(field, Kept{field, raw});
}

void RawValueKeeper::note(QWidget* field, bool shownAsSent, const QString& raw) {
    if (shownAsSent)
        forget(field);
    else
        keep(field, raw);
}

void RawValueKeeper::forget(const QWidget* field) { m_kept.remove(field); }

void RawValueKeeper::clear() {
    m_kept.clear();
    m_unshown.clear();
}

bool RawValueKeeper::holds(const QWidget* field) const {
    const auto it = m_kept.constFind(field);
    // True only when an entry exists, its QPointer still points to a live widget and the keeper's
    // device is the chosen one.
    return it != m_kept.constEnd() && it->field && forChosen();
}

QString RawValueKeeper::toDevice(const QWidget* field, const QString& own) const {
    return holds(field) ? m_kept.value(field).raw : own;
}

void RawValueKeeper::setSpin(QSpinBox* box, qint64 value) {
    if (!box)
        return;
    const Filling fill;
    // Example: range 0..100 and value 250; the box shows 100, which differs from 250, so "250" is
    // kept. The Filling scope stops the box's valueChanged from releasing anything.
    box->setValue(int(qBound<qint64>(box->minimum(), value, box->maximum())));
    note(box, box->value() == value, QString::number(value));
}

void RawValueKeeper::setDoubleSpin(QDoubleSpinBox* box, double value, const QString& raw) {
    if (!box)
        return;
    const Filling fill;
    box->setValue(value);
    // Compared at float precision: a box with two decimals given 0.018 shows 0.02, which differs
    // as a float, so "0.018" (exactText) is kept unless raw is given.
    note(box, float(box->value()) == float(value), raw.isEmpty() ? exactText(value) : raw);
}

void RawValueKeeper::setCheck(QAbstractButton* box, qint64 value) {
    if (!box)
        return;
    const Filling fill;
    box->setChecked(value != 0);
    // Example: value 2 checks the box and keeps "2"; 0 or 1 drop what was kept.
    note(box, value == 0 || value == 1, QString::number(value));
}

void RawValueKeeper::setComboText(QComboBox* box, const QString& text) {
    if (!box)
        return;
    const Filling fill;
    const int index = box->findText(text);
    if (index >= 0)
        box->setCurrentIndex(index);
    // findText with its default flags matches exactly and case-sensitively; with no match the
    // index stays as it was.
    note(box, index >= 0, text);
}

QString RawValueKeeper::realText(double value) { return QString::number(value, 'g', 6); }

QString RawValueKeeper::exactText(double value) {
    // Tries 6 to 16 significant digits and returns the first text that reads back equal: 0.1 stops
    // at 6 digits as "0.1"; 17 digits always round-trip a double.
    for (int digits = 6; digits < 17; ++digits) {
        const QString text = QString::number(value, 'g', digits);
        if (text.toDouble() == value)
            return text;
    }
    return QString::number(value, 'g', 17);
}

QString RawValueKeeper::exactText(float value) {
    // The same search for float, up to 9 digits, which always round-trip a float.
    for (int digits = 6; digits < 9; ++digits) {
        const QString text = QString::number(double(value), 'g', digits);
        if (float(text.toDouble()) == value)
            return text;
    }
    return QString::number(double(value), 'g', 9);
}
