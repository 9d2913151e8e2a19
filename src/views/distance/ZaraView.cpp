/*
 * Shows the ranges a ZARA device reports and reads and writes its settings. Frames reach
 * zara_analysData through analysFrame. Text replies go to the command queue, and a matched reply
 * goes on to fillPage. Position records go to zara_processPositionData, which registers peers in
 * m_zara_para.tag_para, gives each a table row and map items through m_map, and passes their
 * distance and state to the map. fillPage records each field's device text in m_keeper, and
 * writeCommands reads it back, so untouched fields are written as they were received. The
 * constructor only loads the settings file; fillPage uses the form's widgets unchecked, so
 * setUpZara must have run first.
 */
#include "ZaraView.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDebug>
#include <QDoubleSpinBox>
#include <QGraphicsScene>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>

#include <climits>
#include <cstring>

#include "BoundedIndex.h"
#include "CmdQueue.h"
#include "FormStyles.h"
#include "GraphicsView.h"
#include "LineLimiter.h"
#include "ReplyMatcher.h"
#include "UiLanguage.h"
#include "ViewSupport.h"

// The size comes from ZaraKeywordCount, so adding a keyword here without raising that count fails
// to compile.
const char* const zara_cmd_keywords[ZaraKeywordCount] = {
    "HELP",     "SAVE",    "GETVER",  "RESTART", "RESET",   "RESTORE", "SETCFG",   "GETCFG",   "SETALARM",
    "GETALARM", "SETANTD", "GETANTD", "GETTYPE", "SETTAG",  "GETTAG",  "SETMPARA", "GETMPARA",
};

using namespace distance;

namespace {

// The line of a reply's text, as it is taken in.
LineLimiter& replyTexts() {
    // This one limiter is shared by zara_analysData and zara_analysAtData, so the reply-text debug
    // line of both paths is admitted through the same count.
    static LineLimiter lines("处理字符");
    return lines;
}

// The role the role box shows: the "not set" role, all 32 bits set (written unsigned or as -1),
// is item 0; an anchor (1) item 2; any other role a tag, item 1.
int roleItem(qint64 role) {
    // Example: 4294967295 or -1 gives item 0, 1 gives item 2, and 0 or 5 give item 1, so role 0
    // shows as a tag.
    if (role == 0xFFFFFFFFll || role == -1)
        return 0;
    return role == 1 ? 2 : 1;
}

// A text field that a write can carry back: one word without control characters.
bool isPlainWord(const QString& field) {
    if (field.isEmpty())
        return false;
    // A space, tab or other control character would break the space-separated fields of the setcfg
    // command that carries this text back.
    for (const QChar c : field)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F || c == QLatin1Char(' '))
            return false;
    return true;
}

QByteArray commandText(const QString& text) {
    // Only ASCII passes unchanged; the devices know no other characters.
    return text.toLatin1();
}

} // namespace

// m_map is given base_para from a base class; bases are built before members, so the reference is
// valid here.
ZaraView::ZaraView(const QString& product, const QString& paramFile,
                   const char* const (&keywords)[ZaraKeywordCount], QWidget* parent)
    : ProductView({QStringLiteral(" %1[ZARA%2]").arg(QStringLiteral("Brenlow"), QStringLiteral("v3.6.3")), "zara",
                   ProcessDEO_readData, 0, paramFile, BaseParaLayout::Distance},
                  parent),
      m_product(product), m_keywords(keywords), m_map(*this, base_para) {
    // The settings are read before any form exists; setUpZara calls takeLoadedSettings again once
    // the map has its widgets.
    loadConfigFile();
    // The product name the view was opened with is the only one offered on the serial link.
    setSerialProducts({m_product});
}

// The peers and the scene belong to the view; the base settings are written by the kit's frame.
ZaraView::~ZaraView() {
    // Each peer was allocated with new in zara_processPositionData, so it is freed here before the
    // map is cleared.
    qDeleteAll(m_zara_para.tag_para);
    m_zara_para.tag_para.clear();
    delete m_Positon_scene;
    // Cleared after deletion, so the member never holds a freed scene.
    m_Positon_scene = nullptr;
}

