#include "m_twrView.h"

#include "TwrViewSupport.h"
#include "ui_m_twrView.h"

m_twrView::m_twrView(QWidget* parent)
    : ProductView({QStringLiteral(" Brenlow[TWRv3.6.3]"), "twr", ProcessTwr_readData,
                   OwnTranslator | AnchorDistanceFrames, QString()},
                  parent),
      ui(new Ui::m_twrView) {
    ui->setupUi(this);
    // What a user or a device puts into these stays through a language switch.
    setContentFields({ui->lineEdit_16, ui->lineEdit_20, ui->label_map});
    loadTwrConfigFiles(m_twr_para, TwrLayout::Module);
    applyLoadedMapSettings(m_twr_para.base_para, ui->graphicsView);
    setSerialProducts({QStringLiteral("Dask模组:TWR应用")});
    LinkPanel::Widgets link;
    link.serialConsole = ui->pushButton_serial;
    link.portCombo = ui->comboBox_2;
    link.serialConnect = ui->pushButton_connect;
    link.serialFrame = ui->Serial_frame;
    link.networkFrame = ui->Network_frame;
    link.linkKind = ui->lineEdit_20;
    setUpLinkPanel(link);
    setUpWindow(ui->widget, ui->Menu_widget);
}

// Also a view that was never shown writes its files.
m_twrView::~m_twrView() {
    saveTwrConfigFiles(m_twr_para, TwrLayout::Module);
    delete ui;
}

void m_twrView::linkSettings(const QString& appName) {
    ProductView::linkSettings(appName);
    twrToolTips(ui->pushButton_clearTrack, ui->pushButton_showRect, ui->pushButton_lookwave, ui->frame_4);
}

void m_twrView::tabBarSettings() {
    tabBarConsoleSettings();
    tabBarBaseUWBSettings();
    tabBar3DTrackSettings();
    ui->tabWidget->setCurrentIndex(0);
}

void m_twrView::retranslate() {
    keepContent([this] { ui->retranslateUi(this); });
}
