// ZARA product view: the ZARA product line (Dask series), one device on the serial link that
// reports its distances to up to 20 peers.
//
// Everything it does it shares with the ZARA module view (ZaraView): distance map, device
// table, device settings page, command queue and replies. Its own are the form, the settings
// file "./config/zara/BasePara_Config.xml", the product "ZARA系列:Dask系列" and its keyword
// table.
#pragma once

#include "ZaraView.h"

namespace Ui {
class s_zaraView;
}

class s_zaraView : public ZaraView {
    Q_OBJECT

public:
    explicit s_zaraView(QWidget* parent = nullptr);
    ~s_zaraView() override;

    ViewForm<Ui::s_zaraView> ui{this};

protected:
    void buildForm() override;
};
