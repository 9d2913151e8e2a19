// What every product view does alike, written once: the frameless window that counts for
// quitting, with the title bar and the menu bar on top, placed on the screen under the mouse
// pointer; the opening; the menu, replay and link wiring; the byte-wise receive paths (serial and
// replayed bytes, UDP datagrams per sender) into the family's decoder, the frame log and the
// routing of the frames that every view hands on (firmware frames to the update window,
// anchor-distance frames to the self-positioning dialog); the start of logging; the view's own
// translator; the command queue; the base settings file.
//
// A view derives from it, names its family in a Family record, builds its form in buildForm() and
// hands its title bar, menu bar and link widgets over there, and handles its own frames in
// analysFrame().
//
// A view's widgets are made when it is first shown or reached, not when it is constructed: the
// application constructs every view at start-up and opens one of them at most, and the forms are
// most of what start-up would cost. The constructor loads the view's settings and makes what its
// data needs; ensureForm() makes the rest. Opening the view, every frame it is handed and every
// use of its form through `ui->` (ViewForm) make the form first.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QPointer>
#include <QString>
#include <QTranslator>
#include <QWidget>

#include <memory>

#include "BaseParaFile.h"
#include "LinkPanel.h"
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
        QString baseParaFile;              // the base settings file (none: the view keeps its own files)
        BaseParaLayout baseParaLayout = BaseParaLayout::Twr; // which groups that file holds
        bool has(Trait t) const { return (traits & t) != 0; }
    };

    ~ProductView() override;

    // Makes the view's widgets (buildForm()) unless they exist already. Const as a reader sees it:
    // the view is the same view before and after its widgets are made.
    void ensureForm() const;
    // Whether the view's widgets have been made.
    bool formMade() const { return m_formState == FormState::Made; }

    // Opens the view: protocol generation, title bar, menu bar and links, pages, then shows the
    // window. Runs once; a second call only shows the window again.
    void showView();
    void menuBarSettings();

    const Family& family() const { return m_family; }

    // The view's command queue (made with the view): device pages queue their commands here,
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

    // The serial row of the view's top bar (views with a form).
    void serial_connectState(ConnectionState state);
    void serial_portFresh();
    void on_pushButton_connect_clicked();
    void on_pushButton_serial_clicked();

protected:
    // A frameless window that counts for quitting, with the view's own translator installed
    // where it has one; no widget of the view exists yet.
    ProductView(Family family, QWidget* parent);

    // Makes the view's widgets: its form, what the form needs from the loaded settings, the link
    // panel and setUpWindow(). Runs once, from ensureForm().
    virtual void buildForm() {}

    // Completes the window once the view's widgets exist: the title bar and menu bar the view
    // uses, placed on the screen under the pointer. Nothing is connected yet.
    void setUpWindow(Title* title, Menu* menu);
    // For a view without a form of its own: a title bar and a menu bar alone, the base settings
    // file read, then setUpWindow().
    void setUpThinWindow();
    // The widgets of the view's link rows; the buttons are bound by name to the view's slots.
    void setUpLinkPanel(const LinkPanel::Widgets& widgets);
    // The serial row every view's form holds under the same names.
    template <typename Form> static LinkPanel::Widgets serialButtonsOf(Form* ui) {
        LinkPanel::Widgets w;
        w.serialConsole = ui->pushButton_serial;
        w.portCombo = ui->comboBox_2;
        w.serialConnect = ui->pushButton_connect;
        w.serialFrame = ui->Serial_frame;
        return w;
    }
    // The serial row, the network row beside it and the link-kind line, for the forms that have
    // both links.
    template <typename Form> static LinkPanel::Widgets serialRowOf(Form* ui, QLineEdit* linkKind) {
        LinkPanel::Widgets w = serialButtonsOf(ui);
        w.networkFrame = ui->Network_frame;
        w.linkKind = linkKind;
        return w;
    }
    // A view with a form: its link rows, then the window with the form's title bar and menu bar.
    template <typename Form> void setUpFormWindow(Form* ui, const LinkPanel::Widgets& link) {
        setUpLinkPanel(link);
        setUpWindow(ui->widget, ui->Menu_widget);
    }
    // The products (global app_name) whose device this view reaches over the serial link.
    void setSerialProducts(const QStringList& products) { m_serialProducts = products; }
    // The settings files the view writes when it goes, for a view that keeps files of its own
    // (by default its base settings file).
    void setSettingsFiles(const QStringList& files) { m_settingsFiles = files; }
    LinkPanel* linkPanel() const { return m_linkPanel; }

    // One cut frame or line through the shared road: frame log, frameArrived(), the frames every
    // view hands on, then analysFrame(), all within the frame's FrameSource (the UDP sender, the
    // serial link or a replay). A view's own analysis entry (and a test) starts here.
    void routeFrame(const CommunicationData_t& data, const QString& client);

    // Wires the links for the chosen product, from menuBarSettings(). By default: for a serial
    // product the serial link feeds the view and drives its link row at 115200 baud; a view
    // without a form of its own takes the serial bytes whatever the product.
    virtual void linkSettings(const QString& appName);
    // The view's pages, set up when the view opens, after the menu bar.
    virtual void tabBarSettings() {}

    // UDP datagrams of one sender: joined into frames in that sender's own decoder state (kept
    // only for senders the UDP link knows, as long as it knows them), each frame routed with the
    // sender's key.
    void feedDatagram(const QString& client, const QByteArray& data);
    // How many UDP senders the view keeps a decoder state for.
    int udpSenderStates() const { return m_udpRx.size(); }

    // Every frame as soon as it is cut, before the shared routing (the client is empty for serial
    // and replayed bytes; FrameSource tells them apart).
    virtual void frameArrived(const CommunicationData_t& data, const QString& client) {}
    // A frame that the shared routing did not take, after the frame log. Old-protocol lines and
    // new-protocol frames alike.
    virtual void analysFrame(const CommunicationData_t& data, const QString& client);
    // The view's form texts after its translator changed. keepContent() around the form's
    // retranslation keeps what the user or a device put into fields.
    virtual void retranslate() {}
    // Fields whose text is content (a port, an address, a loaded file name), not a caption: a
    // retranslation gives them the translated form text only while they still hold the form text.
    void setContentFields(const QList<QWidget*>& fields);
    template <typename Retranslate> void keepContent(Retranslate retranslateForm) {
        const QHash<QWidget*, QString> before = contentSnapshot();
        retranslateForm();
        restoreContent(before);
    }

    Title* m_titleBar = nullptr;
    Menu* m_menuBar = nullptr;
    CmdQueue* m_cmdQueue = nullptr;
    QTranslator m_tran;

