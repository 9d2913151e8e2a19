// DEO view: the DEO product line, distances to up to 100 devices.
//
// So far the frame every view shares (ProductView) and the high-rate distance line of the
// replay copy log. The view's form, pages and data path come with the view's own work.
#pragma once

#include "ProductView.h"

class t_deoView : public ProductView {
    Q_OBJECT

public:
    explicit t_deoView(QWidget* parent = nullptr);

protected:
    void analysFrame(const CommunicationData_t& data, const QString& client) override;

private:
    void deo_analysHighPositionData(const CommunicationData_t& data);
};
