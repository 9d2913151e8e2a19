// Menu bar: every drop-down entry, the protocol and language switches, the log folder, data
// export, data playback and About, checked through signals, settings and the windows they open.
#include "About.h"
#include "CMessageBox.h"
#include "Guide.h"
#include "Loc_CoreLayor.h"
#include "Loc_client.h"
#include "LogSupport.h"
#include "Menu.h"
#include "RePlay.h"
#include "Upgrade.h"
#include "testsupport.h"

#include <QAction>
#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QScopeGuard>
#include <QStyle>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest>

#include <memory>

#include <sys/stat.h>
#include <unistd.h>

namespace {

struct Message {
    QString title;
    QString text;
};

// Gathers every visible CMessageBox among the top-level widgets. The title is read from the child
// label named label_4 and the body from label_5. Hidden boxes are skipped, so boxes closed earlier
// no longer count. The order follows QApplication::topLevelWidgets().
QList<Message> openMessages() {
    QList<Message> result;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* box = qobject_cast<CMessageBox*>(w);
        if (box && box->isVisible())
            result << Message{box->findChild<QLabel*>(QStringLiteral("label_4"))->text(),
                              box->findChild<QLabel*>(QStringLiteral("label_5"))->text()};
    }
    return result;
}

// Counts visible top-level widgets of type T, such as About or RePlay, so a test can assert how
// many windows a click opened.
template <typename T> QList<T*> visibleTopLevels() {
    QList<T*> result;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* t = qobject_cast<T*>(w); t && t->isVisible())
            result << t;
    return result;
}

// Renders the icon at a fixed 20x20 size so two icons can be compared as images. Both sides of a
// comparison must go through this same size for equality to mean anything.
QImage iconImage(const QIcon& icon) { return icon.pixmap(QSize(20, 20)).toImage(); }

} // namespace

// QtTest runs each private slot with init() before it and cleanup() after it. Each slot ending in
// _data supplies the rows for the slot of the same name.
class MenuTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void textsFollowLanguage_data();
    void textsFollowLanguage();
    void passParameter_data();
    void passParameter();
    void skipEntryShowsNoMessage();
    void protocol_data();
    void protocol();
    void languageSwitch_data();
    void languageSwitch();
    void entriesStillWorkAfterLanguageSwitch();
    void failedLanguageSwitchChangesNothing();
    void openLogFolder_data();
    void openLogFolder();
    void upgradeAndHelpOpenTheirWindows();
    void dataExportStartsLogsOnce();
    void dataExportStaysAvailableWithoutLogFolder_data();
    void dataExportStaysAvailableWithoutLogFolder();
    void dataExportInAUsersFolder_data();
    void dataExportInAUsersFolder();
    void entriesShowTheirWholeText_data();
    void entriesShowTheirWholeText();
    void checkImagesFollowTheState_data();
    void checkImagesFollowTheState();
    void playback_data();
    void playback();
    void aboutOpensOneWindowPerClick();
    void choicesReachTheGlobalFileOnFirstRun();

private:
    // Stores the language in global_para before the Menu is constructed, because the texts are
    // checked to follow the language in force at build time. The menu has no parent, so cleanup()
    // must delete it.
    void build(const QString& language);
    // Returns the first action, in findChildren order, whose text matches exactly, leading spaces
    // included. It returns nullptr when no entry matches.
    QAction* entry(const QString& text) const;
    QPushButton* button(const char* name) const { return m_menu->findChild<QPushButton*>(QLatin1String(name)); }

    // The client, upgrade and guide objects live for the whole test case. They are placed in the
    // core registry, and the tests check the visibility and settings of these very instances.
    LocClient* m_client = nullptr;
    Upgrade* m_upgrade = nullptr;
    Guide* m_guide = nullptr;
    // Rebuilt by build() in each test and deleted in cleanup().
    Menu* m_menu = nullptr;
    // Created anew for every test. The tests assume relative paths such as Logs, config and
    // frames.log start out absent there.
    std::unique_ptr<testsupport::TempWorkDir> m_dir;
    // Every URL handed to the replaced s_openUrl hook, in call order.
    QList<QUrl> m_openedUrls;
    // Scripted results for the URL hook, one consumed per call. An empty queue answers false.
    QList<bool> m_urlAnswers;
    // The path the replaced file dialog returns. An empty string plays the part of a cancelled
    // dialog.
    QString m_fileAnswer;
    // Caption and filter from the most recent call of the file-dialog hook.
    QStringList m_fileDialogArgs;
};