private:
    // Bytes from the replay worker: decoded in a state of their own, apart from the live bytes
    // they arrive between, and marked as replayed so that nothing answers them.
    void replay_readData(QByteArray data);
    // A replay starts: its bytes begin in a fresh decoder state.
    void replay_started();
    // Feeds one input's bytes, in that input's own decoder state, to the family's decoder; each
    // frame is routed with the client given (empty for the serial link and the replay).
    void feedInput(viewsupport::RxState& rx, const QByteArray& data, const QString& client);
    // The UDP link dropped the sender: its decoder state goes.
    void forgetUdpSender(const QString& client);
    // Tells the user, once a run for each file, which of the view's settings files and of the
    // global settings file a save will refuse (read-only, another user's, a folder that may not
    // be written): what is changed there is lost at the end of the run.
    void tellUnwritableSettings() const;
    QHash<QWidget*, QString> contentSnapshot() const;
    void restoreContent(const QHash<QWidget*, QString>& before);

    Family m_family;
    enum class FormState { NotMade, Making, Made };
    FormState m_formState = FormState::NotMade;
    bool m_opened = false;
    LinkPanel* m_linkPanel = nullptr;
    QStringList m_serialProducts;
    QStringList m_settingsFiles;
    // Decoder state of the live serial bytes, and the opening of the port (SerialTool::session())
    // it holds the bytes of.
    viewsupport::RxState m_rx;
    quint64 m_rxOpening = 0;
    // Decoder state of the replayed bytes, fresh at the start of every replay. Replayed lines
    // arrive between live chunks, also in the middle of a live frame; in one shared state each
    // would be taken as the continuation of the other and both frames lost.
    viewsupport::RxState m_replayRx;
    // One decoder state per UDP sender, so that frames and lines of different senders never mix;
    // only for the senders in the UDP link's client table, and dropped with them. Shared with the
    // feeding of a datagram, so a frame's handler that closes the server leaves it in one piece
    // until the datagram is done.
    QHash<QString, std::shared_ptr<viewsupport::RxState>> m_udpRx;
    // Content fields with the form text they were last given.
    QList<QPointer<QWidget>> m_contentFields;
    QHash<QWidget*, QString> m_formTexts;
};

// A view's generated form, made the first time anything reaches it through `ui->`: the view's own
// code, the page set-ups, a test. The view's buildForm() makes it (its first `ui->` creates the
// form object, setupUi() its widgets), so reaching it from anywhere else builds the whole view
// first.
template <class Form> class ViewForm {
public:
    explicit ViewForm(ProductView* view) : m_view(view) {}
    ~ViewForm() { delete m_form; }
    ViewForm(const ViewForm&) = delete;
    ViewForm& operator=(const ViewForm&) = delete;

    Form* operator->() const { return get(); }
    operator Form*() const { return get(); }
    Form* get() const {
        m_view->ensureForm();
        if (!m_form)
            m_form = new Form;
        return m_form;
    }

private:
    ProductView* m_view;
    mutable Form* m_form = nullptr;
};
