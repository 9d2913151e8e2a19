#include "BoundedXml.h"

#include <QDomDocument>
#include <QFile>
#include <QXmlStreamReader>

#include "RegularFile.h"

namespace boundedxml {

namespace {

ReadResult failure(ReadStatus status, const QString& error, qint64 line = 0, qint64 column = 0) {
    ReadResult r;
    r.status = status;
    r.error = error;
    r.line = line;
    r.column = column;
    return r;
}

ReadResult failure(ReadStatus status, const QString& error, const QXmlStreamReader& in) {
    return failure(status, error, in.lineNumber(), in.columnNumber());
}

// The stream reader both passes use: the bytes must give the same nodes to the check as to the
// tree.
void prepare(QXmlStreamReader& in) {
    in.setNamespaceProcessing(false);
}

// Walks the bytes one token at a time, keeping only counts, and stops at the first bound passed.
// Everything the tree would hold is counted as it comes from the reader, after entities are
// expanded: blank text the tree drops and the declarations of the document type included.
ReadResult scan(const QByteArray& bytes) {
    QXmlStreamReader in(bytes);
    prepare(in);
    int depth = 0;
    qint64 nodes = 0;
    qint64 characters = 0;
    while (!in.atEnd()) {
        qint64 addedNodes = 1;
        qint64 addedCharacters = 0;
        switch (in.readNext()) {
        case QXmlStreamReader::StartElement: {
            if (++depth > MaxDepth)
                return failure(ReadStatus::TooDeep,
                               QStringLiteral("elements nested deeper than %1").arg(MaxDepth), in);
            addedCharacters = in.qualifiedName().size();
            const QXmlStreamAttributes attributes = in.attributes();
            for (const QXmlStreamAttribute& a : attributes)
                addedCharacters += a.qualifiedName().size() + a.value().size();
            addedNodes += attributes.size();
            break;
        }
        case QXmlStreamReader::EndElement:
            --depth;
            continue;
        case QXmlStreamReader::Characters:
        case QXmlStreamReader::Comment:
            addedCharacters = in.text().size();
            break;
        case QXmlStreamReader::ProcessingInstruction:
            addedCharacters = in.processingInstructionTarget().size() + in.processingInstructionData().size();
            break;
        case QXmlStreamReader::DTD:
            addedCharacters = in.text().size();
            addedNodes += in.entityDeclarations().size() + in.notationDeclarations().size();
            break;
        case QXmlStreamReader::EntityReference: // one declared outside the file, kept unexpanded
            addedCharacters = in.name().size();
            break;
        default: // start and end of the document, errors (reported after the loop)
            continue;
        }
        nodes += addedNodes;
        characters += addedCharacters;
        if (nodes > MaxNodes || characters > MaxFileBytes)
            return failure(
                ReadStatus::TooLarge,
                QStringLiteral("more than %1 nodes or %2 characters").arg(MaxNodes).arg(MaxFileBytes), in);
    }
    if (in.hasError())
        return failure(ReadStatus::Malformed, in.errorString(), in);
    return ReadResult();
}

ReadResult tooLargeFile(qint64 size) {
    return failure(ReadStatus::TooLarge,
                   QStringLiteral("%1 bytes, more than %2").arg(size).arg(MaxFileBytes));
}

// A character that XML 1.0 cannot hold, not even as a character reference.
bool unwritable(QChar c) {
    const ushort u = c.unicode();
    return (u < 0x20 && u != '\t' && u != '\n' && u != '\r') || u == 0xFFFE || u == 0xFFFF;
}

} // namespace

ReadResult readBytes(const QByteArray& bytes, QDomDocument* doc) {
    if (doc)
        *doc = QDomDocument();
    if (bytes.size() > MaxFileBytes)
        return tooLargeFile(bytes.size());
    ReadResult r = scan(bytes);
    if (!r.ok() || !doc)
        return r;
    QXmlStreamReader in(bytes);
    prepare(in);
    QString error;
    int line = 0;
    int column = 0;
    if (!doc->setContent(&in, false, &error, &line, &column)) {
        *doc = QDomDocument();
        return failure(ReadStatus::Malformed, error, line, column);
    }
    return r;
}

ReadResult readFile(const QString& path, QDomDocument* doc) {
    if (doc)
        *doc = QDomDocument();
    QFile file;
    const regularfile::OpenResult opened = regularfile::openForReading(file, path);
    if (opened.status == regularfile::Status::NotRegular)
        return failure(ReadStatus::NotRegular, opened.error);
    if (!opened.ok())
        return failure(ReadStatus::NoFile, opened.error);
    // Refused by its size before any of it is read.
    if (file.size() > MaxFileBytes)
        return tooLargeFile(file.size());
    // One byte more than its size: a file that grew meanwhile reads as cut short, not as more.
    // One whose reads would wait (a link to a kernel's trace pipe) gives nothing, as one that
    // cannot be opened.
    QByteArray bytes;
    QString why;
    switch (regularfile::readAtMost(file, file.size() + 1, &bytes, &why)) {
    case regularfile::Reading::WouldWait:
        return failure(ReadStatus::NoFile, why);
    case regularfile::Reading::Failed:
        return failure(ReadStatus::Malformed, why);
    case regularfile::Reading::Read:
        break;
    }
    return readBytes(bytes, doc);
}

QString writableText(const QString& text) {
    QString out = text;
    for (int i = 0; i < out.size(); ++i) {
        const QChar c = out.at(i);
        if (c.isHighSurrogate() && i + 1 < out.size() && out.at(i + 1).isLowSurrogate())
            ++i;
        else if (c.isSurrogate() || unwritable(c))
            out[i] = QChar(QChar::ReplacementCharacter);
    }
    return out;
}

} // namespace boundedxml
