// The RTK view: the window of the RTK positioning devices, a form of five pages (track, console
// configuration, LTE and NTRIP configuration, and the two alarm stations) with no behaviour behind
// its controls yet. The product selection does not open it; it stands as a plain framed window.
#pragma once

#include <QWidget>

namespace Ui {
class t_amtView;
}

class t_amtView : public QWidget {
    Q_OBJECT

public:
    // Needs the application's settings client: the embedded menu bar reads the language.
    explicit t_amtView(QWidget* parent = nullptr);
    ~t_amtView() override;

    Ui::t_amtView* ui = nullptr;
};
