#include "OsgbReadChecks.h"

#include "OsgPropertyStandIn.h"
#include "OsgbCompressors.h"
#include "OsgbExternalFiles.h"

#include <osg/Geometry>
#include <osgDB/FileNameUtils>
#include <osgDB/ObjectWrapper>
#include <osgDB/Registry>
#include <osgDB/Serializer>
#include <osgDB/StreamOperator>
#include <osgText/Text>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace {

// An object whose property is being read, with the longest chain of objects
// that property links it to so far.
struct ReadingObject
{
    const osg::Object* object;
    size_t linkedBelow;
};

// An object read, held until the read ends so that no other takes its address.
struct ObjectRead
{
    osg::ref_ptr<const osg::Object> held;
    size_t chain = 1;   // the most objects on a chain of links down from it, itself included
    size_t groups = 1;  // for a group, the most groups on a path down from it, itself included
};

struct CheckState
{
    bool active = false;
    const std::istream* file = nullptr;
    std::streamoff fileSize = 0;
    // The objects whose properties are being read, outermost first.
    std::vector<ReadingObject> reading;
    // The stream the library reads a compressed file from, and its end.
    const std::istream* other = nullptr;
    std::streamoff otherEnd = 0;
    // The first fault found: the library may add its own after it.
    std::string reason;
    std::string folder;
    std::string setFolder;
    std::vector<std::string> imagesLeftOut;
    // The objects read so far that link to others.
    std::unordered_map<const osg::Object*, ObjectRead> objectsRead;
    // The objects the file has named by a new id so far.
    size_t objectsNamed = 0;
};
thread_local CheckState tl_Checks;

// Far beyond the few levels of a tile, far within a thread's stack.
constexpr size_t kDeepestNesting = 256;
// Objects read inside objects: the library reads each by recursion, so a file
// nested deeper would run the thread out of stack before the scene's shape is
// checked. The deepest group's drawables, states and images lie a few levels
// below it.
constexpr size_t kDeepestReadNesting = 2 * kDeepestNesting;
const char* const kNestedTooDeep = "the scene is nested deeper than any tile";
// Objects in one tile: real tiles hold a few dozen, their geometries being
// large (the producers' tiles we have hold 1 to 74, in files of up to a
// megabyte). Each costs the library a few hundred bytes however little the
// file spends on it, so a file of empty nodes within the size bound would take
// gigabytes before the scene could be checked.
constexpr size_t kMostObjects = 262144;
// Objects linked one to the next, by their ids (a child, user data, a
// callback, a state set, an array read before) or read inside one another:
// the library releases such a chain by recursion as deep, and a file a
// megabyte long holds one of hundreds of thousands though nothing in it is
// nested. A tile's longest chain is its nesting.
constexpr size_t kLongestChain = kDeepestReadNesting;

// Reads after a failure that a read may still make before it is abandoned: the
// library stops within a few once it sees the failure, except in its own
// loops over a count it read before, and each such read costs it an
// allocation of its error.
constexpr unsigned kReadsAfterFailure = 64;

// The classes of every serializer library, as they were when the checks were
// installed: the library's own table grows when it loads a library, on any
// thread, and is not read here.
std::unordered_set<std::string>& KnownClasses()
{
    static std::unordered_set<std::string> known;
    return known;
}

bool IsBeingRead(const osg::Object* object)
{
    const std::vector<ReadingObject>& reading = tl_Checks.reading;
    return std::any_of(reading.begin(), reading.end(),
                       [object](const ReadingObject& outer) { return outer.object == object; });
}

// The most objects on a chain of links down from an object read before.
size_t ChainFrom(const osg::Object* object)
{
    const auto read = tl_Checks.objectsRead.find(object);
    return read == tl_Checks.objectsRead.end() ? 1 : read->second.chain;
}

ObjectRead& Noted(const osg::Object& object)
{
    ObjectRead& read = tl_Checks.objectsRead[&object];
    if (!read.held)
        read.held = &object;
    return read;
}

std::istream* StreamOf(osgDB::InputStream& is)
{
    osgDB::InputIterator* input = KxOsgStreamMembers::Input(is);
    return input ? input->getStream() : nullptr;
}