// Creates the shared objects once and registers them. It also replaces the static URL-opener and
// file-dialog hooks of Menu with lambdas that record each call and return scripted answers, so no
// real browser or dialog is involved.
void MenuTest::initTestCase() {
    auto& reg = Loc_CoreLayor::registry();
    m_client = new LocClient();
    m_upgrade = new Upgrade();
    m_guide = new Guide();
    reg.locClient = m_client;
    reg.upgrade = m_upgrade;
    reg.guide = m_guide;
    // With answers {false, true}, the first call fails and the second succeeds. openLogFolder
    // relies on this to count the fallback attempts.
    Menu::s_openUrl = [this](const QUrl& url) {
        m_openedUrls << url;
        return m_urlAnswers.isEmpty() ? false : m_urlAnswers.takeFirst();
    };
    Menu::s_openFileName = [this](QWidget*, const QString& caption, const QString& filter) {
        m_fileDialogArgs = QStringList{caption, filter};
        return m_fileAnswer;
    };
}

// Deletes the shared objects in reverse order of creation. It then assigns a default-constructed
// Registry so the registry no longer holds the deleted pointers.
void MenuTest::cleanupTestCase() {
    delete m_guide;
    delete m_upgrade;
    delete m_client;
    Loc_CoreLayor::registry() = Loc_CoreLayor::Registry();
}

// Resets the per-test state. This means a fresh working directory and default settings, so that
// language, app_auto and adp_newVersion do not carry over from the previous test. It also restores
// the translation directory, which failedLanguageSwitchChangesNothing points elsewhere, clears the
// scripted answers and hides the shared windows so visibility checks start from false.
void MenuTest::init() {
    m_dir = std::make_unique<testsupport::TempWorkDir>();
    m_client->global_para = global_para_t();
    Menu::s_translationDir = QStringLiteral(UWB_QM_DIR);
    m_openedUrls.clear();
    m_urlAnswers.clear();
    m_fileAnswer.clear();
    m_fileDialogArgs.clear();
    m_upgrade->hide();
    m_guide->hide();
}

// Closes the message boxes, About and RePlay windows a test opened. qWait(0) then runs pending
// events, and the DeferredDelete flush destroys widgets queued with deleteLater, so openMessages
// and visibleTopLevels in the next test see none of them. The menu is deleted before the working
// directory is removed.
void MenuTest::cleanup() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<CMessageBox*>(w) || qobject_cast<About*>(w) || qobject_cast<RePlay*>(w))
            w->close();
    QTest::qWait(0);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    delete m_menu;
    m_menu = nullptr;
    m_dir.reset();
}

void MenuTest::build(const QString& language) {
    m_client->global_para.language = language;
    m_menu = new Menu(nullptr);
}

QAction* MenuTest::entry(const QString& text) const {
    for (QAction* a : m_menu->findChildren<QAction*>())
        if (a->text() == text)
            return a;
    return nullptr;
}

// Each row holds a language, the expected tooltips of the four buttons in the order of the names
// array, and entry texts that must exist.
void MenuTest::textsFollowLanguage_data() {
    QTest::addColumn<QString>("language");
    QTest::addColumn<QStringList>("tips");
    QTest::addColumn<QStringList>("entries");
    QTest::newRow("Chinese") << "Chinese" << QStringList{"菜单", "数据导出", "数据回放", "关于"}
                             << QStringList{" 跳过选择界面", "  新版本协议", "  老版本协议", "  Chinese", "  English",
                                            " 打开/日志文件夹", " 升级/硬件固件", " 帮助/使用说明"};
    // An empty language must yield the Chinese texts. Only a subset of entries is checked for this
    // row.
    QTest::newRow("empty means Chinese") << "" << QStringList{"菜单", "数据导出", "数据回放", "关于"}
                                         << QStringList{" 跳过选择界面", " 打开/日志文件夹"};
    QTest::newRow("English") << "English" << QStringList{"Menu", "Data Export", "Data Playback", "About"}
                             << QStringList{"  Skip Selection Screen", "  New Version", "  Old Version", "  Chinese",
                                            "  English", " Open Log Folder", " Upgrade Firmware", " Help/User Manual"};
}

void MenuTest::textsFollowLanguage() {
    QFETCH(QString, language);
    QFETCH(QStringList, tips);
    QFETCH(QStringList, entries);
    build(language);
    // The indices line up with the tips column: index 0 is the menu button and index 3 is About.
    const char* names[] = {"pushButton_Menu", "pushButton_createLog", "pushButton_replayLog", "pushButton_about"};
    for (int i = 0; i < 4; ++i)
        QCOMPARE(button(names[i])->toolTip(), tips.at(i));
    for (const QString& text : entries)
        QVERIFY2(entry(text), qPrintable(text));
    // Before pass_parameter: skip, new protocol and Chinese checked.
    QVERIFY(entry(language == "English" ? "  Skip Selection Screen" : " 跳过选择界面")->isChecked());
    // The language entries carry the same text in both languages, so these lookups need no branch.
    QVERIFY(entry("  Chinese")->isChecked());
    QVERIFY(!entry("  English")->isChecked());
}

