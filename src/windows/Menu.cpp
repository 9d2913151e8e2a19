#include "Menu.h"
#include "ui_Menu.h"

#include "About.h"
#include "CMessageBox.h"
#include "Guide.h"
#include "Loc_CoreLayor.h"
#include "Loc_client.h"
#include "RePlay.h"
#include "RegularFile.h"
#include "SavePlace.h"
#include "UiLanguage.h"
#include "Upgrade.h"

#include <QAction>
#include <QApplication>
#include <QDebug>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QIcon>
#include <QMenu>
#include <QUrl>

std::function<QString(QWidget*, const QString&, const QString&)> Menu::s_openFileName =
    [](QWidget* parent, const QString& caption, const QString& filter) {
        return QFileDialog::getOpenFileName(parent, caption, QString(), filter);
    };
std::function<bool(const QUrl&)> Menu::s_openUrl = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
QString Menu::s_translationDir;

namespace {

const char* const kChecked = ":/pic/checkbox_selected.png";
const char* const kUnchecked = ":/pic/checkbox_unselected.png";

global_para_t& settings() {
    return Loc_CoreLayor::locClient()->global_para;
}

// Texts built in code are English only when the configured language is exactly "English".
bool english() { return interfaceIsEnglish(); }

QString pick(bool en, const char* englishText, const char* chineseText) {
    return en ? QString::fromUtf8(englishText) : QString::fromUtf8(chineseText);
}

// The notice after a protocol or language choice, worded in the language configured before it.
void showRestartNotice(bool en, const QString& phrase) {
    const QString title = pick(en, " Prompt", " 提示");
    const QString text = pick(en, " %1, restart software to take effect", " %1,重新启动软件生效").arg(phrase);
    new CMessageBox(title, text, nullptr);
}

} // namespace

Menu::Menu(QWidget* parent) : QWidget(parent), ui(new Ui::Menu) {
    ui->setupUi(this);
    const bool en = english();

    m_menu = new QMenu(this);
    m_menu->setMinimumWidth(200);
    m_menu->setWindowFlags(m_menu->windowFlags() | Qt::FramelessWindowHint);
    m_menu->setAttribute(Qt::WA_TranslucentBackground);

    auto makeAction = [this](const QString& text, const QString& icon, bool checkable, bool checked) {
        QAction* action = new QAction(QIcon(icon), text, this);
        action->setCheckable(checkable);
        if (checkable)
            setChecked(action, checked);
        return action;
    };
    actionAutoload = makeAction(pick(en, "  Skip Selection Screen", " 跳过选择界面"), kChecked, true, true);
    actionFitNewver = makeAction(pick(en, "  New Version", "  新版本协议"), kChecked, true, true);
    actionFitOldver = makeAction(pick(en, "  Old Version", "  老版本协议"), kUnchecked, true, false);
    actionLanguageC = makeAction(QStringLiteral("  Chinese"), kChecked, true, true);
    actionLanguageE = makeAction(QStringLiteral("  English"), kUnchecked, true, false);
    actionOpenLog = makeAction(pick(en, " Open Log Folder", " 打开/日志文件夹"), ":/pic/openFile.png", false, false);
    actionUpgrade = makeAction(pick(en, " Upgrade Firmware", " 升级/硬件固件"), ":/pic/upgrade2.png", false, false);
    actionHelp = makeAction(pick(en, " Help/User Manual", " 帮助/使用说明"), ":/pic/help.png", false, false);

    m_menu->addAction(actionAutoload);
    QMenu* protocol = m_menu->addMenu(QIcon(":/pic/version.png"), pick(en, " Protocol Version", " 兼容协议版本"));
    protocol->addAction(actionFitNewver);
    protocol->addAction(actionFitOldver);
    QMenu* language = m_menu->addMenu(QIcon(":/pic/language.png"), pick(en, " Language", " 语言"));
    language->addAction(actionLanguageC);
    language->addAction(actionLanguageE);
    m_menu->addAction(actionOpenLog);
    m_menu->addAction(actionUpgrade);
    m_menu->addAction(actionHelp);
    ui->pushButton_Menu->setMenu(m_menu);

    // Sub-menu entries reach this slot through the parent menu's triggered() as well.
    connect(m_menu, &QMenu::triggered, this, &Menu::on_Menu_triggered);

    m_replay = new RePlay(nullptr);
    m_replay->close();

    ui->pushButton_Menu->setToolTip(pick(en, "Menu", "菜单"));
    ui->pushButton_createLog->setToolTip(pick(en, "Data Export", "数据导出"));
    ui->pushButton_replayLog->setToolTip(pick(en, "Data Playback", "数据回放"));
    ui->pushButton_about->setToolTip(pick(en, "About", "关于"));
}