std::streamoff BytesLeft(osgDB::InputStream& is)
{
    std::istream* in = StreamOf(is);
    if (!in || in->fail())
        return 0;
    const std::streamoff here = in->tellg();
    if (here < 0)
        return 0;
    std::streamoff end = tl_Checks.fileSize;
    if (in != tl_Checks.file) {
        if (in != tl_Checks.other) {
            in->seekg(0, std::ios::end);
            tl_Checks.other = in;
            tl_Checks.otherEnd = in->tellg();
            in->seekg(here);
        }
        end = tl_Checks.otherEnd;
    }
    return std::max<std::streamoff>(0, end - here);
}

} // namespace

const char* const kOsgbUnknownClass = "the file names a class this program does not know";

bool KxOsgbKnowsClass(const std::string& name)
{
    return name == "NULL" || KnownClasses().count(name);
}

void KxOsgbNoteFault(const std::string& reason)
{
    if (tl_Checks.active && tl_Checks.reason.empty())
        tl_Checks.reason = reason;
}

const std::string* KxOsgbCheckedFolder()
{
    return tl_Checks.active ? &tl_Checks.folder : nullptr;
}

const std::string* KxOsgbCheckedSetFolder()
{
    if (!tl_Checks.active)
        return nullptr;
    return tl_Checks.setFolder.empty() ? &tl_Checks.folder : &tl_Checks.setFolder;
}

void KxOsgbNoteImageLeftOut(const std::string& image, const std::string& why)
{
    if (tl_Checks.active)
        tl_Checks.imagesLeftOut.push_back(image + " is left out: " + why);
}

void KxOsgbRefuse(osgDB::InputStream& is, const std::string& reason)
{
    KxOsgbNoteFault(reason);
    if (!is.getException())
        is.throwException(reason);
    if (std::istream* in = StreamOf(is))
        in->setstate(std::ios::failbit);
}

namespace {

// The next four bytes as the reader would read them, without moving on.
bool PeekUInt(osgDB::InputStream& is, std::uint32_t& value)
{
    std::istream* in = StreamOf(is);
    if (!in)
        return false;
    const std::istream::pos_type here = in->tellg();
    unsigned char bytes[4];
    if (here == std::istream::pos_type(-1) || !in->read(reinterpret_cast<char*>(bytes), 4)) {
        in->clear();
        in->seekg(here);
        return false;
    }
    in->seekg(here);
    if (KxOsgStreamMembers::Input(is)->getByteSwap())
        std::reverse(bytes, bytes + 4);
    std::memcpy(&value, bytes, 4);
    return true;
}

// The library's binary input with every string's size checked first, and a
// bound on the reads a read may make after its stream failed.
class GuardedInput : public osgDB::InputIterator {
public:
    GuardedInput(osgDB::InputIterator* inner, osgDB::InputStream* owner) : m_Inner(inner)
    {
        _in = inner->getStream();
        _inputStream = owner;
        _byteSwap = inner->getByteSwap();
        _supportBinaryBrackets = inner->getSupportBinaryBrackets();
    }

