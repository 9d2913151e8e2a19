#include "SettingsCodec.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include "AtomicSave.h"
#include "XmlTree.h"

namespace settings {

using xmltree::Document;
using xmltree::Node;

QString formatValue(Notation notation, int digits, const QVariant& value) {
    switch (notation) {
    case Notation::Integer:
        return QString::number(value.toLongLong());
    case Notation::Byte:
        return QString::number(value.toUInt() & 0xFFu);
    case Notation::Flag:
        return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    case Notation::Fixed:
        return QString::number(value.toDouble(), 'f', digits);
    case Notation::General:
        return QString::number(value.toDouble(), 'g', digits);
    case Notation::Text:
        break;
    }
    return xmltree::writableText(value.toString());
}

QVariant parseValue(Notation notation, const QString& text) {
    switch (notation) {
    case Notation::Integer:
        return text.toInt(nullptr, 10);
    case Notation::Byte:
        return int(uint8_t(text.toInt(nullptr, 10)));
    case Notation::Flag:
        return text.toInt(nullptr, 10) != 0;
    case Notation::Fixed:
    case Notation::General:
        return text.toDouble();
    case Notation::Text:
        break;
    }
    return xmltree::writableText(text);
}

namespace {

template <typename T> SettingsField bound(const QString& attribute, Notation notation, int digits, T& field) {
    T* p = &field;
    return SettingsField{attribute, notation, digits, [p] { return QVariant::fromValue(*p); },
                         [p](const QVariant& v) { *p = v.value<T>(); }};
}

void readFields(const Node& e, const QVector<SettingsField>& fields, MissingAttribute missing) {
    for (const SettingsField& f : fields) {
        if (missing == MissingAttribute::KeepsValue && !e.hasAttribute(f.attribute))
            continue;
        f.set(parseValue(f.notation, e.attribute(f.attribute)));
    }
}

void writeFields(Node& e, const QVector<SettingsField>& fields) {
    for (const SettingsField& f : fields)
        e.setAttribute(f.attribute, formatValue(f.notation, f.digits, f.get()));
}

const SettingsGroup* groupNamed(const SettingsTable& table, const QString& name) {
    for (const SettingsGroup& g : table.groups)
        if (g.element == name)
            return &g;
    return nullptr;
}

const SettingsList* listNamed(const SettingsTable& table, const QString& name) {
    for (const SettingsList& l : table.lists)
        if (l.element == name)
            return &l;
    return nullptr;
}

QString readProblem(const xmltree::ReadResult& r) {
    return QStringLiteral("%1 (line %2, column %3)").arg(r.error).arg(r.line).arg(r.column);
}

void updateGroups(Node& root, const SettingsTable& table) {
    for (const SettingsGroup& g : table.groups) {
        bool found = false;
        for (Node& e : root.children) {
            if (e.isElement() && e.name == g.element) {
                writeFields(e, g.fields);
                found = true;
            }
        }
        if (!found)
            writeFields(root.appendElement(g.element), g.fields);
    }
}

void updateLists(Node& root, const SettingsTable& table) {
    for (const SettingsList& l : table.lists) {
        const QStringList keys = l.keys();
        QSet<QString> written;
        for (int i = 0; i < int(root.children.size()); ++i) {
            Node& e = root.children[size_t(i)];
            if (!e.isElement() || e.name != l.element)
                continue;
            const QString key = l.resolveKey(e.attribute(l.keyAttribute));
            if (key.isEmpty())
                continue; // skipped on reading, so kept as it is
            if (!keys.contains(key)) {
                // The entry is gone; so is the blank run before it.
                const size_t before = root.children.size();
                root.removeChild(i);
                i -= int(before - root.children.size());
                continue;
            }
            e.setAttribute(l.keyAttribute, key);
            writeFields(e, l.fields(key));
            written.insert(key);
        }
        for (const QString& key : keys) {
            if (written.contains(key))
                continue;
            Node& e = root.appendElement(l.element);
            e.setAttribute(l.keyAttribute, key);
            writeFields(e, l.fields(key));
        }
    }
}

// A file that is there but cannot be the starting point of a save (not well-formed, past the
// reader's bounds, another root, not readable) may still hold the user's settings in a form this
// program does not read: a copy of it is kept beside it, "<name>.unreadable" (replacing an older
// copy), before it is replaced. False when the copy cannot be made; the file must then stay as
// it is.
bool keepUnreadable(const QString& path) {
    const QFileInfo info(path);
    if (!info.isFile() || info.size() == 0)
        return true; // nothing that could be lost
    const QString copy = path + QStringLiteral(".unreadable");
    if (!copyFileAtomically(path, copy))
        return false;
    qDebug() << "settings: the file that could not be read is kept as" << copy;
    return true;
}

// The bytes of the file with the table's values, starting from `doc` (its root is the table's).
QByteArray serialise(Document& doc, const SettingsTable& table) {
    Node& root = *doc.root();
    updateGroups(root, table);
    updateLists(root, table);
    return xmltree::write(doc);
}

} // namespace

SettingsField intField(const QString& attribute, int& field) {
    return bound(attribute, Notation::Integer, 0, field);
}

SettingsField byteField(const QString& attribute, uint8_t& field) {
    uint8_t* p = &field;
    return SettingsField{attribute, Notation::Byte, 0, [p] { return QVariant(uint(*p)); },
                         [p](const QVariant& v) { *p = uint8_t(v.toUInt()); }};
}

SettingsField flagField(const QString& attribute, bool& field) {
    return bound(attribute, Notation::Flag, 0, field);
}

SettingsField fixedField(const QString& attribute, double& field, int decimals) {
    return bound(attribute, Notation::Fixed, decimals, field);
}

SettingsField generalField(const QString& attribute, double& field, int significantDigits) {
    return bound(attribute, Notation::General, significantDigits, field);
}

SettingsField textField(const QString& attribute, QString& field) {
    return bound(attribute, Notation::Text, 0, field);
}

LoadResult loadSettings(const QString& path, const SettingsTable& table) {
    const SettingsMessages& msg = table.messages;
    Document doc;
    const xmltree::ReadResult read = xmltree::readFile(path, &doc);
    if (read.status == xmltree::ReadStatus::NoFile) {
        qDebug() << msg.openFailed << path;
        return LoadResult::NoFile;
    }
    if (!read.ok()) {
        qDebug() << msg.malformed << readProblem(read) << path;
        return LoadResult::Malformed;
    }
    const Node* root = doc.root();
    if (!root || root->name != table.root) {
        qDebug() << msg.loaded << path;
        return LoadResult::OtherRoot;
    }
    for (const Node& e : root->children) {
        if (!e.isElement())
            continue;
        if (const SettingsGroup* g = groupNamed(table, e.name)) {
            readFields(e, g->fields, table.missing);
        } else if (const SettingsList* l = listNamed(table, e.name)) {
            const QString key = l->resolveKey(e.attribute(l->keyAttribute));
            if (!key.isEmpty())
                readFields(e, l->fields(key), table.missing);
        }
    }
    qDebug() << msg.loaded << path;
    return LoadResult::Loaded;
}

bool saveSettings(const QString& path, const SettingsTable& table) {
    const SettingsMessages& msg = table.messages;
    // The current file is the starting point when it reads and has the table's root.
    Document doc;
    const bool keep = xmltree::readFile(path, &doc).ok() && doc.root() && doc.root()->name == table.root;
    if (!keep && !keepUnreadable(path)) {
        qDebug() << msg.writeFailed << path;
        return false;
    }
    if (!keep)
        doc = Document::withRoot(table.root);
    QByteArray bytes = serialise(doc, table);
    // The content kept from the old file must not make a file that the next start refuses (it
    // can grow past the bounds through what the parser expanded); the settings are then written
    // alone and the old file is kept beside them.
    if (keep && !xmltree::readBytes(bytes, nullptr).ok()) {
        qDebug() << "settings: the file's other content cannot be kept" << path;
        if (!keepUnreadable(path)) {
            qDebug() << msg.writeFailed << path;
            return false;
        }
        doc = Document::withRoot(table.root);
        bytes = serialise(doc, table);
    }

    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder)) {
        qDebug() << msg.folderFailed + folder;
        return false;
    }
    if (!saveFileAtomically(path, bytes)) {
        qDebug() << msg.writeFailed << path;
        return false;
    }
    qDebug() << msg.saved << path;
    return true;
}

} // namespace settings
