// What both ZARA views do, written once: the module view (m_zaraView) and the product view
// (s_zaraView) differ only in their form, their settings file and the product that opens them.
//
// A ZARA device on the serial link reports its distance to up to 20 peer devices in frames of
// type 113; each peer becomes a row of the device table and a circle about the origin of the
// distance map (DistanceMap). The device settings page reads and writes the device's settings
// with text commands through the view's command queue; the device's text replies (frames of
// type 2 or 3) are matched against the ZARA keyword table and put into the page.
//
// Read, change, write: the page keeps the device's own value of every field beside the widget
// (RawValueKeeper), so that a write sends back unchanged every value the user did not touch,
// also one that a widget could not show as it is (an id above the id box's range, a power above
// 120, a capacity the capacity box lacks) and the role, which the page shows but never lets the
// user choose.
//
// A view derives from ZaraView, builds its form in buildForm() and hands the form's widgets over
// there with setUpZara(zaraFormOf(ui)). The settings file is read when the view is constructed;
// the form, with map and table, is made when the view is first shown or handed a frame (a
// replay, a test), so data that arrives early is shown.
#pragma once

#include <QMap>
#include <QRectF>
#include <QString>

#include "CmdQueue.h"
#include "DistanceMap.h"
#include "ProductView.h"
#include "RawValueKeeper.h"
#include "view_def.h"

class GraphicsView;
class Menu;
class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QFrame;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QTableWidget;
class Title;

// The widgets of a ZARA form that the view's code reaches, by their object names.
struct ZaraForm {
    Title* widget = nullptr;
    Menu* Menu_widget = nullptr;
    QFrame* Serial_frame = nullptr;
    QComboBox* comboBox_2 = nullptr;
    QPushButton* pushButton_connect = nullptr;
    QPushButton* pushButton_serial = nullptr;
    QPushButton* pushButton_clearTrack = nullptr;
    QTabWidget* tabWidget = nullptr;
    GraphicsView* graphicsView = nullptr;
    QTableWidget* tableWidget_tagTable = nullptr;
    QDoubleSpinBox* doubleSpinBox_7 = nullptr;
    QDoubleSpinBox* doubleSpinBox_9 = nullptr;
    QDoubleSpinBox* doubleSpinBox_10 = nullptr;
    QCheckBox* checkBox_10 = nullptr;
    QCheckBox* checkBox = nullptr;
    QCheckBox* checkBox_3 = nullptr;
    QCheckBox* checkBox_12 = nullptr;
    QSpinBox* spinBox_41 = nullptr;   // device id
    QComboBox* comboBox_14 = nullptr; // role
    QComboBox* comboBox_13 = nullptr; // capacity
    QLineEdit* lineEdit_33 = nullptr; // network
    QSpinBox* spinBox_40 = nullptr;   // power
    QCheckBox* checkBox_39 = nullptr; // PA
    QSpinBox* spinBox_25 = nullptr;   // antenna delay
    QLineEdit* lineEdit_34 = nullptr; // production code
    QLineEdit* lineEdit_35 = nullptr; // production time
    QLineEdit* lineEdit_29 = nullptr; // software version
    QLineEdit* lineEdit_30 = nullptr; // hardware version
    QLineEdit* lineEdit_31 = nullptr; // command tip
    QProgressBar* progressBar_5 = nullptr;
};

// The ZARA form's widgets; both forms name them alike.
template <class Form> ZaraForm zaraFormOf(Form* ui) {
    ZaraForm f;
    f.widget = ui->widget;
    f.Menu_widget = ui->Menu_widget;
    f.Serial_frame = ui->Serial_frame;
    f.comboBox_2 = ui->comboBox_2;
    f.pushButton_connect = ui->pushButton_connect;
    f.pushButton_serial = ui->pushButton_serial;
    f.pushButton_clearTrack = ui->pushButton_clearTrack;
    f.tabWidget = ui->tabWidget;
    f.graphicsView = ui->graphicsView;
    f.tableWidget_tagTable = ui->tableWidget_tagTable;
    f.doubleSpinBox_7 = ui->doubleSpinBox_7;
    f.doubleSpinBox_9 = ui->doubleSpinBox_9;
    f.doubleSpinBox_10 = ui->doubleSpinBox_10;
    f.checkBox_10 = ui->checkBox_10;
    f.checkBox = ui->checkBox;
    f.checkBox_3 = ui->checkBox_3;
    f.checkBox_12 = ui->checkBox_12;
    f.spinBox_41 = ui->spinBox_41;
    f.comboBox_14 = ui->comboBox_14;
    f.comboBox_13 = ui->comboBox_13;
    f.lineEdit_33 = ui->lineEdit_33;
    f.spinBox_40 = ui->spinBox_40;
    f.checkBox_39 = ui->checkBox_39;
    f.spinBox_25 = ui->spinBox_25;
    f.lineEdit_34 = ui->lineEdit_34;
    f.lineEdit_35 = ui->lineEdit_35;
    f.lineEdit_29 = ui->lineEdit_29;
    f.lineEdit_30 = ui->lineEdit_30;
    f.lineEdit_31 = ui->lineEdit_31;
    f.progressBar_5 = ui->progressBar_5;
    return f;
}