    bool isBinary() const override { return m_Inner->isBinary(); }
    void readBool(bool& b) override { Counted(), m_Inner->readBool(b); }
    void readChar(char& c) override { Counted(), m_Inner->readChar(c); }
    void readSChar(signed char& c) override { Counted(), m_Inner->readSChar(c); }
    void readUChar(unsigned char& c) override { Counted(), m_Inner->readUChar(c); }
    void readShort(short& s) override { Counted(), m_Inner->readShort(s); }
    void readUShort(unsigned short& s) override { Counted(), m_Inner->readUShort(s); }
    void readInt(int& i) override
    {
        Counted();
        i = 0;
        if (CountFits())
            m_Inner->readInt(i);
        FollowImageRecord(i);
        CheckBinding(i);
    }
    void readUInt(unsigned int& i) override
    {
        Counted();
        i = 0;
        if (CountFits())
            m_Inner->readUInt(i);
        FollowIndexedArray(i);
        FollowObjectId(i);
    }
    void readLong(long& l) override { Counted(), m_Inner->readLong(l); }
    void readULong(unsigned long& l) override { Counted(), m_Inner->readULong(l); }
    void readFloat(float& f) override { Counted(), m_Inner->readFloat(f); }
    void readDouble(double& d) override { Counted(), m_Inner->readDouble(d); }
    void readString(std::string& s) override
    {
        if (StringFits())
            m_Inner->readString(s);
        m_LastString = s;
    }
    void readStream(std::istream& (*fn)(std::istream&)) override { m_Inner->readStream(fn); }
    void readBase(std::ios_base& (*fn)(std::ios_base&)) override { m_Inner->readBase(fn); }
    void readGLenum(osgDB::ObjectGLenum& value) override { Counted(), m_Inner->readGLenum(value); }
    void readProperty(osgDB::ObjectProperty& prop) override
    {
        if (!prop._mapProperty) {
            if (prop._name == "UniqueID") {
                CheckClassName();
                m_bObjectIdNext = true;
            }
            else if (prop._name == "FileName")
                m_ImageRecord = kImageName;
            else if (prop._name == "WriteHint" && m_ImageRecord == kImageHint)
                m_ImageRecord = kImageHintValue;
            else if (prop._name == "Binding")
                m_bBindingNext = true;
            else if (prop._name == "Array" || prop._name == "Indices" || prop._name == "ArrayID")
                NoteArrayProperty(prop._name);
            return m_Inner->readProperty(prop);
        }
        Counted();
        m_Inner->readProperty(prop);
        ExpectCount(prop);
    }
    void readMark(osgDB::ObjectMark& mark) override
    {
        const std::string lastString = std::move(m_LastString);
        Counted();
        m_Inner->readMark(mark);
        m_LastString = lastString;
        if (mark._name == "}")
            m_bInlineUnderConstruction = false;
    }
    void readCharArray(char* s, unsigned int size) override { Counted(), m_Inner->readCharArray(s, size); }
    void readWrappedString(std::string& str) override
    {
        if (StringFits())
            m_Inner->readWrappedString(str);
        if (m_ImageRecord == kImageName) {
            m_ImageName = str;
            m_ImageRecord = kImageHint;
        }
    }
    bool matchString(const std::string& str) override { return m_Inner->matchString(str); }
    void advanceToCurrentEndBracket() override { m_Inner->advanceToCurrentEndBracket(); }

private:
    void Counted()
    {
        m_LastString.clear();
        if ((_in->fail() || _inputStream->getException()) && ++m_nReadsAfterFailure > kReadsAfterFailure &&
            !m_bInlineUnderConstruction)
            throw KxOsgbReadAbandoned();
    }

    // A string is its size, then its bytes.
    bool StringFits()
    {
        Counted();
        std::uint32_t size = 0;
        if (!PeekUInt(*_inputStream, size))
            return true;
        return int(size) <= 0 || KxOsgbFits(*_inputStream, size, 1, "a string is longer than the file");
    }

    // An image's record is its file name, its write hint and how it is
    // stored. The library decodes an image stored as an embedded file by the
    // plugin of the extension of its name, whatever the plugin reads: only
    // an image plugin is let read it.
    void FollowImageRecord(int value)
    {
        if (m_ImageRecord == kImageHintValue) {
            m_ImageRecord = kImageDecision;
        } else if (m_ImageRecord == kImageDecision) {
            m_ImageRecord = kNoImageRecord;
            if (value == osgDB::IMAGE_INLINE_FILE &&
                !OsgbIsImageFileExtension(osgDB::getFileExtension(m_ImageName)))
                KxOsgbRefuse(*_inputStream, "an embedded image file is no image file");
        }
    }

    // Files before version 112 store an array's binding as a plain number,
    // which the library casts to its enum whatever it is.
    void CheckBinding(int& value)
    {
        if (!m_bBindingNext)
            return;
        m_bBindingNext = false;
        if (value < osg::Array::BIND_UNDEFINED || value > osg::Array::BIND_PER_VERTEX) {
            value = osg::Array::BIND_OFF;
            KxOsgbRefuse(*_inputStream, "a property holds a value its class does not know");
        }
    }

    // Files before version 112 store a geometry's array, then the array that
    // indexes it, which the library keeps as the first one's user data: an
    // array indexed by itself, or through others by itself, would hold itself
    // and outlive the read.
    void NoteArrayProperty(const std::string& name)
    {
        if (name == "ArrayID") {
            m_bArrayIdNext = m_IdRole != kNoArrayId;
        } else if (name == "Array") {
            m_IdRole = kArrayId;
            m_bHasIndexedArray = false;
        } else {
            m_IdRole = kIndicesId;
        }
    }

