#include "t_deoView.h"

#include <QDebug>
#include <QGraphicsScene>
#include <QTableWidget>

#include "GraphicsView.h"
#include "UiLanguage.h"
#include "ui_t_deoView.h"

const char* const t_deoView::kHighPerformanceProduct = "DEO系列:Kestro系列(高性能产品)";
const char* const t_deoView::kConfigFile = "./config/deo/BasePara_Config.xml";

t_deoView::t_deoView(QWidget* parent)
    : ProductView({QStringLiteral(" Brenlow[DEOv3.6.3]"), "deo", ProcessDEO_readData,
                   ProtocolFromSettings | NewProtocolDecoder, QString::fromLatin1(kConfigFile),
                   BaseParaLayout::Distance},
                  parent),
      m_map(*this, base_para) {
    loadConfigFile();
    setSerialProducts({QStringLiteral("DEO系列:Kestro系列(开发板)"), QString::fromUtf8(kHighPerformanceProduct),
                       QStringLiteral("DEO系列:Varn系列(消费级产品)")});
}

void t_deoView::buildForm() {
    ui->setupUi(this);
    DistanceMap::Widgets w;
    w.map = ui->graphicsView;
    w.table = ui->tableWidget_tagTable;
    w.radius = ui->doubleSpinBox_7;
    w.origin = ui->checkBox_10;
    w.anchorIcon = ui->checkBox;
    w.tagName = ui->checkBox_3;
    w.gridWidth = ui->doubleSpinBox_9;
    w.gridHeight = ui->doubleSpinBox_10;
    w.gridShow = ui->checkBox_12;
    m_map.setWidgets(w);
    m_map.setFitMap([this](const QRectF& square) { emit centerRect(square); });
    // The map widget takes its share of the settings read at construction.
    m_map.takeLoadedSettings();
    // The map's scene and the table's columns exist before the view is opened: a frame may come
    // (a replay, a test) before, and makes the form first. The columns are fitted once, here.
    m_map.makeScene();
    // "Device 10" needs more room than "设备10".
    m_map.setUpTable(distance::peerTableHeaders(), {interfaceIsEnglish() ? 120 : 100, 100, 60, 60, 70, 70});
    setUpFormWindow(ui.get(), serialButtonsOf(ui.get()));
    for (QLineEdit* tip : {ui->lineEdit_6, ui->lineEdit_12, ui->lineEdit_31})
        CmdQueue::fitTipLine(tip);
}

// The records and the scene belong to the view; the settings file is written by the shared frame,
// also for a view that was never shown.
t_deoView::~t_deoView() {
    qDeleteAll(m_deo_para.tag_para);
    m_deo_para.tag_para.clear();
    // The scene holds the labels and circles of the records.
    delete m_Positon_scene;
    m_Positon_scene = nullptr;
}

void t_deoView::loadConfigFile() {
    loadBasePara(m_deo_para.base_para, family().baseParaFile, family().baseParaLayout);
    m_map.takeLoadedSettings();
}

void t_deoView::linkSettings(const QString& appName) {
    ProductView::linkSettings(appName);
    ui->pushButton_clearTrack->setToolTip(uiText("MapButtons", "清除轨迹"));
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
    m_map.fitToSquare();
}

void t_deoView::tabBarConsoleSettings() {
    m_map.showSettings();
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