void MenuTest::passParameter_data() {
    QTest::addColumn<bool>("appAuto");
    QTest::addColumn<QString>("language");
    QTest::addColumn<bool>("newVersion");
    QTest::newRow("defaults") << false << "" << true;
    QTest::newRow("remembered, English, old protocol") << true << "English" << false;
    QTest::newRow("Chinese") << true << "Chinese" << true;
    // Any language other than English must check the Chinese entry. This row also covers app_auto
    // off together with the old protocol.
    QTest::newRow("unknown language counts as Chinese") << false << "Deutsch" << false;
}

// The menu is built in Chinese so the Chinese entry texts can be looked up. The settings are
// changed only after construction, so only pass_parameter can bring the check marks in line with
// them.
void MenuTest::passParameter() {
    QFETCH(bool, appAuto);
    QFETCH(QString, language);
    QFETCH(bool, newVersion);
    build("Chinese");
    m_client->global_para.app_auto = appAuto;
    m_client->global_para.language = language;
    m_client->global_para.adp_newVersion = newVersion;
    m_menu->pass_parameter();
    QCOMPARE(entry(" 跳过选择界面")->isChecked(), appAuto);
    QCOMPARE(entry("  Chinese")->isChecked(), language != "English");
    QCOMPARE(entry("  English")->isChecked(), language == "English");
    QCOMPARE(entry("  新版本协议")->isChecked(), newVersion);
    QCOMPARE(entry("  老版本协议")->isChecked(), !newVersion);
}

// Each trigger flips both the check mark and app_auto. Unlike the protocol and language choices,
// this entry must open no message box.
void MenuTest::skipEntryShowsNoMessage() {
    build("Chinese");
    m_menu->pass_parameter();
    QAction* skip = entry(" 跳过选择界面");
    skip->trigger();
    QVERIFY(skip->isChecked());
    QCOMPARE(m_client->global_para.app_auto, true);
    skip->trigger();
    QVERIFY(!skip->isChecked());
    QCOMPARE(m_client->global_para.app_auto, false);
    QVERIFY(openMessages().isEmpty());
}

void MenuTest::protocol_data() {
    QTest::addColumn<QString>("language");
    QTest::addColumn<bool>("inForce");   // new protocol in force before the choice
    QTest::addColumn<bool>("chooseNew"); // the entry chosen
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");
    // The Chinese notice title shared by the rows that are not in English.
    const QString zh = QStringLiteral(" 提示");
    QTest::newRow("new to old") << "Chinese" << true << false << zh << " 适配【老版本协议】,重新启动软件生效";
    QTest::newRow("old to new") << "Chinese" << false << true << zh << " 适配【新版本协议】,重新启动软件生效";
    // The chosen entry wins, also when it is already checked.
    QTest::newRow("old again stays old") << "" << false << false << zh << " 适配【老版本协议】,重新启动软件生效";
    QTest::newRow("new again stays new") << "" << true << true << zh << " 适配【新版本协议】,重新启动软件生效";
    QTest::newRow("English old again") << "English" << false << false << " Prompt"
                                       << " Adapted to 【Old Version Protocol】, restart software to take effect";
    QTest::newRow("English new") << "English" << false << true << " Prompt"
                                 << " Adapted to 【New Version Protocol】, restart software to take effect";
}

// pass_parameter first puts the pair into the inForce state. Triggering one entry must then store
// that protocol, leave the two entries mutually exclusive and show exactly one notice. This holds
// even when the choice equals what is already in force.
void MenuTest::protocol() {
    QFETCH(QString, language);
    QFETCH(bool, inForce);
    QFETCH(bool, chooseNew);
    QFETCH(QString, title);
    QFETCH(QString, text);
    build(language);
    m_client->global_para.adp_newVersion = inForce;
    m_menu->pass_parameter();
    const bool en = language == "English";
    QAction* newEntry = entry(en ? "  New Version" : "  新版本协议");
    QAction* oldEntry = entry(en ? "  Old Version" : "  老版本协议");

    (chooseNew ? newEntry : oldEntry)->trigger();

    QCOMPARE(m_client->global_para.adp_newVersion, chooseNew);
    QCOMPARE(newEntry->isChecked(), chooseNew);
    QCOMPARE(oldEntry->isChecked(), !chooseNew);
    const QList<Message> messages = openMessages();
    QCOMPARE(messages.size(), 1);
    QCOMPARE(messages.at(0).title, title);
    QCOMPARE(messages.at(0).text, text);
}

void MenuTest::languageSwitch_data() {
    QTest::addColumn<QString>("language");
    QTest::addColumn<bool>("chooseChinese");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text"); // worded in the language in force before the switch
    QTest::newRow("Chinese to English") << "" << false << "English" << " 提示" << " 切换成英文,重新启动软件生效";
    QTest::newRow("English to Chinese") << "English" << true << "Chinese" << " Prompt"
                                        << " Switching to Chinese, restart software to take effect";
    QTest::newRow("Chinese again stays Chinese") << "Chinese" << true << "Chinese" << " 提示"
                                                 << " 切换成中文,重新启动软件生效";
    QTest::newRow("English again stays English") << "English" << false << "English" << " Prompt"
                                                 << " Switching to English, restart software to take effect";
}

