// What every product view does alike, written once: the frameless window that counts for
// quitting, with the title bar and the menu bar on top, placed on the screen under the mouse
// pointer; the opening; the menu and replay wiring; the byte-wise receive path into the family's
// decoder, the frame log and the routing of the frames that every view hands on (firmware
// frames to the update window, anchor-distance frames to the self-positioning dialog); the
// start of logging; the view's own translator; the base settings file.
//
// A view derives from it, names its family in a Family record and handles its own frames in
// analysFrame().
#pragma once

#include <QByteArray>
#include <QString>
#include <QTranslator>
#include <QWidget>

#include "BaseParaFile.h"
#include "ViewSupport.h"

class Menu;
class CmdQueue;
class Title;

class ProductView : public QWidget {
    Q_OBJECT

public:
    enum Trait {
        ProtocolFromSettings = 1, // takes the global protocol generation at opening; else always new
        NewProtocolDecoder = 2,   // decodes new-protocol frames even when the view runs the old protocol
        OwnTranslator = 4,        // loads its own translator and follows the menu's language switch
        AnchorDistanceFrames = 8, // hands anchor-distance frames to the self-positioning dialog
        CloudFirmwareFrames = 16, // firmware frames also come with the cloud type
    };
    struct Family {
        QString title;                     // title bar text
        QByteArray logName;                // family name of the debug logs ("twr", "aoa", ...)
        viewsupport::FrameDecoder decoder; // the family's frame decoder
        int traits;                        // Trait flags
        QString baseParaFile;              // the base settings file
        BaseParaLayout baseParaLayout = BaseParaLayout::Twr; // which groups that file holds
        bool has(Trait t) const { return (traits & t) != 0; }
    };

    ~ProductView() override;

    // Opens the view: protocol generation, title bar, menu bar, command-queue timer, link, then
    // shows the window. Runs once; a second call only shows the window again.
    void showView();
    void menuBarSettings();

    const Family& family() const { return m_family; }

    // The view's command queue (made by the opening): device pages queue their commands here,
    // replies end them.
    CmdQueue* commandQueue() const { return m_cmdQueue; }
    void cmd_insert(QByteArray commond, QByteArray detail_cmd, Cmd_Type_e cmd_type, int times);
    void cmd_remove(QByteArray commond);

    s_twr_para_t base_para;
    bool m_create_Log = false;
    bool m_newVersion = true;

public slots:
    void log_create();
    void serial_readData(QByteArray data);
    // Loads a translation file into the view's own translator; installs it and retranslates the
    // view when it loads, else changes nothing. The menu's language switch, for the views with
    // their own translator.
    void language_change(QString strFile);

protected:
    ProductView(Family family, QWidget* parent);

    // Completes the construction once the view's widgets exist: the title bar and menu bar the
    // view uses, a frameless window that counts for quitting, placed on the screen under the
    // pointer, and the view's own translator where it has one. Nothing is connected yet.
    void setUpWindow(Title* title, Menu* menu);
    // For a view without a form of its own: a title bar and a menu bar alone, the base settings
    // file read, then setUpWindow().
    void setUpThinWindow();

    // A frame that the shared routing did not take, after the frame log. Old-protocol lines and
    // new-protocol frames alike.
    virtual void analysFrame(const CommunicationData_t& data);
    // The view's form texts after its translator changed.
    virtual void retranslate() {}

    Title* m_titleBar = nullptr;
    Menu* m_menuBar = nullptr;
    CmdQueue* m_cmdQueue = nullptr;
    QTranslator m_tran;

private:
    // Bytes from the replay worker: the same decoder state as live bytes, but marked as
    // replayed so that nothing answers them.
    void replay_readData(QByteArray data);
    void routeFrame(const CommunicationData_t& data);

    Family m_family;
    bool m_opened = false;
    // Decoder state shared by live and replayed bytes.
    viewsupport::RxState m_rx;
};
