/*
 * Starts the Qt application and shows one titled label window until it closes.
 */
#include <QApplication>
#include <QLabel>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QLabel w(QStringLiteral("UWB Assistant"));
    w.resize(400, 200);
    w.show();
    return app.exec();
}
