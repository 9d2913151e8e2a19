// What a device reported for the fields of a settings page that a widget cannot show as it came.
//
// A reply puts its values into the page's widgets, and a widget may not show a value as the
// device sent it: a spin box clamps it to its range, a decimal box rounds it, a combo box has no
// item for it, a check box knows only 0 and 1, a line edit shows it in upper case. Reading a
// device and writing the page straight back would then change settings that the user never
// touched. So the device's value is kept, as the text a command carries; while the field is
// untouched, a write sends the kept text, and once the user has edited the field, the field's own
// value, exactly as the page shows it.
//
// Untouched means: nothing but the program itself has changed the widget since the reply. The
// program fills widgets inside a Filling scope (reply parsing, restoring what a field held,
// switching the language); any change of a kept widget outside such a scope releases its kept
// text, and so does every edit through the widget itself, also one that ends on the value the
// field already showed: typing into a spin box or line edit, choosing a combo box item (the same
// one too), clicking a check box. A user who picks another capacity and then the shown one again
// has chosen the shown one, and that is what goes out.
//
// The set*() helpers show a reply's value and keep it only where the widget could not show it
// as it came, so a device whose values all fit gets exactly the commands its widgets give.
//
// A value the device reports that the page has no field for (a setting the page cannot change)
// is kept under a name instead, until the next reply replaces it; a write sends it back as it came.
//
// What is kept belongs to one device: the one whose reply put it there (the frame's source, else
// the device chosen now), as it was on its link's opening then. It goes back only to that device:
// a write while another device is chosen, or after the link was closed (a device unplugged and
// another connected, on the same port or another, or the UDP server opened again), carries the
// fields' own values and the page's fixed ones, as before any read; a reply of another device
// drops all that was kept before it.
//
// A widget that is gone has nothing kept. GUI thread only.
#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QWidget>

#include "LinkDevice.h"

class QAbstractButton;
class QComboBox;
class QDoubleSpinBox;
class QSpinBox;

class RawValueKeeper {
public:
    RawValueKeeper() = default;
    RawValueKeeper(const RawValueKeeper&) = delete;
    RawValueKeeper& operator=(const RawValueKeeper&) = delete;

    // While one lives, the program is filling widgets: their changes release nothing. Scopes
    // nest; they hold for every keeper.
    class Filling {
    public:
        Filling() { ++s_filling; }
        ~Filling() { --s_filling; }
        Filling(const Filling&) = delete;
        Filling& operator=(const Filling&) = delete;
    };
    static bool filling() { return s_filling > 0; }

    // A reply's value has just been put into `field`: keeps `raw` as the device's text until the
    // user edits the field.
    void keep(QWidget* field, const QString& raw);
    // As keep() when the widget could not show the value as it came (`shownAsSent` false), else
    // drops what was kept for the field.
    void note(QWidget* field, bool shownAsSent, const QString& raw);
    void forget(const QWidget* field);
    void clear();

    // The text a write sends for `field`: the kept text while the field is untouched, else
    // `own` (the widget's own value as the command writes it).
    QString toDevice(const QWidget* field, const QString& own) const;
    // Whether a text is kept for `field` (the field is untouched since its reply).
    bool holds(const QWidget* field) const;

    // A reported value that no field shows, kept under `name` (cleared by clear()), and the text
    // a write sends for it: the kept one, else `own`.
    void keepUnshown(const QString& name, const QString& raw);
    QString unshown(const QString& name, const QString& own) const;

    // A reply's value shown and noted in one step. A whole number: the box clamps it to its
    // range. A real: the box clamps and rounds it; it fits when it matches at single precision,
    // the devices' own, and is kept as `raw` (exactText(value) when `raw` is empty). A switch:
    // checked when not 0; a value other than 0 and 1 is kept. A combo box text: the item with
    // that text is selected; without one the selection stays and the text is kept.
    void setSpin(QSpinBox* box, qint64 value);
    void setDoubleSpin(QDoubleSpinBox* box, double value, const QString& raw = QString());
    void setCheck(QAbstractButton* box, qint64 value);
    void setComboText(QComboBox* box, const QString& text);

    // The general format with at most six significant digits ("0.018", "1", "-12.5"), the way
    // the device commands write reals.
    static QString realText(double value);
    // The shortest general-format text that reads back as exactly this number.
    static QString exactText(double value);
    static QString exactText(float value);

private:
    // Releases the field's kept text on every edit through it, and on any change of it outside
    // a Filling scope. Connected once per widget.
    void watch(QWidget* field);
    void changed(const QWidget* field);
    // What is kept from now on is the filling device's; what was kept for another goes.
    void keepFor();
    // Whether what is kept may go to the device chosen now.
    bool forChosen() const;

    struct Kept {
        QPointer<const QWidget> field;
        QString raw;
    };
    QHash<const QWidget*, Kept> m_kept;
    QHash<QString, QString> m_unshown;
    LinkDevice m_device; // whose values are kept
    QSet<const QWidget*> m_watched;
    // The connections' context: they end with the keeper.
    QObject m_context;

    static int s_filling;
};
