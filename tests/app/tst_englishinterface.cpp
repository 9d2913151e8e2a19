// Each product view and each tool window in English, started as the program starts it (fresh
// settings, the language "English" in the global settings file, the start-up translator loaded
// as the program loads it, from a working directory without ./transport), opened for its product
// and fed by the device simulator over a real link: no text that the program shows holds a
// Chinese character. Walked are the labels, buttons, group titles, tabs, combo entries, table
// and tree headers and cells, line edits, tool tips, window titles, the map's text items, the
// strip chart's curves and the message boxes that came up. The simulated devices report ASCII
// texts only, so whatever Chinese turns up was made by the program. In Chinese, started from such
// a folder, the tool windows show the same Chinese texts as started from one that holds ./transport.
#include <QtTest>

#include <QAbstractButton>
#include <QComboBox>
#include <QDir>
#include <QGraphicsScene>
#include <QGraphicsSimpleTextItem>
#include <QGraphicsTextItem>
#include <QGraphicsView>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QScreen>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextEdit>
#include <QTranslator>
#include <QTreeWidget>
#include <QUdpSocket>

#include <memory>
#include <optional>

#include <qcustomplot.h>

#include "../views/twr/TwrPositionChecks.h"
#include "About.h"
#include "AnchPos.h"
#include "Aoa360Sim.h"
#include "AoaAnchorSim.h"
#include "AoaOldSim.h"
#include "CMessageBox.h"
#include "Console.h"
#include "DeoDeviceSim.h"
#include "DeviceSim.h"
#include "Guide.h"
#include "Loc_CoreLayor.h"
#include "Loc_client.h"
#include "Menu.h"
#include "NetworkTool.h"
#include "PositionStreamer.h"
#include "RePlay.h"
#include "SelectView.h"
#include "SerialTool.h"
#include "ServicesFixture.h"
#include "UiLanguage.h"
#include "Upgrade.h"
#include "ZaraSim.h"
#include "m_aoaView.h"
#include "m_twrView.h"
#include "m_zaraView.h"
#include "s_aoaView.h"
#include "s_twrView.h"
#include "s_zaraView.h"
#include "t_deoView.h"
#include "testsupport.h"
#include "view_def.h"

using testsupport::waitFor;

namespace {

enum class Kind { STwr, MTwr, SAoa, MAoa, TDeo, MZara, SZara };

constexpr quint64 kDevice = 0x1122334455667788ull;

const QRegularExpression& chineseCharacter() {
    static const QRegularExpression re(QStringLiteral("[\\x{3000}-\\x{303f}\\x{4e00}-\\x{9fff}\\x{ff00}-\\x{ffef}]"));
    return re;
}

// Whether a text holds Chinese. The English notice of a protocol change keeps the lenticular
// brackets of the Chinese one ("Adapted to 【New Version Protocol】"), as the program words it
// in both languages: that punctuation is not Chinese left untranslated.
bool holdsChinese(QString text) {
    for (const char* phrase : {"【New Version Protocol】", "【Old Version Protocol】"})
        text.remove(QString::fromUtf8(phrase));
    return text.contains(chineseCharacter());
}

// The object path of a widget below (and including) the root: object names, or class names where
// a widget has none.
QString pathOf(const QObject* o) {
    QStringList parts;
    for (; o; o = o->parent())
        parts.prepend(o->objectName().isEmpty() ? QString::fromLatin1(o->metaObject()->className()) : o->objectName());
    return parts.join(QLatin1Char('/'));
}

// Collects every text a user sees in a window: where it is, what kind of text, the text.
class Walker {
public:
    struct Text {
        QString path;
        QString kind;
        QString text;
    };
    QList<Text> texts;

    // "path [kind]: text" of the texts that hold a Chinese character.
    QStringList chinese() const {
        QStringList out;
        for (const Text& t : texts)
            if (holdsChinese(t.text))
                out << QStringLiteral("%1 [%2]: %3").arg(t.path, t.kind, t.text);
        return out;
    }
    bool shows(const QString& text) const {
        for (const Text& t : texts)
            if (t.text == text)
                return true;
        return false;
    }
    QStringList textsOf(const QString& kind) const {
        QStringList out;
        for (const Text& t : texts)
            if (t.kind == kind)
                out << t.text;
        return out;
    }

    void walk(QWidget* root) {
        QList<QWidget*> widgets = root->findChildren<QWidget*>();
        widgets.prepend(root);
        for (QWidget* w : qAsConst(widgets))
            visit(w);
        for (QAction* a : root->findChildren<QAction*>()) {
            check(a, "action", a->text());
            check(a, "action tool tip", a->toolTip());
        }
    }

private:
    void check(const QObject* o, const char* what, const QString& text) {
        if (!text.isEmpty())
            texts.append({pathOf(o), QLatin1String(what), text});
    }