// The spy is created after pass_parameter, so only the switch itself is counted. The signal's
// first argument is the translation file path, for example UWB_QM_DIR + "/en.qm" when English is
// chosen. Even the rows that choose the current language must emit once.
void MenuTest::languageSwitch() {
    QFETCH(QString, language);
    QFETCH(bool, chooseChinese);
    QFETCH(QString, expected);
    QFETCH(QString, title);
    QFETCH(QString, text);
    build(language);
    m_menu->pass_parameter();
    QSignalSpy changed(m_menu, &Menu::ready_to_changeLanguage);

    entry(chooseChinese ? "  Chinese" : "  English")->trigger();

    QCOMPARE(m_client->global_para.language, expected);
    QCOMPARE(entry("  Chinese")->isChecked(), chooseChinese);
    QCOMPARE(entry("  English")->isChecked(), !chooseChinese);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.at(0).at(0).toString(),
             QStringLiteral(UWB_QM_DIR) + (chooseChinese ? "/ch.qm" : "/en.qm"));
    const QList<Message> messages = openMessages();
    QCOMPARE(messages.size(), 1);
    QCOMPARE(messages.at(0).title, title);
    QCOMPARE(messages.at(0).text, text);
}

// The entries were built in Chinese; after switching to English they must still be recognised.
void MenuTest::entriesStillWorkAfterLanguageSwitch() {
    // The menu is built in Chinese and is not rebuilt after the switch, so every lookup below
    // still uses the Chinese texts.
    build("Chinese");
    m_menu->pass_parameter();
    entry("  English")->trigger();
    QCOMPARE(m_client->global_para.language, QStringLiteral("English"));

    // No URL answers are scripted, so both open attempts fail. That gives two recorded URLs plus a
    // warning box, which is closed below.
    entry(" 打开/日志文件夹")->trigger();
    QCOMPARE(m_openedUrls.size(), 2);
    entry(" 升级/硬件固件")->trigger();
    QVERIFY(m_upgrade->isVisible());
    entry(" 帮助/使用说明")->trigger();
    QVERIFY(m_guide->isVisible());
    entry(" 跳过选择界面")->trigger();
    QCOMPARE(m_client->global_para.app_auto, true);

    // Closes the switch notice and the log-folder warning, so that the count below sees only the
    // protocol notice.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<CMessageBox*>(w))
            w->close();
    entry("  老版本协议")->trigger();
    QCOMPARE(m_client->global_para.adp_newVersion, false);
    // The notice of the protocol change now speaks English.
    const QList<Message> messages = openMessages();
    QCOMPARE(messages.size(), 1);
    QCOMPARE(messages.at(0).text, QStringLiteral(" Adapted to 【Old Version Protocol】, restart software to take effect"));
}

// Points translations at an empty directory so loading en.qm fails. The language must stay
// Chinese, no signal may be sent and the checks must stay as they were. Exactly one notice must
// appear, containing 失败 and lacking the restart remark.
void MenuTest::failedLanguageSwitchChangesNothing() {
    // QTemporaryDir removes the directory when the test returns. init() restores s_translationDir
    // before the next test.
    QTemporaryDir empty;
    Menu::s_translationDir = empty.path();
    build("Chinese");
    m_menu->pass_parameter();
    QSignalSpy changed(m_menu, &Menu::ready_to_changeLanguage);

    entry("  English")->trigger();

    QCOMPARE(m_client->global_para.language, QStringLiteral("Chinese"));
    QCOMPARE(changed.count(), 0);
    QVERIFY(entry("  Chinese")->isChecked());
    QVERIFY(!entry("  English")->isChecked());
    const QList<Message> messages = openMessages();
    QCOMPARE(messages.size(), 1);
    QCOMPARE(messages.at(0).title, QStringLiteral(" 提示"));
    QVERIFY2(messages.at(0).text.contains(QStringLiteral("失败")), qPrintable(messages.at(0).text));
    QVERIFY(!messages.at(0).text.contains(QStringLiteral("重新启动软件生效")));
}

// The first attempt opens "./Logs" as a tolerant relative URL. Only when that returns false does a
// local-file URL follow. When both fail, a warning in the current language is shown. For example,
// answers {false, true} give two calls and no message.
void MenuTest::openLogFolder_data() {
    QTest::addColumn<QString>("language");
    QTest::addColumn<QList<bool>>("answers");
    QTest::addColumn<int>("calls");
    QTest::addColumn<QString>("title"); // empty: no message
    QTest::addColumn<QString>("text");
    QTest::newRow("relative URL opens") << "" << QList<bool>{true} << 1 << QString() << QString();
    QTest::newRow("local file URL opens") << "" << QList<bool>{false, true} << 2 << QString() << QString();
    QTest::newRow("neither opens") << "Chinese" << QList<bool>{false, false} << 2 << " 警告" << " 请不要使用中文目录";
    QTest::newRow("neither opens, English") << "English" << QList<bool>{false, false} << 2 << " Warning"
                                            << " Please do not use Chinese directory";
}

