/*
 * Fills the shared TWR console fields from the settings, reads each group back, and carries an
 * applied group into the map fields and scene items. fill() copies the settings into the widgets,
 * each read function copies one group back, and the twrApply functions hand the stored values on
 * to TwrMapFields. A chosen floor plan is read through m_chosenPlan, and the picture it yields
 * waits in m_chosenPicture until an apply takes it. An apply pressed during that reading waits in
 * m_applyWhenChosen and runs from the reader's callback. While the choice is read, the map's own
 * floor-plan reading steps aside, and it resumes when the choice's reading ends.
 */
#include "TwrConsolePage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGraphicsEllipseItem>
#include <QGraphicsPixmapItem>
#include <QGraphicsSimpleTextItem>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QSpinBox>

#include "CMessageBox.h"
#include "GraphicsView.h"
#include "InvalidPort.h"
#include "NetworkTool.h"
#include "TwrConfigFiles.h"
#include "TwrMapFields.h"
#include "UiLanguage.h"
#include "ViewItems.h"

#include <utility>

using viewitems::setTicked;
using viewitems::ticked;

namespace {

// The text is only marked for translation here, and its untranslated form also matters: fill()
// compares stored paths against both it and its translation.
const char kNoMap[] = QT_TRANSLATE_NOOP("TwrConsolePage", "未加载地图");

} // namespace

QString twrNoMapText() {
    return uiText("TwrConsolePage", kNoMap);
}

void twrPrompt(const char* text) {
    // The box gets no parent widget, and both its title and its text are looked up in the
    // "Prompts" translation context.
    new CMessageBox(uiText("Prompts", " 提示"), uiText("Prompts", text), nullptr);
}

void twrWarnFloorPlan(const QString& path, regularfile::PictureStatus status) {
    const bool en = interfaceIsEnglish();
    QString text;
    // Each refusal says the bound it passed. The path and the numbers go in at once, so that a
    // "%2" in a file's name stays as it is.
    switch (status) {
    case regularfile::PictureStatus::TooLarge:
        text = (en ? QStringLiteral(
                         " The floor plan \"%1\" is too large: at most %2 pixels a side and %3 × %3 in all")
                   : QStringLiteral(" 地图\"%1\"过大: 每边最多%2像素, 总共最多%3 × %3像素"))
                   .arg(path, QString::number(regularfile::MaxPictureSide),
                        QString::number(regularfile::MaxPictureAreaSide));
        break;
    case regularfile::PictureStatus::TooLong:
        text = (en ? QStringLiteral(" The floor plan \"%1\" is longer than a picture of its size can be")
                   : QStringLiteral(" 地图\"%1\"的文件长度超出其尺寸的图片所需"))
                   .arg(path);
        break;
    case regularfile::PictureStatus::TooManyScans:
        text = (en ? QStringLiteral(" The floor plan \"%1\" has more than %2 scans")
                   : QStringLiteral(" 地图\"%1\"的扫描超过%2次"))
                   .arg(path, QString::number(regularfile::MaxJpegScans));
        break;
    case regularfile::PictureStatus::TooSlow:
        text = (en ? QStringLiteral(" The floor plan \"%1\" took too long to read")
                   : QStringLiteral(" 地图\"%1\"读取耗时过长"))
                   .arg(path);
        break;
    case regularfile::PictureStatus::TooMuchMemory:
        text = (en ? QStringLiteral(" The floor plan \"%1\" needs too much memory to read")
                   : QStringLiteral(" 地图\"%1\"读取所需内存过多"))
                   .arg(path);
        break;
    // Ok and Unreadable share the plain message that the plan cannot be loaded, which names no
    // bound.
    case regularfile::PictureStatus::Ok:
    case regularfile::PictureStatus::Unreadable:
        text = (en ? QStringLiteral(" The floor plan \"%1\" cannot be loaded")
                   : QStringLiteral(" 无法加载地图\"%1\""))
                   .arg(path);
        break;
    }
    new CMessageBox(en ? QStringLiteral(" Warning") : QStringLiteral(" 警告"), text, nullptr);
}