    void visit(QWidget* w) {
        check(w, "tool tip", w->toolTip());
        if (w->isWindow())
            check(w, "window title", w->windowTitle());
        if (auto* l = qobject_cast<QLabel*>(w))
            check(w, "label", l->text());
        if (auto* b = qobject_cast<QAbstractButton*>(w))
            check(w, "button", b->text());
        if (auto* g = qobject_cast<QGroupBox*>(w))
            check(w, "group", g->title());
        if (auto* t = qobject_cast<QTabWidget*>(w))
            for (int i = 0; i < t->count(); ++i) {
                check(w, "tab", t->tabText(i));
                check(w, "tab tool tip", t->tabToolTip(i));
            }
        if (auto* c = qobject_cast<QComboBox*>(w))
            for (int i = 0; i < c->count(); ++i)
                check(w, "combo item", c->itemText(i));
        if (auto* e = qobject_cast<QLineEdit*>(w)) {
            check(w, "line edit", e->text());
            check(w, "placeholder", e->placeholderText());
        }
        if (auto* e = qobject_cast<QTextEdit*>(w))
            check(w, "text", e->toPlainText());
        if (auto* e = qobject_cast<QPlainTextEdit*>(w))
            check(w, "text", e->toPlainText());
        if (auto* t = qobject_cast<QTableWidget*>(w))
            table(t);
        if (auto* t = qobject_cast<QTreeWidget*>(w)) {
            item(t, "tree header", t->headerItem());
            for (int i = 0; i < t->topLevelItemCount(); ++i)
                item(t, "tree item", t->topLevelItem(i));
        }
        if (auto* l = qobject_cast<QListWidget*>(w))
            for (int i = 0; i < l->count(); ++i)
                check(w, "list item", l->item(i)->text());
        if (auto* v = qobject_cast<QGraphicsView*>(w))
            if (v->scene())
                for (QGraphicsItem* i : v->scene()->items()) {
                    if (auto* s = qgraphicsitem_cast<QGraphicsSimpleTextItem*>(i))
                        check(w, "map text", s->text());
                    else if (auto* t = qgraphicsitem_cast<QGraphicsTextItem*>(i))
                        check(w, "map text", t->toPlainText());
                }
        if (auto* p = qobject_cast<QCustomPlot*>(w)) {
            for (int i = 0; i < p->graphCount(); ++i)
                check(w, "curve", p->graph(i)->name());
            check(w, "axis", p->xAxis->label());
            check(w, "axis", p->yAxis->label());
        }
    }

    void table(QTableWidget* t) {
        for (int c = 0; c < t->columnCount(); ++c)
            if (QTableWidgetItem* h = t->horizontalHeaderItem(c))
                check(t, "table header", h->text());
        for (int r = 0; r < t->rowCount(); ++r) {
            if (QTableWidgetItem* h = t->verticalHeaderItem(r))
                check(t, "table row header", h->text());
            for (int c = 0; c < t->columnCount(); ++c)
                if (QTableWidgetItem* i = t->item(r, c)) {
                    check(t, "table cell", i->text());
                    check(t, "table cell tool tip", i->toolTip());
                }
        }
    }