    void FollowIndexedArray(unsigned& id)
    {
        if (!m_bArrayIdNext)
            return;
        m_bArrayIdNext = false;
        const ArrayIdRole role = m_IdRole;
        m_IdRole = kNoArrayId;
        if (role == kArrayId) {
            m_nIndexedArray = id;
            m_bHasIndexedArray = true;
            return;
        }
        if (!m_bHasIndexedArray)
            return;
        m_bHasIndexedArray = false;
        unsigned link = id;
        for (size_t steps = 0; steps <= m_IndexedBy.size(); ++steps) {
            // Each array holds the one indexing it: a chain of them is
            // released by recursion as deep.
            if (steps == kLongestChain) {
                KxOsgbRefuse(*_inputStream, kNestedTooDeep);
                return;
            }
            if (link == m_nIndexedArray) {
                KxOsgbRefuse(*_inputStream, "an array is indexed by itself");
                // The library looks the id up before it sees the failure:
                // one of no array read so far keeps it from linking the loop.
                const osgDB::InputStream::ArrayMap& arrays = KxOsgStreamMembers::Arrays(*_inputStream);
                for (id = 0; arrays.count(id); ++id) {
                }
                return;
            }
            const auto next = m_IndexedBy.find(link);
            if (next == m_IndexedBy.end())
                break;
            link = next->second;
        }
        m_IndexedBy[m_nIndexedArray] = id;
    }

    // An object's record is its class name, then its id: the library looks a
    // class it does not know for in libraries named after it, which would
    // load whatever library a file names.
    void CheckClassName()
    {
        const std::string name = std::move(m_LastString);
        m_LastString.clear();
        if (!name.empty() && !KxOsgbKnowsClass(name))
            KxOsgbRefuse(*_inputStream, kOsgbUnknownClass);
    }

    // An object's id may name an object read before, one whose properties
    // are being read among them: the object would hold itself, through a
    // child, its user data or any other property, and outlive the read; as a
    // group's child, the library's updates of the parents of a node that
    // turns culling off would follow the loop without end before it can be
    // cut.
    void FollowObjectId(unsigned id)
    {
        if (!m_bObjectIdNext)
            return;
        m_bObjectIdNext = false;
        const osgDB::InputStream::IdentifierMap& objects = KxOsgStreamMembers::Identifiers(*_inputStream);
        const auto named = objects.find(id);
        if (named == objects.end() && ++tl_Checks.objectsNamed > kMostObjects)
            KxOsgbRefuse(*_inputStream, "the scene holds more objects than any tile");
        if (named == objects.end() || tl_Checks.reading.empty())
            return;
        if (IsBeingRead(named->second.get()))
            KxOsgbRefuse(*_inputStream, "the scene holds a node inside itself");
        size_t& linked = tl_Checks.reading.back().linkedBelow;
        linked = std::max(linked, ChainFrom(named->second.get()));
    }

    // Arrays and primitive sets stored inline (every array, and the primitive
    // sets of files before version 112) begin with a mapped type; the count
    // the library resizes to or loops over comes a few numbers after it.
    void ExpectCount(const osgDB::ObjectProperty& prop)
    {
        if (prop._name == "ArrayType") {
            m_Count = {0, InlineArrayElementBytes(prop.get())};
            m_bInlineUnderConstruction = m_Count.bytesEach > 0;
        } else if (prop._name == "PrimitiveType") {
            // The set's type, then its drawing mode.
            if (m_nPrimitiveType < 0) {
                m_nPrimitiveType = prop.get();
                return;
            }
            const int type = m_nPrimitiveType;
            m_nPrimitiveType = -1;
            // The number of instances, from version 97 on; the first index of
            // a list of lengths.
            const unsigned before = (_inputStream->getFileVersion() > 96 ? 1 : 0) +
                                    (type == osgDB::ID_DRAWARRAY_LENGTH ? 1 : 0);
            m_Count = {before, InlinePrimitiveElementBytes(type)};
            m_bInlineUnderConstruction = m_Count.bytesEach > 0;
        }
    }

