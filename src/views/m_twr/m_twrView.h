// TWR module view: the UWB module in TWR application, new protocol only.
//
// So far the frame every view shares (ProductView): window, opening, receive path with the
// frame log and the shared routing, logging and base settings. The view's form, pages and data
// path come with the view's own work.
#pragma once

#include "ProductView.h"

class m_twrView : public ProductView {
    Q_OBJECT

public:
    explicit m_twrView(QWidget* parent = nullptr);
};
