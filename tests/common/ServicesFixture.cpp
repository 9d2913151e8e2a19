/*
 * Builds the chosen services into Loc_CoreLayor's registry and takes them down again, and gives
 * view tests their per-case helpers for message boxes and for opening a serial link through a
 * view. The registry is emptied before anything is built and again after everything is deleted, so
 * no pointer from an earlier fixture lasts into the next case.
 */
#include "ServicesFixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QTest>

#include "AnchPos.h"
#include "CMessageBox.h"
#include "Console.h"
#include "Guide.h"
#include "Loc_CoreLayor.h"
#include "Loc_client.h"
#include "SerialTool.h"
#include "Upgrade.h"
#include "struct_def.h"

namespace testsupport {

ServicesFixture::ServicesFixture(int parts) {
    registerSharedMetaTypes();
    Loc_CoreLayor::Registry& reg = Loc_CoreLayor::registry();
    // Starting from an empty registry, so parts left out of `parts` stay null instead of keeping
    // an earlier fixture's windows.
    reg = Loc_CoreLayor::Registry();
    // The application's order: the client first, then the windows that reach it.
    if (parts & Client)
        reg.locClient = client = new LocClient();
    if (parts & ConsoleWindow)
        reg.console = console = new Console();
    if (parts & AnchPosWindow)
        reg.anchPos = anchPos = new AnchPos();
    if (parts & GuideWindow)
        reg.guide = guide = new Guide();
    if (parts & UpgradeWindow)
        reg.upgrade = upgrade = new Upgrade();
}

ServicesFixture::~ServicesFixture() {
    Loc_CoreLayor::Registry& reg = Loc_CoreLayor::registry();
    // Windows go first and the client last, each registry slot cleared right after its object is
    // deleted, so no slot points at a deleted window.
    delete anchPos;
    reg.anchPos = nullptr;
    delete console;
    reg.console = nullptr;
    delete guide;
    reg.guide = nullptr;
    delete upgrade;
    reg.upgrade = nullptr;
    delete client;
    reg = Loc_CoreLayor::Registry();
}

ViewCase::ViewCase() {
    // Reached unchecked: the `services` member is built with the default All, so the client is
    // set.
    services.client->global_para.language = QStringLiteral("Chinese");
}

ViewCase::~ViewCase() {
    closeMessageBoxes();
}

void ViewCase::closeMessageBoxes() {
    for (CMessageBox* box : messageBoxes())
        box->deleteLater();
    // deleteLater only posts the deletion; sending the DeferredDelete events now deletes the boxes
    // before the case ends.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

QList<CMessageBox*> ViewCase::messageBoxes() {
    QList<CMessageBox*> boxes;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<CMessageBox*>(w))
            boxes << box;
    return boxes;
}

QStringList ViewCase::messageTexts() {
    QStringList texts;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<CMessageBox*>(w) && w->isVisible())
            if (auto* text = w->findChild<QLabel*>(QStringLiteral("label_5")))
                texts << text->text();
    return texts;
}

bool connectSerial(LocClient* client, QComboBox* ports, QAbstractButton* connect, const QString& path) {
    // findText gives -1 for a path not in the list, which leaves no port selected.
    ports->setCurrentIndex(ports->findText(path));
    QTest::mouseClick(connect, Qt::LeftButton);
    return client->_serialtool->connectionState() == Connected;
}

} // namespace testsupport
