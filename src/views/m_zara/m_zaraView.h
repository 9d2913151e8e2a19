// ZARA module view: the UWB module in ZARA application, one device on the serial link that
// reports its distances to up to 20 peers.
//
// Everything it does it shares with the ZARA product view (ZaraView): distance map, device
// table, device settings page, command queue and replies. Its own are the form, the settings
// file "./config/mdsto/BasePara_Config.xml", the product "Dask模组:ZARA应用" and its keyword
// table.
#pragma once

#include "ZaraView.h"

namespace Ui {
class m_zaraView;
}

class m_zaraView : public ZaraView {
    Q_OBJECT

public:
    explicit m_zaraView(QWidget* parent = nullptr);
    ~m_zaraView() override;

    ViewForm<Ui::m_zaraView> ui{this};

protected:
    void buildForm() override;
};