void MenuTest::openLogFolder() {
    QFETCH(QString, language);
    QFETCH(QList<bool>, answers);
    QFETCH(int, calls);
    QFETCH(QString, title);
    QFETCH(QString, text);
    build(language);
    m_urlAnswers = answers;
    entry(language == "English" ? " Open Log Folder" : " 打开/日志文件夹")->trigger();

    QCOMPARE(m_openedUrls.size(), calls);
    // Whatever the answers, the first attempt is always the relative URL.
    QCOMPARE(m_openedUrls.at(0), QUrl(QStringLiteral("./Logs"), QUrl::TolerantMode));
    if (calls > 1)
        QCOMPARE(m_openedUrls.at(1), QUrl::fromLocalFile(QStringLiteral("./Logs")));
    const QList<Message> messages = openMessages();
    if (title.isEmpty()) {
        QVERIFY(messages.isEmpty());
    } else {
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages.at(0).title, title);
        QCOMPARE(messages.at(0).text, text);
    }
}

// Upgrade Firmware must show only the upgrade window, Help then shows the guide, and neither entry
// opens a message.
void MenuTest::upgradeAndHelpOpenTheirWindows() {
    build("English");
    entry(" Upgrade Firmware")->trigger();
    QVERIFY(m_upgrade->isVisible());
    QVERIFY(!m_guide->isVisible());
    entry(" Help/User Manual")->trigger();
    QVERIFY(m_guide->isVisible());
    QVERIFY(openMessages().isEmpty());
}

// First run: no ./Logs yet. Export must create it so the logs are really written.
void MenuTest::dataExportStartsLogsOnce() {
    build("Chinese");
    QVERIFY(!QDir(QStringLiteral("Logs")).exists());
    // Stands in for the view that answers ready_to_createLog by writing logs. It must be connected
    // before the click, so that the two files counted below exist.
    connect(m_menu, &Menu::ready_to_createLog, m_client, [this] { m_client->_dbg_generateLogs("twr"); });
    QSignalSpy spy(m_menu, &Menu::ready_to_createLog);
    // The menu is shown and exposed so the simulated click reaches a visible button.
    m_menu->show();
    QVERIFY(testsupport::waitExposed(m_menu));

    QTest::mouseClick(button("pushButton_createLog"), Qt::LeftButton);
    QCOMPARE(spy.count(), 1);
    // A started export disables and restyles the button. The second click therefore emits nothing,
    // and the spy stays at one.
    QVERIFY(!button("pushButton_createLog")->isEnabled());
    QCOMPARE(button("pushButton_createLog")->styleSheet(), QStringLiteral("background-color:rgb(100, 150, 180);"));
    const QStringList files = QDir(QStringLiteral("Logs")).entryList(QDir::Files);
    QCOMPARE(files.size(), 2);
    QVERIFY(files.filter(QRegularExpression(QStringLiteral("^QtDebug_twr\\(.*\\)\\.log$"))).size() == 1);

    QTest::mouseClick(button("pushButton_createLog"), Qt::LeftButton);
    QCOMPARE(spy.count(), 1);
}

// A row either puts a plain file named Logs where the folder belongs, or makes the folder with the
// given mode. Mode 0555 allows reading and searching but not writing. Mode 0600 allows writing but
// not searching, so no file can be created inside. In the warning, %1 is replaced by the folder's
// absolute path.
void MenuTest::dataExportStaysAvailableWithoutLogFolder_data() {
    QTest::addColumn<bool>("fileInTheWay");
    QTest::addColumn<int>("mode"); // of the folder, when there is one
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("warning"); // %1 stands for the folder
    const QString chinese = QStringLiteral(" 无法导出数据: 文件夹\"%1\"无法写入");
    QTest::newRow("a file where the folder should go") << true << 0 << "Chinese" << chinese;
    // Once the button did nothing and said nothing.
    QTest::newRow("a folder the user may not write") << false << 0555 << "Chinese" << chinese;
    QTest::newRow("a folder the user may not write, English")
        << false << 0555 << "English"
        << QStringLiteral(" Data export cannot start: the folder \"%1\" cannot be written");
    // Writable, but no file in it can be made: the button greyed and no log was ever written.
    QTest::newRow("a folder the user may write but not search") << false << 0600 << "Chinese" << chinese;
}