void ZaraView::setUpZara(const ZaraForm& form) {
    // Copied first: every later call and every slot reaches the widgets through m_form.
    m_form = form;
    formstyles::applyFormStyles(this);
    DistanceMap::Widgets w;
    w.map = form.graphicsView;
    w.table = form.tableWidget_tagTable;
    w.radius = form.doubleSpinBox_7;
    w.origin = form.checkBox_10;
    w.anchorIcon = form.checkBox;
    w.tagName = form.checkBox_3;
    w.gridWidth = form.doubleSpinBox_9;
    w.gridHeight = form.doubleSpinBox_10;
    w.gridShow = form.checkBox_12;
    // takeLoadedSettings is called again below, now that the map has the widgets the loaded values
    // go into.
    m_map.setWidgets(w);
    // Fitting the map emits centerRect, which tabBar2DTrackSettings connects to the graphics
    // view's slot.
    m_map.setFitMap([this](const QRectF& square) { emit centerRect(square); });
    m_map.takeLoadedSettings();
    LinkPanel::Widgets link;
    link.serialConsole = form.pushButton_serial;
    link.portCombo = form.comboBox_2;
    link.serialConnect = form.pushButton_connect;
    link.serialFrame = form.Serial_frame;
    setUpLinkPanel(link);
    setUpWindow(form.widget, form.Menu_widget);
    CmdQueue::fitTipLine(form.lineEdit_31);
    // The map and the table take data from now on, also before the view opens.
    tabBar2DTrackSettings();
    tabBarConsoleSettings();
}

void ZaraView::loadConfigFile() {
    loadBasePara(base_para, family().baseParaFile, BaseParaLayout::Distance);
    // The map copies its share from base_para, so it must follow the load.
    m_map.takeLoadedSettings();
}

// Whichever ZARA product was chosen, its device is on the serial link.
void ZaraView::linkSettings(const QString&) {
    ProductView::linkSettings(m_product);
    // The check covers a call before setUpZara, when m_form still holds only nulls.
    if (m_form.pushButton_clearTrack)
        m_form.pushButton_clearTrack->setToolTip(uiText("MapButtons", "清除轨迹"));
}

void ZaraView::tabBarSettings() {
    // Repeats the map and table set-up from setUpZara; the UniqueConnection below keeps centerRect
    // from being connected twice.
    tabBar2DTrackSettings();
    tabBarConsoleSettings();
    if (m_form.tabWidget)
        m_form.tabWidget->setCurrentIndex(0);
}

void ZaraView::tabBar2DTrackSettings() {
    m_map.makeScene();
    if (m_form.graphicsView)
        connect(this, SIGNAL(centerRect(QRectF)), m_form.graphicsView, SLOT(centerRect(QRectF)), Qt::UniqueConnection);
    // Runs after the connection, so any centerRect it emits reaches the view.
    m_map.fitToSquare();
}

void ZaraView::tabBarConsoleSettings() {
    m_map.showSettings();
    // Six column widths for the six headers, in the order peerTableHeaders() gives them.
    m_map.setUpTable(peerTableHeaders(), {200, 100, 60, 60, 70, 70});
}

int ZaraView::tarBarConsole_InsertTagTable(zara_Tag_t* tag) {
    if (!tag)
        return -1;
    // The row the map appends for this peer is returned and stored in the peer's ridx; a null peer
    // gets -1.
    return m_map.insertPeerRow(tag->eg_dstopara.tagName, &tag->vw_dstopara.tagLabel);
}

QVector<PeerItems> ZaraView::peerItems() const {
    QVector<PeerItems> items;
    items.reserve(m_zara_para.tag_para.size());
    // QMap iterates by key, so the items come in ascending peer id order.
    for (const zara_Tag_t* tag : m_zara_para.tag_para)
        items.append({tag->vw_dstopara.tagLabel, tag->vw_dstopara.tagDistEllipse});
    return items;
}

void ZaraView::on_pushButton_showRect_clicked() { m_map.showRectClicked(); }

