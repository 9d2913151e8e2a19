#include "AnchPos.h"

#include "ui_AnchPos.h"

#include <QDebug>
#include <QHeaderView>
#include <QTableWidgetItem>

#include <algorithm>
#include <iterator>

#include "CMessageBox.h"
#include "Command.h"
#include "Console.h"
#include "LineLimiter.h"
#include "Loc_CoreLayor.h"
#include "Title.h"
#include "UiLanguage.h"
#include "view_def.h"

namespace {

QString startText() {
    return uiText("AnchPos", "启动基站自定位");
}

QString stopText() {
    return uiText("AnchPos", "停止基站自定位");
}

// Measurement period sent with a start; 0 stops the measurement.
constexpr int kStartPeriod = 30000;

QTableWidgetItem* centredItem(const QString& text = QString()) {
    auto* item = new QTableWidgetItem(text);
    item->setTextAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    return item;
}

void makeReadOnly(QTableWidgetItem* item) {
    item->setFlags(item->flags() & ~(Qt::ItemIsEditable | Qt::ItemIsSelectable));
}

} // namespace

bool twr_ancPosition_read(const uint8_t* buf, int len, twr_ancPosition_t* out) {
    if (!buf || !out || len < TWR_ANCPOSITION_SIZE)
        return false;
    out->timer = rd_u32le(buf);
    out->anc_addr16 = rd_u16le(buf + 4);
    out->tag_sn = buf[6];
    for (int i = 0; i < ANCHPOS_MAX_ANCH; ++i) {
        const uint8_t* p = buf + TWR_ANCPOSITION_LIST_OFFSET + ANCHPOSINFO_WIRE_SIZE * i;
        out->List[i].ancMac = rd_u64le(p);
        out->List[i].ancId = rd_u16le(p + 8);
    }
    for (int i = 0; i < ANCHPOS_MAX_ANCH; ++i)
        for (int j = 0; j < ANCHPOS_MAX_ANCH; ++j)
            out->Dist[i][j] = rd_u16le(buf + TWR_ANCPOSITION_DIST_OFFSET + 2 * (ANCHPOS_MAX_ANCH * i + j));
    return true;
}

AnchPos::AnchPos(QWidget* parent) : QWidget(parent), ui(new Ui::AnchPos) {
    ui->setupUi(this);
    titleBarSettings();
    // A tool window: closing it only hides it and never ends the program.
    setAttribute(Qt::WA_QuitOnClose, false);
    setWindowFlags(Qt::FramelessWindowHint);

    QTableWidget* table = ui->tableWidget_anchTable;
    table->setColumnCount(ColumnCount);
    QStringList headers{uiText("AnchPos", "基站ID"), uiText("AnchPos", "X轴\n(m)"), uiText("AnchPos", "Y轴\n(m)"),
                        uiText("AnchPos", "Z轴\n(m)")};
    for (int i = 0; i < ANCHPOS_MAX_ANCH; ++i)
        headers << uiText("AnchPos", "距离%1\n(m)").arg(i);
    table->setHorizontalHeaderLabels(headers);
    table->setColumnWidth(ColumnID, 150);
    for (int c = ColumnX; c < ColumnCount; ++c)
        table->setColumnWidth(c, 100);
}

AnchPos::~AnchPos() { delete ui; }

void AnchPos::titleBarSettings() {
    m_titleBar = ui->widget;
    m_titleBar->setTitleContent(uiText("AnchPos", " 基站自动定位"));
    m_titleBar->setButtonType(MIN_MAX_BUTTON);
    m_titleBar->setAttachedWindow(this);
}

void AnchPos::AnchPos_openView() {
    ui->tableWidget_anchTable->setRowCount(0);
    AnchPosSet& set = m_anchPos_para.set;
    set.anch_cnt = 0;
    for (int16_t& id : set.anch_Addr16)
        id = -1;

    QString list;
    for (auto it = m_anchPos_para.anch_para.cbegin(); it != m_anchPos_para.anch_para.cend(); ++it) {
        if (set.anch_cnt >= ANCHPOS_MAX_ANCH)
            break;
        twr_Anch_t* anch = it.value();
        if (!anch || !anch->is_Show)
            continue;
        tarBarConsole_InsertAnchTable(anch);
        set.anch_Addr16[set.anch_cnt] = int16_t(it.key());
        list += uiText("AnchPos", "第%1个基站:基站%2\n").arg(set.anch_cnt).arg(it.key());
        if (set.anch_cnt == 0) {
            ui->doubleSpinBox->setValue(anch->x);
            ui->doubleSpinBox_2->setValue(anch->y);
        } else if (set.anch_cnt == 1) {
            ui->doubleSpinBox_3->setValue(anch->y);
        } else if (set.anch_cnt == 2) {
            ui->doubleSpinBox_4->setValue(anch->x);
        }
        ++set.anch_cnt;
    }

    ui->textBrowser->setText(list);
    ui->spinBox->setValue(set.anch_cnt);
    // A measurement started earlier goes on on the device (closing the dialog does not stop it):
    // show it running, with the references it was started with, so that it can be stopped.
    if (m_anchPos_para.state) {
        ui->doubleSpinBox->setValue(set.A0_X);
        ui->doubleSpinBox_2->setValue(set.A0_Y);
        ui->doubleSpinBox_3->setValue(set.A1_Y);
        ui->doubleSpinBox_4->setValue(set.A2_X);
    }
    showMeasuring(m_anchPos_para.state);
    show();
    activateWindow();
}