// As a view does, the export makes the logs; where they cannot be made the button stays available
// and the user is told.
void MenuTest::dataExportStaysAvailableWithoutLogFolder() {
    QFETCH(bool, fileInTheWay);
    QFETCH(int, mode);
    QFETCH(QString, language);
    QFETCH(QString, warning);
    // Only the rows with a folder use the UWB_AS_ORDINARY_USER macro. Root is not restricted by
    // permission bits such as 0555.
    UWB_AS_ORDINARY_USER(user, !fileInTheWay);
    if (fileInTheWay) {
        QFile blocker(QStringLiteral("Logs"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
    } else {
        QVERIFY(QDir().mkdir(QStringLiteral("Logs")));
        QCOMPARE(::chmod("Logs", mode_t(mode)), 0);
    }
    build(language);
    connect(m_menu, &Menu::ready_to_createLog, m_client, [this] { m_client->_dbg_generateLogs("twr"); });
    m_menu->show();
    QTest::mouseClick(button("pushButton_createLog"), Qt::LeftButton);
    // A failed start leaves the button enabled so the export can be retried. Exactly one warning
    // appears, with its title in the menu's language.
    QVERIFY(button("pushButton_createLog")->isEnabled());
    const QList<Message> shown = openMessages();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown.first().title,
             language == QLatin1String("English") ? QStringLiteral(" Warning") : QStringLiteral(" 警告"));
    // For a working directory /tmp/w, the expected text names the folder "/tmp/w/Logs".
    QCOMPARE(shown.first().text, warning.arg(QDir::current().absoluteFilePath(QStringLiteral("Logs"))));
}

void MenuTest::dataExportInAUsersFolder_data() {
    // The rows come from the shared testsupport helper and are read back through
    // LogsFolderRow::fetched().
    testsupport::addLogsFolderRows();
}

// Run as root (sudo, to reach a serial port) in a user's folder, the export makes the log folder
// and the logs the folder owner's, so that the user's own export later writes there too; through
// the user's link it makes them only where the user could, else the button stays available and
// the user is told as when the folder cannot be written. Acting as the user, as before.
void MenuTest::dataExportInAUsersFolder() {
    const testsupport::LogsFolderRow row = testsupport::LogsFolderRow::fetched();
    // Setting up the folders and links of another user requires an effective uid of 0, so the test
    // is skipped otherwise.
    if (::geteuid() != 0)
        QSKIP("only root may set up the folders and links of another user");
    QVERIFY(row.setUp());
    UWB_AS_ORDINARY_USER(user, row.asUser);
    build("Chinese");
    connect(m_menu, &Menu::ready_to_createLog, m_client, [this] { m_client->_dbg_generateLogs("twr"); });
    m_menu->show();
    QTest::mouseClick(button("pushButton_createLog"), Qt::LeftButton);
    // When row.made is true the export started: the button is disabled and no message appears.
    // Otherwise the button stays enabled and the Chinese warning names the folder.
    QCOMPARE(button("pushButton_createLog")->isEnabled(), !row.made);
    const QList<Message> shown = openMessages();
    QCOMPARE(shown.size(), row.made ? 0 : 1);
    if (!row.made)
        QCOMPARE(shown.first().text, QStringLiteral(" 无法导出数据: 文件夹\"%1\"无法写入")
                                         .arg(QDir::current().absoluteFilePath(QStringLiteral("Logs"))));
    // The position and the frame log, named by the minute they were made in.
    const QStringList entries = testsupport::ownedEntries(row.folder());
    // Each entry reads "name owner". The first entry is the folder itself as "/ owner", and every
    // other entry must be a .log owned by the same owner. A made row lists the folder plus two
    // logs, three in all. Otherwise only the folder is listed.
    QCOMPARE(entries.size(), row.made ? 3 : 1);
    QCOMPARE(entries.first(), QStringLiteral("/ %1").arg(row.owner()));
    for (const QString& entry : entries.mid(1))
        QVERIFY2(entry.endsWith(QStringLiteral(".log %1").arg(row.owner())), qPrintable(entry));
}

void MenuTest::entriesShowTheirWholeText_data() {
    QTest::addColumn<QString>("language");
    QTest::newRow("Chinese") << "Chinese";
    QTest::newRow("English") << "English";
}

// Under the application's style sheet every entry of the drop-down and its sub-menus is wide
// enough for its icon and its whole text (a fixed item width once cut "  New Version").
void MenuTest::entriesShowTheirWholeText() {
    QFETCH(QString, language);
    QFile qss(QStringLiteral(":/style.qss"));
    QVERIFY(qss.open(QIODevice::ReadOnly));
    // Loads the application's style sheet from the resources. The scope guard clears it when the
    // test returns, even through a failed QVERIFY, so later tests run unstyled.
    qApp->setStyleSheet(QString::fromLatin1(qss.readAll()));
    const auto restore = qScopeGuard([] { qApp->setStyleSheet(QString()); });
    build(language);
    QStringList cut;
    for (QMenu* menu : m_menu->findChildren<QMenu*>()) {
        // Each menu is popped up and waited on until exposed, so actionGeometry reports laid-out
        // widths.
        menu->popup(QPoint(0, 0));
        QVERIFY(testsupport::waitExposed(menu));
        const int icon = menu->style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, menu);
        const QFontMetrics metrics(menu->font());
        for (QAction* a : menu->actions()) {
            // The needed width is the text advance plus the small-icon size. For example, 90 px of
            // text with a 16 px icon needs 106 px, so a 100 px item is listed. Items are collected
            // rather than failing on the first, so the failure message names every cut entry.
            const int needed = metrics.horizontalAdvance(a->text()) + icon;
            if (menu->actionGeometry(a).width() < needed)
                cut << QStringLiteral("%1 %2 < %3").arg(a->text()).arg(menu->actionGeometry(a).width()).arg(needed);
        }
        // Screenshots are saved only when UWB_SHOT_DIR is set. Each file is named by the language
        // and the trimmed menu title.
        if (!qEnvironmentVariableIsEmpty("UWB_SHOT_DIR"))
            menu->grab().save(QStringLiteral("%1/menu_%2_%3.png")
                                  .arg(qEnvironmentVariable("UWB_SHOT_DIR"), language, menu->title().trimmed()));
        menu->hide();
    }
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QStringLiteral(", "))));
}