    void item(QTreeWidget* t, const char* what, QTreeWidgetItem* i) {
        if (!i)
            return;
        for (int c = 0; c < i->columnCount(); ++c)
            check(t, what, i->text(c));
        for (int k = 0; k < i->childCount(); ++k)
            item(t, "tree item", i->child(k));
    }
};

// The global settings file as the program writes it.
bool writeGlobalSettings(const QString& language, const QString& product, bool newProtocol) {
    QDir().mkpath(QStringLiteral("config"));
    QFile f(QStringLiteral("config/global_Config.xml"));
    if (!f.open(QIODevice::WriteOnly))
        return false;
    const QString xml = QStringLiteral("<config><global_cfg app_auto=\"0\" app_name=\"%1\" adp_newVersion=\"%2\" "
                                       "language=\"%3\"/></config>\n")
                            .arg(product.toHtmlEscaped(), newProtocol ? QStringLiteral("1") : QStringLiteral("0"),
                                 language);
    return f.write(xml.toUtf8()) > 0;
}

ProductView* makeView(Kind kind) {
    switch (kind) {
    case Kind::STwr: return new s_twrView;
    case Kind::MTwr: return new m_twrView;
    case Kind::SAoa: return new s_aoaView;
    case Kind::MAoa: return new m_aoaView;
    case Kind::TDeo: return new t_deoView;
    case Kind::MZara: return new m_zaraView;
    case Kind::SZara: return new s_zaraView;
    }
    return nullptr;
}

template <typename T> T* child(QWidget* view, const char* name) {
    T* w = view->findChild<T*>(QLatin1String(name));
    if (!w)
        qWarning("no %s", name);
    return w;
}

int tagRows(QWidget* view) {
    auto* table = child<QTableWidget>(view, "tableWidget_tagTable");
    return table ? table->rowCount() : -1;
}

// Clicks a button the way a user does; false when the view has none of that name.
bool click(QWidget* view, const char* name) {
    auto* button = child<QAbstractButton>(view, name);
    if (!button)
        return false;
    button->click();
    return true;
}

// The settings pages the view shows read the device, one batch after the other.
void readSettingsPages(ProductView* view) {
    auto* tabs = child<QTabWidget>(view, "tabWidget");
    for (QAbstractButton* read : view->findChildren<QAbstractButton*>(QRegularExpression(QStringLiteral("^pushButton_read")))) {
        QWidget* page = read;
        while (page && page->parentWidget() && page->parentWidget()->parentWidget() != tabs)
            page = page->parentWidget();
        if (!tabs || tabs->indexOf(page) < 0)
            continue;
        read->click();
        QVERIFY2(waitFor([&] { return view->commandQueue()->sendcmdList().isEmpty(); }),
                 qPrintable(read->objectName()));
    }
}

// The device at the far end of the view's own link.
struct Device {
    std::unique_ptr<devsim::DeviceLink> link;
    std::unique_ptr<devsim::DeviceSim> sim;
    std::unique_ptr<devsim::AoaOldSim> oldAnchor;
    std::unique_ptr<devsim::PositionStreamer> streamer;
};

// A pseudo-terminal whose slave the view's port list offers.
bool openPty(Device& d, LocClient* client) {
    devsim::PtyLink* pty = devsim::PtyLink::openPair();
    if (!pty)
        return false;
    d.link.reset(pty);
    client->_serialtool->addPortName(pty->slavePath());
    return true;
}

bool connectSerial(ProductView* view, const Device& d, LocClient* client) {
    auto* ports = child<QComboBox>(view, "comboBox_2");
    const QString path = static_cast<devsim::PtyLink*>(d.link.get())->slavePath();
    if (!ports || ports->findText(path) < 0)
        return false;
    ports->setCurrentIndex(ports->findText(path));
    QTest::mouseClick(child<QAbstractButton>(view, "pushButton_connect"), Qt::LeftButton);
    return client->_serialtool->connectionState() == Connected;
}

bool openUdp(ProductView* view, Device& d, LocClient* client) {
    const quint16 port = testsupport::openOnFreeUdpPort([&](quint16 p) {
        child<QLineEdit>(view, "lineEdit")->setText(QString::number(p));
        QTest::mouseClick(child<QAbstractButton>(view, "pushButton_open"), Qt::LeftButton);
        return client->_networktool->connectionState() == Connected;
    });
    if (port == 0)
        return false;
    d.link = std::make_unique<devsim::UdpLink>(client->_networktool->localPort());
    return static_cast<devsim::UdpLink*>(d.link.get())->isValid();
}

// Three tags walking among four anchors, streamed until the tag table holds all three, the curves
// of the first tag started on the waveform page on the way.
template <typename View>
void streamTwrPositions(ProductView* view, Device& d, devsim::PositionFrameKind kind) {
    devsim::StreamOptions options;
    options.kind = kind;
    d.streamer = std::make_unique<devsim::PositionStreamer>(twrpositions::streamAnchors(),
                                                            twrpositions::streamTags(), options);
    d.streamer->setLink(d.link.get());
    child<QSpinBox>(view, "spinBox_4")->setValue(twrpositions::kTags.first());
    QVERIFY(click(view, "pushButton_lookwave"));
    d.streamer->start(5, 20);
    QVERIFY(waitFor([&] { return tagRows(view) == twrpositions::kTags.size(); }));
    QVERIFY(click(view, "pushButton_ancAutoPos"));
}

// A joined tag and a heard one; positions of the joined tag until its row shows them.
void feedAoa(ProductView* view, devsim::AoaAnchorSim* anchor) {
    QVERIFY(waitFor([&] { return tagRows(view) == 2; }));
    QVERIFY(click(view, "pushButton_lookwave"));
    auto* table = child<QTableWidget>(view, "tableWidget_tagTable");
    QVERIFY(waitFor(
        [&] {
            anchor->sendPositions();
            for (int r = 0; r < table->rowCount(); ++r)
                if (table->item(r, AoaView::ColumnCHRG) && !table->item(r, AoaView::ColumnCHRG)->text().isEmpty())
                    return true;
            return false;
        },
        20000));
}

template <typename Anchor> Anchor* addAoaAnchor(Device& d) {
    d.sim = std::make_unique<devsim::DeviceSim>(d.link.get(), kDevice);
    Anchor* anchor = d.sim->addRole(std::make_unique<Anchor>());
    anchor->attach(d.sim.get());
    return anchor;
}

void addAoaTags(devsim::AoaAnchorSim* anchor) {
    anchor->addTag(0x0123456789ABCDEFull, true, 0x1A2B, 30, 2.0);
    anchor->addTag(0x00000000C0FFEE02ull, false, 0, 0, 1.0);
}

// Opens the view on its link and lets the simulated device report, so that tables, map labels
// and curves have content; settings pages whose replies become texts read the device.
void openAndFeed(Kind kind, ProductView* view, Device& d, LocClient* client, bool newProtocol, bool udp) {
    const QString product = client->global_para.app_name;
    if (!udp)
        QVERIFY(openPty(d, client));
    // The anchors the TWR tags range with stand in place before the view opens.
    if (kind == Kind::STwr)
        twrpositions::Checks<s_twrView>::placeAnchors(*static_cast<s_twrView*>(view), false);
    else if (kind == Kind::MTwr)
        twrpositions::Checks<m_twrView>::placeAnchors(*static_cast<m_twrView*>(view), false);
    view->showView();
    QVERIFY(testsupport::waitExposed(view));
    if (udp)
        QVERIFY(openUdp(view, d, client));
    switch (kind) {
    case Kind::STwr:
    case Kind::MTwr: {
        if (!udp)
            QVERIFY(connectSerial(view, d, client));
        const auto frames = kind == Kind::MTwr ? devsim::PositionFrameKind::Module
                            : newProtocol      ? devsim::PositionFrameKind::Product
                                               : devsim::PositionFrameKind::Old;
        if (kind == Kind::MTwr)
            streamTwrPositions<m_twrView>(view, d, frames);
        else
            streamTwrPositions<s_twrView>(view, d, frames);
        if (QTest::currentTestFailed())
            return;
        break;
    }
    case Kind::SAoa:
    case Kind::MAoa: {
        devsim::AoaAnchorSim* anchor = nullptr;
        if (!newProtocol) {
            d.oldAnchor = std::make_unique<devsim::AoaOldSim>();
            d.oldAnchor->serve(d.link.get());
            anchor = d.oldAnchor.get();
        } else if (product == s_aoaView::FullAngleProduct) {
            anchor = addAoaAnchor<devsim::Aoa360Sim>(d);
        } else {
            anchor = addAoaAnchor<devsim::AoaAnchorSim>(d);
        }
        addAoaTags(anchor);
        QVERIFY(connectSerial(view, d, client));
        feedAoa(view, anchor);
        if (QTest::currentTestFailed())
            return;
        readSettingsPages(view);
        break;
    }
    case Kind::TDeo: {
        d.sim = std::make_unique<devsim::DeviceSim>(d.link.get(), kDevice);
        auto* device = d.sim->addRole(std::make_unique<devsim::DeoDeviceRole>());
        QVERIFY(connectSerial(view, d, client));
        QVector<devsim::DeoPeer> peers;
        for (int i = 0; i < 3; ++i) {
            devsim::DeoPeer p;
            p.slot = p.devId = i + 1;
            p.distance = 1.5 + i;
            p.devType = p.chargeState = i;
            p.devMode = i % 2;
            p.battery = 3.9;
            p.alarm = i == 1;
            peers << p;
        }
        QVERIFY(device->sendFullReport(*d.sim, peers));
        QVERIFY(waitFor([&] { return tagRows(view) >= peers.size(); }));
        readSettingsPages(view);
        break;
    }
    case Kind::MZara:
    case Kind::SZara: {
        d.sim = std::make_unique<devsim::DeviceSim>(d.link.get(), kDevice);
        auto* device = d.sim->addRole(std::make_unique<devsim::ZaraDeviceRole>(1));
        QVERIFY(connectSerial(view, d, client));
        device->setPeers({{12, 150, 0, 1}, {34, 320, 1, 0}, {56, 75, 2, 0}});
        QVERIFY(device->report(*d.sim));
        QVERIFY(waitFor([&] { return tagRows(view) == 3; }));
        readSettingsPages(view);
        break;
    }
    }
    // The display settings' apply buttons each confirm in a message box.
    for (const char* apply : {"pushButton_coord", "pushButton_show", "pushButton_grid", "pushButton_track",
                              "pushButton_arithmetic", "pushButton_3D", "pushButton_3D_2"})
        if (auto* button = view->findChild<QAbstractButton*>(QLatin1String(apply)))
            button->click();
}

// What a user saw in every window open after the view was fed: the texts, and those of the
// message boxes among them.
struct Seen {
    Walker walker;
    QStringList messages;
    QString shotPrefix; // set: every page and window is saved as a picture under UWB_SHOT_DIR
};

// Saves each page of the view and every other window open, as the user sees them.
void savePictures(ProductView* view, const QString& prefix) {
    const QString dir = qEnvironmentVariable("UWB_SHOT_DIR");
    auto* tabs = child<QTabWidget>(view, "tabWidget");
    for (int i = 0; tabs && i < tabs->count(); ++i) {
        tabs->setCurrentIndex(i);
        QCoreApplication::processEvents();
        QVERIFY(view->grab().save(QStringLiteral("%1/%2_page%3.png").arg(dir, prefix).arg(i)));
    }
    int n = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w != view && w->isVisible())
            QVERIFY(w->grab().save(QStringLiteral("%1/%2_window%3_%4.png")
                                       .arg(dir, prefix).arg(n++).arg(QLatin1String(w->metaObject()->className()))));
}

