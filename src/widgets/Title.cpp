/*
 * Turns clicks and drags on the bar into changes to the window given to setAttachedWindow. Each
 * button's slot updates which of maximise and restore is shown, then emits a signal; the signals
 * are connected to the window's own minimise and close, or to this class's maximise and restore.
 * Maximising saves the window's position and size first, and restoring brings them back through
 * adjustedRestoreRect. For a bar of type MIN_MAX_BUTTON, the maximise button being hidden is the
 * only record that the window is maximised; the drag and double-click handlers read it.
 */
#include "Title.h"
#include "ui_Title.h"

#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QWindow>

Title::Title(QWidget* parent)
    : QWidget(parent), ui(new Ui::Title), m_buttonType(MIN_MAX_BUTTON), m_pIcon(nullptr),
      m_pTitleContent(nullptr), m_pButtonMin(nullptr), m_pButtonRestore(nullptr), m_pButtonMax(nullptr),
      m_pButtonClose(nullptr), m_restorePos(0, 0), m_restoreSize(), m_isPressed(false),
      m_attachedWindow(nullptr) {
    // initControl reads the widgets that setupUi creates, so it must run after it.
    ui->setupUi(this);
    initControl();
    initConnections();
}

Title::~Title() {
    delete ui;
}

void Title::initControl() {
    m_pIcon = ui->titleIcon;
    m_pTitleContent = ui->titleContent;
    m_pButtonMin = ui->titleMin;
    m_pButtonRestore = ui->titleRestore;
    m_pButtonMax = ui->titleMax;
    m_pButtonClose = ui->titleClose;
}

void Title::initConnections() {
    connect(m_pButtonMin, &QPushButton::clicked, this, &Title::onButtonMinClicked);
    connect(m_pButtonRestore, &QPushButton::clicked, this, &Title::onButtonRestoreClicked);
    connect(m_pButtonMax, &QPushButton::clicked, this, &Title::onButtonMaxClicked);
    connect(m_pButtonClose, &QPushButton::clicked, this, &Title::onButtonCloseClicked);
}

void Title::setTitleContent(QString text) {
    m_pTitleContent->setText(text);
    m_titleContent = text;
    showTitleInWindow();
}

// The task bar and the window switcher name the window as its title bar does.
void Title::showTitleInWindow() {
    // A blank or all-space text leaves the window's existing title as it is.
    if (m_attachedWindow && !m_titleContent.trimmed().isEmpty())
        m_attachedWindow->setWindowTitle(m_titleContent.trimmed());
}

// Only hides: a window chooses its button set once, right after building its form.
void Title::setButtonType(ButtonType type) {
    m_buttonType = type;
    switch (type) {
    case MIN_BUTTON:
        m_pButtonRestore->setVisible(false);
        m_pButtonMax->setVisible(false);
        break;
    case MIN_MAX_BUTTON:
        m_pButtonRestore->setVisible(false);
        break;
    case ONLY_CLOSE_BUTTON:
        m_pButtonMin->setVisible(false);
        m_pButtonRestore->setVisible(false);
        m_pButtonMax->setVisible(false);
        break;
    }
}

void Title::setAttachedWindow(QWidget* window) {
    m_attachedWindow = window;
    // With no window, no signals are connected, so the buttons only switch their own visibility.
    if (!window)
        return;
    showTitleInWindow();
    connect(this, &Title::signalButtonMinClicked, window, &QWidget::showMinimized);
    // Maximise and restore go through this class, not the window's showMaximized or showNormal, so
    // the geometry is saved and restored here.
    connect(this, &Title::signalButtonMaxClicked, this, &Title::maximizeAttachedWindow);
    connect(this, &Title::signalButtonRestoreClicked, this, &Title::restoreAttachedWindow);
    connect(this, &Title::signalButtonCloseClicked, window, &QWidget::close);
}

void Title::saveRestoreInfo(QPoint pos, QSize size) {
    m_restorePos = pos;
    m_restoreSize = size;
}

void Title::getRestoreInfo(QPoint& pos, QSize& size) {
    pos = m_restorePos;
    size = m_restoreSize;
}

void Title::setTitleIcon(QString path) {
    m_pIcon->setStyleSheet(QStringLiteral("border-image: url(%1)").arg(path));
}

void Title::setTitleWidth(int width) {
    setFixedWidth(width);
}

void Title::onButtonMinClicked() {
    emit signalButtonMinClicked();
}

void Title::onButtonRestoreClicked() {
    // Swapping visibility before emitting keeps the maximise button's hidden state equal to
    // "maximised", which mousePressEvent and mouseDoubleClickEvent rely on.
    m_pButtonRestore->setVisible(false);
    m_pButtonMax->setVisible(true);
    emit signalButtonRestoreClicked();
}

void Title::onButtonMaxClicked() {
    m_pButtonMax->setVisible(false);
    m_pButtonRestore->setVisible(true);
    emit signalButtonMaxClicked();
}

void Title::onButtonCloseClicked() {
    emit signalButtonCloseClicked();
}

