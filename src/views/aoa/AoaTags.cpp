// The AOA views' tag registry and tag table: tags come into being only from the anchor's tag
// lists; each gets one table row, its map items and an entry in both tag choosers. The table's
// joined column adds a tag to the anchor's list or deletes it.
#include "AoaView.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDebug>
#include <QDoubleSpinBox>
#include <QGraphicsEllipseItem>
#include <QGraphicsSimpleTextItem>
#include <QHeaderView>
#include <QSpinBox>
#include <QTableWidget>

#include "BoundedIndex.h"
#include "LineLimiter.h"
#include "UiLanguage.h"
#include "ViewItems.h"

namespace {

// Keeps only the low 16 bits and pads to four upper-case hex digits; 0x2F becomes "002F" and
// 0x3FFFC becomes "FFFC".
QString hex4(quint32 v) {
    return QStringLiteral("%1").arg(v & 0xFFFFu, 4, 16, QLatin1Char('0')).toUpper();
}

} // namespace

// Twenty-six headers, one per column, in the same order as the widths in tagTableWidths.
QStringList AoaView::tagTableHeaders() {
    return {
        uiText("AoaView", "标签ID"),           uiText("AoaView", "是否加入"),
        uiText("AoaView", "X轴\n(米)"),        uiText("AoaView", "Y轴\n(米)"),
        uiText("AoaView", "本身\n 角度(°)"),   uiText("AoaView", "本身\n 距离(m)"),
        uiText("AoaView", "360°\n 角度(°)"),   uiText("AoaView", "360°\n 方向"),
        uiText("AoaView", "标签类型"),         uiText("AoaView", "基站0\n 角度(°)"),
        uiText("AoaView", "基站0\n 距离(m)"),  uiText("AoaView", "基站1\n 角度(°)"),
        uiText("AoaView", "基站1\n 距离(m)"),  uiText("AoaView", "基站2\n 角度(°)"),
        uiText("AoaView", "基站2\n 距离(m)"),  uiText("AoaView", "基站3\n 角度(°)"),
        uiText("AoaView", "基站3\n 距离(m)"),  uiText("AoaView", "设备\n SOS报警"),
        uiText("AoaView", "设备\n 电量值(V)"), uiText("AoaView", "设备\n 充电状态"),
        uiText("AoaView", "六轴\n 加速度X"),   uiText("AoaView", "六轴\n 加速度Y"),
        uiText("AoaView", "六轴\n 加速度Z"),   uiText("AoaView", "六轴\n 陀螺仪X"),
        uiText("AoaView", "六轴\n 陀螺仪Y"),   uiText("AoaView", "六轴\n 陀螺仪Z"),
    };
}

// Each width belongs to the header at the same index, so both lists must change together.
QVector<int> AoaView::tagTableWidths() {
    QVector<int> widths = {180, 80, 60, 60, 60, 60, 60, 60, 80, 70, 60, 70, 60,
                           70,  60, 70, 60, 70, 70, 70, 70, 70, 70, 70, 70, 70};
    // "Learning Board" needs more room than "学习板".
    if (interfaceIsEnglish())
        widths[Column_TagLable] = 130;
    return widths;
}

// Copies the stored display parameters into the console's fields, skipping any field that is
// missing, then sets up the tag table. UniqueConnection keeps a repeated call from connecting the
// slots twice.
void AoaView::tabBarConsoleSettings() {
    const s_twr_para_t& p = m_aoa_para.base_para;
    auto tick = [](QCheckBox* box, bool on) {
        if (box)
            box->setCheckState(on ? Qt::Checked : Qt::Unchecked);
    };
    if (m_form.doubleSpinBox_7)
        m_form.doubleSpinBox_7->setValue(p.coord.coord_H);
    tick(m_form.checkBox_8, p.coord.coord_Show);
    tick(m_form.checkBox_10, p.origin.origin_Show);
    if (m_form.doubleSpinBox_9)
        m_form.doubleSpinBox_9->setValue(p.grid.grid_W);
    if (m_form.doubleSpinBox_10)
        m_form.doubleSpinBox_10->setValue(p.grid.grid_H);
    tick(m_form.checkBox_12, p.grid.gird_Show);
    tick(m_form.checkBox, p.show.show_AncIco);
    tick(m_form.checkBox_3, p.show.show_TagName);
    if (m_form.spinBox_3)
        m_form.spinBox_3->setValue(p.track.track_num);
    tick(m_form.checkBox_5, p.track.track_Show);

    QTableWidget* table = m_form.tableWidget_tagTable;
    if (!table)
        return;
    viewitems::setColumns(table, tagTableHeaders(), tagTableWidths());
    connect(table, SIGNAL(cellChanged(int, int)), this, SLOT(on_tarBarConsole_tagTable_Changed(int, int)),
            Qt::UniqueConnection);
    connect(table, SIGNAL(cellClicked(int, int)), this, SLOT(on_tarBarConsole_tagTable_Clicked(int, int)),
            Qt::UniqueConnection);
}

