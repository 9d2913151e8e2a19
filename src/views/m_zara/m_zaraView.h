// ZARA module view: the UWB module in ZARA application.
//
// So far the frame every view shares (ProductView): window, opening, receive path with the
// frame log and the shared routing, logging and base settings. The view's form, pages and data
// path come with the view's own work.
#pragma once

#include "ProductView.h"

class m_zaraView : public ProductView {
    Q_OBJECT

public:
    explicit m_zaraView(QWidget* parent = nullptr);
};
