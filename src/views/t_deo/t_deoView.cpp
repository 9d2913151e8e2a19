#include "t_deoView.h"

#include <QDebug>
#include <QGraphicsScene>
#include <QTableWidget>

#include "DeoDeviceTable.h"
#include "DeoDistanceMap.h"
#include "GraphicsView.h"
#include "ui_t_deoView.h"

const char* const t_deoView::kHighPerformanceProduct = "DEO系列:Kestro系列(高性能产品)";
const char* const t_deoView::kConfigFile = "./config/deo/BasePara_Config.xml";

t_deoView::t_deoView(QWidget* parent)
    : ProductView({QStringLiteral(" Brenlow[DEOv3.6.3]"), "deo", ProcessDEO_readData,
                   ProtocolFromSettings | NewProtocolDecoder, QString::fromLatin1(kConfigFile),
                   BaseParaLayout::Distance},
                  parent),
      ui(new Ui::t_deoView) {
    ui->setupUi(this);
    loadConfigFile();
    // The map's scene and the table's columns exist from the start: a frame may come (a replay,
    // a port opened from the Console) before the view is opened.
    m_Positon_scene = deomap::makeDistanceScene(m_show_anchIcon);
    ui->graphicsView->setScene(m_Positon_scene);
    deotable::setUpColumns(ui->tableWidget_tagTable);
    setSerialProducts({QStringLiteral("DEO系列:Kestro系列(开发板)"), QString::fromUtf8(kHighPerformanceProduct),
                       QStringLiteral("DEO系列:Varn系列(消费级产品)")});
    setUpFormWindow(ui, serialButtonsOf(ui));
}

// The records and the scene belong to the view; the settings file is written by the shared frame,
// also for a view that was never shown.
t_deoView::~t_deoView() {
    qDeleteAll(m_deo_para.tag_para);
    m_deo_para.tag_para.clear();
    // The scene holds the labels and circles of the records.
    delete m_Positon_scene;
    m_Positon_scene = nullptr;
    delete ui;
}

void t_deoView::loadConfigFile() {
    loadBasePara(m_deo_para.base_para, family().baseParaFile, family().baseParaLayout);
    applyLoadedDisplaySettings(m_deo_para.base_para, ui->graphicsView);
}

void t_deoView::linkSettings(const QString& appName) {
    ProductView::linkSettings(appName);
    ui->pushButton_clearTrack->setToolTip(QStringLiteral("清除轨迹"));
    m_highPerformance = appName == QString::fromUtf8(kHighPerformanceProduct);
}

void t_deoView::tabBarSettings() {
    tabBar2DTrackSettings();
    tabBarConsoleSettings();
    tabBarNewUWBSettings();
    tabBarOldUWBSettings();
    // The high-rate page serves the high-performance product and the old protocol, the anchor
    // and tag pages the others; indexes from the back, so each stays valid.
    const QList<int> drop = (m_newVersion && !m_highPerformance) ? QList<int>{4} : QList<int>{3, 2};
    for (int index : drop)
        ui->tabWidget->removeTab(index);
    ui->tabWidget->setCurrentIndex(0);
}

void t_deoView::tabBar2DTrackSettings() {
    connect(this, &t_deoView::centerAt, ui->graphicsView, &GraphicsView::centerAt, Qt::UniqueConnection);
    connect(this, &t_deoView::centerRect, ui->graphicsView, &GraphicsView::centerRect, Qt::UniqueConnection);
    emit centerRect(centreSquare());
}

void t_deoView::tabBarConsoleSettings() {
    const s_twr_para_t& p = m_deo_para.base_para;
    ui->doubleSpinBox_7->setValue(p.coord.coord_H);
    ui->checkBox_10->setCheckState(p.origin.origin_Show ? Qt::Checked : Qt::Unchecked);
    ui->doubleSpinBox_9->setValue(p.grid.grid_W);
    ui->doubleSpinBox_10->setValue(p.grid.grid_H);
    ui->checkBox_12->setCheckState(p.grid.gird_Show ? Qt::Checked : Qt::Unchecked);
    ui->checkBox->setCheckState(p.show.show_AncIco ? Qt::Checked : Qt::Unchecked);
    ui->checkBox_3->setCheckState(p.show.show_TagName ? Qt::Checked : Qt::Unchecked);
    deotable::setUpColumns(ui->tableWidget_tagTable);
    connect(ui->tableWidget_tagTable, &QTableWidget::cellClicked, this, &t_deoView::on_tarBarConsole_tagTable_Clicked,
            Qt::UniqueConnection);
}

void t_deoView::tabBarNewUWBSettings() {
    ui->comboBox_3->setCurrentIndex(2);
    ui->comboBox_4->setCurrentIndex(2);
    ui->comboBox_7->setCurrentIndex(2);
    ui->comboBox_8->setCurrentIndex(1);
}

void t_deoView::tabBarOldUWBSettings() {}

void t_deoView::analysFrame(const CommunicationData_t& data, const QString&) {
    deo_analysData(data);
}
