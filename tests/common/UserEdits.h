// What a user does to the fields of a form, through the widgets themselves: typing over a box,
// choosing a combo box item from its list (also the item already shown), clicking a check box.
// Each first brings the field's page into view (the tab that holds it), as a user would.
//
// An action is written "objectName:verb:argument", e.g. "spinBox_7:type:255",
// "comboBox_3:choose:2" (an item index), "checkBox_20:click:2" (that many clicks).
//
// Also the commands a settings page sent, as a device got them.
#pragma once

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QStackedWidget>
#include <QTabWidget>
#include <QtTest>

#include "testsupport.h"

namespace testsupport {

// Makes every tab page that holds the widget the current one, and the window visible.
inline bool bringIntoView(QWidget* field) {
    for (QWidget* w = field; w && w->parentWidget(); w = w->parentWidget()) {
        auto* stack = qobject_cast<QStackedWidget*>(w->parentWidget());
        if (auto* tabs = stack ? qobject_cast<QTabWidget*>(stack->parentWidget()) : nullptr)
            tabs->setCurrentWidget(w);
    }
    QWidget* window = field->window();
    if (!window->isVisible())
        window->show();
    return testsupport::waitExposed(window) && field->isVisible();
}

// Selects all of a box's text and types `text` over it.
inline void typeOver(QWidget* field, const QString& text) {
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(field, text);
}

// Opens the list and clicks the item.
inline bool chooseItem(QComboBox* combo, int index) {
    combo->showPopup();
    QAbstractItemView* list = combo->view();
    if (!testsupport::waitExposed(list->window()))
        return false;
    const QRect item = list->visualRect(combo->model()->index(index, combo->modelColumn()));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, item.center());
    return QTest::qWaitFor([&] { return !list->window()->isVisible(); }, testsupport::kEventWaitMs) && combo->currentIndex() == index;
}

inline void clickBox(QAbstractButton* box, int times) {
    for (int i = 0; i < times; ++i)
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
}

// Carries out one action on the field of that name under `root`; false when it cannot.
inline bool userEdit(QWidget* root, const QString& action) {
    const QStringList parts = action.split(QLatin1Char(':'));
    if (parts.size() != 3)
        return false;
    QWidget* field = root->findChild<QWidget*>(parts[0]);
    if (!field || !bringIntoView(field))
        return false;
    const QString& verb = parts[1];
    if (verb == QLatin1String("type")) {
        typeOver(field, parts[2]);
        return true;
    }
    if (verb == QLatin1String("choose")) {
        auto* combo = qobject_cast<QComboBox*>(field);
        return combo && chooseItem(combo, parts[2].toInt());
    }
    if (verb == QLatin1String("click")) {
        auto* box = qobject_cast<QAbstractButton*>(field);
        if (!box)
            return false;
        clickBox(box, parts[2].toInt());
        return true;
    }
    return false;
}

inline bool userEdits(QWidget* root, const QStringList& actions) {
    for (const QString& a : actions)
        if (!userEdit(root, a)) {
            qWarning("the action %s could not be carried out", qPrintable(a));
            return false;
        }
    return true;
}

} // namespace testsupport
