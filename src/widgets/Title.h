// Custom title bar embedded at the top of every frameless window: logo, title text and the
// minimise / maximise / restore / close buttons. Once a window is attached, the bar drags,
// minimises, maximises (to the available geometry of its screen), restores and closes it.
#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QWidget>

class QLabel;
class QPushButton;
class QScreen;
class QMouseEvent;
class QPaintEvent;

namespace Ui {
class Title;
}

enum ButtonType {
    MIN_BUTTON = 0,        // minimise, close
    MIN_MAX_BUTTON = 1,    // minimise, maximise or restore, close
    ONLY_CLOSE_BUTTON = 2  // close
};

class Title : public QWidget {
    Q_OBJECT

public:
    explicit Title(QWidget* parent = nullptr);
    ~Title() override;

    // The bar's text, which also becomes the attached window's title (without the leading blank).
    void setTitleContent(QString text);
    // Gives the attached window the bar's text as its title again (after a form retranslation
    // reset it).
    void showTitleInWindow();
    void setButtonType(ButtonType type);
    void setAttachedWindow(QWidget* window);
    void saveRestoreInfo(QPoint pos, QSize size);
    void getRestoreInfo(QPoint& pos, QSize& size);
    void setTitleIcon(QString path);
    void setTitleWidth(int width);

    ButtonType buttonType() const { return m_buttonType; }
    QString titleContent() const { return m_titleContent; }

    // Where a window saved at pos/size comes back on a screen with the given full and
    // available geometry: unchanged while the full geometry holds the saved top-left,
    // otherwise mapped proportionally and clamped into the available area.
    static QRect adjustedRestoreRect(const QPoint& pos, const QSize& size, const QRect& fullGeometry,
                                     const QRect& availableGeometry);

signals:
    void signalButtonRestoreClicked();
    void signalButtonMinClicked();
    void signalButtonMaxClicked();
    void signalButtonCloseClicked();

public slots:
    void onButtonMinClicked();
    void onButtonRestoreClicked();
    void onButtonMaxClicked();
    void onButtonCloseClicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void initControl();
    void initConnections();
    void maximizeAttachedWindow();
    void restoreAttachedWindow();
    QScreen* getCurrentScreen();
    QRect getAdjustedRestoreRect(const QPoint& pos, const QSize& size, QScreen* screen);

    Ui::Title* ui;
    ButtonType m_buttonType;
    QLabel* m_pIcon;
    QLabel* m_pTitleContent;
    QPushButton* m_pButtonMin;
    QPushButton* m_pButtonRestore;
    QPushButton* m_pButtonMax;
    QPushButton* m_pButtonClose;
    QString m_titleContent;
    QPoint m_restorePos;
    QSize m_restoreSize;
    bool m_isPressed;
    QPoint m_startMovePos;
    QWidget* m_attachedWindow;
};