Menu::~Menu() {
    delete ui;
}

void Menu::setChecked(QAction* action, bool checked) {
    action->setChecked(checked);
    action->setIcon(QIcon(checked ? kChecked : kUnchecked));
}

void Menu::pass_parameter() {
    const global_para_t& g = settings();
    const bool en = g.language == QLatin1String("English");
    setChecked(actionAutoload, g.app_auto);
    setChecked(actionLanguageC, !en);
    setChecked(actionLanguageE, en);
    setChecked(actionFitNewver, g.adp_newVersion);
    setChecked(actionFitOldver, !g.adp_newVersion);
}

// Entries are told apart by the action itself, so they keep working whatever language their
// texts were built in. Qt has already toggled a checkable entry when this runs.
void Menu::on_Menu_triggered(QAction* action) {
    const bool en = english();

    if (action == actionAutoload) {
        const bool on = action->isChecked();
        setChecked(actionAutoload, on);
        settings().app_auto = on;
        qDebug() << "app_auto" << on;
    } else if (action == actionFitNewver || action == actionFitOldver) {
        // The chosen entry wins: choosing the entry already in force keeps that protocol.
        const bool newVersion = action == actionFitNewver;
        setChecked(actionFitNewver, newVersion);
        setChecked(actionFitOldver, !newVersion);
        settings().adp_newVersion = newVersion;
        showRestartNotice(en, newVersion ? pick(en, "Adapted to 【New Version Protocol】", "适配【新版本协议】")
                                         : pick(en, "Adapted to 【Old Version Protocol】", "适配【老版本协议】"));
    } else if (action == actionLanguageC || action == actionLanguageE) {
        const bool chinese = action == actionLanguageC;
        if (chinese)
            qDebug() << "中文" << actionLanguageC->isChecked() << actionLanguageE->isChecked();
        const QString phrase = chinese ? pick(en, "Switching to Chinese", "切换成中文")
                                       : pick(en, "Switching to English", "切换成英文");
        if (on_Menu_changeLanguage(chinese)) {
            setChecked(actionLanguageC, chinese);
            setChecked(actionLanguageE, !chinese);
            showRestartNotice(en, phrase);
        } else {
            // Nothing changed: undo Qt's toggle so the marks still show the language in force.
            setChecked(action, !action->isChecked());
            new CMessageBox(pick(en, " Prompt", " 提示"),
                            pick(en, " %1 failed, the language file cannot be loaded", " %1失败,无法加载语言文件")
                                .arg(phrase),
                            nullptr);
        }
    } else if (action == actionOpenLog) {
        openLogFolder();
    } else if (action == actionUpgrade) {
        if (Upgrade* upgrade = Loc_CoreLayor::upgrade())
            upgrade->showView();
    } else if (action == actionHelp) {
        if (Guide* guide = Loc_CoreLayor::guide())
            guide->show();
    }
}

