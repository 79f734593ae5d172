// XML reader and writer with a cursor, as the cache profiles are read and
// written: a parent element, a main position below it and a child position
// below the main one. Element names match literally, prefix included
// ("qrl:Position" is not "Position").
//
// After Load or SetDoc there is no main position; the first FindChildElem
// then takes the root element as main position and searches its children.
// A search looks only at the elements after the one found last at its
// level, and a search that finds nothing leaves every position as it was.
#pragma once

#include <base/NerqUnicodeString.h>

#include <cstddef>
#include <memory>

class KxMarkup {
public:
    // The character-set value of UTF-8, the only encoding written.
    static constexpr int CharsetUtf8 = 250;

    KxMarkup();
    ~KxMarkup();
    KxMarkup(const KxMarkup&) = delete;
    KxMarkup& operator=(const KxMarkup&) = delete;

    // Replaces the document with the file's; false (and an empty document)
    // when it cannot be read or is not well-formed XML. A document declared
    // as GBK, GB2312 or GB18030 is decoded and held (and saved) as UTF-8.
    bool Load(const NerqUnicodeString& path);
    // The same for the bytes of a file already in memory.
    bool LoadBytes(const void* bytes, std::size_t size);
    // Writes the document, indented; false when the file could not be
    // written completely.
    bool Save(const NerqUnicodeString& path) const;
    // Replaces the document with the given text; false as for Load.
    bool SetDoc(const NerqUnicodeString& text);
    // The whole document as text.
    NerqUnicodeString GetDoc() const;
    // Declares the document's character set in its XML declaration. Only
    // CharsetUtf8 is known; any other value is refused and changes nothing.
    bool SetEncoding(int charset);

    // Next element after the main position among the parent's children
    // (any element when name is empty); it becomes the main position and
    // the child position is cleared.
    bool FindElem(const NerqUnicodeString& name = NerqUnicodeString());
    // Next child element of the main position after the child position
    // (any when name is empty); it becomes the child position.
    bool FindChildElem(const NerqUnicodeString& name = NerqUnicodeString());
    // The main position becomes the parent and the child position the main
    // one (none when there was no child); false without a main position.
    bool IntoElem();
    // Back up one level: the parent becomes the main position and the old
    // main position the child position; false at the top.
    bool OutOfElem();
    // Back to the state after Load: no main or child position.
    void ResetPos();
    // The next FindElem starts at the first element of the parent.
    void ResetMainPos();
    // The next FindChildElem starts at the first child again.
    void ResetChildPos();

    NerqUnicodeString GetTagName() const;
    NerqUnicodeString GetChildTagName() const;
    // The text of the main (child) element, entities decoded; "" for an
    // element that holds elements.
    NerqUnicodeString GetData() const;
    NerqUnicodeString GetChildData() const;
    NerqUnicodeString GetAttrib(const NerqUnicodeString& name) const;
    NerqUnicodeString GetChildAttrib(const NerqUnicodeString& name) const;
    bool SetAttrib(const NerqUnicodeString& name, const NerqUnicodeString& value);
    bool SetChildAttrib(const NerqUnicodeString& name, const NerqUnicodeString& value);
    // The main (child) element with everything in it, as XML text.
    NerqUnicodeString GetSubDoc() const;
    NerqUnicodeString GetChildSubDoc() const;

    // Adds an element with the given text after the main position (as the
    // last when there is none); it becomes the main position. With asChild
    // it is added below the main position, after the child position (as the
    // last child when there is none), and becomes the child position. A
    // document has one root element: a second one is refused.
    bool AddElem(const NerqUnicodeString& name, const NerqUnicodeString& data = NerqUnicodeString(),
                 bool asChild = false);
    bool AddChildElem(const NerqUnicodeString& name, const NerqUnicodeString& data = NerqUnicodeString());

private:
    struct Impl;
    std::unique_ptr<Impl> m;
};