// The window is never put into the window system's maximised state: it gets the available
// geometry of its screen, and the restore button remembers that it is "maximised".
void Title::maximizeAttachedWindow() {
    if (!m_attachedWindow)
        return;
    // Saved before the screen lookup, so the restore data is updated even when no screen is found.
    saveRestoreInfo(m_attachedWindow->pos(), m_attachedWindow->size());
    QScreen* screen = getCurrentScreen();
    if (!screen)
        return;
    const QRect avail = screen->availableGeometry();
    const int margin = 0;
    // With margin 0, the window gets exactly the screen's available geometry.
    m_attachedWindow->setGeometry(avail.x() + margin, avail.y() + margin, avail.width() - 2 * margin,
                                  avail.height() - 2 * margin);
}

void Title::restoreAttachedWindow() {
    if (!m_attachedWindow)
        return;
    QPoint pos;
    QSize size;
    getRestoreInfo(pos, size);
    QScreen* screen = getCurrentScreen();
    if (!screen)
        return;
    m_attachedWindow->setGeometry(getAdjustedRestoreRect(pos, size, screen));
}

QScreen* Title::getCurrentScreen() {
    if (!m_attachedWindow)
        return nullptr;
    // A native window asks its own screen; one not yet created falls back to the screen that holds
    // the centre of its geometry, and then to the primary screen.
    if (QWindow* handle = m_attachedWindow->windowHandle()) {
        if (QScreen* screen = handle->screen())
            return screen;
        return QGuiApplication::primaryScreen();
    }
    const QPoint centre = m_attachedWindow->geometry().center();
    const auto screens = QGuiApplication::screens();
    for (QScreen* screen : screens) {
        if (screen->geometry().contains(centre))
            return screen;
    }
    return QGuiApplication::primaryScreen();
}

QRect Title::getAdjustedRestoreRect(const QPoint& pos, const QSize& size, QScreen* screen) {
    if (!screen)
        return QRect(pos, size);
    return adjustedRestoreRect(pos, size, screen->geometry(), screen->availableGeometry());
}

QRect Title::adjustedRestoreRect(const QPoint& pos, const QSize& size, const QRect& full, const QRect& avail) {
    // The same screen, or one whose full geometry still holds the saved top-left, gets the saved
    // rectangle unchanged.
    if (full.contains(pos))
        return QRect(pos, size);
    // Guards the divisions below against a zero-sized screen.
    if (full.width() <= 0 || full.height() <= 0)
        return QRect(pos, size);

    // The saved top-left lies on another screen: keep its relative place on this one.
    const double rx = double(pos.x() - full.x()) / full.width();
    const double ry = double(pos.y() - full.y()) / full.height();
    // Example: full (0,0,1920,1080), available 1920x1040, pos (2000,100), size 800x600; rx =
    // 2000/1920, so x = 2000, and ry = 100/1080, so y ≈ 96.
    int y = static_cast<int>(full.y() + avail.height() * ry);
    int x = static_cast<int>(full.x() + avail.width() * rx);

    const int w = size.width();
    const int h = size.height();
    // The left and top clamps run first, then right and bottom; in the example x + 800 passes
    // avail.right() 1919, so x becomes 1119, while y stays 96.
    if (x < avail.left())
        x = avail.left();
    if (y < avail.top())
        y = avail.top();
    if (x + w > avail.right())
        x = avail.right() - w;
    if (y + h > avail.bottom())
        y = avail.bottom() - h;
    return QRect(QPoint(x, y), size);
}

void Title::mousePressEvent(QMouseEvent* event) {
    // A maximised window stays where it is.
    bool canDrag = m_attachedWindow != nullptr;
    // Only MIN_MAX_BUTTON bars refuse a drag while maximised; the other types drag whenever a
    // window is attached.
    if (m_buttonType == MIN_MAX_BUTTON)
        canDrag = canDrag && !m_pButtonMax->isHidden();
    if (canDrag) {
        m_isPressed = true;
        m_startMovePos = event->globalPos();
    }
    QWidget::mousePressEvent(event);
}

void Title::mouseMoveEvent(QMouseEvent* event) {
    if (m_isPressed && m_attachedWindow) {
        // The delta is measured from the last move, not from the press, so each step moves the
        // window only by what the cursor moved since.
        const QPoint delta = event->globalPos() - m_startMovePos;
        m_attachedWindow->move(m_attachedWindow->pos() + delta);
        m_startMovePos = event->globalPos();
    }
    QWidget::mouseMoveEvent(event);
}

void Title::mouseReleaseEvent(QMouseEvent* event) {
    m_isPressed = false;
    QWidget::mouseReleaseEvent(event);
}

void Title::mouseDoubleClickEvent(QMouseEvent* event) {
    if (m_buttonType == MIN_MAX_BUTTON) {
        // Double-clicking acts like the visible one of the two buttons, so the visibility swap and
        // signal stay consistent with a click.
        if (!m_pButtonMax->isHidden())
            onButtonMaxClicked();
        else
            onButtonRestoreClicked();
    }
    QWidget::mouseDoubleClickEvent(event);
}

void Title::paintEvent(QPaintEvent* event) {
    QWidget::paintEvent(event);
}
