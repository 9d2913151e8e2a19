/*
 * Reads XML bytes or a file into a Document, a tree of Nodes, and writes such a tree back out as
 * UTF-8 text. Reading goes readFile, then readBytes, then Reader. Reader turns each token into a
 * node and appends it to the innermost open element, or to the document's top level. Depth, node
 * count and total characters are all bounded. Writing walks the tree recursively, escaping as it
 * goes, and passes every text through writableText. The Node helpers keep the whitespace text
 * nodes that lay a file out on lines, so edited files keep their indentation.
 */
#include "XmlTree.h"

#include <QFile>
#include <QXmlStreamReader>

namespace xmltree {

namespace {

bool isBlank(QChar c) {
    return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n') || c == QLatin1Char('\r');
}

// A character that XML 1.0 cannot hold, not even as a character reference.
bool unwritable(QChar c) {
    // Control code units other than the four blanks, plus the two noncharacters; surrogates are
    // judged in writableText, where pairs are seen.
    const ushort u = c.unicode();
    return (u < 0x20 && !isBlank(c)) || u == 0xFFFE || u == 0xFFFF;
}

// Line and column stay 0 for failures not tied to a place in the text, such as the size checks.
ReadResult failure(ReadStatus status, const QString& error, qint64 line = 0, qint64 column = 0) {
    ReadResult r;
    r.status = status;
    r.error = error;
    r.line = line;
    r.column = column;
    return r;
}

// The parse: a stream of tokens, an open element at a time, so that nothing in it recurses.
class Reader {
public:
    Reader(const QByteArray& bytes, Document* doc) : m_in(bytes), m_doc(doc) {
        // Prefixes are not resolved, so names and xmlns attributes are kept exactly as written and
        // come back out the same.
        m_in.setNamespaceProcessing(false);
    }

    // Stops at the first token that take refuses. Error tokens fall to take's default case, so the
    // stream's own error is checked once the loop ends.
    ReadResult run() {
        while (!m_in.atEnd()) {
            const QXmlStreamReader::TokenType token = m_in.readNext();
            ReadResult r = take(token);
            if (!r.ok())
                return r;
        }
        if (m_in.hasError())
            return failure(ReadStatus::Malformed, m_in.errorString(), m_in.lineNumber(), m_in.columnNumber());
        return ReadResult();
    }

private:
    ReadResult take(QXmlStreamReader::TokenType token) {
        switch (token) {
        case QXmlStreamReader::StartElement: {
            // A start tag that would open the element past MaxDepth is refused, so m_open never
            // holds more than MaxDepth entries.
            if (m_depth + 1 > MaxDepth)
                return failure(ReadStatus::TooDeep, QStringLiteral("elements nested deeper than %1").arg(MaxDepth),
                               m_in.lineNumber(), m_in.columnNumber());
            Node e;
            e.name = m_in.qualifiedName().toString();
            // An element counts as one node; its size is its name plus the name and value of each
            // attribute kept.
            qint64 size = e.name.size();
            for (const QXmlStreamAttribute& a : m_in.attributes()) {
                // Defaults that the document type adds stay with the document type.
                if (a.isDefault())
                    continue;
                e.attributes.append({a.qualifiedName().toString(), a.value().toString()});
                size += e.attributes.last().first.size() + e.attributes.last().second.size();
            }
            if (!count(size))
                return tooLarge();
            ++m_depth;
            // Without a document only the checks and counts run; the pointer pushed is to the node
            // as stored in its parent.
            if (m_doc)
                m_open.push_back(&add(std::move(e)));
            return ReadResult();
        }
        case QXmlStreamReader::EndElement:
            // This pairs with the StartElement that pushed; a mismatched end tag arrives as an
            // error token instead.
            --m_depth;
            if (m_doc)
                m_open.pop_back();
            return ReadResult();
        case QXmlStreamReader::Characters:
            // Whitespace between tags arrives here too and is kept as Text nodes; appendElement
            // and removeChild depend on them for the layout.
            return leaf(m_in.isCDATA() ? Node::Kind::CData : Node::Kind::Text, QString(), m_in.text().toString());
        case QXmlStreamReader::Comment:
            return leaf(Node::Kind::Comment, QString(), m_in.text().toString());
        case QXmlStreamReader::ProcessingInstruction:
            return leaf(Node::Kind::Instruction, m_in.processingInstructionTarget().toString(),
                        m_in.processingInstructionData().toString());
        case QXmlStreamReader::DTD:
            return leaf(Node::Kind::DocType, QString(), m_in.text().toString());
        case QXmlStreamReader::EntityReference:
            // The entity is kept by name only and is written back as &name;.
            return leaf(Node::Kind::EntityReference, m_in.name().toString(), QString());
        default: // start and end of the document, errors (reported after the loop)
            return ReadResult();
        }
    }

