// The menu bar every product view embeds: a drop-down of start-up and program settings
// (skip selection, protocol, language, log folder, firmware update, help), data export,
// data playback and About.
#pragma once

#include <QString>
#include <QTranslator>
#include <QWidget>
#include <functional>

class QAction;
class QMenu;
class QUrl;
class RePlay;

namespace Ui {
class Menu;
}

class Menu : public QWidget {
    Q_OBJECT

public:
    explicit Menu(QWidget* parent = nullptr);
    ~Menu() override;

    // Brings the check marks into line with the global settings; each view calls it when it opens.
    void pass_parameter();

    // Calls that wait for the user or hand over to the desktop; replaceable so that tests can
    // answer them. The defaults are QFileDialog::getOpenFileName and QDesktopServices::openUrl.
    static std::function<QString(QWidget* parent, const QString& caption, const QString& filter)> s_openFileName;
    static std::function<bool(const QUrl& url)> s_openUrl;
    // Folder of ch.qm / en.qm for the language switch; empty means <program dir>/../transport.
    static QString s_translationDir;

signals:
    void ready_to_createLog();
    void ready_to_changeLanguage(QString strFile);

public slots:
    void on_Menu_triggered(QAction* action);
    // Loads and installs the chosen translation; false (and nothing changed) when it cannot be loaded.
    bool on_Menu_changeLanguage(bool chinese);

private slots:
    void on_pushButton_createLog_clicked();
    void on_pushButton_replayLog_clicked();
    void on_pushButton_about_clicked();

private:
    void setChecked(QAction* action, bool checked);
    void openLogFolder();

    QTranslator m_tran;
    Ui::Menu* ui;
    QMenu* m_menu;
    QAction* actionAutoload;
    QAction* actionFitNewver;
    QAction* actionFitOldver;
    QAction* actionLanguageC;
    QAction* actionLanguageE;
    QAction* actionOpenLog;
    QAction* actionUpgrade;
    QAction* actionHelp;
    RePlay* m_replay;
};