bool Menu::on_Menu_changeLanguage(bool chinese) {
    const QString dir = s_translationDir.isEmpty() ? programTranslationFolder() : s_translationDir;
    const QString path = dir + (chinese ? "/ch.qm" : "/en.qm");

    // Try the file on a spare translator first: a failed load would empty m_tran, which may
    // be installed from an earlier switch.
    QTranslator probe;
    const bool loaded = probe.load(path) && m_tran.load(path);
    qDebug() << chinese << loaded << path;
    if (!loaded)
        return false;

    settings().language = chinese ? QStringLiteral("Chinese") : QStringLiteral("English");
    emit ready_to_changeLanguage(path);
    QCoreApplication::installTranslator(&m_tran);
    ui->retranslateUi(this);
    return true;
}

void Menu::openLogFolder() {
    qDebug() << QDir::currentPath();
    if (s_openUrl(QUrl(QStringLiteral("./Logs"), QUrl::TolerantMode))) {
        qDebug() << "英文目录打开";
    } else if (s_openUrl(QUrl::fromLocalFile(QStringLiteral("./Logs")))) {
        qDebug() << "中文目录打开";
    } else {
        const bool en = english();
        new CMessageBox(pick(en, " Warning", " 警告"),
                        pick(en, " Please do not use Chinese directory", " 请不要使用中文目录"), nullptr);
    }
}

void Menu::on_pushButton_createLog_clicked() {
    // The logs go to ./Logs; a first run has no such folder yet. Without it nothing could be
    // written, so the button stays available instead of pretending that export has started, and
    // the user is told.
    const QString folder = QDir::current().absoluteFilePath(QStringLiteral("Logs"));
    const auto refuse = [&folder] {
        const bool en = english();
        new CMessageBox(pick(en, " Warning", " 警告"),
                        pick(en, " Data export cannot start: the folder \"%1\" cannot be written",
                             " 无法导出数据: 文件夹\"%1\"无法写入")
                            .arg(folder),
                        nullptr);
    };
    // Made as the logs in it are: a run as root in a user's folder leaves it to the folder's
    // owner, and follows the user's link at ./Logs only to where that user could make the logs.
    const saveplace::NewFilesFolder logs(QByteArrayLiteral("Logs"));
    if (logs.problem() != saveplace::MakeProblem::None || !QFileInfo(QStringLiteral("Logs")).isWritable()) {
        qDebug() << "无法创建日志目录" << folder;
        refuse();
        return;
    }
    // Only making the logs tells whether they can be made: a folder may be writable but not
    // searchable (mode 0600), full, or refuse new files for another reason.
    emit ready_to_createLog();
    const LocClient* client = Loc_CoreLayor::locClient();
    if (client && !client->logsOpen()) {
        qDebug() << "无法创建日志文件" << folder;
        refuse();
        return;
    }
    ui->pushButton_createLog->setEnabled(false);
    ui->pushButton_createLog->setStyleSheet(QStringLiteral("background-color:rgb(100, 150, 180);"));
}

void Menu::on_pushButton_replayLog_clicked() {
    const QString path = s_openFileName(this, tr("加载日志"), QStringLiteral("Image (*.log)"));
    if (path.isEmpty()) {
        qDebug() << "无法打开日志文件";
        return;
    }
    // Opened without blocking: a FIFO chosen here would otherwise hold the window for ever.
    QFile file;
    const regularfile::OpenResult opened = regularfile::openForReading(file, path);
    if (!opened.ok()) {
        qDebug() << "无法打开日志文件" << opened.error;
        const bool en = english();
        const bool special = opened.status == regularfile::Status::NotRegular;
        new CMessageBox(pick(en, " Warning", " 警告"),
                        (special ? pick(en, " The log \"%1\" is not a regular file and cannot be played back",
                                        " 日志\"%1\"不是普通文件, 无法回放")
                                 : pick(en, " The log \"%1\" cannot be read and cannot be played back",
                                        " 日志\"%1\"无法读取, 无法回放"))
                            .arg(QFileInfo(path).fileName()),
                        nullptr);
        return;
    }
    file.close();
    m_replay->RePlay_Open(path);
    emit Loc_CoreLayor::locClient()->Start_ReplayLog(path);
}

void Menu::on_pushButton_about_clicked() {
    About* about = new About(nullptr);
    about->show();
}