// A known tag only has its join flag and short address updated, with its Join cell mirrored. A new
// tag is created up to MaxTags and gets a name, a table row, scene items and an entry in both
// choosers.
void AoaView::aoa_InsertTag(qulonglong addr64, ushort addr16, bool join) {
    if (aoa_Tag_t* known = m_aoa_para.tag_para.value(addr64, nullptr)) {
        eg_aoapara_t& eg = known->eg_aoapara;
        // Repeated list replies for an unchanged tag stop here, so the table is not rewritten.
        if (eg.is_Join == join && eg.addr16 == addr16)
            return;
        eg.is_Join = join;
        eg.addr16 = addr16;
        QTableWidget* table = m_form.tableWidget_tagTable;
        // The stored row index is checked against the table's current row count before its cell is
        // touched.
        if (table && bounded::inRange(eg.ridx, table->rowCount()))
            if (QTableWidgetItem* cell = table->item(eg.ridx, ColumnJoin))
                cell->setCheckState(join ? Qt::Checked : Qt::Unchecked);
        return;
    }
    bool created = false;
    aoa_Tag_t* tag = bounded::findOrCreate(
        m_aoa_para.tag_para, quint64(addr64), MaxTags, [] { return new aoa_Tag_t; }, &created);
    // A null result means no tag was created, because MaxTags is reached. The address is dropped,
    // and admit decides whether the refusal is logged.
    if (!tag) {
        static LineLimiter full("标签数量已满, 不再登记");
        if (full.admit())
            qDebug() << "标签数量已满, 不再登记" << aoa_tagName(addr64);
        return;
    }
    eg_aoapara_t& eg = tag->eg_aoapara;
    eg.is_Show = true;
    eg.tagName = aoa_tagName(addr64);
    aoa_setJoinState(&eg, join, addr16);
    // ridx is what lets a later update of this tag reach its Join cell.
    eg.ridx = tarBarConsole_InsertTagTable(tag);
    qDebug() << "当前行数" << eg.ridx;
    if (m_form.comboBox_9)
        m_form.comboBox_9->addItem(eg.tagName);
    if (m_form.comboBox)
        m_form.comboBox->addItem(eg.tagName);
}

// Builds one row with dashes in the angle and distance columns listed, and with checkable ID and
// Join cells. It then creates the tag's label, dots and track ring in the position scene and
// returns the appended row's index; a null tag returns -1.
int AoaView::tarBarConsole_InsertTagTable(aoa_Tag_t* tag) {
    if (!tag)
        return -1;
    using viewitems::Cell;
    const eg_aoapara_t& eg = tag->eg_aoapara;
    QVector<Cell> cells(ColumnIDr);
    const QString dash = QStringLiteral("-");
    for (int c : {ColumnselfAngle, ColumnselfDist, ColumnMotorAngle, ColumnMotorDir, ColumnA0Dist,
                  ColumnA1Angle, ColumnA1Dist, ColumnA2Angle, ColumnA2Dist, ColumnA3Angle, ColumnA3Dist})
        cells[c].text = dash;
    cells[ColumnID] = Cell{eg.tagName, false, Cell::Checked};
    cells[ColumnJoin] = Cell{QString(), false, eg.is_Join ? Cell::Checked : Cell::Unchecked};
    const int row = viewitems::appendRow(m_form.tableWidget_tagTable, cells);

    vw_aoapara_t& vw = tag->vw_aoapara;
    vw.tagLabel = viewitems::makeLabel(m_Positon_scene, eg.tagName, false);
    vw.ellipse = viewitems::makeDot(m_Positon_scene, Qt::green, false);
    vw.ellipse_A0 = viewitems::makeDot(m_Positon_scene, Qt::green, false);
    vw.ellipse_A1 = viewitems::makeDot(m_Positon_scene, Qt::red, false);
    vw.ellipse_A2 = viewitems::makeDot(m_Positon_scene, Qt::blue, false);
    // The ring gets the track count in force now, limited to the track field's range.
    viewitems::makeTrackRing(m_Positon_scene, vw.histTrack, m_track_num, Qt::green);
    return row;
}