// Clear-track and show act on every peer's label and circle, so they take the current peerItems().
void ZaraView::on_pushButton_clearTrack_clicked() { m_map.clearTrackClicked(peerItems()); }

void ZaraView::on_pushButton_coord_clicked() { m_map.coordClicked(); }

void ZaraView::on_pushButton_show_clicked() { m_map.showClicked(peerItems()); }

void ZaraView::on_pushButton_grid_clicked() { m_map.gridClicked(); }

// ---------------------------------------------------------------------------
// Frames
// ---------------------------------------------------------------------------

void ZaraView::analysFrame(const CommunicationData_t& data, const QString&) { zara_analysData(data); }

void ZaraView::zara_analysData(CommunicationData_t data) {
    // The type is read from the header of the raw frame buffer.
    const uint8_t type = frame_type(reinterpret_cast<const uint8_t*>(data.buf), data.len);
    switch (type) {
    case Cmd_Type_uwb_anccfg:
    case Cmd_Type_uwb_tagcfg: {
        static LineLimiter replies("recv Cmd_Type_cfg");
        if (replies.admit())
            qDebug() << "recv Cmd_Type_cfg";
        const QByteArray reply = viewsupport::frameReplyText(data);
        if (replyTexts().admit())
            qDebug() << "处理字符" << upperAscii(reply).constData();
        // The lambda captures reply by reference, which holds because it runs only inside
        // takeReply; fillPage runs only when takeReply calls it.
        m_cmdQueue->takeReply(reply, m_keywords, ZaraKeywordCount, [&] { return fillPage(reply.constData()); });
        return;
    }
    case Cmd_Type_zara_position:
        zara_processPositionData(data);
        return;
    default:
        // Every other type goes to the base handler, with an empty client name.
        ProductView::analysFrame(data, QString());
        return;
    }
}

bool ZaraView::zara_analysAtData(CommunicationData_t data, char* command) {
    if (!command)
        return false;
    // The text always leaves the terminating zero.
    const QByteArray reply = viewsupport::frameReplyText(data);
    // Only the text bytes are copied; the terminating zero comes from the caller's zero-filled
    // buffer.
    std::memcpy(command, reply.constData(), size_t(reply.size()));
    if (replyTexts().admit())
        qDebug() << "处理字符" << upperAscii(reply).constData();
    // A negative result means no keyword begins the reply.
    return m_cmdQueue->acknowledge(reply, m_keywords, ZaraKeywordCount) >= 0;
}

// anch_cmd is not used; every recognised reply goes to fillPage.
void ZaraView::zara_processAtData(char* command, bool) { fillPage(command); }

