// The DEO view: the window of the DEO product line. The device on the serial link stands at the
// origin of the map and reports its distance to up to 100 numbered devices (20 in the high-rate
// report of the high-performance product); each reported distance is a circle around the
// origin and a row of the device table. The settings pages read and write the device's
// identity, alarm distances, antenna delay and tag parameters through text commands.
//
// Built on the shared view frame (ProductView: window, opening, receive path, frame log,
// firmware frames, command queue) and the distance views' map, table and display fields.
#pragma once

#include <QMap>
#include <QString>

#include "CmdQueue.h"
#include "DistanceMap.h"
#include "ProductView.h"
#include "RawValueKeeper.h"
#include "struct_def.h"
#include "view_def.h"

class QLineEdit;
class QProgressBar;

namespace Ui {
class t_deoView;
}

class t_deoView : public ProductView, public DistanceMapFields {
    Q_OBJECT

public:
    explicit t_deoView(QWidget* parent = nullptr);
    ~t_deoView() override;

    static const char* const kHighPerformanceProduct; // "DEO系列:Kestro系列(高性能产品)"
    static const char* const kConfigFile;             // "./config/deo/BasePara_Config.xml"

    ViewForm<Ui::t_deoView> ui{this};

    struct {
        s_twr_para_t& base_para;                     // the shared frame's base settings (the configuration file)
        QMap<unsigned short, deo_Tag_t*> tag_para;   // device records by slot, 0 to 99
    } m_deo_para{base_para, {}};

    bool m_busy = false;
    bool m_highPerformance = false; // the chosen product reports in high-rate frames

signals:
    void centerRect(QRectF visibleRect);
    void centerAt(double x, double y);

public slots:
    // A frame that the shared routing handed on: the protocol gate, then dispatch by type.
    void deo_analysData(CommunicationData_t data);
    bool deo_analysNewPositionData(CommunicationData_t data, hd_deopara_t* hd_deopara);
    bool deo_analysHighPositionData(CommunicationData_t data, hd_deopara_t* hd_deopara);
    bool deo_analysOldAtData(CommunicationData_t data, char* command);
    bool deo_analysOldPositionData(CommunicationData_t data, hd_deopara_t* hd_deopara);
    bool deo_analysNewAtData(CommunicationData_t data, char* command);
    void deo_processAtData(char* command, bool anch_cmd);
    void deo_processPositionData(hd_deopara_t hd_deopara);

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
    void on_pushButton_write_4_clicked();
    void on_pushButton_read_4_clicked();
    void on_pushButton_save_4_clicked();
    void on_pushButton_restore_4_clicked();
    void on_pushButton_write_6_clicked();
    void on_pushButton_read_6_clicked();
    void on_pushButton_save_6_clicked();
    void on_pushButton_restore_6_clicked();

protected:
    void buildForm() override;
    void linkSettings(const QString& appName) override;
    void tabBarSettings() override;
    void analysFrame(const CommunicationData_t& data, const QString& client) override;

private:
    void loadConfigFile();
    void tabBar2DTrackSettings();
    void tabBarConsoleSettings();
    void tabBarNewUWBSettings();
    void tabBarOldUWBSettings();
    int tarBarConsole_InsertTagTable(deo_Tag_t* tag);
    // The device table's cellClicked (connected when the view opens; no form object carries
    // this name, so it is no slot for the form's connection by name).
    void on_tarBarConsole_tagTable_Clicked(int row, int column);
    // The label and circle of every device record, in slot order.
    QVector<distance::PeerItems> peerItems() const;

    // The settings pages' batches and direct commands.
    void startBatch(const QVector<CmdQueue::Command>& commands, QLineEdit* tip, QProgressBar* bar);
    // Save and restore: at once, or after the write of the page whose tip line is `page`.
    void sendDirect(const QByteArray& text, const QLineEdit* page);
    // A reply text (without its line end) of a type-2 (`anch_cmd`) or type-3 frame: settles its
    // queued command and fills the page; an unreadable one fails the running batch.
    void takeReply(const QByteArray& reply, bool anch_cmd);
    // Puts a reply into the page that the product and the frame type choose, as the program's
    // own fill.
    ReplyUse fillPage(const char* command, bool anch_cmd);

    // Reported values that a settings field could not show as they are.
    RawValueKeeper m_rawValues;

    // The map, the device table and the display settings' widgets and buttons.
    DistanceMap m_map;
};