    ReadResult leaf(Node::Kind kind, const QString& name, const QString& text) {
        // The bounds are checked even without a document, so readBytes(bytes, nullptr) refuses
        // exactly the inputs that a full read would.
        if (!count(name.size() + text.size()))
            return tooLarge();
        if (m_doc) {
            Node n;
            n.kind = kind;
            n.name = name;
            n.text = text;
            add(std::move(n));
        }
        return ReadResult();
    }

    Node& add(Node&& n) {
        // With nothing open, the node goes to the document's top level, as the root and any
        // comments or instructions around it do.
        std::vector<Node>& into = m_open.empty() ? m_doc->nodes : m_open.back()->children;
        into.push_back(std::move(n));
        return into.back();
    }

    // One more node of `size` characters; false once the tree is past its bounds.
    bool count(qint64 size) {
        m_characters += size;
        // The node is counted before the compare, so with a bound of N the Nth node passes and the
        // next one fails. Characters are UTF-16 units, held to the same number as the file's
        // bytes.
        return ++m_nodes <= MaxNodes && m_characters <= MaxFileBytes;
    }

    ReadResult tooLarge() const {
        return failure(ReadStatus::TooLarge,
                       QStringLiteral("more than %1 nodes or %2 characters").arg(MaxNodes).arg(MaxFileBytes),
                       m_in.lineNumber(), m_in.columnNumber());
    }

