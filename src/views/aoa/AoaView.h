// What the two AOA views (the module view and the product view) do alike, written once.
//
// An AOA anchor measures the angle and distance of each tag it hears; tags come into being only
// when the anchor names them in its tag lists ("NewTag", "DList", "KList", "TagAdded"), and each
// position is drawn at (r sin a, r cos a) from the anchor at the origin. This class holds the
// tag registry and tag table, the position display (table row, map items and track, status
// panel, waveform curves, position log), the map page and its display settings, the waveform
// page, the tag-list poll, the anchor and tag settings pages (commands and the replies that fill
// them) and the display settings file.
//
// A view derives from it, builds its form, binds the widgets below with bindForm() and adds
// what only it does: its frame dispatch and decoding, its own pages and replies.
#pragma once

#include <QMap>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <QVector>

#include "CmdQueue.h"
#include "ProductView.h"
#include "RawValueKeeper.h"
#include "struct_def.h"
#include "view_def.h"

class AoaTagListPoll;
class GraphicsView;
class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QGraphicsScene;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QTableWidget;
class QTabWidget;
class QTimer;
class QWidget;
class WidgetPlot2D;

// The widgets of an AOA form that the shared machinery uses; both AOA forms give them the same
// object names.
struct AoaForm {
    QTabWidget* tabWidget = nullptr;
    QWidget* frame_4 = nullptr;
    QPushButton* pushButton_clearTrack = nullptr;
    QPushButton* pushButton_showRect = nullptr;
    // Map page
    GraphicsView* graphicsView = nullptr;
    QComboBox* comboBox_3 = nullptr; // view mode
    QComboBox* comboBox_9 = nullptr; // calibration tag chooser
    QLineEdit* lineEdit_19 = nullptr;
    QLineEdit* lineEdit_20 = nullptr;
    QLineEdit* lineEdit_22 = nullptr;
    QLabel* label_13 = nullptr;
    QLabel* label_15 = nullptr;
    QLabel* label_16 = nullptr;
    QLabel* label_18 = nullptr;
    QLabel* label_8 = nullptr;
    QLabel* label_7 = nullptr;
    QLabel* label_11 = nullptr;
    QLabel* label_14 = nullptr;
    QLabel* label_27 = nullptr;
    // Waveform page
    WidgetPlot2D* widget_CH1 = nullptr;
    QComboBox* comboBox = nullptr; // waveform tag chooser
    QPushButton* pushButton_lookwave = nullptr;
    // Console page
    QTableWidget* tableWidget_tagTable = nullptr;
    QDoubleSpinBox* doubleSpinBox_7 = nullptr;
    QCheckBox* checkBox_8 = nullptr;
    QCheckBox* checkBox_10 = nullptr;
    QCheckBox* checkBox = nullptr;
    QCheckBox* checkBox_3 = nullptr;
    QSpinBox* spinBox_3 = nullptr;
    QCheckBox* checkBox_5 = nullptr;
    QDoubleSpinBox* doubleSpinBox_9 = nullptr;
    QDoubleSpinBox* doubleSpinBox_10 = nullptr;
    QCheckBox* checkBox_12 = nullptr;
    // Anchor settings page (the new protocol's)
    QLineEdit* lineEdit_15 = nullptr;
    QComboBox* comboBox_8 = nullptr;
    QSpinBox* spinBox_5 = nullptr;
    QSpinBox* spinBox_6 = nullptr;
    QSpinBox* spinBox_7 = nullptr;
    QSpinBox* spinBox_8 = nullptr;
    QCheckBox* checkBox_19 = nullptr;
    QLineEdit* lineEdit_21 = nullptr;
    QLineEdit* lineEdit_23 = nullptr;
    QLineEdit* lineEdit_2 = nullptr;
    QLineEdit* lineEdit_3 = nullptr;
    QLineEdit* lineEdit_6 = nullptr;
    QProgressBar* progressBar_2 = nullptr;
    // Tag settings page
    QLineEdit* lineEdit_24 = nullptr;
    QLineEdit* lineEdit_25 = nullptr;
    QSpinBox* spinBox_16 = nullptr;
    QSpinBox* spinBox_17 = nullptr;
    QSpinBox* spinBox_18 = nullptr;
    QCheckBox* checkBox_24 = nullptr;
    QDoubleSpinBox* doubleSpinBox_8 = nullptr;
    QCheckBox* checkBox_23 = nullptr;
    QLineEdit* lineEdit_14 = nullptr;
    QSpinBox* spinBox_19 = nullptr;
    QLineEdit* lineEdit_16 = nullptr;
    QLineEdit* lineEdit_18 = nullptr;
    QLineEdit* lineEdit_12 = nullptr;
    QProgressBar* progressBar_6 = nullptr;

