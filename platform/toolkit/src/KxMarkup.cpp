// KxMarkup on pugixml: the three cursor positions are node handles into
// the document.
#include <toolkit/KxMarkup.h>

#include <stream/KxByteArray.h>
#include <stream/KxFileStream.h>

#include <pugixml.hpp>

#include <QByteArray>
#include <QTextCodec>

#include <algorithm>
#include <cctype>
#include <sstream>
#include <string>

namespace {

// The encoding named by the XML declaration at the start of the bytes, in
// upper case; empty when there is none.
std::string DeclaredEncoding(const char* data, std::size_t size)
{
    // Only the first 200 bytes are searched, so a declaration whose encoding lies further on
    // counts as none.
    const std::string head(data, std::min<std::size_t>(size, 200));
    // rfind with position 0 tests for a prefix. A byte-order mark or whitespace before "<?xml"
    // also means no declaration.
    if (head.rfind("<?xml", 0) != 0)
        return std::string();
    const std::size_t end = head.find("?>");
    const std::size_t at = head.find("encoding");
    if (end == std::string::npos || at == std::string::npos || at > end)
        return std::string();
    // The value may be quoted with either ' or ". The closing quote must match the opening one and
    // come before "?>".
    const std::size_t open = head.find_first_of("\"'", at);
    if (open == std::string::npos || open > end)
        return std::string();
    const std::size_t close = head.find(head[open], open + 1);
    if (close == std::string::npos || close > end)
        return std::string();
    std::string name = head.substr(open + 1, close - open - 1);
    // Upper-casing makes the later name comparison case-blind: encoding='gbk' yields "GBK".
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::toupper(c); });
    return name;
}

// Profiles written by Chinese editions of other tools declare GBK or GB2312;
// their bytes become UTF-8 so that file names in them survive. GB18030 reads
// both, as every GB2312 and GBK text is GB18030 text too.
bool DecodeChineseEncoding(const char* data, std::size_t size, std::string& utf8)
{
    const std::string encoding = DeclaredEncoding(data, size);
    if (encoding != "GBK" && encoding != "GB2312" && encoding != "GB18030" && encoding != "CP936")
        return false;
    // All four accepted names are decoded with the one GB18030 codec.
    QTextCodec* codec = QTextCodec::codecForName("GB18030");
    if (!codec)
        return false;
    // The whole buffer is converted, declaration included, so the decoded text still names the old
    // encoding until Parse rewrites it.
    utf8 = codec->toUnicode(data, static_cast<int>(size)).toUtf8().toStdString();
    return true;
}

std::string Utf8(const NerqUnicodeString& text)
{
    return text.ToStd();
}

NerqUnicodeString Unicode(const std::string& text)
{
    NerqUnicodeString result;
    result.FromStd(text);
    return result;
}

// The next element after `after` among parent's children (from the first
// when `after` is null) whose name is name, or any when name is empty.
pugi::xml_node NextElement(pugi::xml_node parent, pugi::xml_node after, const std::string& name)
{
    // The search starts after `after`, or at the first child when `after` is null. Text, comment
    // and declaration nodes are skipped.
    for (pugi::xml_node node = after ? after.next_sibling() : parent.first_child(); node; node = node.next_sibling()) {
        if (node.type() == pugi::node_element && (name.empty() || name == node.name()))
            return node;
    }
    return pugi::xml_node();
}

NerqUnicodeString DataOf(pugi::xml_node element)
{
    std::string text;
    // Text and CDATA children are concatenated and comments are ignored. Any element child makes
    // the result empty, and a null node has no children, so it yields "" too.
    for (pugi::xml_node node = element.first_child(); node; node = node.next_sibling()) {
        if (node.type() == pugi::node_element)
            return NerqUnicodeString();
        if (node.type() == pugi::node_pcdata || node.type() == pugi::node_cdata)
            text += node.value();
    }
    return Unicode(text);
}

NerqUnicodeString Print(pugi::xml_node node)
{
    if (!node)
        return NerqUnicodeString();
    std::ostringstream out;
    // Printed with tab indentation as UTF-8.
    node.print(out, "\t", pugi::format_default, pugi::encoding_utf8);
    return Unicode(out.str());
}