    QXmlStreamReader m_in;
    Document* m_doc;
    // The open elements, innermost last. Only the innermost one's children grow, so the
    // pointers to the ones around it stay valid.
    std::vector<Node*> m_open;
    // Depth is kept apart from m_open because m_open stays empty when no document is built.
    int m_depth = 0;
    qint64 m_nodes = 0;
    qint64 m_characters = 0;
};

// ---------------------------------------------------------------------------
// Writing
// ---------------------------------------------------------------------------

void appendText(QString& out, const QString& text) {
    // The "]]" test looks at the output, so a "]]" that ends the previous text node also gets the
    // ">" escaped. For example, "a]]>" comes out as "a]]&gt;".
    for (QChar c : writableText(text)) {
        if (c == QLatin1Char('&'))
            out += QLatin1String("&amp;");
        else if (c == QLatin1Char('<'))
            out += QLatin1String("&lt;");
        else if (c == QLatin1Char('>') && out.endsWith(QLatin1String("]]")))
            out += QLatin1String("&gt;"); // "]]>" may not stand in text
        else if (c == QLatin1Char('\r'))
            out += QLatin1String("&#13;"); // a raw one would read back as a line feed
        else
            out += c;
    }
}

void appendAttribute(QString& out, const Node::Attribute& a) {
    const QString value = writableText(a.second);
    // The quote the value holds fewer of: the file read had to escape at least as many.
    const QChar quote = value.count(QLatin1Char('\'')) < value.count(QLatin1Char('"')) ? QLatin1Char('\'')
                                                                                        : QLatin1Char('"');
    out += QLatin1Char(' ');
    out += a.first;
    out += QLatin1Char('=');
    out += quote;
    for (QChar c : value) {
        if (c == QLatin1Char('&'))
            out += QLatin1String("&amp;");
        else if (c == QLatin1Char('<'))
            out += QLatin1String("&lt;");
        else if (c == quote)
            out += quote == QLatin1Char('"') ? QLatin1String("&quot;") : QLatin1String("&apos;");
        // Blanks other than the space read back as spaces unless written as references.
        else if (c == QLatin1Char('\n'))
            out += QLatin1String("&#10;");
        else if (c == QLatin1Char('\r'))
            out += QLatin1String("&#13;");
        else if (c == QLatin1Char('\t'))
            out += QLatin1String("&#9;");
        else
            out += c;
    }
    out += quote;
}

void appendNode(QString& out, const Node& n) {
    switch (n.kind) {
    case Node::Kind::Element:
        out += QLatin1Char('<');
        out += n.name;
        for (const Node::Attribute& a : n.attributes)
            appendAttribute(out, a);
        // With no children the element is written self-closing, so <a></a> read in comes back as
        // <a/>.
        if (n.children.empty()) {
            out += QLatin1String("/>");
            return;
        }
        out += QLatin1Char('>');
        for (const Node& child : n.children)
            appendNode(out, child);
        out += QLatin1String("</");
        out += n.name;
        out += QLatin1Char('>');
        return;
    case Node::Kind::Text:
        appendText(out, n.text);
        return;
    case Node::Kind::CData: {
        QString text = writableText(n.text);
        // Splitting keeps "]]>" out of a section: "a]]>b" becomes <![CDATA[a]]]]><![CDATA[>b]]>,
        // which reads back as the same characters.
        text.replace(QLatin1String("]]>"), QLatin1String("]]]]><![CDATA[>"));
        out += QLatin1String("<![CDATA[") + text + QLatin1String("]]>");
        return;
    }
    case Node::Kind::Comment:
        out += QLatin1String("<!--") + writableText(n.text) + QLatin1String("-->");
        return;
    case Node::Kind::Instruction:
        out += QLatin1String("<?") + n.name;
        if (!n.text.isEmpty())
            out += QLatin1Char(' ') + writableText(n.text);
        out += QLatin1String("?>");
        return;
    case Node::Kind::DocType:
        // The reader's text for a DTD token is the whole declaration, so it is written back as it
        // was read.
        out += writableText(n.text);
        return;
    case Node::Kind::EntityReference:
        out += QLatin1Char('&') + n.name + QLatin1Char(';');
        return;
    }
}

} // namespace

// ---------------------------------------------------------------------------
// Nodes
// ---------------------------------------------------------------------------

Node Node::element(const QString& name) {
    Node n;
    n.name = name;
    return n;
}

Node Node::textNode(const QString& text) {
    Node n;
    n.kind = Kind::Text;
    n.text = text;
    return n;
}

// Empty text counts as whitespace; CDATA and other kinds never do.
bool Node::isWhitespace() const {
    if (kind != Kind::Text)
        return false;
    for (QChar c : text)
        if (!isBlank(c))
            return false;
    return true;
}

bool Node::hasAttribute(const QString& attribute) const {
    for (const Attribute& a : attributes)
        if (a.first == attribute)
            return true;
    return false;
}

QString Node::attribute(const QString& attribute) const {
    for (const Attribute& a : attributes)
        if (a.first == attribute)
            return a.second;
    return QString();
}

void Node::setAttribute(const QString& attribute, const QString& value) {
    for (Attribute& a : attributes) {
        if (a.first == attribute) {
            a.second = value;
            return;
        }
    }
    attributes.append({attribute, value});
}

Node& Node::appendElement(const QString& elementName) {
    const int last = int(children.size()) - 1;
    // If there is no trailing whitespace child there is no layout to follow, and the element
    // simply goes last.
    if (last < 0 || !children[size_t(last)].isWhitespace()) {
        children.push_back(element(elementName));
        return children.back();
    }
    // Laid out on lines: indent it like the first child element, or one blank deeper than the
    // closing tag when there is none yet.
    QString lead = children[size_t(last)].text + QLatin1Char(' ');
    for (size_t i = 0; i < children.size(); ++i) {
        if (children[i].isElement()) {
            // If the first element has no whitespace before it, lead is empty and the new element
            // goes in unindented.
            lead = i > 0 && children[i - 1].isWhitespace() ? children[i - 1].text : QString();
            break;
        }
    }
    auto at = children.begin() + last;
    if (!lead.isEmpty())
        at = children.insert(at, textNode(lead)) + 1;
    return *children.insert(at, element(elementName));
}

// The index counts text nodes too; an out-of-range index does nothing.
void Node::removeChild(int index) {
    if (index < 0 || size_t(index) >= children.size())
        return;
    children.erase(children.begin() + index);
    // The whitespace that indented the removed node goes with it. Removing <b/> from ["\n  ", a,
    // "\n  ", b, "\n"] leaves ["\n  ", a, "\n"].
    if (index > 0 && children[size_t(index - 1)].isWhitespace())
        children.erase(children.begin() + (index - 1));
}

Document Document::withRoot(const QString& name) {
    Document doc;
    Node root = Node::element(name);
    // The single newline lets appendElement lay the first child out on its own line.
    root.children.push_back(Node::textNode(QStringLiteral("\n")));
    doc.nodes.push_back(std::move(root));
    return doc;
}

// This is the first top-level element; comments, instructions and the doctype are passed over. It
// returns null for an empty document, such as one that failed to read.
Node* Document::root() {
    for (Node& n : nodes)
        if (n.isElement())
            return &n;
    return nullptr;
}

const Node* Document::root() const {
    for (const Node& n : nodes)
        if (n.isElement())
            return &n;
    return nullptr;
}

// ---------------------------------------------------------------------------
// Reading and writing
// ---------------------------------------------------------------------------

ReadResult readBytes(const QByteArray& bytes, Document* doc) {
    // The document is reset first, so any failure leaves it empty and never partly built.
    if (doc)
        *doc = Document();
    if (bytes.size() > MaxFileBytes)
        return failure(ReadStatus::TooLarge, QStringLiteral("%1 bytes, more than %2").arg(bytes.size()).arg(MaxFileBytes));
    Document built;
    // The parse goes into a local tree, which is moved into the caller's only when the whole input
    // was read without error.
    ReadResult r = Reader(bytes, doc ? &built : nullptr).run();
    if (r.ok() && doc)
        *doc = std::move(built);
    return r;
}

ReadResult readFile(const QString& path, Document* doc) {
    if (doc)
        *doc = Document();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return failure(ReadStatus::NoFile, file.errorString());
    // Refused by its size before any of it is read.
    if (file.size() > MaxFileBytes)
        return failure(ReadStatus::TooLarge, QStringLiteral("%1 bytes, more than %2").arg(file.size()).arg(MaxFileBytes));
    // One byte more than its size: a file that grew meanwhile reads as cut short, not as more.
    const QByteArray bytes = file.read(file.size() + 1);
    // If the file grew, the extra byte read can take a file of exactly MaxFileBytes past the
    // bound, and readBytes then refuses it.
    if (file.error() != QFileDevice::NoError)
        return failure(ReadStatus::Malformed, file.errorString());
    return readBytes(bytes, doc);
}

// Only top-level nodes get a newline after them. Inside elements the layout comes from the
// whitespace nodes, and an XML declaration read in is not kept as a node.
QByteArray write(const Document& doc) {
    QString out;
    for (const Node& n : doc.nodes) {
        appendNode(out, n);
        out += QLatin1Char('\n');
    }
    return out.toUtf8();
}

QString writableText(const QString& text) {
    QString out = text;
    for (int i = 0; i < out.size(); ++i) {
        const QChar c = out.at(i);
        // A valid pair is stepped over whole; a high surrogate with no low one after it, or a lone
        // low one, is replaced.
        if (c.isHighSurrogate() && i + 1 < out.size() && out.at(i + 1).isLowSurrogate())
            ++i;
        else if (c.isSurrogate() || unwritable(c))
            out[i] = QChar(QChar::ReplacementCharacter);
    }
    return out;
}

} // namespace xmltree