void MenuTest::checkImagesFollowTheState_data() {
    // Each row names two entries triggered one after the other, by their Chinese-built texts.
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("then");
    QTest::newRow("skip selection twice") << " 跳过选择界面" << " 跳过选择界面";
    QTest::newRow("new, then old protocol") << "  新版本协议" << "  老版本协议";
    QTest::newRow("old, then new protocol") << "  老版本协议" << "  新版本协议";
    QTest::newRow("English, then Chinese") << "  English" << "  Chinese";
    QTest::newRow("Chinese, then English") << "  Chinese" << "  English";
}

void MenuTest::checkImagesFollowTheState() {
    // Every checkable entry shows the ticked box exactly while it is checked: after
    // pass_parameter and after each choice, the other entry of a pair included.
    QFETCH(QString, first);
    QFETCH(QString, then);
    // Both reference images are rendered at the same size as the entry icons. The test checks that
    // they loaded and differ, otherwise matching an icon against them would prove nothing.
    const QImage ticked = iconImage(QIcon(QStringLiteral(":/pic/checkbox_selected.png")));
    const QImage clear = iconImage(QIcon(QStringLiteral(":/pic/checkbox_unselected.png")));
    QVERIFY(!ticked.isNull() && !clear.isNull());
    QVERIFY(ticked != clear);

    build("Chinese");
    // The starting state is skip on and the old protocol, so the initial check marks are mixed.
    m_client->global_para.app_auto = true;
    m_client->global_para.adp_newVersion = false;
    m_menu->pass_parameter();
    const QStringList all = {" 跳过选择界面", "  新版本协议", "  老版本协议", "  Chinese", "  English"};
    // Returns the check states in the order of the all list.
    auto states = [&] {
        QList<bool> out;
        for (const QString& text : all)
            out << entry(text)->isChecked();
        return out;
    };
    // The first entry whose image does not match its state, or nothing.
    auto mismatch = [&] {
        for (const QString& text : all) {
            QAction* a = entry(text);
            if (!a || !a->isCheckable())
                return text + QStringLiteral(": missing or not checkable");
            // The rendered icon must equal the ticked image when the entry is checked and the
            // clear image otherwise.
            if (iconImage(a->icon()) != (a->isChecked() ? ticked : clear))
                return text + QStringLiteral(": image does not match, checked %1").arg(a->isChecked());
        }
        return QString();
    };
    QString wrong = mismatch();
    QVERIFY2(wrong.isEmpty(), qPrintable(QStringLiteral("after pass_parameter: ") + wrong));
    const QList<bool> initial = states();

    entry(first)->trigger();
    wrong = mismatch();
    QVERIFY2(wrong.isEmpty(), qPrintable(QStringLiteral("after choosing") + first + QStringLiteral(": ") + wrong));
    const QList<bool> middle = states();
    entry(then)->trigger();
    wrong = mismatch();
    QVERIFY2(wrong.isEmpty(), qPrintable(QStringLiteral("after choosing") + then + QStringLiteral(": ") + wrong));
    // At least one of the two triggers must have changed a check state. For "skip selection
    // twice", the state flips and then flips back, so initial differs from middle.
    QVERIFY(initial != middle || middle != states()); // some check mark did change
}

