// The TWR product view: the main window for the TWR product line, the Kestro kits on the serial
// link and the Varn product whose anchors send UDP datagrams. Its form holds nine pages; the
// view removes those of the protocol generation it does not run.
//
// Built on the shared view frame (ProductView): window, opening, receive paths, logging,
// translator, command queue. Here: the form, the links chosen by product, the UDP anchor list.
#pragma once

#include <QMap>
#include <QString>

#include "ProductView.h"
#include "TwrConfigFiles.h"
#include "TwrMapFields.h"
#include "struct_def.h"

class QTreeWidgetItem;

namespace Ui {
class s_twrView;
}

class s_twrView : public ProductView, public TwrMapFields {
    Q_OBJECT

public:
    explicit s_twrView(QWidget* parent = nullptr);
    ~s_twrView() override;

    // Most UDP anchors a site has: the list of heard device addresses stops growing there, so a
    // sender inventing addresses cannot exhaust memory.
    static constexpr int MaxNetAnchors = 4096;

    Ui::s_twrView* ui = nullptr;

    // The tag whose ranges the strip chart shows, and whether it runs.
    struct {
        uint16_t tagid = 0;
        bool start = false;
    } m_waveform;
    bool m_smoothAxis_change = true;
    bool m_net = false; // the view serves the UDP product

    // The view's settings and device tables.
    TwrViewPara m_twr_para;

public slots:
    void on_pushButton_open_clicked();
    void on_pushButton_server_clicked();
    void on_pushButton_testTrack_clicked() {}
    void network_openState(ConnectionState state);
    void network_readData(QString client, QByteArray data);
    void network_listShow(QString client, quint64 Mac);
    void on_treeWidget_anchTable_4_itemClicked(QTreeWidgetItem* item, int column);

protected:
    void linkSettings(const QString& appName) override;
    void tabBarSettings() override;
    void frameArrived(const CommunicationData_t& data, const QString& client) override;
    void retranslate() override;
};