// Every window shown now: a view or tool window and what it opened (message boxes, the anchor
// self-positioning window).
void walkVisibleWindows(Walker* walker) {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible())
            walker->walk(w);
}

// The start-up translator of `language`, loaded as the program loads it, installed while it lives.
class StartUpTranslation {
public:
    explicit StartUpTranslation(const QString& language) {
        m_loaded = Loc_CoreLayor::loadTranslation(m_translator, language);
        if (m_loaded)
            QCoreApplication::installTranslator(&m_translator);
    }
    ~StartUpTranslation() { QCoreApplication::removeTranslator(&m_translator); }
    bool loaded() const { return m_loaded; }

private:
    QTranslator m_translator;
    bool m_loaded = false;
};

// Starts as the program starts in `language` (the global settings file, the start-up translator)
// from a folder without ./transport, opens the view for its product and feeds it, then walks
// the windows.
void runView(const QString& language, Kind kind, const QString& product, bool newProtocol, bool udp, Seen* seen) {
    testsupport::TempWorkDir dir;
    QVERIFY(!QFileInfo::exists(QStringLiteral("transport")));
    QVERIFY(writeGlobalSettings(language, product, newProtocol));
    StartUpTranslation startUp(language);
    QVERIFY2(startUp.loaded(), qPrintable(language));
    {
        testsupport::ServicesFixture services;
        QCOMPARE(services.client->global_para.language, language);
        std::unique_ptr<ProductView> view(makeView(kind));
        Device device;
        openAndFeed(kind, view.get(), device, services.client, newProtocol, udp);
        if (!seen->shotPrefix.isEmpty())
            savePictures(view.get(), seen->shotPrefix);
        walkVisibleWindows(&seen->walker);
        seen->messages = testsupport::ViewCase::messageTexts();
        testsupport::ViewCase::closeMessageBoxes();
        if (device.streamer)
            device.streamer->stop();
        view.reset();
    }
}