    // The widgets of a generated form (`Ui_m_aoaView`, `Ui_s_aoaView`), by their names.
    template <class Ui> static AoaForm of(Ui* ui);
};

// The fields of one anchor settings page that the anchor replies fill. The product view has two
// such pages (new and old protocol); a page without a field leaves it null.
struct AoaAnchorPage {
    QLineEdit* network = nullptr;
    QComboBox* format = nullptr;
    QSpinBox* anchorId = nullptr;
    QSpinBox* boundTags = nullptr;
    QSpinBox* slotPeriod = nullptr;
    QSpinBox* filterCoefficient = nullptr;
    QCheckBox* hardwareFilter = nullptr;
    QLineEdit* rangeCorrection = nullptr;
    QLineEdit* angleCorrection = nullptr;
    QLineEdit* softwareVersion = nullptr;
    QLineEdit* hardwareVersion = nullptr;
    bool filterFromConfig = false; // the "getcfg" reply's Filter ticks the hardware filter box
};

// The view's display record and tag registry (`m_aoa_para`). It owns the tag records; the scene
// items they point to belong to the scene.
struct AoaPara {
    AoaPara() = default;
    ~AoaPara();
    AoaPara(const AoaPara&) = delete;
    AoaPara& operator=(const AoaPara&) = delete;

    s_twr_para_t base_para;             // display settings (the settings file)
    QMap<quint64, aoa_Tag_t*> tag_para; // the tag registry, by 64-bit address
    aoa_Coord_t coord_para;             // the map's axis labels
};

class AoaView : public ProductView {
    Q_OBJECT

public:
    ~AoaView() override;

    // The title bar's text of both AOA views: " Brenlow [AOAv3.6.3]".
    static QString titleText();

    // The tag table's columns.
    enum Column {
        ColumnID = 0,
        ColumnJoin,
        ColumnX,
        ColumnY,
        ColumnselfAngle,
        ColumnselfDist,
        ColumnMotorAngle,
        ColumnMotorDir,
        Column_TagLable,
        ColumnA0Angle,
        ColumnA0Dist,
        ColumnA1Angle,
        ColumnA1Dist,
        ColumnA2Angle,
        ColumnA2Dist,
        ColumnA3Angle,
        ColumnA3Dist,
        ColumnAlarm,
        ColumnBattery,
        ColumnCHRG,
        Column_Ax,
        Column_Ay,
        Column_Az,
        Column_Gx,
        Column_Gy,
        Column_Gz,
        ColumnIDr,
        ColumnCount
    };

    // Most tags a view registers: a device inventing addresses cannot grow the table, the map
    // and the choosers without end.
    static constexpr int MaxTags = 4096;

    // The tag table's header texts and column widths, and the waveform page's curve names, in
    // column and curve order; the texts in the interface's language.
    static QStringList tagTableHeaders();
    static QVector<int> tagTableWidths();
    static QStringList curveNames();

