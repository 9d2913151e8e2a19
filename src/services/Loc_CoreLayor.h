// The application object: builds the long-lived windows and services once at start-up,
// deletes them in a fixed order at exit and hands them out through static accessors.
#pragma once

#include <QApplication>
#include <QTranslator>

class SelectView;
class m_twrView;
class m_aoaView;
class m_zaraView;
class s_twrView;
class s_aoaView;
class s_zaraView;
class t_deoView;
class AnchPos;
class Console;
class Guide;
class Upgrade;
class LocClient;

class Loc_CoreLayor : public QApplication {
    Q_OBJECT

public:
    Loc_CoreLayor(int& argc, char** argv);
    ~Loc_CoreLayor() override;

    // Where the accessors look. The application object fills it as it builds each object
    // and clears each entry when it deletes the object; code that builds only some windows
    // (a test, a tool) installs its own objects here, so the accessors work without an
    // application object.
    struct Registry {
        SelectView* selectView = nullptr;
        m_twrView* mtwrView = nullptr;
        m_aoaView* maoaView = nullptr;
        m_zaraView* mdstoView = nullptr;
        s_twrView* stwrView = nullptr;
        s_aoaView* saoaView = nullptr;
        s_zaraView* sdstoView = nullptr;
        t_deoView* tdeoView = nullptr;
        AnchPos* anchPos = nullptr;
        Console* console = nullptr;
        Guide* guide = nullptr;
        Upgrade* upgrade = nullptr;
        LocClient* locClient = nullptr;
    };
    static Registry& registry();

    // The running application object, or null when the application is not a Loc_CoreLayor.
    static Loc_CoreLayor* instance();

    static SelectView* selectView();
    static m_twrView* mtwrView();
    static m_aoaView* maoaView();
    static m_zaraView* mdstoView();
    static s_twrView* stwrView();
    static s_aoaView* saoaView();
    static s_zaraView* sdstoView();
    static t_deoView* tdeoView();
    static LocClient* locClient();
    static Console* console();
    static Upgrade* upgrade();
    static AnchPos* anchPos();
    static Guide* guide();

    // The translation file chosen at start-up for a configured language, under the working
    // directory.
    static QString translationFileFor(const QString& language);
    // Loads the start-up translation of a configured language into `translator`: the file under
    // the working directory, or else the same file beside the program; whether one loaded.
    static bool loadTranslation(QTranslator& translator, const QString& language);

private:
    void load_Tavoqss();
    void load_Tavots();

    SelectView* _selectView = nullptr;
    m_twrView* _m_twrView = nullptr;
    m_aoaView* _m_aoaView = nullptr;
    m_zaraView* _m_zaraView = nullptr;
    s_twrView* _s_twrView = nullptr;
    s_aoaView* _s_aoaView = nullptr;
    s_zaraView* _s_zaraView = nullptr;
    t_deoView* _t_deoView = nullptr;
    AnchPos* _anchPos = nullptr;
    Console* _console = nullptr;
    Guide* _guide = nullptr;
    Upgrade* _upgrade = nullptr;
    LocClient* _client = nullptr;
    QTranslator _tran;
};