// The views a test function covers: the TWR views, or the others.
enum class Views { Twr, AoaDeoAndZara };

// With no group given, the rows of all views.
void addViewRows(std::optional<Views> views = std::nullopt) {
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("product");
    QTest::addColumn<bool>("newProtocol");
    QTest::addColumn<bool>("udp");
    testsupport::TablePart<Views> rows(views);
    auto row = [&rows](const char* name, Kind kind, const char* product, bool newProtocol, bool udp = false) {
        rows.newRow(name) << int(kind) << QString::fromUtf8(product) << newProtocol << udp;
    };
    rows.part(Views::Twr);
    row("TWR product", Kind::STwr, "TWR系列:Kestro系列(开发板)", true);
    row("TWR product, old protocol", Kind::STwr, "TWR系列:Kestro系列(开发板)", false);
    row("TWR Varn over UDP", Kind::STwr, "TWR系列:Varn系列(消费级产品)", true, true);
    row("TWR module", Kind::MTwr, "Dask模组:TWR应用", true);
    rows.part(Views::AoaDeoAndZara);
    row("AOA module", Kind::MAoa, "Dask模组:AOA应用", true);
    row("AOA product 120", Kind::SAoa, "AOA系列:开发板(验证级产品)", true);
    row("AOA product 360", Kind::SAoa, "AOA系列:Fenra系列(消费级产品)", true);
    row("AOA product, old protocol", Kind::SAoa, "AOA系列:开发板(验证级产品)", false);
    row("DEO", Kind::TDeo, "DEO系列:Kestro系列(开发板)", true);
    row("ZARA module", Kind::MZara, "Dask模组:ZARA应用", true);
    row("ZARA product", Kind::SZara, "ZARA系列:Dask系列", true);
}

// The tool windows, each reached the way a user reaches it and given something to show.
enum class Tool {
    Selection,
    AssistantSerial,
    AssistantNetwork,
    Upgrade,
    UpgradeOverNetwork,
    Help,
    Replay,
    About,
    AnchorSelfPositioning,
    InvalidPortMessage,
    ImageTooLargeMessage,
    ProtocolNotice,
};

// Rows: the tool, the product remembered in the settings, and a form text the window shows in
// English and in Chinese, which tells that the window was walked and the translator used.
void addToolRows() {
    QTest::addColumn<int>("tool");
    QTest::addColumn<QString>("product");
    QTest::addColumn<QString>("english");
    QTest::addColumn<QString>("chinese");
    auto row = [](const char* name, Tool tool, const char* english, const char* chinese,
                  const char* product = "TWR系列:Kestro系列(开发板)") {
        QTest::newRow(name) << int(tool) << QString::fromUtf8(product) << QString::fromUtf8(english)
                            << QString::fromUtf8(chinese);
    };
    row("selection window", Tool::Selection, "Product Series", "产品系列选择");
    row("Assistant, serial", Tool::AssistantSerial, "Baud rate:", "波特率：");
    row("Assistant, network", Tool::AssistantNetwork, "Server port:", "服务器端口：");
    row("firmware update", Tool::Upgrade, "TTL serial", "TTL通信");
    row("firmware update over UDP", Tool::UpgradeOverNetwork, "Network ", "网络通信",
        "TWR系列:Varn系列(消费级产品)");
    row("help", Tool::Help, "Current page", "当前页");
    row("replay window", Tool::Replay, "Read mode:", "日志读模式：");
    row("About", Tool::About, "Manufacturer:", "制造商：");
    row("anchor self-positioning", Tool::AnchorSelfPositioning, "Anchor antenna delay:", "基站定位天线延迟：");
    row("message: invalid port", Tool::InvalidPortMessage, "OK", "确定");
    row("message: firmware too large", Tool::ImageTooLargeMessage, "OK", "确定");
    row("message: protocol notice", Tool::ProtocolNotice, "OK", "确定");
}