void MenuTest::playback_data() {
    // Placeholder for the test's working directory, replaced in the answer before use.
    QTest::addColumn<QString>("answer"); // "<dir>" stands for the test's working directory
    QTest::addColumn<bool>("starts");
    QTest::addColumn<int>("special"); // a SpecialFile set up at the answer's path; -1: none
    QTest::addColumn<QString>("warning"); // the message shown; empty: none
    QTest::addColumn<bool>("asUser");     // the log is made unreadable (mode 000), tried as an ordinary user
    QTest::newRow("cancelled") << QString() << false << -1 << QString() << false;
    QTest::newRow("missing file") << "<dir>/none.log" << false << -1
                                  << QStringLiteral(" 日志\"none.log\"无法读取, 无法回放") << false;
    QTest::newRow("readable log") << "<dir>/frames.log" << true << -1 << QString() << false;
    // Opened by the window thread to check it: a FIFO held the window for ever.
    QTest::newRow("FIFO") << "<dir>/live.log" << false << int(testsupport::SpecialFile::Fifo)
                          << QStringLiteral(" 日志\"live.log\"不是普通文件, 无法回放") << false;
    QTest::newRow("link to a device")
        << "<dir>/zero.log" << false << int(testsupport::SpecialFile::LinkToDevice)
        << QStringLiteral(" 日志\"zero.log\"不是普通文件, 无法回放") << false;
    // Once the dialog closed and nothing happened: only a debug line said why.
    QTest::newRow("the user may not read it")
        << "<dir>/frames.log" << false << -1 << QStringLiteral(" 日志\"frames.log\"无法读取, 无法回放")
        << true;
}

void MenuTest::playback() {
    QFETCH(QString, answer);
    QFETCH(bool, starts);
    QFETCH(int, special);
    QFETCH(QString, warning);
    QFETCH(bool, asUser);
    UWB_AS_ORDINARY_USER(user, asUser);
    {
        QFile log(QStringLiteral("frames.log"));
        QVERIFY(log.open(QIODevice::WriteOnly | QIODevice::Text));
        log.write("打印时间:2024-05-01 14:03:07.125,data:2a 01 23 \n");
        log.close();
        if (asUser)
            QVERIFY(log.setPermissions(QFileDevice::Permissions()));
    }
    // Replaces the placeholder with the temporary directory path. For example, "<dir>/none.log"
    // becomes the path of a file that is never created.
    answer.replace(QStringLiteral("<dir>"), m_dir->path());
    if (special >= 0)
        UWB_MAKE_SPECIAL_FILE(testsupport::SpecialFile(special), answer);
    m_fileAnswer = answer;
    build("Chinese");
    QSignalSpy spy(m_client, &LocClient::Start_ReplayLog);

    // The click goes through the s_openFileName hook, which records the caption and filter and
    // returns m_fileAnswer.
    QTest::mouseClick(button("pushButton_replayLog"), Qt::LeftButton);

    QCOMPARE(m_fileDialogArgs, (QStringList{QStringLiteral("加载日志"), QStringLiteral("Image (*.log)")}));
    // Start_ReplayLog is emitted, and a RePlay window shown, only when replay starts. The signal
    // carries the chosen path unchanged. Every refusal shows a single warning titled with the
    // Chinese word for warning, and a cancel shows nothing.
    QCOMPARE(spy.count(), starts ? 1 : 0);
    QCOMPARE(visibleTopLevels<RePlay>().size(), starts ? 1 : 0);
    if (starts)
        QCOMPARE(spy.at(0).at(0).toString(), answer);
    const QList<Message> shown = openMessages();
    QCOMPARE(shown.size(), warning.isEmpty() ? 0 : 1);
    if (!warning.isEmpty()) {
        QCOMPARE(shown.first().title, QStringLiteral(" 警告"));
        QCOMPARE(shown.first().text, warning);
    }
}

// Each click opens a new About window, so two clicks leave two visible windows. cleanup() closes
// them.
void MenuTest::aboutOpensOneWindowPerClick() {
    build("Chinese");
    QTest::mouseClick(button("pushButton_about"), Qt::LeftButton);
    QTest::mouseClick(button("pushButton_about"), Qt::LeftButton);
    QCOMPARE(visibleTopLevels<About>().size(), 2);
}

// A first run has no ./config: the choices made in the menu must still reach the file at exit.
void MenuTest::choicesReachTheGlobalFileOnFirstRun() {
    build("Chinese");
    m_menu->pass_parameter();
    // These two choices must appear in the file as app_auto 1 and adp_newVersion 0.
    entry("  老版本协议")->trigger();
    entry(" 跳过选择界面")->trigger();
    // The absent config directory confirms the first-run case, so saveConfigFile itself must
    // create the directory.
    QVERIFY(!QDir(QStringLiteral("config")).exists());
    m_client->saveConfigFile();

    QFile file(QStringLiteral("config/global_Config.xml"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QDomDocument doc;
    QVERIFY(doc.setContent(&file));
    // Reads the global_cfg element under the document root. The test expects boolean attributes to
    // be stored as "1" and "0".
    const QDomElement cfg = doc.documentElement().firstChildElement(QStringLiteral("global_cfg"));
    QCOMPARE(cfg.attribute(QStringLiteral("app_auto")), QStringLiteral("1"));
    QCOMPARE(cfg.attribute(QStringLiteral("adp_newVersion")), QStringLiteral("0"));
}

UWB_TEST_MAIN(MenuTest)
#include "tst_menu.moc"
