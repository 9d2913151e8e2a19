/*
 * Sets up the TWR module view. The constructor loads the module layout's settings and names its
 * settings files and serial product. buildForm builds and wires the form, tabBarSettings sets up
 * every page, and retranslate switches language. The destructor saves the settings. The position
 * steps work on the view's m_twr_para and m_smoothAxis_change through pointers.
 */
#include "m_twrView.h"

#include "CmdQueue.h"
#include "TwrViewSupport.h"
#include "ui_m_twrView.h"

m_twrView::m_twrView(QWidget* parent)
    : ProductView({QStringLiteral(" Brenlow[TWRv3.6.3]"), "twr", ProcessTwr_readData,
                   OwnTranslator | AnchorDistanceFrames, QString()},
                  parent),
      TwrPositionSteps(TwrLayout::Module, &m_twr_para, &m_smoothAxis_change) {
    // Loaded in the constructor, before any form exists, so the settings are in place for a view
    // that is never shown.
    loadTwrSettings(m_twr_para, TwrLayout::Module, nullptr);
    const TwrLayoutInfo& files = twrLayoutInfo(TwrLayout::Module);
    setSettingsFiles({files.basePath, files.anchorPath});
    setSerialProducts({QStringLiteral("Dask模组:TWR应用")});
}

void m_twrView::buildForm() {
    ui->setupUi(this);
    // What a user or a device puts into these stays through a language switch.
    setContentFields({ui->lineEdit_16, ui->lineEdit_20, ui->label_map});
    giveMapFields(ui->graphicsView);
    setUpFormWindow(ui.get(), serialRowOf(ui.get(), ui->lineEdit_20));
    CmdQueue::fitTipLine(ui->lineEdit_15);
}

// Also a view that was never shown writes its files.
m_twrView::~m_twrView() {
    saveTwrConfigFiles(m_twr_para, TwrLayout::Module);
}

void m_twrView::linkSettings(const QString& appName) {
    ProductView::linkSettings(appName);
    twrToolTips(ui->pushButton_clearTrack, ui->pushButton_showRect, ui->pushButton_lookwave, ui->frame_4);
}

void m_twrView::tabBarSettings() {
    tabBar2DTrackSettings();
    tabBarWaveSettings();
    tabBarConsoleTableSettings();
    tabBarConsoleSettings();
    tabBarBaseUWBSettings();
    tabBar3DTrackSettings();
    // The first tab is selected only after every page is set up.
    ui->tabWidget->setCurrentIndex(0);
}

void m_twrView::retranslate() {
    // retranslateUi runs inside keepContent, so the fields named in buildForm keep their text.
    keepContent([this] { ui->retranslateUi(this); });
}
