#include "Loc_CoreLayor.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QPixmap>
#include <QSplashScreen>

#include <clocale>

#include "AnchPos.h"
#include "AppFonts.h"
#include "Console.h"
#include "Guide.h"
#include "Loc_client.h"
#include "SelectView.h"
#include "UiLanguage.h"
#include "Upgrade.h"
#include "m_aoaView.h"
#include "m_twrView.h"
#include "m_zaraView.h"
#include "s_aoaView.h"
#include "s_twrView.h"
#include "s_zaraView.h"
#include "struct_def.h"
#include "t_deoView.h"

namespace {

// Deletes obj and forgets it in the registry, unless a test installed something else there.
template <typename T> void deleteAndForget(T* obj, T*& entry) {
    if (!obj)
        return;
    delete obj;
    if (entry == obj)
        entry = nullptr;
}

} // namespace

Loc_CoreLayor::Loc_CoreLayor(int& argc, char** argv) : QApplication(argc, argv) {
    // QApplication resets the numeric locale from the environment; device replies are parsed and
    // logs written with C-style formats, which must not depend on the user's locale.
    std::setlocale(LC_NUMERIC, "C");
    installFontSubstitutes();
    registerSharedMetaTypes();
    // Windows of plain widgets, without OpenGL: otherwise the first window (the splash) loads the
    // OpenGL driver, much of a second where it runs in software. The 3D page embeds a window of
    // its own and loads it when that page is first shown.
    setAttribute(Qt::AA_ForceRasterWidgets, true);

    QSplashScreen splash(QPixmap(QStringLiteral(":/pic/logo3.png"))
                             .scaled(316, 112, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    splash.show();
    processEvents(QEventLoop::AllEvents);

    load_Tavoqss();

    Registry& reg = registry();
    _client = new LocClient();
    reg.locClient = _client;

    load_Tavots();

    _console = new Console();
    reg.console = _console;
    _anchPos = new AnchPos();
    reg.anchPos = _anchPos;
    _guide = new Guide();
    reg.guide = _guide;
    _upgrade = new Upgrade();
    reg.upgrade = _upgrade;
    _m_twrView = new m_twrView();
    reg.mtwrView = _m_twrView;
    _m_aoaView = new m_aoaView();
    reg.maoaView = _m_aoaView;
    _m_zaraView = new m_zaraView();
    reg.mdstoView = _m_zaraView;
    _s_twrView = new s_twrView();
    reg.stwrView = _s_twrView;
    _s_aoaView = new s_aoaView();
    reg.saoaView = _s_aoaView;
    _s_zaraView = new s_zaraView();
    reg.sdstoView = _s_zaraView;
    _t_deoView = new t_deoView();
    reg.tdeoView = _t_deoView;

    // Choosing a product reaches the views through the accessors, so every view exists first.
    _selectView = new SelectView();
    reg.selectView = _selectView;
    _selectView->openView();
}

Loc_CoreLayor::~Loc_CoreLayor() {
    qDebug() << "核心层析构函数";
    Registry& reg = registry();
    deleteAndForget(_anchPos, reg.anchPos);
    deleteAndForget(_console, reg.console);
    deleteAndForget(_guide, reg.guide);
    deleteAndForget(_upgrade, reg.upgrade);
    deleteAndForget(_selectView, reg.selectView);
    // Writes the global settings and stops the replay worker before any view goes away.
    deleteAndForget(_client, reg.locClient);
    deleteAndForget(_s_twrView, reg.stwrView);
    deleteAndForget(_s_aoaView, reg.saoaView);
    deleteAndForget(_s_zaraView, reg.sdstoView);
    deleteAndForget(_t_deoView, reg.tdeoView);
    deleteAndForget(_m_twrView, reg.mtwrView);
    deleteAndForget(_m_aoaView, reg.maoaView);
    deleteAndForget(_m_zaraView, reg.mdstoView);
}


Loc_CoreLayor* Loc_CoreLayor::instance() { return qobject_cast<Loc_CoreLayor*>(QCoreApplication::instance()); }

QString Loc_CoreLayor::translationFileFor(const QString& language) {
    return language == QLatin1String("Chinese") ? QStringLiteral("./transport/ch.qm")
                                                : QStringLiteral("./transport/en.qm");
}

bool Loc_CoreLayor::loadTranslation(QTranslator& translator, const QString& language) {
    const QString inWorkDir = translationFileFor(language);
    if (translator.load(inWorkDir))
        return true;
    // Started from another folder (the one meant to hold ./config and ./Logs), the program still
    // finds its translations: in its own folder, where a language switch loads them from too.
    return translator.load(programTranslationFolder() + QLatin1Char('/') + QFileInfo(inWorkDir).fileName());
}

void Loc_CoreLayor::load_Tavoqss() {
    QFile qss(QStringLiteral(":/style.qss"));
    if (!qss.exists())
        return;
    if (!qss.open(QIODevice::ReadOnly))
        return;
    setStyleSheet(QString::fromLatin1(qss.readAll()));
    qss.close();
}

void Loc_CoreLayor::load_Tavots() {
    const QString language = _client->global_para.language;
    const bool loaded = loadTranslation(_tran, language);
    qDebug() << language << "翻译完成" << loaded;
    installTranslator(&_tran);
}
