// The frameless windows are named in the task bar and the window switcher as their own title bar
// or header names them, in the interface's language, never by the form's placeholder "Form";
// also after a view's language switch retranslated its form.
#include <QtTest>

#include <QLabel>

#include <functional>
#include <memory>

#include "About.h"
#include "AnchPos.h"
#include "CMessageBox.h"
#include "Console.h"
#include "Loc_client.h"
#include "RePlay.h"
#include "ServicesFixture.h"
#include "Title.h"
#include "Upgrade.h"
#include "m_aoaView.h"
#include "m_twrView.h"
#include "m_zaraView.h"
#include "s_aoaView.h"
#include "s_twrView.h"
#include "s_zaraView.h"
#include "t_deoView.h"
#include "testsupport.h"

namespace {

// Builds the window under test; tool windows of the services are handed out, not built.
using WindowFactory = std::function<QWidget*(testsupport::ServicesFixture&)>;

template <typename V> WindowFactory view() {
    return [](testsupport::ServicesFixture&) -> QWidget* {
        auto* v = new V();
        v->showView();
        return v;
    };
}

// The text the window's own header shows: its title bar's, else that of the named header label.
QString headerText(QWidget* window, const QString& headerLabel) {
    if (headerLabel.isEmpty()) {
        Title* title = window->findChild<Title*>();
        return title ? title->titleContent() : QString();
    }
    auto* label = window->findChild<QLabel*>(headerLabel);
    return label ? label->text() : QString();
}

} // namespace

Q_DECLARE_METATYPE(WindowFactory)

class TestWindowTitles : public QObject {
    Q_OBJECT

private slots:
    void init() { m_case = std::make_unique<testsupport::ViewCase>(); }
    void cleanup() {
        m_owned.reset();
        m_case.reset();
    }
    void titleIsTheHeaders_data();
    void titleIsTheHeaders();
    void viewKeepsItsTitleThroughALanguageSwitch_data();
    void viewKeepsItsTitleThroughALanguageSwitch();

private:
    std::unique_ptr<testsupport::ViewCase> m_case;
    std::unique_ptr<QWidget> m_owned; // the window of the case, where the test deletes it
};

void TestWindowTitles::titleIsTheHeaders_data() {
    QTest::addColumn<WindowFactory>("make");
    QTest::addColumn<QString>("headerLabel"); // empty: the window has a title bar
    QTest::addColumn<bool>("owned");          // the test deletes the window
    QTest::newRow("s_twr") << view<s_twrView>() << QString() << true;
    QTest::newRow("m_twr") << view<m_twrView>() << QString() << true;
    QTest::newRow("s_aoa") << view<s_aoaView>() << QString() << true;
    QTest::newRow("m_aoa") << view<m_aoaView>() << QString() << true;
    QTest::newRow("t_deo") << view<t_deoView>() << QString() << true;
    QTest::newRow("m_zara") << view<m_zaraView>() << QString() << true;
    QTest::newRow("s_zara") << view<s_zaraView>() << QString() << true;
    QTest::newRow("Serial/Network Assistant")
        << WindowFactory([](testsupport::ServicesFixture& s) -> QWidget* { return s.console; }) << QString() << false;
    QTest::newRow("anchor self-positioning")
        << WindowFactory([](testsupport::ServicesFixture& s) -> QWidget* { return s.anchPos; }) << QString() << false;
    QTest::newRow("firmware update")
        << WindowFactory([](testsupport::ServicesFixture& s) -> QWidget* { return s.upgrade; })
        << QStringLiteral("label_8") << false;
    QTest::newRow("log playback") << WindowFactory([](testsupport::ServicesFixture&) -> QWidget* { return new RePlay; })
                                  << QStringLiteral("label_4") << true;
    // Both delete themselves when closed.
    QTest::newRow("about") << WindowFactory([](testsupport::ServicesFixture&) -> QWidget* { return new About; })
                           << QStringLiteral("label_4") << true;
    QTest::newRow("message") << WindowFactory([](testsupport::ServicesFixture&) -> QWidget* {
        return new CMessageBox(QStringLiteral(" 提示"), QStringLiteral("text"), nullptr);
    }) << QStringLiteral("label_4") << true;
}

void TestWindowTitles::titleIsTheHeaders() {
    QFETCH(WindowFactory, make);
    QFETCH(QString, headerLabel);
    QFETCH(bool, owned);
    QWidget* window = make(m_case->services);
    QVERIFY(window);
    if (owned)
        m_owned.reset(window);
    const QString header = headerText(window, headerLabel).trimmed();
    QVERIFY(!header.isEmpty());
    QCOMPARE(window->windowTitle(), header);
    QVERIFY(window->windowTitle() != QLatin1String("Form"));
}

void TestWindowTitles::viewKeepsItsTitleThroughALanguageSwitch_data() {
    QTest::addColumn<WindowFactory>("make");
    QTest::newRow("s_twr") << view<s_twrView>();
    QTest::newRow("m_twr") << view<m_twrView>();
}

// These views retranslate their form on the menu's language switch.
void TestWindowTitles::viewKeepsItsTitleThroughALanguageSwitch() {
    QFETCH(WindowFactory, make);
    m_owned.reset(make(m_case->services));
    auto* v = qobject_cast<ProductView*>(m_owned.get());
    QVERIFY(v);
    const QString before = v->windowTitle();
    v->language_change(QStringLiteral(UWB_QM_DIR "/en.qm"));
    QCOMPARE(v->windowTitle(), headerText(v, QString()).trimmed());
    QCOMPARE(v->windowTitle(), before);
}

UWB_TEST_MAIN(TestWindowTitles)
#include "tst_windowtitles.moc"