// Opens the tool window in services started for `language` and walks every window then open.
void openAndWalkTool(Tool tool, testsupport::ServicesFixture& services, Walker* walker) {
    std::unique_ptr<SelectView> select;
    std::unique_ptr<Menu> menu;
    testsupport::PtyPair pty;
    QUdpSocket sender;
    LocClient* client = services.client;
    Console* console = services.console;
    switch (tool) {
    case Tool::Selection: {
        select = std::make_unique<SelectView>();
        select->openView();
        auto* tree = child<QTreeWidget>(select.get(), "treeWidget");
        QVERIFY(tree && tree->topLevelItemCount() > 0 && tree->topLevelItem(0)->childCount() > 0);
        // A product clicked: its name shows below the tree.
        emit tree->itemClicked(tree->topLevelItem(0)->child(0), 0);
        break;
    }
    case Tool::AssistantSerial: {
        QVERIFY(pty.isValid());
        client->_serialtool->addPortName(pty.slavePath());
        console->Console_openView(true);
        QVERIFY(testsupport::connectSerial(client, child<QComboBox>(console, "comboBox"),
                                           child<QAbstractButton>(console, "pushButton_connect"), pty.slavePath()));
        QVERIFY(pty.write("uwb\r\n"));
        auto* received = child<QPlainTextEdit>(console, "plainTextEdit");
        QVERIFY(waitFor([&] { return received->toPlainText().contains(QLatin1String("uwb")); }));
        break;
    }
    case Tool::AssistantNetwork: {
        console->Console_openView(false);
        QVERIFY(testsupport::openOnFreeUdpPort([&](quint16 port) {
            child<QLineEdit>(console, "lineEdit")->setText(QString::number(port));
            QTest::mouseClick(child<QAbstractButton>(console, "pushButton_connect"), Qt::LeftButton);
            return client->_networktool->connectionState() == Connected;
        }));
        QCOMPARE(sender.writeDatagram("uwb", QHostAddress::LocalHost, client->_networktool->localPort()), qint64(3));
        auto* clients = child<QTreeWidget>(console, "treeWidget");
        QVERIFY(waitFor([&] { return clients->topLevelItemCount() == 1; }));
        break;
    }
    case Tool::Upgrade:
    case Tool::UpgradeOverNetwork:
        services.upgrade->showView();
        break;
    case Tool::Help:
        services.guide->show();
        break;
    case Tool::Replay: {
        QFile log(QStringLiteral("frames.log"));
        QVERIFY(log.open(QIODevice::WriteOnly | QIODevice::Text));
        log.write("打印时间:2024-05-01 14:03:07.125,data:2a 01 23 \n打印时间:2024-05-01 14:03:07.125,data:2a 01 24 \n");
        log.close();
        const auto previous = Menu::s_openFileName;
        Menu::s_openFileName = [](QWidget*, const QString&, const QString&) {
            return QDir::current().absoluteFilePath(QStringLiteral("frames.log"));
        };
        menu = std::make_unique<Menu>();
        QTest::mouseClick(child<QAbstractButton>(menu.get(), "pushButton_replayLog"), Qt::LeftButton);
        Menu::s_openFileName = previous;
        RePlay* replay = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<RePlay*>(w) && w->isVisible())
                replay = static_cast<RePlay*>(w);
        QVERIFY(replay);
        auto* progress = child<QLabel>(replay, "labelProgress");
        QVERIFY(waitFor([&] { return progress->text() == QLatin1String("2/2"); }));
        // Both read modes: the automatic one as the window opens, then the manual one.
        walkVisibleWindows(walker);
        QTest::mouseClick(child<QAbstractButton>(replay, "pushButton_mode"), Qt::LeftButton);
        break;
    }
    case Tool::About:
        menu = std::make_unique<Menu>();
        QTest::mouseClick(child<QAbstractButton>(menu.get(), "pushButton_about"), Qt::LeftButton);
        break;
    case Tool::AnchorSelfPositioning:
        break; // below, with anchors that outlive the window's use of them
    case Tool::InvalidPortMessage:
        console->Console_openView(false);
        child<QLineEdit>(console, "lineEdit")->setText(QStringLiteral("99999"));
        QTest::mouseClick(child<QAbstractButton>(console, "pushButton_connect"), Qt::LeftButton);
        break;
    case Tool::ImageTooLargeMessage: {
        QFile image(QStringLiteral("huge.bin"));
        QVERIFY(image.open(QIODevice::WriteOnly) && image.resize(Upgrade::MaxImageBytes + 1));
        image.close();
        const auto previous = Upgrade::s_openFileName;
        Upgrade::s_openFileName = [](QWidget*, const QString&, const QString&) {
            return QDir::current().absoluteFilePath(QStringLiteral("huge.bin"));
        };
        services.upgrade->showView();
        QTest::mouseClick(child<QAbstractButton>(services.upgrade, "toolButton"), Qt::LeftButton);
        Upgrade::s_openFileName = previous;
        break;
    }
    case Tool::ProtocolNotice: {
        menu = std::make_unique<Menu>();
        menu->pass_parameter();
        for (QAction* a : menu->findChildren<QAction*>())
            if (a->text().contains(interfaceIsEnglish() ? QStringLiteral("Old Version") : QStringLiteral("老版本协议")))
                a->trigger();
        QCOMPARE(testsupport::ViewCase::messageBoxes().size(), 1);
        break;
    }
    }
    if (QTest::currentTestFailed())
        return;
    if (tool == Tool::AnchorSelfPositioning) {
        twr_Anch_t anchors[3];
        for (int i = 0; i < 3; ++i) {
            anchors[i].is_Show = true;
            anchors[i].anchName = QStringLiteral("A%1").arg(i);
            anchors[i].x = i;
            services.anchPos->m_anchPos_para.anch_para.insert(i, &anchors[i]);
        }
        services.anchPos->AnchPos_openView();
        // Started: the button offers to stop.
        QTest::mouseClick(child<QAbstractButton>(services.anchPos, "pushButton"), Qt::LeftButton);
        walkVisibleWindows(walker);
        services.anchPos->m_anchPos_para.anch_para.clear();
    } else {
        walkVisibleWindows(walker);
    }
}

