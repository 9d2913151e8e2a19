#include "TwrConfigFiles.h"

#include <QCoreApplication>
#include <QDebug>
#include <QStringList>
#include <QVariant>

#include <cmath>
#include <functional>

#include "BaseParaFile.h"
#include "BoundedIndex.h"
#include "UiLanguage.h"

using namespace settings;

namespace {

QString s(const char* text) {
    return QString::fromUtf8(text);
}

// A number field whose value, when it reads as not finite, is `fallback` instead: a hand-edited
// "nan" or "inf" must not reach the map, the solvers or the 3D axes.
SettingsField finiteOr(SettingsField field, double fallback) {
    const std::function<void(const QVariant&)> store = field.set;
    field.set = [store, fallback](const QVariant& v) {
        store(std::isfinite(v.toDouble()) ? v : QVariant(fallback));
    };
    return field;
}

// The name the program gives an anchor: "基站" and its number, shown in the interface's language.
// The file keeps it in Chinese whatever the language, so that it reads as the program's name in
// either language; a name edited into the file by hand stays as it is. The files are written
// when the views go, after the global settings: the English name is recognised by the
// translators alone.
const char kAnchorName[] = QT_TRANSLATE_NOOP("TwrConfigFiles", "基站%1");

QString shownAnchorName(int number) {
    return uiText("TwrConfigFiles", kAnchorName).arg(number);
}

QString storedAnchorName(int number) {
    return s(kAnchorName).arg(number);
}

bool isProgramAnchorName(const QString& name, int number) {
    return name == storedAnchorName(number) ||
           name == QCoreApplication::translate("TwrConfigFiles", kAnchorName).arg(number);
}

SettingsField anchorNameField(int number, QString& name) {
    SettingsField field = textField(s("anchName"), name);
    field.get = [number, &name] { return QVariant(isProgramAnchorName(name, number) ? storedAnchorName(number) : name); };
    field.set = [number, &name](const QVariant& v) {
        const QString text = v.toString();
        name = text == storedAnchorName(number) ? shownAnchorName(number) : text;
    };
    return field;
}

bool isNumber(Notation n) {
    return n == Notation::Fixed || n == Notation::General;
}

SettingsMessages anchorMessages() {
    SettingsMessages m;
    m.openFailed = s("【逻辑层】/读取配置文件/基站参数文件 错误\n");
    m.malformed = s("文件(基站参数文件)错误 !!!");
    m.loaded = s("/读取配置文件/基站参数文件 成功");
    m.writeFailed = s("【逻辑层】/写入配置文件/基站列表文件\n");
    m.saved = s("保存/基站列表文件");
    return m;
}

// The base file's table bound to `para`, with every number that reads as not finite taken as
// the default of its field.
SettingsTable baseTable(s_twr_para_t& para) {
    SettingsTable table = baseParaTable(para, BaseParaLayout::Twr);
    s_twr_para_t defaults;
    const SettingsTable defaultTable = baseParaTable(defaults, BaseParaLayout::Twr);
    for (int g = 0; g < table.groups.size(); ++g) {
        QVector<SettingsField>& fields = table.groups[g].fields;
        for (int f = 0; f < fields.size(); ++f)
            if (isNumber(fields[f].notation))
                fields[f] = finiteOr(fields[f], defaultTable.groups[g].fields[f].get().toDouble());
    }
    return table;
}

// The anchor file's table over `anchors`, which must outlive it. Only anchors already in the
// table are read or written: the file cannot add one.
SettingsTable anchorTable(const QMap<int, twr_Anch_t*>& anchors, TwrLayout layout) {
    SettingsTable table;
    table.missing = MissingAttribute::ReadsAsEmpty;
    table.messages = anchorMessages();
    SettingsList list;
    list.element = s("anc");
    list.keyAttribute = s("ID");
    list.resolveKey = [&anchors, layout](const QString& text) {
        const int key = twrFileAnchorKey(layout, text);
        return key >= 0 && anchors.value(key) ? QString::number(key) : QString();
    };
    list.keys = [&anchors] {
        QStringList keys;
        for (auto it = anchors.cbegin(); it != anchors.cend(); ++it)
            if (it.value())
                keys << QString::number(it.key());
        return keys;
    };
    list.fields = [&anchors](const QString& key) {
        twr_Anch_t* a = anchors.value(key.toInt());
        return QVector<SettingsField>{flagField(s("Show"), a->is_Show), anchorNameField(key.toInt(), a->anchName),
                                      finiteOr(fixedField(s("x"), a->x, 2), 0.0),
                                      finiteOr(fixedField(s("y"), a->y, 2), 0.0),
                                      finiteOr(fixedField(s("z"), a->z, 2), 0.0)};
    };
    table.lists << list;
    return table;
}

} // namespace

