/*
 * Builds the settings codec tables for the base settings file and hands them to the codec to read
 * or write. allGroups binds every group's fields to one s_twr_para_t record, pick narrows a group
 * to chosen attributes in a chosen order, and baseParaTable assembles a layout's groups with its
 * log messages. loadBasePara reads through a table bound to the caller's record, while
 * saveBasePara binds its table to a copy, so the caller's const record is never touched. The
 * fields point into the record they were built from, so that record must outlive the table.
 */
#include "BaseParaFile.h"

#include <QStringList>

using namespace settings;

namespace {

// Element and attribute names are written as narrow literals and become QStrings through Latin-1.
QString s(const char* text) {
    return QString::fromLatin1(text);
}

// Every group the base file can hold, with all its attributes, in file order.
QVector<SettingsGroup> allGroups(s_twr_para_t& p) {
    // The field is built as an ordinary int field, and then only its setter is replaced, so its
    // name and its getter for writing stay as intField made them.
    SettingsField trackNum = intField(s("TrackNum"), p.track.track_num);
    // The lambda captures the field's address rather than the reference `p`, so the setter keeps
    // writing into the same record's track length for as long as the table is used.
    int* trackLength = &p.track.track_num;
    // A track of no points would show nothing: 0 (also missing or not a number) reads as 10.
    trackNum.set = [trackLength](const QVariant& v) {
        // A missing attribute or a non-number gives 0 from toInt, so "", "abc" and "0" all store
        // 10, while "25" stores 25 and "-3" is kept as -3.
        const int n = v.toInt();
        *trackLength = n == 0 ? 10 : n;
    };

    // These aliases only shorten the long arithmetic and scatter lists; the fields still bind into
    // `p`.
    arithmetic_t& a = p.arithmetic;
    scatter3D_t& sc = p.scatter3D;
    return {
        {s("third_connect"),
         {intField(s("Server_Port"), p.third_connect.port), textField(s("Server_IP"), p.third_connect.IP),
          flagField(s("Auto"), p.third_connect.is_auto_connect)}},
        {s("anc_connect"),
         {intField(s("Server_Port"), p.anc_connect.port), textField(s("Server_IP"), p.anc_connect.IP),
          flagField(s("Auto"), p.anc_connect.is_auto_connect)}},
        {s("map"),
         {textField(s("Map_path"), p.map.path), intField(s("Map_XOffset"), p.map.X_offset),
          intField(s("Map_YOffset"), p.map.Y_offset), fixedField(s("Map_XScale"), p.map.X_scale, 2),
          fixedField(s("Map_YScale"), p.map.Y_scale, 2), flagField(s("Map_XTurn"), p.map.X_turn),
          flagField(s("Map_YTurn"), p.map.Y_turn)}},
        {s("grid"),
         {fixedField(s("Grid_H"), p.grid.grid_H, 2), fixedField(s("Grid_W"), p.grid.grid_W, 2),
          flagField(s("Grid_Show"), p.grid.gird_Show)}},
        {s("Coordinate"),
         {fixedField(s("Coord_X"), p.coord.coord_X, 2), fixedField(s("Coord_Y"), p.coord.coord_Y, 2),
          fixedField(s("Coord_H"), p.coord.coord_H, 2), fixedField(s("Coord_W"), p.coord.coord_W, 2),
          flagField(s("Coord_Show"), p.coord.coord_Show)}},
        {s("origin"), {flagField(s("Origin_Show"), p.origin.origin_Show)}},
        {s("track"), {trackNum, flagField(s("TrackShow"), p.track.track_Show)}},
        {s("show"),
         {flagField(s("Show_AncIcon"), p.show.show_AncIco), flagField(s("Show_AncName"), p.show.show_AncName),
          flagField(s("Show_TagName"), p.show.show_TagName),
          flagField(s("Show_AncDist"), p.show.show_AncDist)}},
        {s("arithmetic"),
         {fixedField(s("ParaA"), a.paraA, 4), fixedField(s("ParaB"), a.paraB, 4),
          flagField(s("KalmanEnable"), a.distKalman), byteField(s("Dimen"), a.dimen),
          byteField(s("Method"), a.method), intField(s("Sigma"), a.smoothSigma),
          fixedField(s("kalmanAlpha"), a.kalmanAlpha, 8), fixedField(s("kalmanDt"), a.kalmanDt, 8),
          fixedField(s("kalmanQx"), a.kalmanQx, 8), fixedField(s("kalmanQy"), a.kalmanQy, 8),
          fixedField(s("kalmanQz"), a.kalmanQz, 8), fixedField(s("kalmanRx"), a.kalmanRx, 8),
          fixedField(s("kalmanRy"), a.kalmanRy, 8), fixedField(s("kalmanRz"), a.kalmanRz, 8),
          flagField(s("SysnTag"), a.sysntag)}},
        {s("scatter"),
         {flagField(s("Enable"), sc.enable), intField(s("TrackNum"), sc.track_num),
          intField(s("Theme"), sc.theme), intField(s("HorAngle"), sc.horAngle),
          intField(s("VerAngle"), sc.verAngle), fixedField(s("Dotsize"), sc.dotsize, 2),
          intField(s("Scale"), sc.scale), flagField(s("Show_shadow"), sc.show_shadow),
          flagField(s("Show_axisName"), sc.show_axisName), flagField(s("Show_axisAnc"), sc.show_axisAnc),
          fixedField(s("X_min"), sc.x_min, 2), fixedField(s("X_max"), sc.x_max, 2),
          fixedField(s("Y_min"), sc.y_min, 2), fixedField(s("Y_max"), sc.y_max, 2),
          fixedField(s("Z_min"), sc.z_min, 2), fixedField(s("Z_max"), sc.z_max, 2)}},
    };
}

// The group `element` of `all` with only the named attributes, in the order given.
SettingsGroup pick(const QVector<SettingsGroup>& all, const char* element, const QStringList& attributes) {
    // The result keeps the requested element name even when `all` has no such group, so a misspelt
    // element yields an empty group rather than a failure.
    SettingsGroup out{s(element), {}};
    for (const SettingsGroup& g : all) {
        if (g.element != out.element)
            continue;
        // The output order follows `attributes`, not the file order. A name the group lacks is
        // dropped without notice, and an empty list gives the element with no fields, as the Aoa
        // layout's arithmetic group does.
        for (const QString& name : attributes)
            for (const SettingsField& f : g.fields)
                if (f.attribute == name)
                    out.fields << f;
    }
    return out;
}

} // namespace