void AnchPos::showMeasuring(bool measuring) {
    ui->pushButton->setText(measuring ? stopText() : startText());
    ui->doubleSpinBox->setEnabled(!measuring);
    ui->doubleSpinBox_2->setEnabled(!measuring);
    ui->doubleSpinBox_3->setEnabled(!measuring);
    ui->doubleSpinBox_4->setEnabled(!measuring);
    ui->spinBox_2->setEnabled(!measuring);
    ui->progressBar->setValue(measuring ? 0 : 100);
}

void AnchPos::tarBarConsole_InsertAnchTable(twr_Anch_t* anch) {
    if (!anch)
        return;
    QTableWidget* table = ui->tableWidget_anchTable;
    const int row = table->rowCount();
    table->insertRow(row);

    QTableWidgetItem* id = centredItem(anch->anchName);
    id->setCheckState(anch->is_Show ? Qt::Checked : Qt::Unchecked);
    makeReadOnly(id);
    table->setItem(row, ColumnID, id);

    table->setItem(row, ColumnX, centredItem(QString::number(anch->x, 'f', 2)));
    table->setItem(row, ColumnY, centredItem(QString::number(anch->y, 'f', 2)));
    table->setItem(row, ColumnZ, centredItem(QString::number(anch->z, 'f', 2)));

    for (int c = ColumnA0Dist; c < ColumnCount; ++c) {
        QTableWidgetItem* item = centredItem();
        makeReadOnly(item);
        table->setItem(row, c, item);
    }
}

void AnchPos::on_pushButton_clicked() {
    // What the press means comes from the dialog's state, never from the button's text, which a
    // language switch may have changed under it.
    const bool start = !m_anchPos_para.state;

    // A start goes to the device chosen now; the stop to the device the run was started on,
    // whatever the user has chosen since (over UDP its address, heard again after the server was
    // reopened: the anchor goes on measuring).
    Console* console = Loc_CoreLayor::console();
    const LinkDevice to =
        console ? (start ? console->chosenDevice() : console->deviceNow(m_runDevice)) : LinkDevice();
    QString why = console ? console->unreachableReason(to) : uiText("AnchPos", "串口未连接");
    // The press right after a stop refused for an anchor not heard since the UDP server was
    // opened again, the anchor still not heard, gives the run up.
    const bool refusedBefore = m_stopRefused;
    m_stopRefused = false;
    const bool gone = !why.isEmpty() && !start && console && console->deviceGone(to);
    const bool unheard = gone && to.udp;
    const bool givenUp = unheard && refusedBefore;
    if (!why.isEmpty() && !givenUp) {
        // Nothing went out: the dialog stays as it was and says why. A UDP anchor outlives a
        // reopen of the server (the closing tells it nothing, it goes on measuring): until it is
        // heard again the run waits for it, and the stop reaches it after; the message also says
        // how to give the run up, since an anchor that never comes back (replaced, unplugged,
        // given another address) would otherwise hold the dialog for the rest of the session.
        // Only a serial run whose port was closed and opened again since can no longer be
        // stopped from here (what is on the port now may be another device): the dialog lets it
        // go, saying that no stop was sent, so that a new run can start on the device on the
        // link now.
        const bool lost = gone && !to.udp;
        if (unheard)
            why = uiText("AnchPos", "网络重新打开后尚未收到基站%1的数据").arg(to.client);
        QString text = start ? uiText("AnchPos", "基站自定位未启动:%1") : uiText("AnchPos", "基站自定位未停止:%1");
        if (lost)
            text = uiText("AnchPos", "停止命令未发送:%1");
        text = text.arg(why);
        if (unheard)
            text += QLatin1Char('\n') +
                    uiText("AnchPos", "再按一次\"停止基站自定位\"将放弃本次自定位(不发送停止命令)");
        new CMessageBox(uiText("Prompts", " 提示"), text, nullptr);
        m_stopRefused = unheard;
        if (lost) {
            m_anchPos_para.state = false;
            showMeasuring(false);
        }
        return;
    }
    // Given up, the run ends as a stop does, with nothing sent; should the anchor come back still
    // measuring, a run started and stopped on it stops it.
    if (givenUp)
        new CMessageBox(uiText("Prompts", " 提示"),
                        uiText("AnchPos", "基站自定位已放弃:未向基站%1发送停止命令, 该基站若回来时仍在测距, "
                                          "在它上面启动并停止一次自定位即可让它停止")
                            .arg(to.client),
                        nullptr);

    // A start names the listed anchors; the stop names the same, even when the dialog was
    // reopened with other anchors listed meanwhile.
    const AnchPosSet& set = m_anchPos_para.set;
    if (start)
        for (int i = 0; i < ANCHPOS_MAX_ANCH; ++i)
            m_runIds[i] = i < set.anch_cnt ? set.anch_Addr16[i] : int16_t(-1);
    QString cmd = QStringLiteral("anchPos %1 %2 %3 %4 %5 %6 %7 %8 %9 %10\r\n")
                      .arg(start ? kStartPeriod : 0)
                      .arg(ui->spinBox_2->value());
    for (int16_t id : m_runIds)
        cmd = cmd.arg(int(id));

    // Always a framed command, whatever protocol generation the opening view speaks;
    // the device's reply is not awaited.
    if (!givenUp)
        console->Console_sendAtData(Cmd_Type_uwb_anccfg, cmd.toLatin1(), true, to);
    if (start)
        m_runDevice = to;

    AnchPosSet& s = m_anchPos_para.set;
    s.A0_X = ui->doubleSpinBox->value();
    s.A0_Y = ui->doubleSpinBox_2->value();
    s.A1_Y = ui->doubleSpinBox_3->value();
    s.A2_X = ui->doubleSpinBox_4->value();
    m_anchPos_para.result.his_idx = 0;
    m_anchPos_para.state = start;

    showMeasuring(start);
    ui->progressBar->setValue(0);
}