    // Display fields taken from the settings file and the display-setting buttons.
    double m_grid_width = 1.0;
    double m_grid_height = 1.0;
    bool m_grid_show = true;
    double m_coord_height = 10.0;
    bool m_coord_show = true;
    bool m_orgin_show = true;
    int m_track_num = 10;
    bool m_track_show = true;
    bool m_show_anchIcon = true;
    bool m_show_tagName = true;

    QGraphicsScene* m_Positon_scene = nullptr;
    AoaPara m_aoa_para;
    QTimer* m_timer = nullptr;      // the command pump (the view's command queue)
    QTimer* m_loop_timer = nullptr; // the tag-list poll
    // The tag whose values the waveform page plots, and whether its curves exist.
    struct {
        quint64 tagid = 0;
        bool start = false;
        QStringList curves; // the names the chart was given, in the language of that moment
    } m_waveform;
    bool m_busy = false; // set while the tags' map items change

    // The display settings file: read into `base_para` and applied to the view and the map;
    // written from `base_para`.
    void loadConfigFile();
    void saveConfigFile();
    void loadBasePara_ConfigFile(QString filename);
    void saveBasePara_ConfigFile(QString filename);
    const QString& configFile() const { return m_configFile; }

    AoaTagListPoll* tagListPoll() const { return m_poll; }
    RawValueKeeper& rawValues() { return m_raw; }
    const AoaForm& form() const {
        ensureForm();
        return m_form;
    }

    // Appends the tag's table row and makes its map items; returns the row.
    int tarBarConsole_InsertTagTable(aoa_Tag_t* tag);
    // The registered tag that a position record of this 16-bit address belongs to: the first,
    // in address order, whose short address it is; null when none.
    aoa_Tag_t* tagForShortAddress(quint16 addr16, quint64* key = nullptr) const;
    // The registered tag named in the ID cell of a table row; null when the row, its cell or
    // the tag is missing. Never adds a registry entry.
    aoa_Tag_t* tagAtRow(int row, quint64* key = nullptr) const;

    // Page set-ups, run once when the view opens.
    void tabBar2DTrackSettings();
    void tabBarWaveSettings();
    void tabBarConsoleSettings();
    void tabBarNewUWBSettings();
    // Hides every track line when track display is off.
    void tabBar2DTracktagHistoryShow();

    // The return-to-centre rectangle for a map side `side` metres: the square centred on the
    // origin for the 360-degree view, else the square in front of the anchor from 0.5 m behind it.
    static QRectF centreRect(double side, bool fullCircle);

public slots:
    // The tag registry: a new address gets a record, a table row, map items and an entry in
    // both tag choosers; a known one takes the joined state and short address when either differs.
    void aoa_InsertTag(qulonglong addr64, ushort addr16, bool join);
    // Cuts a text reply out of the frame into `command` (a zeroed 1024-byte buffer), settles the
    // queued command of its keyword; true when the reply begins with a keyword of the view.
    bool aoa_analysNewAtData(CommunicationData_t data, char* command);
    // Applies a recognised reply: kind 2 to the anchor page and the tag registry, 3 to the tag
    // page, other kinds to the view's own pages (otherReply()).
    void aoa_processAtData(char* command, uint8_t cmd_type);
    // Shows one decoded position record of a registered tag.
    void aoa_processPositionData(hd_aoapara_t hd_aoapara, bool rssi_judge);

signals:
    void centerRect(QRectF visibleRect);
    void centerTop(double top);
    void bottomTop(QRectF visibleRect, double top);
    void bottomCenter(QRectF visibleRect);

private slots:
    // Map page
    void on_pushButton_showRect_clicked();
    void on_pushButton_clearTrack_clicked();
    void on_comboBox_3_currentIndexChanged(int index);
    void on_pushButton_testTrack_clicked();
    // Waveform page
    void on_pushButton_lookwave_clicked();
    // Console page
    void on_pushButton_coord_clicked();
    void on_pushButton_show_clicked();
    void on_pushButton_track_clicked();
    void on_pushButton_grid_clicked();
    void on_tarBarConsole_tagTable_Changed(int row, int column);
    void on_tarBarConsole_tagTable_Clicked(int row, int column);
    // Anchor page
    void on_pushButton_write_clicked();
    void on_pushButton_read_clicked();
    void on_pushButton_save_clicked();
    void on_pushButton_restore_clicked();
    // Tag page
    void on_pushButton_write_4_clicked();
    void on_pushButton_read_4_clicked();
    void on_pushButton_save_4_clicked();
    void on_pushButton_restore_4_clicked();

protected:
    // keywords: the view's reply keyword table; configFile: its display settings file.
    AoaView(Family family, const char* const* keywords, int keywordCount, QString configFile,
            QWidget* parent);

