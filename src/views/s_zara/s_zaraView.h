// ZARA product view: the ZARA product line.
//
// So far the frame every view shares (ProductView): window, opening, receive path with the
// frame log and the shared routing, logging and base settings. The view's form, pages and data
// path come with the view's own work.
#pragma once

#include "ProductView.h"

class s_zaraView : public ProductView {
    Q_OBJECT

public:
    explicit s_zaraView(QWidget* parent = nullptr);
};