    // False when this number is the count expected, and that many elements do
    // not fit in the bytes left: the read has then failed.
    bool CountFits()
    {
        if (!m_Count.bytesEach)
            return true;
        if (m_Count.numbersBefore > 0) {
            --m_Count.numbersBefore;
            return true;
        }
        const unsigned bytesEach = m_Count.bytesEach;
        m_Count = {};
        std::uint32_t count = 0;
        return !PeekUInt(*_inputStream, count) ||
               KxOsgbFits(*_inputStream, count, bytesEach, "a list is longer than the file");
    }

    // The bytes one element of an inline array takes; 0 for a type the
    // library refuses.
    static unsigned InlineArrayElementBytes(int type)
    {
        static const unsigned kBytes[] = {1,  1,  2, 2, 4,  4,  4, 8,  2,  3,  4,  4, 4,  6, 8, 8,
                                          12, 16, 16, 24, 32, 2, 3, 4, 6, 8, 8, 12, 16, 8, 12, 16};
        return type >= 0 && type < int(std::size(kBytes)) ? kBytes[type] : 0;
    }

    // The bytes one index or length of an inline primitive set takes; 0 for
    // a set that holds none.
    static unsigned InlinePrimitiveElementBytes(int type)
    {
        switch (type) {
        case osgDB::ID_DRAWARRAY_LENGTH:
        case osgDB::ID_DRAWELEMENTS_UINT: return 4;
        case osgDB::ID_DRAWELEMENTS_USHORT: return 2;
        case osgDB::ID_DRAWELEMENTS_UBYTE: return 1;
        default: return 0;
        }
    }

    struct ExpectedCount
    {
        unsigned numbersBefore = 0;  // numbers the library reads before the count
        unsigned bytesEach = 0;      // 0: no count expected
    };

    osg::ref_ptr<osgDB::InputIterator> m_Inner;
    unsigned m_nReadsAfterFailure = 0;
    ExpectedCount m_Count;
    std::string m_LastString;  // the string read last, when nothing came after it but marks
    enum ImageRecordStep { kNoImageRecord, kImageName, kImageHint, kImageHintValue, kImageDecision };
    ImageRecordStep m_ImageRecord = kNoImageRecord;  // what of an image's record comes next
    bool m_bBindingNext = false;                     // the next number is an old array's binding
    bool m_bObjectIdNext = false;                    // the next number is an object's id
    // The library holds an inline array or primitive set it is reading by a
    // plain pointer until its closing mark: a read abandoned before then would
    // leak it, and its reads are few once the count has been checked.
    bool m_bInlineUnderConstruction = false;
    enum ArrayIdRole { kNoArrayId, kArrayId, kIndicesId };
    ArrayIdRole m_IdRole = kNoArrayId;               // whose id the next array id is
    bool m_bArrayIdNext = false;                     // the next number is that id
    bool m_bHasIndexedArray = false;                 // an old geometry's array was read, and its id is:
    unsigned m_nIndexedArray = 0;
    std::unordered_map<unsigned, unsigned> m_IndexedBy;  // old arrays' ids to the ids of their index arrays
    std::string m_ImageName;
    int m_nPrimitiveType = -1;  // an inline primitive set's type, its mode next
};

// Puts the guarded input in place of the library's once per read.
void Guard(osgDB::InputStream& is)
{
    osgDB::InputIterator* input = KxOsgStreamMembers::Input(is);
    if (input && !dynamic_cast<GuardedInput*>(input))
        is.setInputIterator(new GuardedInput(input, &is));
}

// Stands in for one property of a class: on threads that check, nothing more
// is read once the read has failed, and a list's element count must fit in the
// bytes left before the library reserves it.
class CheckedProperty : public OsgPropertyStandIn {
public:
    CheckedProperty(osgDB::BaseSerializer* original, osgDB::BaseSerializer::Type type, unsigned elementBytes,
                    std::optional<int> unnamedValue = std::nullopt)
        : OsgPropertyStandIn(original), m_nElementBytes(elementBytes),
          m_bEnum(type == RW_ENUM && original->getIntLookup() && original->getIntLookup()->size() > 0),
          m_UnnamedValue(unnamedValue)
    {
    }

