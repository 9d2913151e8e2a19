// One reader and writer for the views' XML settings files, driven by a table.
//
// A settings file is an XML document whose root element (normally `config`) holds one child
// element per settings group or per list entry; every value is an attribute of its element.
// A view describes its file as a table: which elements exist, which attribute of each goes to
// which field of its records, and in which notation the number is written. The codec reads
// a file into the fields and writes the fields back, keeping whatever else the file holds.
#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include <cstdint>
#include <functional>

namespace settings {

// How a value is written as attribute text and read back from it.
enum class Notation {
    Integer, // decimal, minus sign when negative; text that is not a whole number reads as 0
    Byte,    // decimal of an 8-bit value; read as a whole number, kept in its low 8 bits
    Flag,    // "1" or "0"; any whole number other than 0 reads as true, other text as false
    Fixed,   // 'f' notation with exactly `digits` decimals; text that is not a number reads as 0.0
    General, // 'g' notation with `digits` significant digits; read as Fixed
    Text,    // the string unchanged, but for characters that XML cannot hold (read as U+FFFD)
};

// The attribute text of a value in a notation (numbers always with '.' as decimal point); a
// character that XML cannot hold is written as U+FFFD, which is what the file reads back.
// `value` holds an int (Integer, Byte), a bool (Flag), a double (Fixed, General) or a QString.
QString formatValue(Notation notation, int digits, const QVariant& value);
// The value that an attribute text reads as; same types as formatValue takes.
QVariant parseValue(Notation notation, const QString& text);

// One attribute of an element, bound to one field.
struct SettingsField {
    QString attribute;
    Notation notation = Notation::Text;
    int digits = 0;                           // Fixed: decimals; General: significant digits
    std::function<QVariant()> get;            // the field's value, for writing
    std::function<void(const QVariant&)> set; // stores a value read from the file
};

// Fields bound directly to a variable, which must outlive the table.
SettingsField intField(const QString& attribute, int& field);
SettingsField byteField(const QString& attribute, uint8_t& field);
SettingsField flagField(const QString& attribute, bool& field);
SettingsField fixedField(const QString& attribute, double& field, int decimals);
SettingsField generalField(const QString& attribute, double& field, int significantDigits = 6);
SettingsField textField(const QString& attribute, QString& field);

// An element that stands once in the file and fills one group of fields. When a file holds it
// more than once, every copy is read in document order (the last one wins) and every copy is
// written, so the file reads back the same. A group without fields is written as an empty
// element and is otherwise ignored.
struct SettingsGroup {
    QString element;
    QVector<SettingsField> fields;
};

// An element that stands once per entry of a keyed list (anchors, tags), told apart by a key
// attribute.
struct SettingsList {
    QString element;      // e.g. "anc"
    QString keyAttribute; // e.g. "ID"; written from the entry's key
    // The entry that an element of the file stands for, from its key text (empty when the
    // attribute is missing). An empty result skips the element on reading and leaves it as it
    // is on writing. This is where a view keeps file numbers inside its table.
    std::function<QString(const QString& keyText)> resolveKey;
    // The keys of the entries to write, in the order new elements are added.
    std::function<QStringList()> keys;
    // The fields of one entry, by key; the key attribute is not among them.
    std::function<QVector<SettingsField>(const QString& key)> fields;
};

// What a missing attribute of a present element does to its field.
enum class MissingAttribute {
    ReadsAsEmpty, // read as the empty text: 0, 0.0, false or empty (the views' files)
    KeepsValue,   // the field keeps its value
};

// The debug lines of one file (the path is added to each).
struct SettingsMessages {
    QString openFailed;   // cannot be opened for reading
    QString malformed;    // not well-formed; followed by the parser's message, line and column
    QString loaded;       // read (also when the root had another name and nothing was taken)
    QString writeFailed;  // cannot be written
    QString saved;        // written
};

struct SettingsTable {
    QString root = QStringLiteral("config");
    QVector<SettingsGroup> groups; // written in this order into a new file
    QVector<SettingsList> lists;   // written after the groups
    MissingAttribute missing = MissingAttribute::ReadsAsEmpty;
    SettingsMessages messages;
};

enum class LoadResult {
    Loaded,    // the root matched and its elements were read
    OtherRoot, // well-formed, but the root has another name: nothing was read
    NoFile,    // could not be opened, or not a regular file (a FIFO, a device): nothing changed
    Malformed, // not well-formed XML (an empty file included), or past the reader's bounds: nothing changed
};

// Reads the file into the table's fields. Only the root's child elements whose names the
// table knows are read; everything else is skipped. A file that cannot be opened or parsed, or
// that is past the reader's bounds of size and nesting (BoundedXml.h), leaves every field as it
// was.
LoadResult loadSettings(const QString& path, const SettingsTable& table);

// Writes the table's fields into the file, atomically, as UTF-8 indented by one blank per
// level. The current file, when it reads (within the reader's bounds) with the table's root, is
// the starting point: its known elements get their attributes updated, missing ones are added,
// and every other element, attribute, comment or text stays as it was (blank text between
// elements is laid out anew). Otherwise a new document is written; a non-empty file that could
// not be read that way is first copied to "<path>.unreadable", and when that copy cannot be made
// nothing is written. Should the kept content make a file past the reader's bounds, the new
// document is written alone, the old file copied the same way. Returns false (after a debug
// line) when the folder cannot be made or the file cannot be written; the old file is then
// untouched. What is not a regular file is neither copied nor written (AtomicSave.h).
bool saveSettings(const QString& path, const SettingsTable& table);

} // namespace settings