ReplyUse ZaraView::fillPage(const char* command) {
    if (!command)
        return ReplyUse::Ignored;
    // What a reply puts into the fields is the program's own fill: the user has edited nothing.
    const RawValueKeeper::Filling filling;
    const ZaraForm& f = m_form;
    RawValueKeeper& k = m_keeper;
    // Every number is read before a field changes; the device's own text of each field is kept,
    // so that a write carries it back as it came while the user leaves the field alone.
    const ReplyRow rows[] = {
        {"getver", 3,
         [&](const QStringList& x) {
             // x[0] holds the keyword; x[1] is the software version and x[2] the hardware version.
             f.lineEdit_29->setText(x[1]);
             f.lineEdit_30->setText(x[2]);
             return true;
         }},
        {"getcfg", 7,
         [&](const QStringList& x) {
             const auto id = replyInt(x[1]);
             // The range from INT_MIN to UINT_MAX lets both -1 and 4294967295 parse, which
             // roleItem then shows as the unset role.
             const auto role = replyInteger(x[2], INT_MIN, UINT_MAX);
             const auto cap = replyInt(x[3]);
             const auto pa = replyInt(x[5]);
             const auto rssi = replyUInt(x[6]);
             // One field that fails to parse rejects the whole row before any widget changes; the
             // network in x[4] is not parsed.
             if (!id || !role || !cap || !pa || !rssi)
                 return false;
             f.spinBox_41->setValue(*id);
             k.keep(f.spinBox_41, x[1].trimmed());
             f.comboBox_14->setCurrentIndex(roleItem(*role));
             k.keep(f.comboBox_14, x[2].trimmed());
             // A capacity missing from the box's items leaves the box unchanged, but the kept text
             // still writes the device's value back.
             f.comboBox_13->setCurrentText(x[3].trimmed());
             k.keep(f.comboBox_13, x[3].trimmed());
             // The box shows the network upper-cased, while the kept text keeps the device's case;
             // forgotten text leaves the write to take the box's own text.
             f.lineEdit_33->setText(x[4].toUpper());
             if (isPlainWord(x[4]))
                 k.keep(f.lineEdit_33, x[4]);
             else
                 k.forget(f.lineEdit_33);
             f.checkBox_39->setChecked(*pa != 0);
             k.keep(f.checkBox_39, x[5].trimmed());
             // Example: a power of 4294967295 is passed as 2147483647, then the spin box clamps it
             // to its range, while the kept text still carries 4294967295 back.
             f.spinBox_40->setValue(int(qMin<uint>(*rssi, uint(INT_MAX))));
             k.keep(f.spinBox_40, x[6].trimmed());
             return true;
         }},
        {"getAntD", 2,
         [&](const QStringList& x) {
             const auto delay = replyInt(x[1]);
             if (!delay)
                 return false;
             f.spinBox_25->setValue(*delay);
             k.keep(f.spinBox_25, x[1].trimmed());
             return true;
         }},
        {"getmpara", 3,
         [&](const QStringList& x) {
             const QString devID = x[1];
             const QString productTime = x[2];
             f.lineEdit_34->setText(QStringLiteral("Sn:") + devID.toUpper());
             // A production time longer than 20 characters shows as an empty field.
             f.lineEdit_35->setText(productTime.size() <= 20 ? productTime : QString());
             return true;
         }},
    };
    static LineLimiter fields("a reply's fields");
    if (fields.admit())
        qDebug() << splitReplyFields(command).size() << splitReplyFields(command);
    // The ReplyUse result goes back to the command queue through the callback given to takeReply.
    return applyReplyRows(command, rows);
}

void ZaraView::zara_processPositionData(CommunicationData_t data) {
    const uint8_t* frame = reinterpret_cast<const uint8_t*>(data.buf);
    // Only the payload is decoded, with its length taken from the frame, so the header bytes are
    // skipped.
    const zara_position_t pos = zara_position_decode(frame_payload(frame), frame_payload_len(frame, data.len));
    const uint32_t s_devID = pos.devID;
    static LineLimiter positions("Online Cnt");
    const bool traced = positions.admit();
    QString debugdata;
    if (traced)
        debugdata = QStringLiteral("Online Cnt:%1, timer:%2, sn:%3, addr:%4 ")
                        .arg(pos.onlineCnt)
                        .arg(pos.timer)
                        .arg(pos.sn)
                        .arg(zara_tagName(pos.devID));
    // The record holds 20 entries whatever count it claims.
    const int count = bounded::clampCount(pos.onlineCnt, ZARA_POSITION_ENTRIES);
    for (int i = 0; i < count; ++i) {
        const zara_tof_t& entry = pos.tof_Ax[i];
        const uint32_t id = zara_devWordId(entry.dev_para);
        // Skipped before the lookup, so neither id takes one of the MaxPeers places.
        if (id == s_devID || id == 0)
            continue;
        bool created = false;
        // Finds the peer by id or, while fewer than MaxPeers are registered, adds a new one; past
        // that bound it returns null.
        zara_Tag_t* tag = bounded::findOrCreate(
            m_zara_para.tag_para, static_cast<unsigned int>(id), MaxPeers, [] { return new zara_Tag_t; }, &created);
        if (!tag) {
            static LineLimiter full("设备数量已满, 不再登记");
            if (full.admit())
                qDebug() << "设备数量已满, 不再登记" << zara_tagName(id);
            continue;
        }
        // Only a new peer gets its name, visibility and table row; ridx then stays fixed for the
        // rest of the run.
        if (created) {
            tag->eg_dstopara.is_Show = true;
            tag->eg_dstopara.tagName = zara_tagName(id);
            tag->eg_dstopara.ridx = tarBarConsole_InsertTagTable(tag);
        }
        hd_dstopara_t& hd = tag->hd_dstopara;
        // Example: a raw 1234 becomes 12.34, which the debug line prints with two decimals.
        hd.distance = float(entry.distance / 100.0);
        // Fills the hd fields that the report below reads, taken from the entry's device word.
        zara_applyDevWord(&hd, entry.dev_para);
        if (traced)
            debugdata += QStringLiteral("id:No.%1,%2 ")
                             .arg(hd.dev_id, 6, 10, QLatin1Char('0'))
                             .arg(double(hd.distance), 0, 'f', 2);
        PeerReport report;
        report.distance = hd.distance;
        report.devType = hd.dev_type;
        report.devMode = hd.dev_mode;
        report.battery = hd.battery_val;
        report.chargeState = hd.charge_state;
        // The map updates the peer's row, label and circle from the report.
        m_map.showPeer(tag->eg_dstopara.ridx, tag->vw_dstopara.tagLabel, tag->vw_dstopara.tagDistEllipse, report);
    }
    if (traced)
        qDebug() << debugdata;
}