void TwrConsolePage::fill(const s_twr_para_t& para) {
    m_w.coordX->setValue(para.coord.coord_X);
    m_w.coordY->setValue(para.coord.coord_Y);
    m_w.coordW->setValue(para.coord.coord_W);
    m_w.coordH->setValue(para.coord.coord_H);
    setTicked(m_w.coordShow, para.coord.coord_Show);
    setTicked(m_w.originShow, para.origin.origin_Show);
    m_w.gridW->setValue(para.grid.grid_W);
    m_w.gridH->setValue(para.grid.grid_H);
    setTicked(m_w.gridShow, para.grid.gird_Show);

    // Files written before plans were kept by their full path may hold the placeholder as a
    // path: that names no plan.
    const bool placeholder = para.map.path == QString::fromUtf8(kNoMap) || para.map.path == twrNoMapText();
    // A stored placeholder becomes an empty path, so that readMap() later writes an empty path
    // instead of writing the placeholder back.
    m_floorplanPath = placeholder ? QString() : para.map.path;
    // A picture kept from an earlier choice belongs to a plan that the settings no longer name, so
    // it is handed back to the loader, and the next apply reads the stored path anew.
    PictureLoader::letGo(std::exchange(m_chosenPicture, QImage()));
    // Only the file name is shown: a stored "/data/plans/hall.png" shows "hall.png".
    m_w.mapLabel->setText(m_floorplanPath.isEmpty() ? twrNoMapText() : QFileInfo(m_floorplanPath).fileName());
    m_w.mapXOffset->setValue(para.map.X_offset);
    m_w.mapYOffset->setValue(para.map.Y_offset);
    m_w.mapXScale->setValue(para.map.X_scale);
    m_w.mapYScale->setValue(para.map.Y_scale);
    setTicked(m_w.mapXTurn, para.map.X_turn);
    setTicked(m_w.mapYTurn, para.map.Y_turn);

    setTicked(m_w.showAncIco, para.show.show_AncIco);
    setTicked(m_w.showAncName, para.show.show_AncName);
    setTicked(m_w.showTagName, para.show.show_TagName);
    setTicked(m_w.showAncDist, para.show.show_AncDist);

    m_w.trackNum->setValue(para.track.track_num);
    setTicked(m_w.trackShow, para.track.track_Show);

    const arithmetic_t& a = para.arithmetic;
    m_w.paraA->setValue(a.paraA);
    m_w.paraB->setValue(a.paraB);
    m_w.distKalman->setChecked(a.distKalman);
    m_w.dimen->setCurrentIndex(a.dimen);
    // The method is set after distKalman. When the index changes to anything but 0,
    // methodChanged() unticks and disables distKalman again.
    m_w.method->setCurrentIndex(a.method);
    m_w.smoothSigma->setValue(a.smoothSigma);
    // The order must match m_w.kalman (the form's spin boxes 24 to 35). Reordering one array
    // without the other would swap values between fields.
    const double kalman[8] = {a.kalmanAlpha, a.kalmanDt, a.kalmanQx, a.kalmanQy,
                              a.kalmanQz,    a.kalmanRx, a.kalmanRy, a.kalmanRz};
    for (int i = 0; i < 8; ++i)
        m_w.kalman[i]->setValue(kalman[i]);
    setTicked(m_w.sysntag, a.sysntag);

    m_w.engineIP->setText(para.third_connect.IP);
    m_w.enginePort->setText(QString::number(para.third_connect.port));
    setTicked(m_w.engineAuto, para.third_connect.is_auto_connect);
}

void TwrConsolePage::readCoord(s_twr_para_t& para) const {
    para.coord.coord_X = m_w.coordX->value();
    para.coord.coord_Y = m_w.coordY->value();
    para.coord.coord_W = m_w.coordW->value();
    para.coord.coord_H = m_w.coordH->value();
    para.coord.coord_Show = ticked(m_w.coordShow);
    para.origin.origin_Show = ticked(m_w.originShow);
}

void TwrConsolePage::readMap(s_twr_para_t& para) const {
    para.map.path = m_floorplanPath;
    para.map.X_offset = m_w.mapXOffset->value();
    para.map.Y_offset = m_w.mapYOffset->value();
    para.map.X_scale = m_w.mapXScale->value();
    para.map.Y_scale = m_w.mapYScale->value();
    para.map.X_turn = ticked(m_w.mapXTurn);
    para.map.Y_turn = ticked(m_w.mapYTurn);
}

void TwrConsolePage::readShow(s_twr_para_t& para) const {
    para.show.show_AncIco = ticked(m_w.showAncIco);
    para.show.show_AncName = ticked(m_w.showAncName);
    para.show.show_TagName = ticked(m_w.showTagName);
    para.show.show_AncDist = ticked(m_w.showAncDist);
}

void TwrConsolePage::readGrid(s_twr_para_t& para) const {
    para.grid.grid_W = m_w.gridW->value();
    para.grid.grid_H = m_w.gridH->value();
    para.grid.gird_Show = ticked(m_w.gridShow);
}