bool SetAttribOf(pugi::xml_node element, const NerqUnicodeString& name, const NerqUnicodeString& value)
{
    // An empty name is refused. An existing attribute is overwritten in place; otherwise a new one
    // is appended at the end of the element's attribute list.
    if (!element || name.IsEmpty())
        return false;
    const std::string key = Utf8(name);
    pugi::xml_attribute attribute = element.attribute(key.c_str());
    if (!attribute)
        attribute = element.append_attribute(key.c_str());
    return attribute.set_value(Utf8(value).c_str());
}

} // namespace

// parent is never null once constructed: it is the document node or an element. A null main or
// child means that position is unset.
struct KxMarkup::Impl {
    pugi::xml_document doc;
    pugi::xml_node parent;
    pugi::xml_node main;
    pugi::xml_node child;

    bool Parse(const void* data, std::size_t size)
    {
        std::string decoded;
        const bool chinese = DecodeChineseEncoding(static_cast<const char*>(data), size, decoded);
        // parse_declaration keeps the XML declaration as a node, so the encoding fix-up below and
        // SetEncoding can reach it. Decoded GB text is parsed as UTF-8; any other input is left to
        // pugixml's detection.
        const pugi::xml_parse_result result =
            chinese ? doc.load_buffer(decoded.data(), decoded.size(), pugi::parse_default | pugi::parse_declaration,
                                      pugi::encoding_utf8)
                    : doc.load_buffer(data, size, pugi::parse_default | pugi::parse_declaration, pugi::encoding_auto);
        // A failed parse leaves an empty document, as Load and SetDoc promise.
        if (!result)
            doc.reset();
        // The document now holds UTF-8, and says so when written again.
        if (result && chinese)
            doc.first_child().attribute("encoding").set_value("UTF-8");
        // Positions are reset on success and failure alike, so no handle into the replaced
        // document survives.
        parent = doc;
        main = child = pugi::xml_node();
        return static_cast<bool>(result);
    }

    std::string Text() const
    {
        std::ostringstream out;
        doc.save(out, "\t", pugi::format_default, pugi::encoding_utf8);
        return out.str();
    }
};

KxMarkup::KxMarkup() : m(new Impl)
{
    // Starting at the document node lets FindElem and AddElem work on a new, empty document.
    m->parent = m->doc;
}

KxMarkup::~KxMarkup() = default;

bool KxMarkup::Load(const NerqUnicodeString& path)
{
    KxFileStream file;
    KxByteArray bytes;
    // The file is read whole, using its length. On failure, parsing an empty buffer fails and so
    // empties the document, matching the failure path of LoadBytes.
    if (!file.Open(path, KxFileStream::Read) || !file.LoadByteArray(bytes, file.GetLength())) {
        m->Parse("", 0);
        return false;
    }
    return LoadBytes(bytes.GetData(), bytes.GetSize());
}

bool KxMarkup::LoadBytes(const void* bytes, std::size_t size)
{
    return m->Parse(bytes, size);
}

bool KxMarkup::Save(const NerqUnicodeString& path) const
{
    const std::string text = m->Text();
    KxFileStream file;
    if (!file.Open(path, KxFileStream::Write))
        return false;
    const bool written = file.Save(text.data(), text.size());
    // Close is checked as well, since a write failure may only be reported there.
    return file.Close() && written;
}

bool KxMarkup::SetDoc(const NerqUnicodeString& text)
{
    const std::string bytes = Utf8(text);
    return m->Parse(bytes.data(), bytes.size());
}

NerqUnicodeString KxMarkup::GetDoc() const
{
    return Unicode(m->Text());
}

bool KxMarkup::SetEncoding(int charset)
{
    if (charset != CharsetUtf8)
        return false;
    // A declaration is recognised only as the document's first node; otherwise a new one with
    // version 1.0 is put in front.
    pugi::xml_node declaration = m->doc.first_child();
    if (declaration.type() != pugi::node_declaration) {
        declaration = m->doc.prepend_child(pugi::node_declaration);
        declaration.append_attribute("version") = "1.0";
    }
    pugi::xml_attribute encoding = declaration.attribute("encoding");
    if (!encoding)
        encoding = declaration.append_attribute("encoding");
    return encoding.set_value("UTF-8");
}

bool KxMarkup::FindElem(const NerqUnicodeString& name)
{
    // With no main position, the search starts at the parent's first element; at document level
    // that is the root element.
    const pugi::xml_node found = NextElement(m->parent, m->main, Utf8(name));
    if (!found)
        return false;
    m->main = found;
    m->child = pugi::xml_node();
    return true;
}

