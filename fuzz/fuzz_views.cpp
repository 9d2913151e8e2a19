// Any byte stream, cut into chunks the input itself chooses, into the receive slot of every
// product view, as live bytes and as replayed ones, in both protocol generations where a view
// has both, with a firmware image loaded so that firmware requests are answered. As the views'
// frame dispatch grows, this covers it.
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "AnchPos.h"
#include "Console.h"
#include "Guide.h"
#include "Loc_CoreLayor.h"
#include "Loc_client.h"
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

void quiet(QtMsgType, const QMessageLogContext&, const QString&) {}

std::vector<ProductView*> g_views;

void setUp() {
    static int argc = 1;
    static char name[] = "fuzz_views";
    static char* argv[] = {name, nullptr};
    qInstallMessageHandler(quiet);
    new QApplication(argc, argv);
    registerSharedMetaTypes();
    Loc_CoreLayor::Registry& reg = Loc_CoreLayor::registry();
    reg.locClient = new LocClient();
    reg.console = new Console();
    reg.anchPos = new AnchPos();
    reg.guide = new Guide();
    reg.upgrade = new Upgrade();
    // An image of a few packets, so that requests inside and outside it are both possible.
    QByteArray image(3000, '\0');
    for (int i = 0; i < image.size(); ++i)
        image[i] = char(i * 7);
    // Not in the working directory: the fuzzer is started from the source tree.
    static QTemporaryDir imageDir;
    const QString imagePath = imageDir.filePath(QStringLiteral("fuzz_views.bin"));
    QFile f(imagePath);
    if (f.open(QIODevice::WriteOnly)) {
        f.write(image);
        f.close();
        reg.upgrade->load_FirmwareFile(imagePath);
    }
    reg.stwrView = new s_twrView();
    reg.mtwrView = new m_twrView();
    reg.saoaView = new s_aoaView();
    reg.maoaView = new m_aoaView();
    reg.tdeoView = new t_deoView();
    reg.mdstoView = new m_zaraView();
    reg.sdstoView = new s_zaraView();
    g_views = {reg.stwrView, reg.mtwrView, reg.saoaView, reg.maoaView, reg.tdeoView, reg.mdstoView, reg.sdstoView};
    for (ProductView* v : g_views)
        v->menuBarSettings();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    setUp();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2)
        return 0;
    // First byte: protocol generation, whether the bytes come as a replay and the AOA product
    // view's map mode (120 or 360 degrees); second: chunk seed.
    const bool newVersion = (data[0] & 1) != 0;
    const bool replayed = (data[0] & 2) != 0;
    if (auto* mode = Loc_CoreLayor::saoaView()->findChild<QComboBox*>(QStringLiteral("comboBox_3")))
        mode->setCurrentIndex((data[0] & 4) != 0 ? 1 : 0);
    uint32_t seed = data[1];
    data += 2;
    size -= 2;
    for (ProductView* v : g_views) {
        if (v->family().has(ProductView::ProtocolFromSettings))
            v->m_newVersion = newVersion;
        size_t at = 0;
        uint32_t s = seed;
        while (at < size) {
            s = s * 1103515245u + 12345u;
            const size_t n = std::min<size_t>(size - at, 1 + (s >> 16) % 300);
            const QByteArray chunk(reinterpret_cast<const char*>(data + at), int(n));
            if (replayed) {
                const Upgrade::ReplayedInput mark;
                v->serial_readData(chunk);
            } else {
                v->serial_readData(chunk);
            }
            at += n;
        }
    }
    return 0;
}