// ---------------------------------------------------------------------------
// Device settings page
// ---------------------------------------------------------------------------

QVector<CmdQueue::Command> ZaraView::writeCommands() const {
    const ZaraForm& f = m_form;
    const RawValueKeeper& k = m_keeper;
    // While the field still shows what a reply put there, toDevice gives the kept device text;
    // otherwise it gives the box's value. So an id beyond the box's range goes back unchanged.
    const QString id = k.toDevice(f.spinBox_41, QString::number(f.spinBox_41->value()));
    // The page shows the device's role but offers no choice: the device gets back the role it
    // reported, and a device never read is written as an anchor (1).
    const QString role = k.toDevice(f.comboBox_14, QStringLiteral("1"));
    // The fallback is the number in the box's text; text that is not a number gives 0.
    const QString cap = k.toDevice(f.comboBox_13, QString::number(f.comboBox_13->currentText().toInt()));
    const QString net = k.toDevice(f.lineEdit_33, f.lineEdit_33->text());
    const QString pa = k.toDevice(f.checkBox_39, f.checkBox_39->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
    const QString rssi = k.toDevice(f.spinBox_40, QString::number(f.spinBox_40->value()));
    const QString antDelay = k.toDevice(f.spinBox_25, QString::number(f.spinBox_25->value()));
    // One pass over the pattern, so that a value holding "%1" stays as it is.
    const QString cfg = QStringLiteral("setcfg %1 %2 %3 %4 %5 %6\r\n").arg(id, role, cap, net, pa, rssi);
    // The setcfg write is queued before the setAntD write.
    return {{"GETCFG", commandText(cfg)},
            {"GETANTD", commandText(QStringLiteral("setAntD %1\r\n").arg(antDelay))}};
}

void ZaraView::on_pushButton_write_clicked() {
    // The tip line and progress bar show how far the queue has got.
    m_cmdQueue->startWrite(writeCommands(), m_form.lineEdit_31, m_form.progressBar_5);
}

void ZaraView::on_pushButton_read_clicked() {
    // Each key names the keyword of the reply that answers the command; fillPage puts those
    // replies into the page.
    const QVector<CmdQueue::Command> commands = {
        {"GETVER", "GETVER\r\n"},
        {"GETCFG", "GETCFG\r\n"},
        {"GETANTD", "GETANTD\r\n"},
        {"GETMPARA", "GETMPARA\r\n"},
    };
    m_cmdQueue->startBatch(commands, m_form.lineEdit_31, m_form.progressBar_5);
}

void ZaraView::sendOnce(const QByteArray& text) {
    // Save and restore go out as frames of the anchor-config type, after any write that is under
    // way.
    m_cmdQueue->sendAfterWrite(Cmd_Type_uwb_anccfg, text, m_form.lineEdit_31);
}

void ZaraView::on_pushButton_save_clicked() { sendOnce("save\r\n"); }

void ZaraView::on_pushButton_restore_clicked() { sendOnce("restore\r\n"); }
