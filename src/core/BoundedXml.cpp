#include "BoundedXml.h"

#include <QCryptographicHash>
#include <QDomDocument>
#include <QFile>
#include <QXmlStreamReader>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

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

// What closes a record after its document and SHA-256.
const char kRecordEnd[] = " -->";
constexpr int kMarkLength = int(sizeof SavingMark) - 1;
constexpr int kDigestLength = 64;
// The most times a file is read while it is cut or grows meanwhile.
constexpr int kReadTries = 3;

QByteArray digest(const QByteArray& document) {
    return QCryptographicHash::hash(document, QCryptographicHash::Sha256).toHex();
}

// `bytes` without the blanks and zero bytes at their end.
QByteArray blanksCut(const QByteArray& bytes) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\0'; };
    int end = bytes.size();
    while (end > 0 && blank(bytes.at(end - 1)))
        --end;
    return bytes.left(end);
}

// Whether `tail`, from a mark to the end of the file (its blanks cut), is a whole record: its
// document in `document`. One cut short, or with a piece missing (blanks or zero bytes where a
// power cut left them), fails its base64 or its digest.
bool wholeRecord(const QByteArray& tail, QByteArray* document) {
    const int end = int(sizeof kRecordEnd) - 1;
    if (!tail.endsWith(kRecordEnd) || tail.size() < kMarkLength + kDigestLength + 1 + end)
        return false;
    const QByteArray body = tail.mid(kMarkLength, tail.size() - kMarkLength - end);
    const int space = body.size() - kDigestLength - 1;
    if (body.at(space) != ' ')
        return false;
    const QByteArray::FromBase64Result decoded =
        QByteArray::fromBase64Encoding(body.left(space), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || digest(*decoded) != body.mid(space + 1))
        return false;
    *document = *decoded;
    return true;
}

// Whether `bytes`, what follows a mark, are what a record leaves there, whole, cut short or with
// pieces missing: base64, a digest in hexadecimal digits, the comment's end, blanks and zero bytes.
bool recordLike(const QByteArray& bytes) {
    for (const char c : bytes)
        if (!(c == '\0' || std::isalnum(uchar(c)) || std::strchr("+/= ->\t\r\n", c)))
            return false;
    return true;
}

// `front` without the beginning of a mark that ends it (a kill can cut a write inside a page where
// what is written is not in memory), nor the blanks and zero bytes before that: no document
// ends so.
QByteArray markCut(const QByteArray& front) {
    for (int length = kMarkLength - 1; length > 0; --length)
        if (front.endsWith(QByteArray(SavingMark, length)))
            return blanksCut(front.left(front.size() - length));
    return front;
}

// The document that the bytes of a file hold, what a save written into the file left included:
// going back from the file's end through the records there, the document of the first that is
// whole; else what stands before them all (records and marks cut short, and blanks and zero bytes
// at the end, passed over) where that reads. A mark followed by anything else is the document's
// own (in a comment of its own), and ends the going back. Each byte is looked at a bounded number
// of times, however many records stand there.
QByteArray documentOf(const QByteArray& file) {
    const QByteArray blanksOff = blanksCut(file);
    if (!file.contains(SavingMark) && !file.endsWith('\0') && markCut(blanksOff).size() == blanksOff.size())
        return file;
    int end = file.size();
    while (end >= kMarkLength) {
        const int mark = file.lastIndexOf(SavingMark, end - kMarkLength);
        if (mark < 0)
            break;
        const QByteArray tail = file.mid(mark, end - mark);
        if (!recordLike(tail.mid(kMarkLength)))
            break;
        QByteArray saved;
        if (wholeRecord(blanksCut(tail), &saved))
            return saved;
        end = mark;
    }
    const QByteArray front = markCut(blanksCut(file.left(end)));
    return readBytes(front, nullptr).ok() ? front : file;
}

} // namespace

QByteArray savingRecord(const QByteArray& document) {
    return SavingMark + document.toBase64() + ' ' + digest(document) + kRecordEnd + '\n';
}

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
    QByteArray bytes;
    for (int tries = 1;; ++tries) {
        // Refused by its size before any of it is read.
        struct stat st {};
        if (::fstat(file.handle(), &st) != 0)
            return failure(ReadStatus::Malformed, QString::fromLocal8Bit(std::strerror(errno)));
        if (st.st_size > MaxFileBytes)
            return tooLargeFile(st.st_size);
        if (tries > 1 && ::lseek(file.handle(), 0, SEEK_SET) != 0)
            break; // what was read stays
        // One byte more than its size: a file that grew meanwhile reads as cut short, not as
        // more. One whose reads would wait (a link to a kernel's trace pipe) gives nothing, as
        // one that cannot be opened.
        QString why;
        switch (regularfile::readAtMost(file, st.st_size + 1, &bytes, &why)) {
        case regularfile::Reading::WouldWait:
            return failure(ReadStatus::NoFile, why);
        case regularfile::Reading::Failed:
            return failure(ReadStatus::Malformed, why);
        case regularfile::Reading::Read:
            break;
        }
        // Cut or grown while it was read (a save written into the file ending or beginning), it
        // may have given a part of what it held and a part of what it holds: read again.
        if (bytes.size() == st.st_size || tries == kReadTries)
            break;
    }
    return readBytes(documentOf(bytes), doc);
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