// Linear search over the registry. If two tags share a short address, the first found in hash
// iteration order wins.
aoa_Tag_t* AoaView::tagForShortAddress(quint16 addr16, quint64* key) const {
    for (auto it = m_aoa_para.tag_para.cbegin(); it != m_aoa_para.tag_para.cend(); ++it) {
        if (it.value() && it.value()->eg_aoapara.addr16 == addr16) {
            if (key)
                *key = it.key();
            return it.value();
        }
    }
    return nullptr;
}

// Maps a row back to its tag by reading the ID cell's text as a hexadecimal number; text that does
// not parse is looked up as key 0. Rows out of range, missing cells and unknown tags give null,
// and key is written only when a tag is found.
aoa_Tag_t* AoaView::tagAtRow(int row, quint64* key) const {
    QTableWidget* table = m_form.tableWidget_tagTable;
    if (!table || !bounded::inRange(row, table->rowCount()))
        return nullptr;
    // The row may still be under construction: its ID cell can be missing.
    const QTableWidgetItem* cell = table->item(row, ColumnID);
    if (!cell)
        return nullptr;
    bool ok = false;
    const quint64 addr = cell->text().toULongLong(&ok, 16);
    const quint64 id = ok ? addr : 0;
    aoa_Tag_t* tag = m_aoa_para.tag_para.value(id, nullptr);
    if (tag && key)
        *key = id;
    return tag;
}

void AoaView::on_tarBarConsole_tagTable_Changed(int row, int column) {
    // Every cell the position display writes comes through here; nothing more is done with it.
    tagAtRow(row);
}

// Only a click on the Join cell of a known tag acts. The cell's check state becomes the tag's join
// flag, and a batch of addtag or deltag followed by SAVE is queued on the anchor page's status
// field and progress bar.
void AoaView::on_tarBarConsole_tagTable_Clicked(int row, int column) {
    quint64 key = 0;
    aoa_Tag_t* tag = tagAtRow(row, &key);
    if (!tag || column != ColumnJoin)
        return;
    const QTableWidgetItem* joinCell = m_form.tableWidget_tagTable->item(row, ColumnJoin);
    if (!joinCell)
        return;
    tag->eg_aoapara.is_Join = joinCell->checkState() == Qt::Checked;
    const QString id = aoa_tagName(key);
    QVector<CmdQueue::Command> commands;
    if (tag->eg_aoapara.is_Join) {
        // The sum of the address's four 16-bit words goes into addtag as four hex digits. For
        // example, key 0x0001000200030004 gives 1+2+3+4 = 10, sent as "000A"; an overflowing sum
        // keeps only its low 16 bits.
        const quint32 sum = quint32((key >> 48) & 0xFFFF) + quint32((key >> 32) & 0xFFFF) +
                            quint32((key >> 16) & 0xFFFF) + quint32(key & 0xFFFF);
        const QByteArray command = QStringLiteral("addtag %1 %2 1 1 1\r\n").arg(id, hex4(sum)).toLatin1();
        qDebug() << "addtag 命令" << command;
        commands << CmdQueue::Command{"ADDTAG", command, Cmd_Type_uwb_anccfg, CmdQueue::kTries};
    } else {
        commands << CmdQueue::Command{"DELTAG", QStringLiteral("deltag %1\r\n").arg(id).toLatin1(),
                                      Cmd_Type_uwb_anccfg, CmdQueue::kTries};
    }
    // SAVE goes after the add or delete in the same batch, so it is sent only as part of that
    // change.
    commands << CmdQueue::Command{"SAVE", "SAVE\r\n", Cmd_Type_uwb_anccfg, CmdQueue::kTries};
    startBatch(commands, m_form.lineEdit_6, m_form.progressBar_2);
    qDebug() << "标签栏改变" << row << column;
}
