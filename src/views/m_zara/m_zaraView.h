// Product view m_zaraView.
//
// Minimal version: a frameless window with the title bar and the menu bar, the receive slot that
// cuts frames and hands them to the analysis (frame log, firmware frames), the debug-log start
// and the base settings file. The view's form, pages and data path come with the view's own work.
#pragma once

#include <QByteArray>
#include <QString>

#include <QWidget>

#include "ViewSupport.h"

class Menu;
class QTimer;
class Title;

class m_zaraView : public QWidget {
    Q_OBJECT

public:
    explicit m_zaraView(QWidget* parent = nullptr);
    ~m_zaraView() override;

    // Opens the view: title bar, menu bar, command-queue timer, then shows the window.
    void showView();
    void menuBarSettings();

    // Where the base settings live.
    static QString baseParaFile();

    s_twr_para_t base_para;
    bool m_create_Log = false;
    bool m_newVersion = true;

public slots:
    void log_create();
    void serial_readData(QByteArray data);

private:
    void zara_analysData(CommunicationData_t data);

    Title* m_titleBar = nullptr;
    Menu* m_menuBar = nullptr;
    QTimer* m_cmdTimer = nullptr;
    bool m_opened = false;

    // Decoder state shared by live and replayed bytes.
    viewsupport::RxState m_rx;
};