    bool read(osgDB::InputStream& is, osg::Object& object) override
    {
        if (!tl_Checks.active || !is.isBinary())
            return m_Original->read(is, object);
        Guard(is);
        if (is.getException())
            return true;
        std::uint32_t value = 0;
        if (m_nElementBytes && PeekUInt(is, value) &&
            !KxOsgbFits(is, value, m_nElementBytes, "a list is longer than the file"))
            return true;
        // The library would store a value its class does not name in an enum,
        // where it is undefined to read it back.
        if (m_bEnum && PeekUInt(is, value) && !m_Original->getIntLookup()->getValueToString().count(int(value)) &&
            int(value) != m_UnnamedValue) {
            KxOsgbRefuse(is, "a property holds a value its class does not know");
            return true;
        }
        if (tl_Checks.reading.size() >= kDeepestReadNesting) {
            KxOsgbRefuse(is, kNestedTooDeep);
            return true;
        }
        // Also when a read abandoned on the way passes through.
        struct Reading
        {
            Reading(osgDB::InputStream& is, osg::Object& object, bool children)
                : is(is), object(object), children(children)
            {
                tl_Checks.reading.push_back({&object, 0});
            }
            ~Reading()
            {
                const size_t linkedBelow = tl_Checks.reading.back().linkedBelow;
                tl_Checks.reading.pop_back();
                if (children) {
                    CutLoops(is, object);
                    LimitHeight(is, object);
                }
                LimitChain(is, object, linkedBelow);
            }
            osgDB::InputStream& is;
            osg::Object& object;
            bool children;
        } reading(is, object, getName() == "Children");
        return ReadChecked(is, object);
    }

protected:
    virtual bool ReadChecked(osgDB::InputStream& is, osg::Object& object) { return m_Original->read(is, object); }

private:
    // A file may name an object still being read, the group itself or one of
    // its outer groups, as a child: the loop is cut at once, as it would keep
    // the objects alive after the failed read lets go of them.
    static void CutLoops(osgDB::InputStream& is, osg::Object& object)
    {
        osg::Group* group = object.asNode() ? object.asNode()->asGroup() : nullptr;
        if (!group)
            return;
        for (unsigned i = group->getNumChildren(); i-- > 0;)
            if (group->getChild(i) == group || IsBeingRead(group->getChild(i))) {
                group->removeChild(i);
                KxOsgbRefuse(is, "the scene holds a node inside itself");
            }
    }

    // A group's children may be groups read before it, named again by their
    // ids: a chain of them grows as long as the file, though no object of it
    // is read inside another, and releasing it would recurse as deep. Past
    // the deepest nesting a group lets go of its children and the read fails.
    static void LimitHeight(osgDB::InputStream& is, osg::Object& object)
    {
        osg::Group* group = object.asNode() ? object.asNode()->asGroup() : nullptr;
        if (!group)
            return;
        size_t height = 1;
        for (unsigned i = 0; i < group->getNumChildren(); ++i) {
            const auto below = tl_Checks.objectsRead.find(group->getChild(i));
            height = std::max(height, 1 + (below == tl_Checks.objectsRead.end() ? 1 : below->second.groups));
        }
        if (height > kDeepestNesting + 1) {
            group->removeChildren(0, group->getNumChildren());
            KxOsgbRefuse(is, kNestedTooDeep);
            height = 1;
        }
        Noted(*group).groups = height;
    }

    // Whatever links an object to others (its children, user data,
    // callbacks, state set, arrays) may name objects read before it: a chain
    // of them grows as long as the file, though no object of it is read inside
    // another, and releasing it would recurse as deep. The read fails once an
    // object heads a chain longer than any tile's, before the library links
    // the next one to it.
    // An object that links to none (most arrays, primitive sets and images)
    // is not noted.
    static void LimitChain(osgDB::InputStream& is, const osg::Object& object, size_t linkedBelow)
    {
        size_t chain = ChainFrom(&object);
        if (linkedBelow >= chain) {
            chain = 1 + linkedBelow;
            Noted(object).chain = chain;
        }
        if (!tl_Checks.reading.empty()) {
            size_t& outer = tl_Checks.reading.back().linkedBelow;
            outer = std::max(outer, chain);
        }
        if (chain > kLongestChain)
            KxOsgbRefuse(is, kNestedTooDeep);
    }

