// The AOA views' life cycle: construction, the settings file, the links and the tag-list poll,
// the page set-up on opening, the command helpers.
#include "AoaView.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QEvent>
#include <QGraphicsScene>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QThread>
#include <QTimer>

#include "AoaTagListPoll.h"
#include "BaseParaFile.h"
#include "Console.h"
#include "GraphicsView.h"
#include "Loc_CoreLayor.h"
#include "MapGeometry.h"
#include "UiLanguage.h"

AoaPara::~AoaPara() {
    qDeleteAll(tag_para);
    tag_para.clear();
}

QString AoaView::titleText() {
    return QStringLiteral(" %1[AOA%2]").arg(QStringLiteral("Brenlow "), QStringLiteral("v3.6.3"));
}

AoaView::AoaView(Family family, const char* const* keywords, int keywordCount, QString configFile,
                 QWidget* parent)
    : ProductView(std::move(family), parent), m_keywords(keywords), m_keywordCount(keywordCount),
      m_configFile(std::move(configFile)) {
    // The scene, the queue's pump and the poll exist from here on, whatever reaches the view
    // before it is opened.
    m_Positon_scene = new QGraphicsScene(this);
    m_Positon_scene->setSceneRect(GraphicsView::panBounds());
    m_timer = commandQueue()->timer();
    m_poll =
        new AoaTagListPoll([this](Cmd_Type_e type, const QByteArray& text) { sendNow(type, text); }, this);
    m_loop_timer = m_poll->timer();
    loadConfigFile();
    setSettingsFiles({m_configFile});
}

// Also a view that was never opened writes its settings; no accessor of the application is
// used here.
AoaView::~AoaView() {
    saveConfigFile();
}

void AoaView::bindForm(const AoaForm& form) {
    m_form = form;
    if (m_form.graphicsView)
        m_form.graphicsView->setScene(m_Positon_scene);
    for (QLineEdit* tip : {m_form.lineEdit_6, m_form.lineEdit_12})
        CmdQueue::fitTipLine(tip);
    if (m_form.comboBox_3) {
        m_modeChooserWidth = m_form.comboBox_3->minimumWidth();
        m_form.comboBox_3->installEventFilter(this);
    }
    applyMapSettings();
}

bool AoaView::eventFilter(QObject* watched, QEvent* event) {
    // The view-mode choices are longer than the chooser's least width in most fonts; once its
    // style and font are known (when it is first shown) it keeps that width at least and grows
    // to show a choice whole.
    if (watched == m_form.comboBox_3 && event->type() == QEvent::Show) {
        QComboBox* mode = m_form.comboBox_3;
        // Measured anew from the choices (the size it remembered predates its style).
        mode->setSizeAdjustPolicy(QComboBox::AdjustToContents);
        mode->setMinimumWidth(qMax(m_modeChooserWidth, mode->sizeHint().width()));
    }
    return ProductView::eventFilter(watched, event);
}

void AoaView::loadBasePara_ConfigFile(QString filename) {
    loadBasePara(m_aoa_para.base_para, filename, BaseParaLayout::Aoa);
}

void AoaView::saveBasePara_ConfigFile(QString filename) {
    saveBasePara(m_aoa_para.base_para, filename, BaseParaLayout::Aoa);
}

void AoaView::loadConfigFile() {
    loadBasePara_ConfigFile(m_configFile);
    const s_twr_para_t& p = m_aoa_para.base_para;
    m_grid_width = p.grid.grid_W;
    m_grid_height = p.grid.grid_H;
    m_grid_show = p.grid.gird_Show;
    m_coord_height = 2 * mapgeometry::radius(p.coord);
    m_coord_show = p.coord.coord_Show;
    m_orgin_show = p.origin.origin_Show;
    m_track_num = p.track.track_num;
    m_track_show = p.track.track_Show;
    m_show_anchIcon = p.show.show_AncIco;
    m_show_tagName = p.show.show_TagName;
    applyMapSettings();
}

void AoaView::applyMapSettings() {
    if (GraphicsView* map = m_form.graphicsView) {
        map->m_grid_show = m_grid_show;
        map->m_coord_show = m_coord_show;
        map->m_orgin_show = m_orgin_show;
        map->m_grid_width = mapgeometry::gridStep(m_grid_width);
        map->m_grid_height = mapgeometry::gridStep(m_grid_height);
        map->m_sector_show = m_coord_show;
    }
}

void AoaView::saveConfigFile() {
    if (!m_configFile.isEmpty())
        saveBasePara_ConfigFile(m_configFile);
}

void AoaView::linkSettings(const QString& appName) {
    ProductView::linkSettings(appName);
    if (LinkPanel* panel = linkPanel())
        connect(panel, &LinkPanel::serialStateShown, this, &AoaView::serialStateShown, Qt::UniqueConnection);
    if (m_form.pushButton_clearTrack)
        m_form.pushButton_clearTrack->setToolTip(uiText("MapButtons", "清除轨迹"));
    if (m_form.pushButton_showRect)
        m_form.pushButton_showRect->setToolTip(uiText("MapButtons", "返回中心点"));
    if (m_form.pushButton_lookwave)
        m_form.pushButton_lookwave->setToolTip(uiText("MapButtons", "查看波形"));
    if (m_form.frame_4)
        m_form.frame_4->hide();
}

void AoaView::tabBarSettings() {
    tabBar2DTrackSettings();
    tabBarWaveSettings();
    tabBarConsoleSettings();
    tabBarNewUWBSettings();
    if (m_form.tabWidget)
        m_form.tabWidget->setCurrentIndex(0);
}

void AoaView::tabBarNewUWBSettings() {}

void AoaView::serialStateShown(ConnectionState state) {
    const bool up = state == Connected;
    if (up == m_linkUp)
        return;
    m_linkUp = up;
    if (!up) {
        m_poll->stop();
        return;
    }
    sendNow(Cmd_Type_uwb_anccfg, AoaTagListPoll::DListRequest);
    // The anchor takes the second request only after it has answered the first.
    QThread::msleep(100);
    sendNow(Cmd_Type_uwb_anccfg, AoaTagListPoll::KListRequest);
    m_poll->start();
}

void AoaView::startBatch(const QVector<CmdQueue::Command>& commands, QLineEdit* tip, QProgressBar* bar,
                         CmdQueue::BatchMode mode) {
    commandQueue()->startBatch(commands, tip, bar, mode);
}

void AoaView::sendNow(Cmd_Type_e type, const QByteArray& text) {
    if (Console* console = Loc_CoreLayor::console())
        console->Console_sendAtData(type, text, m_newVersion);
}
