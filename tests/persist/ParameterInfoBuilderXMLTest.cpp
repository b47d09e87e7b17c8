/*
 * Builds small parameter trees in memory, renders one slot of the table as an XML register
 * description and checks the text. One shared fixture feeds the byte-for-byte, well-formedness and
 * size tests; the other tests build the few nodes they need and search the output for fragments.
 * Nodes go through the table's adders first, then buildDocument() or copyParameterInfoXML() turns
 * the finished tree into text. The two static text helpers are checked without a table. A change
 * to the fixture or to a single output byte needs the matching change in kGolden, which also fixes
 * the expected size.
 */
#include "ParameterInfoBuilderXML.h"

#include <gtest/gtest.h>

#include <libxml/parser.h>

#include <string>
#include <vector>

namespace {

// Two top-level categories; the second has a sub-category. Covers every exported kind,
// a hidden node, a kind that is never exported, an id of 0, escaping and a Latin-1 byte.
void buildFixture(ParameterInfoTable& t) {
    // A category takes slot, parent and title, and a null parent makes it top-level. Number
    // parameters take the parent first, then label, name, minimum, maximum, increment, access
    // mode, attribute, visibility, unit, id and slot. Pixel Clock therefore runs from 0 to 85 in
    // steps of 1, and its access mode 1 renders as RO.
    ParameterInfoNode* link = t.addCategory(0, nullptr, "Camera Link");
    t.addNumberParameter<uint32_t>(link, "Pixel Clock", "FG_CAMERA_LINK_PIXEL_CLOCK", 0, 85, 1, 1, 1, 1,
                         "MHz", 11013, 0);
    // The 3 is the entry count, so indexes 0 to 2 are valid below. The entries are set out of
    // value order and the last has no symbol: the golden text lists value 0, then 2, and leaves
    // out 1.
    ParameterInfoNode* e = t.addEnumeration(link, "Mode", "FG_MODE", 3, 7, 1, 1, nullptr, 200, 0);
    t.setEnumEntry(e, 0, "Two", 2, "FG_TWO");
    t.setEnumEntry(e, 1, "Zero", 0, "FG_ZERO");
    t.setEnumEntry(e, 2, "One", 1, nullptr);

    ParameterInfoNode* io = t.addCategory(0, nullptr, "Digital I/O");
    // Access mode 3 renders as RW, as 7 does for FG_PERIOD, while the 2 of FG_FILE renders as WO.
    // The increment here is 0, and the golden text has no Inc element for this parameter.
    t.addNumberParameter<int32_t>(io, "Output <&'>", "FG_DIGIO_OUTPUT", -1, 3, 0, 3, 1, 1, nullptr, 14020, 0);
    // The maximum has ten significant digits, so printing with the common default of six would
    // give 3.43597e+07 and fail the comparison. With the id 0 the register block has no Address
    // element.
    t.addNumberParameter<double>(io, "Rate", "FG_RATE", 0.008, 34359738.36, 0.1, 1, 1, 1, "Hz", 0, 0);
    t.addStringParameter(io, "File", "FG_FILE", "*.lut", 2, 1, 1, nullptr, 300000, 0);
    t.addNumberParameter<uint64_t>(io, "DNA", "FG_DNA", 0, ~0ULL, 1, 1, 1, 1, nullptr, 5, 0);
    ParameterInfoNode* trig = t.addCategory(0, io, "Line Trigger / ExSync");
    t.addNumberParameter<uint32_t>(trig, "Hidden", "FG_HIDDEN", 0, 1, 1, 7, 1, 0, nullptr, 7, 0);
    // The maximum is the largest uint32_t, which would print as -1 if it passed through a signed
    // 32-bit value.
    t.addNumberParameter<uint32_t>(trig, "Period (\xB5s)", "FG_PERIOD", 0, 4294967295u, 1, 7, 1, 1, nullptr,
                         8, 0);
}

// Whitespace and quoting count here: each parameter block ends with a line feed followed by a
// carriage return, in that order, and some names stand in single quotes, others in double. The
// number registers are marked Signed even for uint32_t, the enumeration's register Unsigned. The
// sub-category is not nested: Root lists it right after its parent, and it has a Category element
// of its own.
constexpr const char* kGolden =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n\n"
    "<RegisterDescription\n"
    "ModelName=\"test_applet\"\n"
    "VendorName=\"Korvanne\"\n"
    "StandardNameSpace=\"None\"\n"
    "SchemaMajorVersion=\"1\"\n"
    "SchemaMinorVersion=\"0\"\n"
    "SchemaSubMinorVersion=\"1\"\n"
    "MajorVersion=\"1\"\n"
    "MinorVersion=\"0\"\n"
    "SubMinorVersion=\"0\"\n"
    "ProductGuid=\"0\"\n"
    "VersionGuid=\"0\"\n"
    "xmlns=\"http://www.genicam.org/GenApi/Version_1_0\"\n"
    "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"\n"
    "xsi:schemaLocation=\"http://www.genicam.org/GenApi/Version_1_0 GenApiSchema_Version_1_0.xsd\">\n"
    // Digital I/O (added last, so first)
    "<IntReg Name=\"FG_DIGIO_OUTPUT_Reg\">\n"
    "<Address>14020</Address>\n"
    "<Length>4</Length>\n"
    "<AccessMode>RW</AccessMode>\n"
    "<pPort>DevicePort</pPort>\n"
    "<Sign>Signed</Sign>\n"
    "<Endianess>LittleEndian</Endianess>\n"
    "</IntReg>\n"
    "<Integer Name='FG_DIGIO_OUTPUT'>\n"
    "<Description>Output &lt;&amp;&apos;&gt;</Description>\n"
    "<pValue>FG_DIGIO_OUTPUT_Reg</pValue>\n"
    "<Min>-1</Min>\n"
    "<Max>3</Max>\n"
    "</Integer>\n\r"
    "<FloatReg Name=\"FG_RATE_Reg\">\n"
    "<Length>8</Length>\n"
    "<AccessMode>RO</AccessMode>\n"
    "<pPort>DevicePort</pPort>\n"
    "<Endianess>LittleEndian</Endianess>\n"
    "</FloatReg>\n"
    "<Float Name=\"FG_RATE\">\n"
    "<Description>Rate</Description>\n"
    "<pValue>FG_RATE_Reg</pValue>\n"
    "<Min>0.008</Min>\n"
    "<Max>34359738.36</Max>\n"
    "</Float>\n\r"
    "<StringReg Name=\"FG_FILE\">\n"
    "<Description>File</Description>\n"
    "<Address>300000</Address>\n"
    "<Length>4096</Length>\n"
    "<AccessMode>WO</AccessMode>\n"
    "<pPort>DevicePort</pPort>\n"
    "</StringReg>\n\r"
    "<IntReg Name=\"FG_PERIOD_Reg\">\n"
    "<Address>8</Address>\n"
    "<Length>4</Length>\n"
    "<AccessMode>RW</AccessMode>\n"
    "<pPort>DevicePort</pPort>\n"
    "<Sign>Signed</Sign>\n"
    "<Endianess>LittleEndian</Endianess>\n"
    "</IntReg>\n"
    "<Integer Name='FG_PERIOD'>\n"
    "<Description>Period (\xC2\xB5s)</Description>\n"
    "<pValue>FG_PERIOD_Reg</pValue>\n"
    "<Min>0</Min>\n"
    "<Max>4294967295</Max>\n"
    "<Inc>1</Inc>\n"
    "</Integer>\n\r"
    // Camera Link
    "<IntReg Name=\"FG_CAMERA_LINK_PIXEL_CLOCK_Reg\">\n"
    "<Address>11013</Address>\n"
    "<Length>4</Length>\n"
    "<AccessMode>RO</AccessMode>\n"
    "<pPort>DevicePort</pPort>\n"
    "<Sign>Signed</Sign>\n"
    "<Endianess>LittleEndian</Endianess>\n"
    "</IntReg>\n"
    "<Integer Name='FG_CAMERA_LINK_PIXEL_CLOCK'>\n"
    "<Description>Pixel Clock</Description>\n"
    "<pValue>FG_CAMERA_LINK_PIXEL_CLOCK_Reg</pValue>\n"
    "<Min>0</Min>\n"
    "<Max>85</Max>\n"
    "<Inc>1</Inc>\n"
    "</Integer>\n\r"
    "<Enumeration Name='FG_MODE'>\n"
    "<Description>Mode</Description>\n"
    "<EnumEntry Name=\"FG_ZERO\">\n"
    "<Value>0</Value>\n"
    "</EnumEntry>\n"
    "<EnumEntry Name=\"FG_TWO\">\n"
    "<Value>2</Value>\n"
    "</EnumEntry>\n"
    "<pValue>FG_MODE_Reg</pValue>\n"
    "</Enumeration>\n\n"
    "<IntReg Name=\"FG_MODE_Reg\">\n"
    "<Address>200</Address>\n"
    "<Length>4</Length>\n"
    "<AccessMode>RW</AccessMode>\n"
    "<pPort>DevicePort</pPort>\n"
    "<Sign>Unsigned</Sign>\n"
    "<Endianess>LittleEndian</Endianess>\n"
    "</IntReg>\n\r"
    "<Category Name='Root' NameSpace='Standard' >\n"
    "<pFeature>DigitalIO</pFeature>\n"
    "<pFeature>LineTriggerExSync</pFeature>\n"
    "<pFeature>CameraLink</pFeature>\n"
    "</Category>\n"
    "<Category Name='DigitalIO'  >\n"
    "<pFeature>FG_DIGIO_OUTPUT</pFeature>\n"
    "<pFeature>FG_RATE</pFeature>\n"
    "<pFeature>FG_FILE</pFeature>\n"
    "</Category>\n"
    "<Category Name='LineTriggerExSync'  >\n"
    "<pFeature>FG_PERIOD</pFeature>\n"
    "</Category>\n"
    "<Category Name='CameraLink'  >\n"
    "<pFeature>FG_CAMERA_LINK_PIXEL_CLOCK</pFeature>\n"
    "<pFeature>FG_MODE</pFeature>\n"
    "</Category>\n"
    "<Port Name=\"DevicePort\"></Port>\n"
    "</RegisterDescription>\n";

// Tells only whether the text parses as XML; it does not validate it against the schema the
// document names.
bool wellFormed(const std::string& doc) {
    // Without the recover option libxml2 returns null for a document that is not well-formed. The
    // two other flags keep its messages out of the test output, and NONET forbids fetching
    // anything over the network.
    xmlDocPtr parsed = xmlReadMemory(doc.data(), static_cast<int>(doc.size()), "doc.xml", nullptr,
                                     XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    if (!parsed) return false;
    xmlFreeDoc(parsed);
    return true;
}

// The only test that pins the whole text at once, including element order, spacing and number
// format; the fragment searches further down pin one rule each.
TEST(PersistXmlBuilder, FixtureTreeRendersByteForByte) {
    ParameterInfoTable t(1);
    buildFixture(t);
    EXPECT_EQ(ParameterInfoBuilderXML(&t, "test_applet", 0).buildDocument(), kGolden);
}

TEST(PersistXmlBuilder, DocumentsAreWellFormed) {
    ParameterInfoTable t(2);
    buildFixture(t);
    // Slot 1 gets the awkward input so that slot 0 still holds just the fixture. A raw 0x01 or
    // 0x1F is illegal in XML 1.0 even when escaped, and a lone 0xE9 is invalid UTF-8, so either
    // one left in the output would make parsing fail.
    ParameterInfoNode* cat = t.addCategory(1, nullptr, "Caf\xE9 \x01\x1F<&>");
    // The parameter name carries a control byte and a Latin-1 byte too, because names land in
    // attributes and element text just as labels land in descriptions.
    t.addNumberParameter<uint32_t>(cat, "Gr\xFC\xDF\x7F\x85 \"x\"\t'y'", "FG_\x01W\xE4", 0, 1, 1, 7, 1, 1,
                         nullptr, 9, 1);
    ParameterInfoNode* e = t.addEnumeration(cat, "E", "FG_E", 1, 7, 1, 1, nullptr, 10, 1);
    t.setEnumEntry(e, 0, "n", 1, "SYM_<\xA9>");
    // Checking the expected text first separates a bad golden string from a bad builder.
    ASSERT_TRUE(wellFormed(kGolden));
    EXPECT_TRUE(wellFormed(ParameterInfoBuilderXML(&t, "test_applet", 0).buildDocument()));
    // The model name is caller input as well and goes into a quoted attribute of the root element.
    EXPECT_TRUE(wellFormed(ParameterInfoBuilderXML(&t, "m\xE9<&>\x02", 1).buildDocument()));
    EXPECT_FALSE(wellFormed("<a><b></a>")); // the check itself rejects a broken document
}

TEST(PersistXmlBuilder, MakeXmlNameCases) {
    // Letters and digits pass, and so does an underscore, except that a digit or underscore at
    // index 0 of the input is dropped. The index is that of the input, not of the output: in " 1x"
    // the blank holds index 0, so the 1 at index 1 stays, whereas "1st_Tap" loses its 1.
    const std::pair<const char*, const char*> cases[] = {
        {"Camera Link", "CameraLink"},
        {"Digital I/O", "DigitalIO"},
        {"Line Trigger / ExSync", "LineTriggerExSync"},
        {"FG_WIDTH", "FG_WIDTH"},
        {"1st_Tap", "st_Tap"},     // a digit at the first position goes
        {"_x", "x"},               // so does an underscore
        {" 1x", "1x"},             // position 1 counts even after a dropped byte
        {"Caf\xE9 <&'>", "Caf"},   // non-ASCII and punctuation go
        {"", ""},
    };
    for (auto [in, out] : cases) EXPECT_EQ(ParameterInfoBuilderXML::makeXmlName(in), out) << in;
}

TEST(PersistXmlBuilder, EscapeXmlTextCases) {
    // A byte from 0x80 up becomes two bytes, 0xC0 plus its top two bits and 0x80 plus its low six.
    // For 0xFF that gives 0xC3 0xBF, and for 0xB5 it gives 0xC2 0xB5. One input literal is split
    // before its b because a hex escape would otherwise take that letter as another digit.
    const std::pair<const char*, const char*> cases[] = {
        {"a\"b", "a&quot;b"},
        {"&", "&amp;"},
        {"it's", "it&apos;s"},
        {"<x>", "&lt;x&gt;"},
        {"\xB5s", "\xC2\xB5s"},               // Latin-1 micro sign to UTF-8
        {"\xFF\xA0", "\xC3\xBF\xC2\xA0"},
        {"a\x01\x1F" "b", "ab"},               // C0 control characters dropped
        {"\x7F\x80\x9F", "\x7F\xC2\x80\xC2\x9F"}, // XML 1.0 carries DEL and U+0080..U+009F
        {"t\tl\nc\r", "t\tl\nc\r"},           // tab, line feed, carriage return kept
        {"plain text 0-9", "plain text 0-9"},
    };
    for (auto [in, out] : cases) EXPECT_EQ(ParameterInfoBuilderXML::escapeXmlText(in), out) << in;
}

// Entries are inserted in the order 2, -5, 1, 0, 2, so neither insertion order nor an unsigned
// comparison would give the expected -5, 0, 2.
TEST(PersistXmlBuilder, EnumerationEntriesSortedByValueWithoutUnnamedRows) {
    ParameterInfoTable t(1);
    ParameterInfoNode* cat = t.addCategory(0, nullptr, "C");
    ParameterInfoNode* e = t.addEnumeration(cat, "", "FG_E", 5, 7, 1, 1, nullptr, 1, 0);
    t.setEnumEntry(e, 0, "two", 2, "TWO");
    t.setEnumEntry(e, 1, "minus", -5, "MINUS");
    t.setEnumEntry(e, 2, "nameless", 1, nullptr);
    t.setEnumEntry(e, 3, "zero", 0, "ZERO");
    t.setEnumEntry(e, 4, "two again", 2, "TWO_LATER"); // same value: the later one wins
    const std::string doc = ParameterInfoBuilderXML(&t, "m", 0).buildDocument();
    const size_t minus = doc.find("<EnumEntry Name=\"MINUS\">\n<Value>-5</Value>");
    const size_t zero = doc.find("<EnumEntry Name=\"ZERO\">\n<Value>0</Value>");
    const size_t two = doc.find("<EnumEntry Name=\"TWO_LATER\">\n<Value>2</Value>");
    // The searches must succeed before positions are compared: npos is the largest size_t, so a
    // missing last entry would still pass as coming after zero.
    ASSERT_NE(minus, std::string::npos);
    ASSERT_NE(zero, std::string::npos);
    ASSERT_NE(two, std::string::npos);
    EXPECT_LT(minus, zero);
    EXPECT_LT(zero, two);
    // Value 1 has a display name but a null symbol, and the symbol is what EnumEntry shows, so the
    // row is left out.
    EXPECT_EQ(doc.find("<Value>1</Value>"), std::string::npos);
    // The closing quote in the pattern matters, since TWO alone would also match the surviving
    // TWO_LATER.
    EXPECT_EQ(doc.find("\"TWO\""), std::string::npos);
    // The enumeration was given an empty label, which yields no Description element instead of an
    // empty one.
    EXPECT_EQ(doc.find("<Enumeration Name='FG_E'>\n<Description>"), std::string::npos);
}

TEST(PersistXmlBuilder, LeavesOutRegisterCategoryHiddenNodesAndOtherKinds) {
    ParameterInfoTable t(1);
    ParameterInfoNode* regs = t.addCategory(0, nullptr, "Direct Register Access");
    t.addNumberParameter<uint32_t>(regs, "R (32)", "DRA_R", 0, 1, 1, 7, 1, 1, nullptr, 1000001, 0);
    // The trailing blank makes this a different title, which shows that the register category is
    // recognised by its exact text.
    ParameterInfoNode* other = t.addCategory(0, nullptr, "Direct Register Access ");
    t.addIntFieldParameter(other, "Lut", "FG_LUT_VALUE", 4, 0, 3, 1, 7, 1, 1, nullptr, 300001, 0);
    t.addNumberParameter<uint64_t>(other, "DNA", "FG_DNA", 0, 1, 1, 1, 1, 1, nullptr, 5, 0);
    t.addNumberParameter<uint32_t>(other, "Hidden", "FG_HIDDEN", 0, 1, 1, 1, 1, 0, nullptr, 6, 0);
    const std::string doc = ParameterInfoBuilderXML(&t, "m", 0).buildDocument();
    EXPECT_EQ(doc.find("DRA_R"), std::string::npos);
    EXPECT_EQ(doc.find("FG_"), std::string::npos);
    // Root closes with no pFeature and the port follows at once, so a category whose parameters
    // are all left out disappears too, from Root's list and as an element.
    EXPECT_NE(doc.find("<Category Name='Root' NameSpace='Standard' >\n</Category>\n"
                       "<Port Name=\"DevicePort\"></Port>\n</RegisterDescription>\n"),
              std::string::npos);
    // The same parameter under another title is exported.
    t.addNumberParameter<uint32_t>(other, "R (32)", "DRA_R", 0, 1, 1, 7, 1, 1, nullptr, 1000001, 0);
    // A second build from the same table picks up the node added since the first, and the category
    // now appears because it has something to export.
    EXPECT_NE(ParameterInfoBuilderXML(&t, "m", 0).buildDocument().find("<Integer Name='DRA_R'>"),
              std::string::npos);
}

// Both slots start with the same FG_WIDTH, but only slot 0 is modified, so its document must show
// the new values and the other document the old ones.
TEST(PersistXmlBuilder, RewrittenMaximaAndAccessModesShow) {
    ParameterInfoTable t(2);
    ParameterInfoNode* c0 = t.addCategory(0, nullptr, "C");
    ParameterInfoNode* c1 = t.addCategory(1, nullptr, "C");
    ParameterInfoNode* w0 = t.addNumberParameter<uint32_t>(c0, "W", "FG_WIDTH", 0, 10, 1, 1, 1, 1, nullptr, 100, 0);
    t.addNumberParameter<uint32_t>(c1, "W", "FG_WIDTH", 0, 10, 1, 1, 1, 1, nullptr, 100, 1);
    ParameterInfoNode* d0 = t.addNumberParameter<double>(c0, "D", "FG_D", -1, 1e12, 0, 1, 1, 1, nullptr, 101, 0);
    // The setters work on the node itself, and the builder reads the nodes afterwards, so they
    // have to run before buildDocument().
    ParameterInfoTable::setUInt32Maximum(w0, 4096);
    ParameterInfoTable::setAccessMode(w0, 7);
    ParameterInfoTable::setDoubleMaximum(d0, 1e-5);
    const std::string doc0 = ParameterInfoBuilderXML(&t, "m", 0).buildDocument();
    const std::string doc1 = ParameterInfoBuilderXML(&t, "m", 1).buildDocument();
    EXPECT_NE(doc0.find("<Max>4096</Max>"), std::string::npos);
    // The maximum was lowered from 1e12 to 1e-5 and prints in exponent form with two exponent
    // digits, while the minimum -1 prints without a decimal point.
    EXPECT_NE(doc0.find("<Min>-1</Min>\n<Max>1e-05</Max>"), std::string::npos);
    EXPECT_NE(doc0.find("<AccessMode>RW</AccessMode>"), std::string::npos);
    EXPECT_NE(doc1.find("<Max>10</Max>"), std::string::npos);
    // The only parameter in slot 1 has access mode 1, so an RW here would mean the change to slot
    // 0 had leaked.
    EXPECT_EQ(doc1.find("RW"), std::string::npos);
    EXPECT_NE(doc1.find("ModelName=\"m\""), std::string::npos);
}

// Each test gets a fresh table with two slots. Only slot 0 is filled; slot 1 stays empty for the
// case of a valid port without a tree.
struct PersistXmlSize : ::testing::Test {
    ParameterInfoTable table{2};
    void SetUp() override { buildFixture(table); }
    // The extra 1 is the terminating nul, which the copy function counts in the lengths it reports
    // and requires.
    static constexpr size_t kDocSize = std::char_traits<char>::length(kGolden) + 1;
};

// Follows the calling pattern: ask for the size with a null buffer, then pass a buffer and its
// capacity. On success the length comes back as the bytes needed, not the capacity.
TEST_F(PersistXmlSize, SizeQueryExactFitAndOneByteShort) {
    unsigned length = 0;
    ASSERT_EQ(copyParameterInfoXML(&table, "test_applet", 0, nullptr, &length), 0);
    EXPECT_EQ(length, kDocSize);

    // The vector is 8 bytes longer than the length passed on, so an overrun hits a known 'x' and
    // not foreign memory.
    std::vector<char> exact(length + 8, 'x');
    unsigned given = length;
    ASSERT_EQ(copyParameterInfoXML(&table, "test_applet", 0, exact.data(), &given), 0);
    EXPECT_EQ(given, kDocSize);
    EXPECT_STREQ(exact.data(), kGolden);
    EXPECT_EQ(exact[kDocSize], 'x'); // nothing written past the given length

    std::vector<char> roomy(kDocSize + 10, 'x');
    given = static_cast<unsigned>(roomy.size());
    ASSERT_EQ(copyParameterInfoXML(&table, "test_applet", 0, roomy.data(), &given), 0);
    EXPECT_EQ(given, kDocSize);
    // Starts at the terminator and covers the 10 spare bytes after it: the unused rest of the
    // buffer is zeroed, too.
    for (size_t i = kDocSize - 1; i < roomy.size(); ++i) EXPECT_EQ(roomy[i], '\0') << i;

    std::vector<char> shortBuf(kDocSize, 'x');
    given = static_cast<unsigned>(kDocSize - 1);
    // A buffer one byte short has room for the text but not for the nul. The call is refused as a
    // whole, leaving length and buffer as they were.
    EXPECT_EQ(copyParameterInfoXML(&table, "test_applet", 0, shortBuf.data(), &given), -500);
    EXPECT_EQ(given, kDocSize - 1);
    EXPECT_EQ(std::string(shortBuf.begin(), shortBuf.end()), std::string(kDocSize, 'x'));
}

TEST_F(PersistXmlSize, RefusedCalls) {
    char buf[16] = {};
    unsigned zero = 0;
    unsigned some = sizeof buf;
    // The table's two valid ports are 0 and 1, so 2 is the first out of range. The cases with a
    // null buffer show that a bad port or table is an error for a size query as well.
    struct Case {
        const char* what;
        const ParameterInfoTable* table;
        int port;
        char* buffer;
        unsigned* length;
        int expected;
    } cases[] = {
        {"no length", &table, 0, nullptr, nullptr, -500},
        {"buffer of size 0", &table, 0, buf, &zero, -500},
        {"port without a tree", &table, 1, nullptr, &some, -2075},
        {"port out of range", &table, 2, buf, &some, -2075},
        {"negative port", &table, -1, nullptr, &some, -2075},
        {"no table", nullptr, 0, nullptr, &some, -2075},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(copyParameterInfoXML(c.table, "m", c.port, c.buffer, c.length), c.expected) << c.what;
    }
    // Several cases share these two variables, so one look at the end shows that no refused call
    // wrote a length.
    EXPECT_EQ(some, sizeof buf);
    EXPECT_EQ(zero, 0u);
}

} // namespace