void AnchPos::processAnchPosData(uint8_t buf[], int len) {
    twr_ancPosition_t pos;
    if (!twr_ancPosition_read(buf, len, &pos)) {
        static LineLimiter wrongLength("基站自定位数据长度错误");
        if (wrongLength.admit())
            qDebug() << "基站自定位数据长度错误" << len << "应为" << TWR_ANCPOSITION_SIZE;
        return;
    }

    // The anchor of each matrix row and column, as the frame names it in its list (-1: an empty
    // place, or one named twice). A frame that names none is read in the order of the anchors the
    // last start named, or, without one, of the table.
    const AnchPosSet& set = m_anchPos_para.set;
    int names[ANCHPOS_MAX_ANCH];
    bool named = false;
    for (int i = 0; i < ANCHPOS_MAX_ANCH; ++i) {
        const anchPosInfo_t& info = pos.List[i];
        names[i] = info.ancId == 0xFFFF || (info.ancId == 0 && info.ancMac == 0) ? -1 : int(info.ancId);
        for (int k = 0; k < i && names[i] >= 0; ++k)
            if (names[k] == names[i])
                names[i] = -1;
        named = named || names[i] >= 0;
    }
    if (!named) {
        const bool started = std::any_of(std::begin(m_runIds), std::end(m_runIds), [](int16_t id) { return id >= 0; });
        for (int i = 0; i < ANCHPOS_MAX_ANCH; ++i)
            names[i] = started ? m_runIds[i] : i < set.anch_cnt ? set.anch_Addr16[i] : -1;
    }

    // Each named anchor's place in the table (-1: not listed). The distance columns follow the
    // table's rows: the k-th is the distance to the k-th listed anchor.
    QTableWidget* table = ui->tableWidget_anchTable;
    const int rows = qMin(qMin(set.anch_cnt, table->rowCount()), ANCHPOS_MAX_ANCH);
    int place[ANCHPOS_MAX_ANCH];
    for (int i = 0; i < ANCHPOS_MAX_ANCH; ++i) {
        place[i] = -1;
        for (int k = 0; k < rows && names[i] >= 0; ++k)
            if (set.anch_Addr16[k] == names[i])
                place[i] = k;
    }

    // Each frame replaces the distances: a pair it does not carry shows none.
    for (int r = 0; r < rows; ++r) {
        for (int c = ColumnA0Dist; c < ColumnCount; ++c) {
            QTableWidgetItem* item = table->item(r, c);
            if (!item) {
                item = centredItem();
                makeReadOnly(item);
                table->setItem(r, c, item);
            }
            item->setText(QString());
        }
    }
    for (int i = 0; i < ANCHPOS_MAX_ANCH; ++i) {
        if (place[i] < 0)
            continue;
        for (int j = 0; j < ANCHPOS_MAX_ANCH; ++j)
            if (place[j] >= 0)
                table->item(place[i], ColumnA0Dist + place[j])->setText(QString::number(pos.Dist[i][j] / 100.0, 'f', 2));
    }
    static LineLimiter distances("基站 1 - 0, 基站 0 - 1");
    if ((place[0] >= 0 || place[1] >= 0) && distances.admit()) {
        if (place[1] >= 0)
            qDebug() << "基站 1 - 0" << pos.Dist[1][0] / 100.0;
        if (place[0] >= 0)
            qDebug() << "基站 0 - 1" << pos.Dist[0][1] / 100.0;
    }
}