void TwrConsolePage::readTrack(s_twr_para_t& para) const {
    para.track.track_num = m_w.trackNum->value();
    para.track.track_Show = ticked(m_w.trackShow);
}

void TwrConsolePage::readArithmetic(s_twr_para_t& para) const {
    arithmetic_t& a = para.arithmetic;
    a.paraA = m_w.paraA->value();
    a.paraB = m_w.paraB->value();
    a.distKalman = ticked(m_w.distKalman);
    a.dimen = uint8_t(m_w.dimen->currentIndex());
    a.method = uint8_t(m_w.method->currentIndex());
    a.smoothSigma = m_w.smoothSigma->value();
    // The same order as in fill(), so each pointer receives the spin box that fill() wrote that
    // member into.
    double* kalman[8] = {&a.kalmanAlpha, &a.kalmanDt, &a.kalmanQx, &a.kalmanQy,
                         &a.kalmanQz,    &a.kalmanRx, &a.kalmanRy, &a.kalmanRz};
    for (int i = 0; i < 8; ++i)
        *kalman[i] = m_w.kalman[i]->value();
    a.sysntag = ticked(m_w.sysntag);
}

bool TwrConsolePage::readEngine(third_connect_t& link) const {
    const QString text = m_w.enginePort->text();
    // A port the tool refuses comes back as 0; for example, "70000" or "abc" gives 0.
    const quint16 port = NetworkTool::portFrom(text);
    if (port == 0) {
        // The group is taken whole or not at all: a new address or switch stored beside the old
        // port would send the link somewhere the user never asked for.
        m_w.enginePort->setText(QString::number(link.port));
        warnInvalidPort(text);
        return false;
    }
    link.IP = m_w.engineIP->text();
    link.is_auto_connect = ticked(m_w.engineAuto);
    link.port = port;
    return true;
}

void TwrConsolePage::methodChanged(int index) {
    // Indexes outside 0 to 3, including -1 from an empty combo box, leave every field's enabled
    // state as it was.
    if (index < 0 || index > 3)
        return;
    // Method 0 enables only distKalman, 2 enables smoothSigma, and 3 enables the eight Kalman
    // fields. Method 1 leaves all of these disabled.
    if (index == 0) {
        m_w.distKalman->setEnabled(true);
    } else {
        m_w.distKalman->setChecked(false);
        m_w.distKalman->setEnabled(false);
    }
    m_w.smoothSigma->setEnabled(index == 2);
    for (QDoubleSpinBox* field : m_w.kalman)
        field->setEnabled(index == 3);
}

// The dialog is static and replaceable. The default passes an empty start directory, so
// QFileDialog chooses where it opens.
std::function<QString(QWidget*, const QString&, const QString&)> TwrConsolePage::s_openFileName =
    [](QWidget* parent, const QString& caption, const QString& filter) {
        return QFileDialog::getOpenFileName(parent, caption, QString(), filter);
    };

void TwrConsolePage::chooseFloorPlan(QWidget* parent, TwrMapFields& fields) {
    takeFloorPlan(s_openFileName(parent, uiText("TwrConsolePage", "加载地图"),
                                 QStringLiteral("Image (*.png *.jpg *.jpeg *.bmp)")),
                  fields);
}

void TwrConsolePage::takeFloorPlan(const QString& file, TwrMapFields& fields) {
    // The apply was pressed for the file being read then, which is no longer the one chosen.
    m_applyWhenChosen = nullptr;
    if (file.isEmpty()) {
        // Cancelling drops the pending reading, so an earlier choice can no longer set the path
        // once it has been cleared.
        m_chosenPlan.cancel();
        m_floorplanPath.clear();
        PictureLoader::letGo(std::exchange(m_chosenPicture, QImage()));
        // The label is left empty rather than showing the placeholder text that fill() uses.
        m_w.mapLabel->setText(QString());
        fields.resumeFloorPlanRead();
        return;
    }
    const QFileInfo info(file);
    // The absolute path is kept so that the settings name the file independently of the working
    // directory at a later reading.
    const QString path = info.absoluteFilePath();
    const QString name = info.fileName();
    // The choice goes before the map's own reading: one reader runs at a time, and the choice,
    // with the apply that waits for it, waited behind that reading, which runs to its budget
    // where its file is hostile.
    fields.setFloorPlanReadAside();
    // The file as given goes to the loader and to the warning, the absolute path to the settings,
    // and the name to the label. They are captured by value because the callback runs later, while
    // fields is held by reference.
    m_chosenPlan.load(
        file, [this, &fields, file, path, name](const QImage& picture, regularfile::PictureStatus status) {
            // The waiting apply is taken out and the member emptied before anything runs, because
            // a moved-from std::function has no guaranteed state and the apply must run at most
            // once.
            const std::function<void()> apply = std::move(m_applyWhenChosen);
            m_applyWhenChosen = nullptr;
            if (picture.isNull()) {
                // The warning is all an apply waiting for this file says: the plan before stays.
                twrWarnFloorPlan(file, status);
            } else {
                // The path and picture are set before apply() runs, because the apply lambda reads
                // m_floorplanPath and takes m_chosenPicture when it runs.
                m_floorplanPath = path;
                PictureLoader::letGo(std::exchange(m_chosenPicture, picture));
                m_w.mapLabel->setText(name);
                if (apply)
                    apply();
            }
            // Where the choice's apply took no plan meanwhile, the plan's reading goes on.
            fields.resumeFloorPlanRead();
        });
}

