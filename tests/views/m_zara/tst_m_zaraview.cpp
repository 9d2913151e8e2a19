// The ZARA module view: its form and style sheets, opening on the serial link, its settings file,
// peers from a simulated ZARA device over a pseudo-terminal as rows and circles, and the device
// settings page reading and writing that device. The cases are those of every ZARA view
// (ZaraViewSuite.h), run for this one.
#include "../distance/ZaraViewSuite.h"

#include "m_zaraView.h"

// Every slot forwards to one ZaraViewSuite, which reaches this view only through the factory
// lambda and the values given with it. QtTest pairs each name_data slot with the slot of the same
// name, so the pairs here must keep matching names.
class TestM_zaraView : public QObject {
    Q_OBJECT

    zaratest::ZaraViewSuite suite{{QStringLiteral("m_zaraView"), [] { return new m_zaraView(); }, QSize(1146, 760),
                                   QStringLiteral("设备配置(Dask模组)"), QStringLiteral("config/mdsto/BasePara_Config.xml"),
                                   QStringLiteral("config/zara/BasePara_Config.xml"), QStringLiteral("Dask模组:ZARA应用")}};

private slots:
    // init and cleanup run around every test function and data row, so the suite sets its fixture
    // up anew each time.
    void init() { suite.init(); }
    void cleanup() { suite.cleanup(); }

    // The form is checked in two parts, the view pages and the device page, each with its own row
    // table.
    void formViewPages_data() { suite.formRows(zaratest::ZaraViewSuite::FormPart::ViewPages); }
    void formViewPages() { suite.formObjects(); }
    void formDevicePage_data() { suite.formRows(zaratest::ZaraViewSuite::FormPart::DevicePage); }
    void formDevicePage() { suite.formObjects(); }
    // Checks on the view as a whole, beside the per-widget rows above.
    void formOfTheView() { suite.formOfTheView(); }
    void formStyles_data() { suite.formStyles_data(); }
    void formStyles() { suite.formStyles(); }
    void noOtherStyles() { suite.noOtherStyles(); }
    void opening() { suite.opening(); }
    void settingsFileDefaults() { suite.settingsFileDefaults(); }
    void displayButtonsAndFile() { suite.displayButtonsAndFile(); }
    // Peers from the simulated device over a pseudo-terminal, checked as table rows and circles.
    void peersFromTheDevice() { suite.peersFromTheDevice(); }
    void positionRecordEdges() { suite.positionRecordEdges(); }
    void dataBeforeOpening() { suite.dataBeforeOpening(); }
    void clearAndNames() { suite.clearAndNames(); }
    void languageOfTable_data() { suite.languageOfTable_data(); }
    void languageOfTable() { suite.languageOfTable(); }
    void readAll_data() { suite.readAll_data(); }
    // The device settings cases follow, each run on this view through the suite.
    void readAll() { suite.readAll(); }
    void userEditsGoOut_data() { suite.userEditsGoOut_data(); }
    void userEditsGoOut() { suite.userEditsGoOut(); }
    void writeBackExactly_data() { suite.writeBackExactly_data(); }
    void writeBackExactly() { suite.writeBackExactly(); }
    void keptValuesStayWithTheirDevice_data() { suite.keptValuesStayWithTheirDevice_data(); }
    void keptValuesStayWithTheirDevice() { suite.keptValuesStayWithTheirDevice(); }
    void replayedRepliesAnswerNothing_data() { suite.replayedRepliesAnswerNothing_data(); }
    void replayedRepliesAnswerNothing() { suite.replayedRepliesAnswerNothing(); }
    void otherLetterCaseFailsTheBatch_data() { suite.otherLetterCaseFailsTheBatch_data(); }
    void otherLetterCaseFailsTheBatch() { suite.otherLetterCaseFailsTheBatch(); }
    void garbledReply_data() { suite.garbledReply_data(); }
    void garbledReply() { suite.garbledReply(); }
    void writeAllBytes() { suite.writeAllBytes(); }
    void readChangeWrite_data() { suite.readChangeWrite_data(); }
    void readChangeWrite() { suite.readChangeWrite(); }
    void noAnswer() { suite.noAnswer(); }
    void writeWhileReadAnswersLate_data() { suite.writeWhileReadAnswersLate_data(); }
    void writeWhileReadAnswersLate() { suite.writeWhileReadAnswersLate(); }
    void replies_data() { suite.replies_data(); }
    void replies() { suite.replies(); }
    // The last case: a frame the view does not know.
    void unknownFrame() { suite.unknownFrame(); }
};

UWB_TEST_MAIN(TestM_zaraView)
#include "tst_m_zaraview.moc"