SettingsTable baseParaTable(s_twr_para_t& para, BaseParaLayout layout) {
    SettingsTable table;
    // Tables from this function use the read-as-empty rule for absent attributes; the track setter
    // above relies on that to turn a missing TrackNum into 10.
    table.missing = MissingAttribute::ReadsAsEmpty;
    table.messages.openFailed = QStringLiteral("【逻辑层】/读取配置文件/基础参数文件 错误\n");
    table.messages.malformed = QStringLiteral("文件(基础参数文件)错误 !!!");
    table.messages.loaded = QStringLiteral("/读取配置文件/基础参数文件 成功");
    table.messages.writeFailed = QStringLiteral("【逻辑层】/写入配置文件/基本参数文件\n");
    table.messages.saved = QStringLiteral("保存/基本参数文件");

    // Every group is built for each call, whatever the layout; the narrower layouts then copy
    // fields out of this full set, and each copied field still points into `para`.
    const QVector<SettingsGroup> all = allGroups(para);
    switch (layout) {
    case BaseParaLayout::Twr:
        table.groups = all;
        break;
    // The Aoa group order here is the order the file is written in, and it differs from Twr by
    // leaving out the connection, map and scatter groups.
    case BaseParaLayout::Aoa:
        table.groups = {pick(all, "grid", {s("Grid_H"), s("Grid_W"), s("Grid_Show")}),
                        pick(all, "Coordinate", {s("Coord_H"), s("Coord_Show")}),
                        pick(all, "origin", {s("Origin_Show")}),
                        pick(all, "track", {s("TrackNum"), s("TrackShow")}),
                        pick(all, "show", {s("Show_AncIcon"), s("Show_TagName")}),
                        pick(all, "arithmetic", {})};
        break;
    // Distance leaves out the track group entirely, so its track settings are never read from or
    // written to its file.
    case BaseParaLayout::Distance:
        table.groups = {pick(all, "grid", {s("Grid_H"), s("Grid_W"), s("Grid_Show")}),
                        pick(all, "Coordinate", {s("Coord_H")}), pick(all, "origin", {s("Origin_Show")}),
                        pick(all, "show", {s("Show_AncIcon"), s("Show_TagName")})};
        break;
    }
    return table;
}

void loadBasePara(s_twr_para_t& para, const QString& file, BaseParaLayout layout) {
    loadSettings(file, baseParaTable(para, layout));
}

bool saveBasePara(const s_twr_para_t& para, const QString& file, BaseParaLayout layout) {
    s_twr_para_t copy = para; // the table binds to a record it may write into
    return saveSettings(file, baseParaTable(copy, layout));
}
