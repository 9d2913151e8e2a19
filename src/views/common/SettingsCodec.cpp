#include "SettingsCodec.h"

#include <QDebug>
#include <QDomDocument>
#include <QSet>

#include "AtomicSave.h"
#include "BoundedXml.h"

namespace settings {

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
    return boundedxml::writableText(value.toString());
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
    return boundedxml::writableText(text);
}

namespace {

template <typename T> SettingsField bound(const QString& attribute, Notation notation, int digits, T& field) {
    T* p = &field;
    return SettingsField{attribute, notation, digits, [p] { return QVariant::fromValue(*p); },
                         [p](const QVariant& v) { *p = v.value<T>(); }};
}

void readFields(const QDomElement& e, const QVector<SettingsField>& fields, MissingAttribute missing) {
    for (const SettingsField& f : fields) {
        if (missing == MissingAttribute::KeepsValue && !e.hasAttribute(f.attribute))
            continue;
        f.set(parseValue(f.notation, e.attribute(f.attribute)));
    }
}

void writeFields(QDomElement& e, const QVector<SettingsField>& fields) {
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

// The root's child elements of one name, in document order.
QVector<QDomElement> childElements(const QDomElement& root, const QString& name) {
    QVector<QDomElement> out;
    for (QDomNode n = root.firstChild(); !n.isNull(); n = n.nextSibling()) {
        const QDomElement e = n.toElement();
        if (!e.isNull() && e.tagName() == name)
            out << e;
    }
    return out;
}

QString readProblem(const boundedxml::ReadResult& r) {
    return QStringLiteral("%1 (line %2, column %3)").arg(r.error).arg(r.line).arg(r.column);
}

// The current file as the starting point of a save, when it reads and is ours to update.
bool readPrevious(const QString& path, const QString& rootName, QDomDocument* doc) {
    if (!boundedxml::readFile(path, doc).ok() || doc->documentElement().tagName() != rootName)
        return false;
    // The file is written as UTF-8 without a declaration; a kept declaration could name
    // another encoding than the bytes that follow it.
    const QDomNode first = doc->firstChild();
    if (first.isProcessingInstruction() && first.toProcessingInstruction().target() == QLatin1String("xml"))
        doc->removeChild(first);
    return true;
}

void updateGroups(QDomDocument& doc, QDomElement& root, const SettingsTable& table) {
    for (const SettingsGroup& g : table.groups) {
        QVector<QDomElement> found = childElements(root, g.element);
        if (found.isEmpty()) {
            found << doc.createElement(g.element);
            root.appendChild(found.first());
        }
        for (QDomElement& e : found)
            writeFields(e, g.fields);
    }
}

void updateLists(QDomDocument& doc, QDomElement& root, const SettingsTable& table) {
    for (const SettingsList& l : table.lists) {
        const QStringList keys = l.keys();
        QSet<QString> written;
        for (QDomElement e : childElements(root, l.element)) {
            const QString key = l.resolveKey(e.attribute(l.keyAttribute));
            if (key.isEmpty())
                continue; // skipped on reading, so kept as it is
            if (!keys.contains(key)) {
                root.removeChild(e); // the entry is gone
                continue;
            }
            e.setAttribute(l.keyAttribute, key);
            writeFields(e, l.fields(key));
            written.insert(key);
        }
        for (const QString& key : keys) {
            if (written.contains(key))
                continue;
            QDomElement e = doc.createElement(l.element);
            e.setAttribute(l.keyAttribute, key);
            writeFields(e, l.fields(key));
            root.appendChild(e);
        }
    }
}

// A document holding only the table's root.
QDomDocument newDocument(const SettingsTable& table) {
    QDomDocument doc;
    doc.appendChild(doc.createElement(table.root));
    return doc;
}

// The table's values in `doc` (its root is the table's), as the bytes of the file: UTF-8, one
// blank of indentation per level.
QByteArray serialise(QDomDocument& doc, const SettingsTable& table) {
    QDomElement root = doc.documentElement();
    updateGroups(doc, root, table);
    updateLists(doc, root, table);
    return doc.toByteArray(1);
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
    QDomDocument doc;
    const boundedxml::ReadResult read = boundedxml::readFile(path, &doc);
    if (read.status == boundedxml::ReadStatus::NoFile || read.status == boundedxml::ReadStatus::NotRegular) {
        qDebug() << msg.openFailed << read.error << path;
        return LoadResult::NoFile;
    }
    if (!read.ok()) {
        qDebug() << msg.malformed << readProblem(read) << path;
        return LoadResult::Malformed;
    }
    const QDomElement root = doc.documentElement();
    if (root.tagName() != table.root) {
        qDebug() << msg.loaded << path;
        return LoadResult::OtherRoot;
    }
    for (QDomNode n = root.firstChild(); !n.isNull(); n = n.nextSibling()) {
        const QDomElement e = n.toElement();
        if (e.isNull())
            continue;
        if (const SettingsGroup* g = groupNamed(table, e.tagName())) {
            readFields(e, g->fields, table.missing);
        } else if (const SettingsList* l = listNamed(table, e.tagName())) {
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
    // One tree per save: the current file when it reads with the table's root, else a new one.
    QDomDocument doc;
    const bool keep = readPrevious(path, table.root, &doc);
    // A file that is there but cannot be the starting point of a save (not well-formed, past the
    // reader's bounds, another root, not readable) may still hold the user's settings in a form
    // this program does not read: it is kept beside the new one unless it cannot be copied.
    if (!keep && !keepUnreadableCopy(path)) {
        qDebug() << msg.writeFailed << path;
        return false;
    }
    if (!keep)
        doc = newDocument(table);
    QByteArray bytes = serialise(doc, table);
    // The content kept from the old file must not make a file that the next start refuses (the
    // indentation the writer adds to every nested level, or what the parser expanded, can take
    // it past the bounds); the settings are then written alone and the old file is kept beside
    // them. The check builds no tree.
    if (keep && !boundedxml::readBytes(bytes, nullptr).ok()) {
        qDebug() << "settings: the file's other content cannot be kept" << path;
        if (!keepUnreadableCopy(path)) {
            qDebug() << msg.writeFailed << path;
            return false;
        }
        doc = newDocument(table);
        bytes = serialise(doc, table);
    }

    // The save makes the folder where it is missing.
    if (!saveFileAtomically(path, bytes)) {
        qDebug() << msg.writeFailed << path;
        return false;
    }
    qDebug() << msg.saved << path;
    return true;
}

} // namespace settings
