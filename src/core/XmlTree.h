// The XML settings files' reader and writer: a small document tree, read within fixed bounds.
//
// A settings file is a root and one level of elements, a few kilobytes at most; but a file on
// disk can hold anything. An element nested tens of thousands deep overflows the stack of a
// recursive parser, and a large file costs memory many times its size. So every settings file
// is read here, within bounds far beyond anything the program writes: the file's size is checked
// before a byte of it is read, the parse is a stream that stops at the first element past the
// depth bound, and the tree may not grow past the size bound through entity expansion or
// attribute defaults either. A file past a bound is refused like a malformed one.
//
// The tree keeps everything the parser reports: elements with their attributes in order, text
// (blanks and line ends included), CDATA sections, comments, processing instructions and the
// document type. A file written back from it changes only where the program changed the tree:
// the writer adds no indentation of its own to content it read, and the text of a document
// written from a tree that was read is about as long as the file it was read from.
#pragma once

#include <QByteArray>
#include <QPair>
#include <QString>
#include <QVector>

#include <vector>

namespace xmltree {

// Largest settings file read, in bytes; also the most characters the tree may hold.
constexpr qint64 MaxFileBytes = 1024 * 1024;
// Deepest element nesting read (the root is at depth 1).
constexpr int MaxDepth = 64;
// Most nodes (elements, texts, comments) a tree may hold: the program's files have a few dozen,
// and a file within the size bound whose nodes are not tiny has fewer; entities that multiply
// elements stop here.
constexpr qint64 MaxNodes = 128 * 1024;

struct Node {
    enum class Kind {
        Element,
        Text,
        CData,
        Comment,
        Instruction,     // a processing instruction
        DocType,         // the whole document type declaration
        EntityReference, // an entity the parser could not expand (declared outside the file)
    };
    using Attribute = QPair<QString, QString>; // name, value

    Kind kind = Kind::Element;
    QString name; // element: its name; instruction: the target; entity reference: the entity
    QString text; // text, CDATA, comment: the text; instruction: its data; doc type: the declaration
    QVector<Attribute> attributes; // element: in document order
    std::vector<Node> children;    // element: its content in document order

    static Node element(const QString& name);
    static Node textNode(const QString& text);

    bool isElement() const { return kind == Kind::Element; }
    // Text of blanks, tabs and line ends only.
    bool isWhitespace() const;
    bool hasAttribute(const QString& attribute) const;
    // The value of the attribute, empty when the element has none of that name.
    QString attribute(const QString& attribute) const;
    // Sets the first attribute of that name, or adds it after the others.
    void setAttribute(const QString& attribute, const QString& value);
    // Adds a child element, placed as the parent's children are laid out: when they stand on
    // lines of their own (the parent's content ends in blanks), the new one gets a line of its
    // own before that end, indented like the first child element; otherwise it is added directly.
    Node& appendElement(const QString& elementName);
    // Removes the child at `index` and the blanks that lead up to it, so that its line goes too.
    void removeChild(int index);
};

struct Document {
    // The top level: the root element and the comments, instructions and document type around it.
    std::vector<Node> nodes;

    // A document holding only an empty root `name`, laid out one element per line.
    static Document withRoot(const QString& name);

    Node* root();
    const Node* root() const;
};

enum class ReadStatus {
    Ok,
    NoFile,    // cannot be opened
    TooLarge,  // the file or the tree it would give is past the size bounds
    TooDeep,   // an element past the depth bound
    Malformed, // not well-formed XML (an empty file included)
};

struct ReadResult {
    ReadStatus status = ReadStatus::Ok;
    QString error; // what was wrong, for a debug line
    qint64 line = 0;
    qint64 column = 0;
    bool ok() const { return status == ReadStatus::Ok; }
};

// Reads the file into `doc` (replacing what it held). On any result but Ok `doc` is left empty.
ReadResult readFile(const QString& path, Document* doc);
// The same for bytes in memory; a null `doc` only checks that the bytes would read.
ReadResult readBytes(const QByteArray& bytes, Document* doc);

// The document's text in UTF-8, without XML declaration, each top-level node on a line of its
// own. Characters that XML cannot hold (control characters, unpaired surrogates, U+FFFE, U+FFFF)
// are written as U+FFFD, so the text always reads back.
QByteArray write(const Document& doc);

// A text with every character that XML cannot hold replaced by U+FFFD: what it reads back as
// once written.
QString writableText(const QString& text);

} // namespace xmltree