void TwrConsolePage::applyFloorPlan(s_twr_para_t& para, TwrMapFields& fields, GraphicsView* map) {
    // The placement is taken as it stands when the button is pressed, the path once it is known.
    s_twr_para_t pressed = para;
    readMap(pressed);
    auto apply = [this, &para, &fields, map, placement = pressed.map]() mutable {
        // The path is read when the apply runs, so an apply that waited gets the path that the
        // finished reading set.
        placement.path = m_floorplanPath;
        para.map = placement;
        // The exchange empties m_chosenPicture, so only the first apply after a choice reuses that
        // picture and later ones read the file.
        twrApplyFloorPlan(fields, para, map, std::exchange(m_chosenPicture, QImage()));
    };
    // A second press while the reading is still busy replaces the apply that was waiting, so only
    // the latest placement is applied.
    if (m_chosenPlan.busy())
        m_applyWhenChosen = std::move(apply); // said when the chosen file has been read
    else
        apply();
}

void twrApplyCoord(TwrMapFields& f, const s_twr_para_t& para, GraphicsView* map, twr_Coord_t& labels) {
    f.takeCoord(para, map);
    if (labels.xLabel) {
        // For example, a rectangle at (0, 0) of 10 × 8 puts the x label at (10, -0.5) and the y
        // label at (-1.5, 8).
        labels.xLabel->setPos(f.m_coord_x + f.m_coord_width, f.m_coord_y - 0.5);
        viewitems::setShown(labels.xLabel, f.m_coord_show);
    }
    if (labels.yLabel) {
        labels.yLabel->setPos(f.m_coord_x - 1.5, f.m_coord_y + f.m_coord_height);
        viewitems::setShown(labels.yLabel, f.m_coord_show);
    }
}

void twrApplyFloorPlan(TwrMapFields& f, const s_twr_para_t& para, GraphicsView* map, QImage picture) {
    const QString path = para.map.path;
    f.takeFloorPlan(
        para, map,
        [path](regularfile::PictureStatus status) {
            // An empty path means no plan is stored, so clearing the plan also gets the success
            // prompt.
            if (path.isEmpty() || status == regularfile::PictureStatus::Ok)
                twrPrompt(QT_TRANSLATE_NOOP("Prompts", "地图参数导入成功!!!!"));
            else
                twrWarnFloorPlan(path, status);
        },
        std::move(picture));
}

void twrApplyShow(TwrMapFields& f, const s_twr_para_t& para, const QMap<int, twr_Anch_t*>& anchors,
                  const QMap<int, twr_Tag_t*>& tags) {
    f.takeShow(para);
    // Null anchor entries are skipped, and each remaining anchor follows the switches alone.
    for (twr_Anch_t* anch : anchors) {
        if (!anch)
            continue;
        viewitems::setShown(anch->ellipse, f.m_show_anchIcon);
        viewitems::setShown(anch->ancPixmap, f.m_show_anchIcon);
        viewitems::setShown(anch->ancLabel, f.m_show_anchName);
        for (QGraphicsEllipseItem* circle : anch->tagDistList)
            viewitems::setShown(circle, f.m_show_anchDist);
    }
    // With names on, nothing is shown here, and each tag label stays hidden until that tag's next
    // valid position.
    if (f.m_show_tagName)
        return; // names come back with the tags' next valid positions
    for (twr_Tag_t* tag : tags)
        if (tag)
            viewitems::setShown(tag->vw_twrpara.tagLabel, false);
}
