// Reading the XML settings files into a QDomDocument within fixed bounds.
//
// A settings file is a root and one level of elements, a few kilobytes at most; but a file on
// disk can hold anything. An element nested tens of thousands deep overflows the stack while
// the document is built, and a large file costs memory many times its size in the tree. So
// every settings file is read here, within bounds far beyond anything the program writes: the
// file's size is checked before a byte of it is read, then a streaming pass over the bytes that
// builds nothing stops at the first element past the depth bound and at the first node past the
// size bound (which is also where entities that expand, or attribute defaults that the
// document type adds, stop). Only bytes that pass are given to QDomDocument, through the same
// stream reader with the same settings, so the tree is built from exactly the nodes that were
// counted. A file past a bound is refused like a malformed one. What is not a regular file is
// never read: a FIFO would block the reader and a device would never end.
#pragma once

#include <QByteArray>
#include <QString>

class QDomDocument;

namespace boundedxml {

// Largest settings file read, in bytes; also the most characters its nodes may hold.
constexpr qint64 MaxFileBytes = 1024 * 1024;
// Deepest element nesting read (the root is at depth 1).
constexpr int MaxDepth = 64;
// Most nodes (elements, attributes, texts, comments, declarations) a document may hold: the
// program's files have a few dozen, and a file within the size bound whose nodes are not tiny
// has fewer; entities that multiply elements stop here.
constexpr qint64 MaxNodes = 128 * 1024;

enum class ReadStatus {
    Ok,
    NoFile,     // cannot be opened
    NotRegular, // a FIFO, a device, a socket or a folder: not opened at all (RegularFile.h)
    TooLarge,   // the file or the tree it would give is past the size bounds
    TooDeep,    // an element past the depth bound
    Malformed,  // not well-formed XML (an empty file included)
};

struct ReadResult {
    ReadStatus status = ReadStatus::Ok;
    QString error; // what was wrong, for a debug line
    qint64 line = 0;
    qint64 column = 0;
    bool ok() const { return status == ReadStatus::Ok; }
};

// Reads the file into `doc` (replacing what it held). On any result but Ok `doc` is left null.
// Namespaces are not processed; blank text between elements is dropped, as QDomDocument does.
//
// What a save written into the file itself leaves (see AtomicSave.h) is read as the settings it
// was saving or as those it was replacing, never as a mixture: a record at the file's end (see
// savingRecord) that is whole stands for the file, whatever is before it; one cut short (its mark
// too), and whatever follows it, is passed over, and so are zero bytes at the end (what a power
// cut can leave of a file that grew). A file read while it was cut or grew is read again, a few
// times.
ReadResult readFile(const QString& path, QDomDocument* doc);
// The same for bytes in memory; a null `doc` only checks that the bytes would read, without
// building a tree.
ReadResult readBytes(const QByteArray& bytes, QDomDocument* doc);

// The record a save written into the file itself puts at the file's end before it touches what
// is there, `document` whole: an XML comment, so that the file still reads as the document
// before it for any reader, that holds `document` in base64 and its SHA-256, so that one cut
// short or missing a piece is told from a whole one. It begins with SavingMark.
QByteArray savingRecord(const QByteArray& document);
constexpr char SavingMark[] = "<!--uwb-saving ";

// A text with every character that XML cannot hold (control characters other than tab and line
// ends, unpaired surrogates, U+FFFE, U+FFFF) replaced by U+FFFD. QDomDocument writes such
// characters as they are, which makes the whole file unreadable; a value set through this
// reads back as it is.
QString writableText(const QString& text);

} // namespace boundedxml
