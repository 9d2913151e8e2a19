// Saving settings files: only a regular file is ever written. What else stands at the path (a
// FIFO, a device behind a link, a folder, a link to nothing) is left as it is and never copied;
// settings kept elsewhere behind a link are written there, the link staying a link.
#include <QtTest>

#include <QDir>
#include <QFile>

#include "AtomicSave.h"
#include "testsupport.h"

using testsupport::SpecialFile;

namespace {

QStringList filesIn(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

} // namespace

class TestAtomicSave : public QObject {
    Q_OBJECT

private slots:
    void init() { m_dir.reset(new testsupport::TempWorkDir); }
    void cleanup() { m_dir.reset(); }

    void specialFilesLeftAlone_data() {
        // A link to a device: /dev/zero was once replaced by a file of settings text.
        testsupport::addSpecialFileRows(
            {SpecialFile::Fifo, SpecialFile::LinkToFifo, SpecialFile::LinkToDevice, SpecialFile::Folder});
    }
    // The save is skipped, nothing is kept aside, and no temporary file stays behind.
    void specialFilesLeftAlone() {
        QFETCH(SpecialFile, kind);
        const QString path = QStringLiteral("config/global_Config.xml");
        UWB_MAKE_SPECIAL_FILE(kind, path);
        const QStringList before = filesIn(QStringLiteral("config"));
        QVERIFY(keepUnreadableCopy(path));
        QVERIFY(!saveFileAtomically(path, "<config/>\n"));
        QVERIFY(testsupport::specialFileIntact(kind, path));
        QCOMPARE(filesIn(QStringLiteral("config")), before);
    }

    // A link whose target is missing is left as it is too: nothing is made where it points.
    void linkToNothingLeftAlone() {
        QVERIFY(QDir().mkpath(QStringLiteral("config")));
        const QString nowhere = QDir::current().absoluteFilePath(QStringLiteral("nowhere.xml"));
        QVERIFY(QFile::link(nowhere, QStringLiteral("config/global_Config.xml")));
        QVERIFY(!saveFileAtomically(QStringLiteral("config/global_Config.xml"), "<config/>\n"));
        QVERIFY(!QFileInfo::exists(nowhere));
        QCOMPARE(QFileInfo(QStringLiteral("config/global_Config.xml")).symLinkTarget(), nowhere);
    }

    // Settings kept elsewhere: the file the link leads to gets the new content and keeps its
    // permissions; the link stays; the unreadable copy is made of that file.
    void linkToRegularFileWrittenThrough() {
        QVERIFY(QDir().mkpath(QStringLiteral("elsewhere")) && QDir().mkpath(QStringLiteral("config")));
        const QString kept = QDir::current().absoluteFilePath(QStringLiteral("elsewhere/global.xml"));
        const QString path = QStringLiteral("config/global_Config.xml");
        QFile f(kept);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("old");
        f.close();
        QVERIFY(f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner));
        QVERIFY(QFile::link(kept, path));

        QVERIFY(keepUnreadableCopy(path));
        QCOMPARE(testsupport::fileContent(path + QStringLiteral(".unreadable")), QByteArray("old"));
        QVERIFY(saveFileAtomically(path, "new"));
        QVERIFY(QFileInfo(path).isSymLink());
        QCOMPARE(QFileInfo(path).symLinkTarget(), kept);
        QCOMPARE(testsupport::fileContent(kept), QByteArray("new"));
        QCOMPARE(QFile::permissions(kept), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser |
                                               QFileDevice::WriteUser);
        QCOMPARE(filesIn(QStringLiteral("elsewhere")), QStringList{"global.xml"});
    }

private:
    QScopedPointer<testsupport::TempWorkDir> m_dir;
};

UWB_TEST_MAIN(TestAtomicSave)
#include "tst_atomicsave.moc"