    unsigned m_nElementBytes;  // the least an element takes in the file; 0: no list
    bool m_bEnum;              // a value of a named set
    std::optional<int> m_UnnamedValue;  // a value of the set its names leave out
};

// A geometry's primitive list as the library reads it, but an entry that is
// no primitive set (a null entry or an object of another class) fails the read:
// the library would keep it for whatever walks the list next.
class PrimitiveListProperty : public CheckedProperty {
public:
    using CheckedProperty::CheckedProperty;

protected:
    bool ReadChecked(osgDB::InputStream& is, osg::Object& object) override
    {
        osg::Geometry* geometry = dynamic_cast<osg::Geometry*>(&object);
        if (!geometry)
            return m_Original->read(is, object);
        const unsigned count = is.readSize();
        osg::Geometry::PrimitiveSetList list;
        for (unsigned i = 0; i < count && !is.getException(); ++i) {
            // The library's own read of an entry: an object from version 112
            // on (null when of another class), stored inline before.
            osg::ref_ptr<osg::PrimitiveSet> primitives;
            is >> primitives;
            if (is.getException())
                return true;
            if (!primitives) {
                KxOsgbRefuse(is, "a geometry's primitive list holds an entry that is no primitive set");
                return true;
            }
            list.push_back(primitives);
        }
        if (!list.empty() && !is.getException())
            geometry->setPrimitiveSetList(list);
        return true;
    }
};

// Values of enum properties that a class gives, and so its writer writes,
// though its property names them not.
struct UnnamedValue
{
    const char* className;
    const char* property;
    int value;
};
const UnnamedValue kUnnamedValues[] = {
    // Ignored when set: the class gives this value whatever it was set to.
    {"osgText::Text", "BackdropImplementation", osgText::Text::DELAYED_DEPTH_WRITES},
};

std::optional<int> UnnamedValueOf(const std::string& className, const std::string& property)
{
    for (const UnnamedValue& unnamed : kUnnamedValues)
        if (className == unnamed.className && property == unnamed.property)
            return unnamed.value;
    return std::nullopt;
}

// The least bytes one element of a list property takes in the file: objects,
// images and strings start with a four-byte size or name.
unsigned ElementBytes(osgDB::BaseSerializer* property, osgDB::BaseSerializer::Type type)
{
    if (type == osgDB::BaseSerializer::RW_LIST)
        return 1;
    if (type != osgDB::BaseSerializer::RW_VECTOR)
        return 0;
    const auto* vector = dynamic_cast<osgDB::VectorBaseSerializer*>(property);
    if (!vector)
        return 1;
    switch (vector->getElementType()) {
    case osgDB::BaseSerializer::RW_OBJECT:
    case osgDB::BaseSerializer::RW_IMAGE:
    case osgDB::BaseSerializer::RW_STRING:
        return 4;
    default:
        return std::max(1u, vector->getElementSize());
    }
}

// The serializer libraries of every node kit, so that a file naming a class
// of any of them meets checked properties.
const char* const kSerializerLibraries[] = {"osg",          "osgsim",    "osgtext",       "osgterrain", "osgfx",
                                             "osgparticle",  "osgshadow", "osgvolume",     "osganimation",
                                             "osgmanipulator", "osgui",   "osgga",         "osgviewer",  "osgutil"};

// What walking every path of a scene takes, as the model builder and the
// viewer's traversals do: a part shared by several parents counts once for
// each, so a few groups that each hold the one below twice would make
// billions of copies of the quad at the bottom. A tile that shares nothing
// meets about its file's bytes; twice the largest tile leaves room for one
// that shares a few parts.
constexpr std::uint64_t kMostUnfoldedBytes = 2 * kOsgbLargestTileBytes;
// What visiting one node costs besides its geometry.
constexpr std::uint64_t kNodeVisitBytes = 256;

// The bytes of a node's own geometry, and its visit.
std::uint64_t UnfoldedBytesOwn(const osg::Node& node)
{
    std::uint64_t bytes = kNodeVisitBytes;
    if (const osg::Geometry* geometry = node.asGeometry()) {
        osg::Geometry::ArrayList arrays;
        geometry->getArrayList(arrays);
        for (const osg::ref_ptr<osg::Array>& array : arrays)
            bytes += array->getTotalDataSize();
        for (const osg::ref_ptr<osg::PrimitiveSet>& primitives : geometry->getPrimitiveSetList())
            if (primitives)
                bytes += primitives->getTotalDataSize();
    }
    return bytes;
}

} // namespace