const TwrLayoutInfo& twrLayoutInfo(TwrLayout layout) {
    static const TwrLayoutInfo product{s("./config/twr/BasePara_Config.xml"), s("./config/twr/AnchPara_Config.xml"),
                                       s("./config/twr/TagPara_Config.xml"), 16};
    static const TwrLayoutInfo module{s("./config/mtwr/BasePara_Config.xml"), s("./config/mtwr/AnchPara_Config.xml"),
                                      s("./config/mtwr/TagPara_Config.xml"), 10};
    return layout == TwrLayout::Product ? product : module;
}

TwrViewPara::~TwrViewPara() {
    qDeleteAll(anch_para);
    qDeleteAll(tag_para);
    qDeleteAll(anch_net);
    qDeleteAll(tag_dist);
}

void loadTwrConfigFiles(TwrViewPara& para, TwrLayout layout) {
    const TwrLayoutInfo& info = twrLayoutInfo(layout);
    loadTwrBasePara(para.base_para, info.basePath);
    loadTwrAnchPara(para.anch_para, layout, info.anchorPath);
    loadTwrTagPara(layout, info.tagPath);
}

bool saveTwrConfigFiles(const TwrViewPara& para, TwrLayout layout) {
    const TwrLayoutInfo& info = twrLayoutInfo(layout);
    const bool base = saveTwrBasePara(para.base_para, info.basePath);
    const bool anchors = saveTwrAnchPara(para.anch_para, layout, info.anchorPath);
    return base && anchors;
}

LoadResult loadTwrBasePara(s_twr_para_t& para, const QString& path) {
    return loadSettings(path, baseTable(para));
}

bool saveTwrBasePara(const s_twr_para_t& para, const QString& path) {
    s_twr_para_t copy = para; // the table binds to a record it may write into
    return saveSettings(path, baseTable(copy));
}

void makeDefaultTwrAnchors(QMap<int, twr_Anch_t*>& anchors, TwrLayout layout) {
    if (!anchors.isEmpty())
        return;
    for (int i = 0; i < twrLayoutInfo(layout).anchorCount; ++i) {
        auto* a = new twr_Anch_t;
        a->anchName = shownAnchorName(i);
        anchors.insert(i, a);
    }
}

int twrFileAnchorKey(TwrLayout layout, const QString& idText) {
    bool ok = false;
    const int id = idText.toInt(&ok, 10);
    if (!ok)
        return -1;
    if (layout == TwrLayout::Product)
        return id & 0x0F;
    return id >= 0 && id < twrLayoutInfo(layout).anchorCount ? id : -1;
}

LoadResult loadTwrAnchPara(QMap<int, twr_Anch_t*>& anchors, TwrLayout layout, const QString& path) {
    makeDefaultTwrAnchors(anchors, layout);
    return loadSettings(path, anchorTable(anchors, layout));
}

bool saveTwrAnchPara(const QMap<int, twr_Anch_t*>& anchors, TwrLayout layout, const QString& path) {
    return saveSettings(path, anchorTable(anchors, layout));
}

LoadResult loadTwrTagPara(TwrLayout layout, const QString& path) {
    SettingsTable table;
    table.messages.openFailed = s("【逻辑层】/读取配置文件/标签参数文件 错误\n");
    table.messages.malformed = s("文件(标签参数文件)错误 !!!");
    table.messages.loaded = s("/读取配置文件/标签参数文件 成功");
    SettingsList tags;
    tags.element = s("tag");
    tags.keyAttribute = s("tagID");
    tags.resolveKey = [](const QString&) { return QString(); }; // the id is read and dropped
    tags.keys = [] { return QStringList(); };
    tags.fields = [](const QString&) { return QVector<SettingsField>(); };
    table.lists << tags;
    const LoadResult result = loadSettings(path, table);
    // The product view walks the empty document of a broken file and reports the read as done.
    if (result == LoadResult::Malformed && layout == TwrLayout::Product)
        qDebug() << table.messages.loaded << path;
    return result;
}

int twrTrackRingLength(int trackNum) {
    return bounded::clampCount(trackNum, TWR_TRACK_MAX);
}

int twrSmoothWindow(int smoothSigma) {
    return bounded::clampCount(smoothSigma, SMOOTH_FILTER_MAX);
}

int twr3DTrackPoints(int trackNum) {
    return trackNum < 1 ? 1 : bounded::clampCount(trackNum, TWR_3D_POINTS_MAX);
}
