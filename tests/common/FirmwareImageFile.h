// A firmware image loaded into the firmware window as the user loads one: written to a file in
// the working directory and chosen with the window's file button (its file dialog answering with
// that file).
#pragma once

#include <QFile>
#include <QFileInfo>
#include <QToolButton>
#include <QtTest>

#include "Upgrade.h"

namespace testsupport {

inline void loadFirmwareImage(Upgrade* upgrade, const QByteArray& image, const QString& name) {
    QFile file(name);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(image), qint64(image.size()));
    file.close();
    const QString path = QFileInfo(file).absoluteFilePath();
    Upgrade::s_openFileName = [path](QWidget*, const QString&, const QString&) { return path; };
    QTest::mouseClick(upgrade->findChild<QToolButton*>(QStringLiteral("toolButton")), Qt::LeftButton);
}

} // namespace testsupport