const char* KxOsgbSceneShapeFault(osg::Node& scene)
{
    struct Level
    {
        osg::Group* group;
        unsigned next;
    };
    std::vector<Level> path;
    std::unordered_set<const osg::Node*> onPath;
    // What a walk of every path meets below each node walked, once finished.
    std::unordered_map<const osg::Node*, std::uint64_t> unfolded;
    auto enter = [&](osg::Node& node) -> const char* {
        // The loop is cut too: it would keep the scene alive after its last
        // holder lets go.
        if (onPath.count(&node)) {
            Level& parent = path.back();
            parent.group->removeChild(--parent.next);
            return "the scene holds a node inside itself";
        }
        if (unfolded.count(&node))
            return nullptr;
        if (osg::Group* group = node.asGroup()) {
            if (path.size() >= kDeepestNesting)
                return kNestedTooDeep;
            path.push_back({group, 0});
            onPath.insert(group);
        } else {
            unfolded[&node] = UnfoldedBytesOwn(node);
        }
        return nullptr;
    };
    const char* fault = enter(scene);
    while (!path.empty()) {
        Level& level = path.back();
        if (level.next == level.group->getNumChildren()) {
            std::uint64_t bytes = UnfoldedBytesOwn(*level.group);
            for (unsigned i = 0; i < level.group->getNumChildren(); ++i) {
                const auto below = unfolded.find(level.group->getChild(i));
                if (below != unfolded.end())
                    bytes = std::min(bytes + below->second, kMostUnfoldedBytes + 1);
            }
            unfolded[level.group] = bytes;
            onPath.erase(level.group);
            path.pop_back();
            continue;
        }
        osg::Node* child = level.group->getChild(level.next++);
        if (const char* found = child ? enter(*child) : nullptr)
            fault = fault ? fault : found;
    }
    if (!fault && unfolded[&scene] > kMostUnfoldedBytes)
        fault = "the scene repeats its parts past any tile's size";
    return fault;
}

bool KxOsgbFits(osgDB::InputStream& is, std::uint64_t count, std::uint64_t bytesEach, const char* what)
{
    if (!tl_Checks.active || count == 0)
        return true;
    if (count <= std::uint64_t(BytesLeft(is)) / std::max<std::uint64_t>(bytesEach, 1))
        return true;
    KxOsgbRefuse(is, what);
    return false;
}

KxScopedOsgbChecks::KxScopedOsgbChecks(std::istream& file, std::streamoff size, const std::string& folder,
                                       const std::string& setFolder)
{
    tl_Checks = CheckState{true, &file, size, {}, nullptr, 0, {}, folder, setFolder, {}, {}};
}

const std::string& KxScopedOsgbChecks::Reason() const
{
    return tl_Checks.reason;
}

const std::vector<std::string>& KxScopedOsgbChecks::ImagesLeftOut() const
{
    return tl_Checks.imagesLeftOut;
}

KxScopedOsgbChecks::~KxScopedOsgbChecks()
{
    tl_Checks = CheckState{};
}

void InstallOsgbChecks()
{
    InstallOsgbBoundedCompressors();
    InstallOsgbExternalFileGuard();
    osgDB::Registry* registry = osgDB::Registry::instance();
    for (const char* library : kSerializerLibraries)
        registry->loadLibrary(registry->createLibraryNameForExtension(std::string("serializers_") + library));
    for (auto& named : registry->getObjectWrapperManager()->getWrapperMap()) {
        KnownClasses().insert(named.first);
        osgDB::ObjectWrapper* wrapper = named.second.get();
        osgDB::ObjectWrapper::SerializerList& properties = wrapper->getSerializerList();
        const osgDB::ObjectWrapper::TypeList& types = wrapper->getTypeList();
        for (size_t i = 0; i < properties.size() && i < types.size(); ++i) {
            osgDB::BaseSerializer* property = properties[i].get();
            if (dynamic_cast<CheckedProperty*>(property))
                continue;
            const unsigned elementBytes = ElementBytes(property, types[i]);
            if (named.first == "osg::Geometry" && property->getName() == "PrimitiveSetList")
                properties[i] = new PrimitiveListProperty(property, types[i], elementBytes);
            else
                properties[i] = new CheckedProperty(property, types[i], elementBytes,
                                                    UnnamedValueOf(named.first, property->getName()));
        }
    }
}