// Starts as the program starts in `language` (the global settings file, the start-up translator)
// in the working directory, opens the tool window and walks what shows. Whether the start-up
// translation loaded goes to *loaded.
void runTool(const QString& language, Tool tool, const QString& product, Walker* walker, bool* loaded) {
    QVERIFY(writeGlobalSettings(language, product, true));
    StartUpTranslation startUp(language);
    *loaded = startUp.loaded();
    {
        testsupport::ServicesFixture services;
        QCOMPARE(services.client->global_para.language, language);
        openAndWalkTool(tool, services, walker);
    }
    // The windows that delete themselves on close, or that their opener never deletes.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<CMessageBox*>(w) || qobject_cast<About*>(w) || qobject_cast<RePlay*>(w))
            w->deleteLater();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace

class TestEnglishInterface : public QObject {
    Q_OBJECT

private slots:
    // A test function per group of views (every row runs a view on its device and walks all it shows).
    void twrViewsShowNoChinese_data() { addViewRows(Views::Twr); }
    void twrViewsShowNoChinese() { viewShowsNoChinese(); }
    void aoaDeoAndZaraViewsShowNoChinese_data() { addViewRows(Views::AoaDeoAndZara); }
    void aoaDeoAndZaraViewsShowNoChinese() { viewShowsNoChinese(); }
    void chineseInterfaceKeepsItsTexts_data();
    void chineseInterfaceKeepsItsTexts();
    void toolWindowShowsNoChinese_data() { addToolRows(); }
    void toolWindowShowsNoChinese();
    void chineseToolWindowKeepsItsTexts_data() { addToolRows(); }
    void chineseToolWindowKeepsItsTexts();
    void renderPages_data();
    void renderPages();

private:
    void viewShowsNoChinese();
};

void TestEnglishInterface::viewShowsNoChinese() {
    QFETCH(int, kind);
    QFETCH(QString, product);
    QFETCH(bool, newProtocol);
    QFETCH(bool, udp);
    Seen seen;
    runView(QStringLiteral("English"), Kind(kind), product, newProtocol, udp, &seen);
    if (QTest::currentTestFailed())
        return;
    // The walk saw what the device's data made.
    QVERIFY(!seen.walker.textsOf(QStringLiteral("table cell")).isEmpty());
    QVERIFY(!seen.walker.textsOf(QStringLiteral("map text")).isEmpty());
    QVERIFY(!seen.messages.isEmpty());
    if (Kind(kind) != Kind::TDeo && Kind(kind) != Kind::MZara && Kind(kind) != Kind::SZara)
        QVERIFY(!seen.walker.textsOf(QStringLiteral("curve")).isEmpty());

    const QStringList offenders = seen.walker.chinese();
    for (const QString& o : offenders)
        qWarning("%s", qPrintable(o));
    QVERIFY2(offenders.isEmpty(), qPrintable(QStringLiteral("%1 texts hold Chinese (listed above)").arg(offenders.size())));
}

// The Chinese interface keeps the Chinese texts the program makes, translation files installed.
void TestEnglishInterface::chineseInterfaceKeepsItsTexts_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("product");
    QTest::addColumn<QStringList>("texts");
    QTest::newRow("TWR product") << int(Kind::STwr) << QStringLiteral("TWR系列:Kestro系列(开发板)")
                                 << QStringList{QStringLiteral("标签ID"), QStringLiteral("基站0"),
                                                QStringLiteral("基站0(滤波)"), QStringLiteral("X轴"),
                                                QStringLiteral("标签7"), QStringLiteral("自定义标签名称"),
                                                QStringLiteral("TTL通信"), QStringLiteral("串口连接"),
                                                QStringLiteral("坐标系参数导入成功!!!!"),
                                                QStringLiteral("启动基站自定位"), QStringLiteral("未加载地图")};
    QTest::newRow("AOA product 360") << int(Kind::SAoa) << QString(s_aoaView::FullAngleProduct)
                                     << QStringList{QStringLiteral("是否加入"), QStringLiteral("X正半轴"),
                                                    QStringLiteral("自身基站-距离"), QStringLiteral("查看波形"),
                                                    QStringLiteral("充满电")};
    QTest::newRow("DEO") << int(Kind::TDeo) << QStringLiteral("DEO系列:Kestro系列(开发板)")
                         << QStringList{QStringLiteral("设备ID"), QStringLiteral("设备1"), QStringLiteral("手环")};
}