// The reply keywords of the ZARA devices, in the order they are tried.
constexpr int ZaraKeywordCount = 17;
extern const char* const zara_cmd_keywords[ZaraKeywordCount];

class ZaraView : public ProductView, public DistanceMapFields {
    Q_OBJECT

public:
    ~ZaraView() override;

    // Most peers a view keeps: a peer's row stays for the whole run, so a stream of made-up ids
    // stops here instead of growing the table without end. A device reports 20 at a time.
    static constexpr int MaxPeers = 4096;

    // The display settings (the base settings of the view) and the peers by their 32-bit id.
    struct {
        s_twr_para_t& base_para;
        QMap<unsigned int, zara_Tag_t*> tag_para;
    } m_zara_para{base_para, {}};

    // The command texts of the page's write button, as they leave (key, text).
    QVector<CmdQueue::Command> writeCommands() const;
    const RawValueKeeper& keeper() const { return m_keeper; }
    const ZaraForm& form() const {
        ensureForm();
        return m_form;
    }

    // Appends the row and the map label of a newly seen peer; returns its row.
    int tarBarConsole_InsertTagTable(zara_Tag_t* tag);

signals:
    void centerRect(const QRectF& visibleRect);

public slots:
    // A frame that the shared routing handed on (after the frame log and the firmware frames):
    // replies (types 2 and 3) and position records (type 113); any other type is reported as an
    // invalid command.
    void zara_analysData(CommunicationData_t data);
    // Copies the reply text into `command` (1024 bytes, zero-filled by the caller), settles its
    // queue entry and tells whether it begins with one of the keywords.
    bool zara_analysAtData(CommunicationData_t data, char* command);
    // Puts a recognised reply into the settings page.
    void zara_processAtData(char* command, bool anch_cmd);
    // A position record: the rows and circles of its peers.
    void zara_processPositionData(CommunicationData_t data);

private slots:
    void on_pushButton_showRect_clicked();
    void on_pushButton_clearTrack_clicked();
    void on_pushButton_coord_clicked();
    void on_pushButton_show_clicked();
    void on_pushButton_grid_clicked();
    void on_pushButton_write_clicked();
    void on_pushButton_read_clicked();
    void on_pushButton_save_clicked();
    void on_pushButton_restore_clicked();

protected:
    // `product`: the product name that opens the view; `paramFile`: its base settings file;
    // `keywords`: the view's reply keyword table.
    ZaraView(const QString& product, const QString& paramFile, const char* const (&keywords)[ZaraKeywordCount],
             QWidget* parent);
    // Completes the form once it is built: the map's share of the settings, link panel, window,
    // map, table, page.
    void setUpZara(const ZaraForm& form);

    void linkSettings(const QString& appName) override;
    void tabBarSettings() override;
    void analysFrame(const CommunicationData_t& data, const QString& client) override;

    // Reads the base settings file and takes its values into the view and its map.
    void loadConfigFile();
    void tabBar2DTrackSettings();
    void tabBarConsoleSettings();

private:
    QVector<distance::PeerItems> peerItems() const;
    // Save and restore: at once, or after the page's write when one is under way.
    void sendOnce(const QByteArray& text);
    // Puts a reply into the settings page, as the program's own fill.
    ReplyUse fillPage(const char* command);

    QString m_product;
    const char* const* m_keywords;
    ZaraForm m_form;
    DistanceMap m_map;
    RawValueKeeper m_keeper;
};