bool KxMarkup::FindChildElem(const NerqUnicodeString& name)
{
    // Without a main position, the first element of the parent is taken as main position first. If
    // there is none, nothing changes.
    if (!m->main && !FindElem())
        return false;
    const pugi::xml_node found = NextElement(m->main, m->child, Utf8(name));
    if (!found)
        return false;
    m->child = found;
    return true;
}

bool KxMarkup::IntoElem()
{
    if (!m->main)
        return false;
    m->parent = m->main;
    // main may become null here when there was no child, so the next FindElem starts at the first
    // element inside.
    m->main = m->child;
    m->child = pugi::xml_node();
    return true;
}

bool KxMarkup::OutOfElem()
{
    // Only an element parent can be left. When parent is the document node, there is no level
    // above.
    if (m->parent.type() != pugi::node_element)
        return false;
    m->child = m->main;
    m->main = m->parent;
    m->parent = m->parent.parent();
    return true;
}

void KxMarkup::ResetPos()
{
    m->parent = m->doc;
    m->main = m->child = pugi::xml_node();
}

void KxMarkup::ResetMainPos()
{
    // Clearing main also clears child, because a child position only has meaning below a main one.
    m->main = m->child = pugi::xml_node();
}

void KxMarkup::ResetChildPos()
{
    m->child = pugi::xml_node();
}

NerqUnicodeString KxMarkup::GetTagName() const
{
    // pugixml gives "" as the name of a null node, so without a main position this returns an
    // empty string.
    return Unicode(m->main.name());
}

NerqUnicodeString KxMarkup::GetChildTagName() const
{
    return Unicode(m->child.name());
}

NerqUnicodeString KxMarkup::GetData() const
{
    return DataOf(m->main);
}

NerqUnicodeString KxMarkup::GetChildData() const
{
    return DataOf(m->child);
}

NerqUnicodeString KxMarkup::GetAttrib(const NerqUnicodeString& name) const
{
    // A missing attribute, or no main position, yields an empty value.
    return Unicode(m->main.attribute(Utf8(name).c_str()).value());
}

NerqUnicodeString KxMarkup::GetChildAttrib(const NerqUnicodeString& name) const
{
    return Unicode(m->child.attribute(Utf8(name).c_str()).value());
}

bool KxMarkup::SetAttrib(const NerqUnicodeString& name, const NerqUnicodeString& value)
{
    return SetAttribOf(m->main, name, value);
}

bool KxMarkup::SetChildAttrib(const NerqUnicodeString& name, const NerqUnicodeString& value)
{
    return SetAttribOf(m->child, name, value);
}

NerqUnicodeString KxMarkup::GetSubDoc() const
{
    return Print(m->main);
}

NerqUnicodeString KxMarkup::GetChildSubDoc() const
{
    return Print(m->child);
}

bool KxMarkup::AddElem(const NerqUnicodeString& name, const NerqUnicodeString& data, bool asChild)
{
    if (name.IsEmpty())
        return false;
    pugi::xml_node added;
    if (asChild) {
        if (!m->main)
            return false;
        // The new child goes right after the child position, or becomes the last child when there
        // is none.
        added = m->child ? m->main.insert_child_after(pugi::node_element, m->child)
                         : m->main.append_child(pugi::node_element);
    } else {
        // At document level only one element is allowed, so a second root is refused before
        // anything is inserted.
        if (m->parent.type() == pugi::node_document && m->doc.document_element())
            return false;
        added = m->main ? m->parent.insert_child_after(pugi::node_element, m->main)
                        : m->parent.append_child(pugi::node_element);
    }
    if (!added)
        return false;
    added.set_name(Utf8(name).c_str());
    // With empty data no text node is added, so the element is written as an empty tag.
    if (!data.IsEmpty())
        added.append_child(pugi::node_pcdata).set_value(Utf8(data).c_str());
    if (asChild) {
        m->child = added;
    } else {
        m->main = added;
        // Moving the main position clears the child position, just as FindElem does.
        m->child = pugi::xml_node();
    }
    return true;
}

bool KxMarkup::AddChildElem(const NerqUnicodeString& name, const NerqUnicodeString& data)
{
    return AddElem(name, data, true);
}