void TestEnglishInterface::chineseInterfaceKeepsItsTexts() {
    QFETCH(int, kind);
    QFETCH(QString, product);
    QFETCH(QStringList, texts);
    Seen seen;
    runView(QStringLiteral("Chinese"), Kind(kind), product, true, false, &seen);
    if (QTest::currentTestFailed())
        return;
    QStringList all = seen.messages;
    for (const Walker::Text& t : qAsConst(seen.walker.texts))
        all << t.text;
    for (const QString& text : texts)
        QVERIFY2(all.contains(text), qPrintable(text));
}

void TestEnglishInterface::toolWindowShowsNoChinese() {
    QFETCH(int, tool);
    QFETCH(QString, product);
    QFETCH(QString, english);
    testsupport::TempWorkDir dir;
    QVERIFY(!QFileInfo::exists(QStringLiteral("transport")));
    Walker walker;
    bool loaded = false;
    runTool(QStringLiteral("English"), Tool(tool), product, &walker, &loaded);
    if (QTest::currentTestFailed())
        return;
    const QStringList offenders = walker.chinese();
    for (const QString& o : offenders)
        qWarning("%s", qPrintable(o));
    QVERIFY2(offenders.isEmpty(), qPrintable(QStringLiteral("%1 texts hold Chinese (listed above)").arg(offenders.size())));
    QVERIFY(loaded);
    QVERIFY2(walker.shows(english), qPrintable(english));
}

// In Chinese, started from a folder without ./transport, the windows show exactly the Chinese
// texts they show when started from a folder that holds the translations.
void TestEnglishInterface::chineseToolWindowKeepsItsTexts() {
    QFETCH(int, tool);
    QFETCH(QString, product);
    QFETCH(QString, chinese);
    const QString language = QStringLiteral("Chinese");
    Walker withTransport;
    {
        testsupport::TempWorkDir dir;
        dir.installTranslations();
        bool loaded = false;
        runTool(language, Tool(tool), product, &withTransport, &loaded);
        QVERIFY(loaded);
    }
    Walker elsewhere;
    {
        testsupport::TempWorkDir dir;
        QVERIFY(!QFileInfo::exists(QStringLiteral("transport")));
        bool loaded = false;
        runTool(language, Tool(tool), product, &elsewhere, &loaded);
        QVERIFY(loaded);
    }
    QVERIFY2(elsewhere.shows(chinese), qPrintable(chinese));
    // The windows are walked in no particular order.
    QStringList expected = withTransport.chinese();
    QStringList seen = elsewhere.chinese();
    expected.sort();
    seen.sort();
    QCOMPARE(seen, expected);
}

// With UWB_SHOT_DIR set, saves every page of every view, fed, in both languages, for a look at
// the screen size the X server has.
void TestEnglishInterface::renderPages_data() {
    addViewRows();
}

void TestEnglishInterface::renderPages() {
    if (qEnvironmentVariableIsEmpty("UWB_SHOT_DIR"))
        QSKIP("set UWB_SHOT_DIR to render the pages");
    QFETCH(int, kind);
    QFETCH(QString, product);
    QFETCH(bool, newProtocol);
    QFETCH(bool, udp);
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    for (const char* language : {"English", "Chinese"}) {
        Seen seen;
        seen.shotPrefix = QStringLiteral("%1x%2_%3_%4")
                              .arg(screen.width()).arg(screen.height())
                              .arg(QString::fromLatin1(QTest::currentDataTag()).replace(QRegularExpression("[^A-Za-z0-9]+"), "_"),
                                   QLatin1String(language));
        runView(QLatin1String(language), Kind(kind), product, newProtocol, udp, &seen);
    }
}

UWB_TEST_MAIN(TestEnglishInterface)
#include "tst_englishinterface.moc"