    // Takes the form's widgets (after setupUi, from the view's buildForm()): the map gets the
    // scene and its share of the settings read at construction.
    void bindForm(const AoaForm& form);

    bool eventFilter(QObject* watched, QEvent* event) override;
    void linkSettings(const QString& appName) override;
    void tabBarSettings() override;

    // The anchor page that kind-2 replies fill (the product view's depends on its protocol).
    virtual AoaAnchorPage anchorReplyPage() const;
    // Replies of other kinds than 2 and 3.
    virtual ReplyUse otherReply(const char* command, uint8_t cmd_type) { return ReplyUse::Ignored; }
    // The text of a tag's map label after a move; an empty text leaves the label as it is.
    virtual QString tagLabelText(const aoa_Tag_t& tag) const { return QString(); }
    // After a record's map step and before the status panel (the product view's calibration).
    virtual void positionShown(aoa_Tag_t* tag, quint64 key) {}
    // A "getcfg" reply read: the anchor's phase offset (degrees) and range offset (millimetres).
    // Every such reply comes here, whichever device the pages belong to and also when replayed;
    // FrameSource tells whose it is.
    virtual void anchorOffsetsRead(int pdoaOffset, int rngOffset) {}

    // A reply frame of the given kind: its text settles the queued command of its keyword and,
    // when it is one of the view's replies, is applied.
    void replyFrame(const CommunicationData_t& data, uint8_t type);
    // A reply text (without its line end) of the given kind, as above; an unreadable one fails the
    // running batch. False when it is none of the view's replies.
    bool takeReply(const QByteArray& reply, uint8_t type);
    // Applies a reply of the given kind to its page, as the program's own fill.
    ReplyUse fillReply(const char* command, uint8_t type);

    // A page's command batch and a command sent at once, outside the queue.
    void startBatch(const QVector<CmdQueue::Command>& commands, QLineEdit* tip, QProgressBar* bar,
                    CmdQueue::BatchMode mode = CmdQueue::ReplacePending);
    void sendNow(Cmd_Type_e type, const QByteArray& text);

    // The anchor and tag replies, on the given page's fields.
    ReplyUse anchorReply(const char* command, const AoaAnchorPage& page);
    // The anchor's tag-list replies (NewTag, DList, KList, TagAdded, TagDeleted) into the tag
    // registry; Ignored for any other reply.
    ReplyUse tagListReply(const char* command);
    ReplyUse tagReply(const char* command);
    // "software:<text>," and "hardware:<text>\r" of a "getver" reply into the two fields; a
    // field whose marker the text lacks is left as it is.
    static void applyVersions(const char* command, QLineEdit* software, QLineEdit* hardware);

    // The link came up or went down: the first tag-list requests and the poll.
    void serialStateShown(ConnectionState state);

    AoaForm m_form;
    RawValueKeeper m_raw;

private:
    void showTagRow(const aoa_Tag_t& tag);
    void moveTagItems(aoa_Tag_t& tag);
    void showStatusPanel(const hd_aoapara_t& hd);
    void addCurves(const hd_aoapara_t& hd);
    void logPosition(const hd_aoapara_t& hd, bool rssi_judge);
    void placeAxisLabels();
    // The map widget's share of the display settings.
    void applyMapSettings();

