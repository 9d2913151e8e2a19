// Any bytes as a view's base settings file, for each kind of base file: read into a record,
// written back over the same file (which keeps what the table does not know), read again.
// The second read must give the record that the first one gave, field for field as the file
// stores it (a number to the decimals of its notation), every save must succeed, and what a
// save wrote must read (within the reader's bounds, whatever the input was). The seeds under
// fuzz/corpus/fuzz_settings reach the bounds: nesting at and past the depth bound, in the root
// and inside a known group, and entities that expand.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "AtomicSave.h"
#include "BaseParaFile.h"
#include "SettingsCodec.h"

namespace {

QString g_path;

void quiet(QtMsgType, const QMessageLogContext&, const QString&) {}

// Every field of the full base file, as text in its notation.
QStringList stored(s_twr_para_t para) {
    QStringList out;
    const settings::SettingsTable table = baseParaTable(para, BaseParaLayout::Twr);
    for (const settings::SettingsGroup& g : table.groups)
        for (const settings::SettingsField& f : g.fields)
            out << g.element + '/' + f.attribute + '=' + settings::formatValue(f.notation, f.digits, f.get());
    return out;
}

void fail(const char* what, const QStringList& first, const QStringList& second) {
    std::fprintf(stderr, "fuzz_settings: %s\n", what);
    for (int i = 0; i < first.size() && i < second.size(); ++i)
        if (first.at(i) != second.at(i))
            std::fprintf(stderr, "  %s  vs  %s\n", first.at(i).toUtf8().constData(), second.at(i).toUtf8().constData());
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    static int argc = 1;
    static char name[] = "fuzz_settings";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    qInstallMessageHandler(quiet);
    // In memory where there is such a folder: every save syncs its file to disk.
    const QString base = QFileInfo::exists(QStringLiteral("/dev/shm")) ? QStringLiteral("/dev/shm") : QDir::tempPath();
    static QTemporaryDir dir(base + QStringLiteral("/fuzz_settings-XXXXXX"));
    g_path = dir.filePath(QStringLiteral("config/BasePara_Config.xml"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), int(size));
    for (BaseParaLayout layout : {BaseParaLayout::Twr, BaseParaLayout::Aoa, BaseParaLayout::Distance}) {
        // Start from a clean file holding exactly the input.
        QFile::remove(g_path);
        if (!saveFileAtomically(g_path, bytes))
            std::abort();

        s_twr_para_t first;
        loadBasePara(first, g_path, layout);
        if (!saveBasePara(first, g_path, layout))
            fail("save failed", {}, {});
        s_twr_para_t second;
        if (settings::loadSettings(g_path, baseParaTable(second, layout)) != settings::LoadResult::Loaded)
            fail("the saved file does not read", {}, {});
        const QStringList a = stored(first);
        const QStringList b = stored(second);
        if (a != b)
            fail("the record changed through a save", a, b);
    }
    return 0;
}