    const char* const* m_keywords;
    int m_keywordCount;
    QString m_configFile;
    AoaTagListPoll* m_poll = nullptr;
    bool m_linkUp = false;
    int m_modeChooserWidth = 0; // the view-mode chooser's least width in the form
};

template <class Ui> AoaForm AoaForm::of(Ui* ui) {
    AoaForm f;
    f.tabWidget = ui->tabWidget;
    f.frame_4 = ui->frame_4;
    f.pushButton_clearTrack = ui->pushButton_clearTrack;
    f.pushButton_showRect = ui->pushButton_showRect;
    f.graphicsView = ui->graphicsView;
    f.comboBox_3 = ui->comboBox_3;
    f.comboBox_9 = ui->comboBox_9;
    f.lineEdit_19 = ui->lineEdit_19;
    f.lineEdit_20 = ui->lineEdit_20;
    f.lineEdit_22 = ui->lineEdit_22;
    f.label_13 = ui->label_13;
    f.label_15 = ui->label_15;
    f.label_16 = ui->label_16;
    f.label_18 = ui->label_18;
    f.label_8 = ui->label_8;
    f.label_7 = ui->label_7;
    f.label_11 = ui->label_11;
    f.label_14 = ui->label_14;
    f.label_27 = ui->label_27;
    f.widget_CH1 = ui->widget_CH1;
    f.comboBox = ui->comboBox;
    f.pushButton_lookwave = ui->pushButton_lookwave;
    f.tableWidget_tagTable = ui->tableWidget_tagTable;
    f.doubleSpinBox_7 = ui->doubleSpinBox_7;
    f.checkBox_8 = ui->checkBox_8;
    f.checkBox_10 = ui->checkBox_10;
    f.checkBox = ui->checkBox;
    f.checkBox_3 = ui->checkBox_3;
    f.spinBox_3 = ui->spinBox_3;
    f.checkBox_5 = ui->checkBox_5;
    f.doubleSpinBox_9 = ui->doubleSpinBox_9;
    f.doubleSpinBox_10 = ui->doubleSpinBox_10;
    f.checkBox_12 = ui->checkBox_12;
    f.lineEdit_15 = ui->lineEdit_15;
    f.comboBox_8 = ui->comboBox_8;
    f.spinBox_5 = ui->spinBox_5;
    f.spinBox_6 = ui->spinBox_6;
    f.spinBox_7 = ui->spinBox_7;
    f.spinBox_8 = ui->spinBox_8;
    f.checkBox_19 = ui->checkBox_19;
    f.lineEdit_21 = ui->lineEdit_21;
    f.lineEdit_23 = ui->lineEdit_23;
    f.lineEdit_2 = ui->lineEdit_2;
    f.lineEdit_3 = ui->lineEdit_3;
    f.lineEdit_6 = ui->lineEdit_6;
    f.progressBar_2 = ui->progressBar_2;
    f.lineEdit_24 = ui->lineEdit_24;
    f.lineEdit_25 = ui->lineEdit_25;
    f.spinBox_16 = ui->spinBox_16;
    f.spinBox_17 = ui->spinBox_17;
    f.spinBox_18 = ui->spinBox_18;
    f.checkBox_24 = ui->checkBox_24;
    f.doubleSpinBox_8 = ui->doubleSpinBox_8;
    f.checkBox_23 = ui->checkBox_23;
    f.lineEdit_14 = ui->lineEdit_14;
    f.spinBox_19 = ui->spinBox_19;
    f.lineEdit_16 = ui->lineEdit_16;
    f.lineEdit_18 = ui->lineEdit_18;
    f.lineEdit_12 = ui->lineEdit_12;
    f.progressBar_6 = ui->progressBar_6;
    return f;
}
