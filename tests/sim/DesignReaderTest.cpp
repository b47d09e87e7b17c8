/*
 * Checks the reader of the text designs that describe a simulated applet: parameters, groups,
 * registers, events and trigger generators. Most tests build a short design as text, or read one
 * from the test data folder, pass it to parseDesign and inspect the resulting Design. Refused
 * designs must give an error that names the line or the reason. Two further groups of checks cover
 * the arithmetic on a parsed design, which is the working time of a generator and the cutting of
 * values to their declared width. The last test feeds randomly damaged designs to the parser,
 * which must either accept them or explain the refusal.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <limits>
#include <random>
#include <sstream>

#include "Design.h"

using namespace vexa::sim;

namespace {

// A file that cannot be opened yields an empty string, not an error here; parsing that text then
// fails as an empty design.
std::string readDesignFile(const std::string& name) {
    std::ifstream in(SIM_TEST_DATA "/" + name);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// EXPECT is used because the ASSERT macros need a function that returns void. After a failed parse
// the caller still gets d, so tests check the size of a list before they index into it.
Design parseOk(const std::string& text) {
    Design d;
    std::string error;
    EXPECT_TRUE(parseDesign(text, d, error)) << error;
    return d;
}

TEST(SimDesignReader, ReadsTheSmallDesign) {
    Design d = parseOk(readDesignFile("small.design"));
    EXPECT_EQ(d.name, "small_dual");
    ASSERT_EQ(d.groups.size(), 3u);
    // The parent is an index into groups: group 1 hangs below group 0.
    EXPECT_EQ(d.groups[1].parent, 0);
    EXPECT_EQ(d.groups[1].desc, "Process 0");

    const DesignParam* offset = d.findParam("Device1_Process0_Trigger_Offset");
    ASSERT_NE(offset, nullptr);
    EXPECT_EQ(offset->id, 2);  // the previous id + 1
    EXPECT_EQ(offset->kind, 11);
    // The initial value is kept as 64 raw bits whatever the type, so a signed one needs the cast:
    // -3 is stored as 0xfffffffffffffffd.
    EXPECT_EQ(static_cast<int64_t>(offset->init), -3);
    EXPECT_EQ(offset->min.s, -128);
    EXPECT_EQ(offset->max.s, 127);

    const DesignParam* dna = d.findParam("Device1_Process0_Board_FpgaDNA");
    ASSERT_NE(dna, nullptr);
    EXPECT_EQ(dna->init, 0x123456789u);
    EXPECT_EQ(dna->access, Access::ReadOnly);
    EXPECT_EQ(dna->kind, 9);

    const DesignParam* mode = d.findParam("Device1_Process0_Trigger_Mode");
    ASSERT_NE(mode, nullptr);
    EXPECT_EQ(mode->kind, 3);
    ASSERT_EQ(mode->entries.size(), 3u);
    EXPECT_EQ(mode->entries[2].value, 2);
    EXPECT_EQ(mode->entries[2].name, "Software trigger");

    const DesignParam* lut = d.findParam("Device1_Process0_Lut_Values");
    ASSERT_NE(lut, nullptr);
    EXPECT_EQ(lut->count, 8u);
    EXPECT_EQ(lut->kind, 7);

    const DesignParam* text = d.findParam("Device1_Process0_AppletProperties_BuildTime");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->initText, "2018-07-18 11:55:38");
    // A group of -1 marks a parameter that belongs to no declared group.
    EXPECT_EQ(d.findParam("Device1_Process1_Buffer_FillLevel")->group, -1);
    // This is the highest id and not the number of parameters; ids may have gaps.
    EXPECT_EQ(d.maxParamId, 40);

    ASSERT_EQ(d.registers.size(), 2u);
    EXPECT_EQ(d.registers[1].bits, 64);
    EXPECT_FALSE(d.registers[1].writable);
    ASSERT_EQ(d.events.size(), 2u);
    EXPECT_EQ(d.events[0].kind, 1);
}

TEST(SimDesignReader, RefusesBadInputWithTheLineNumber) {
    // The NUL sits inside the text, so the table builds its string from the array with an explicit
    // length. Built from a plain char pointer, the string would end after "name x" and be a valid
    // design.
    static const char kWithNul[] = "vexa-design 1\nname x\0y\n";
    const std::string head = "vexa-design 1\nname x\n";
    // trigger t, read-only status s, period p; a double, an array and a signed number
    const std::string generators = head + "param t\nparam s access=ro\nparam p type=uint64\nparam d type=double\n"
                                          "param a count=2\nparam n type=int32\n";
    const auto generator = [&](const std::string& fields) { return generators + "trigger-generator " + fields + "\n"; };
    struct Case {
        std::string text;
        std::string where;
    } cases[] = {
        {"", "empty design"},
        {"vexa-design 2\n", "line 1"},
        {"name x\n", "line 1"},
        {"vexa-design 1\n", "without 'name'"},
        {head + "name y\n", "line 3"},
        {head + "param\n", "line 3"},
        {head + "param a id=0\n", "line 3"},
        {head + "param a id=2000000\n", "line 3"},
        {head + "param a\nparam b id=1\n", "line 4"},
        {head + "param a\nparam a\n", "line 4"},
        {head + "param a type=float\n", "line 3"},
        {head + "param a bits=33\n", "line 3"},
        {head + "param a type=int64 bits=0\n", "line 3"},
        {head + "param a count=0\n", "line 3"},
        {head + "param a count=99999999\n", "line 3"},
        {head + "param a type=string count=2\n", "line 3"},
        {head + "param a init=-1\n", "line 3"},
        {head + "param a type=int32 init=2147483648\n", "line 3"},
        {head + "param a init=12x\n", "line 3"},
        {head + "param a group=Nowhere\n", "line 3"},
        {head + "param a entry=x:y\n", "line 3"},
        {head + "param a colour=red\n", "line 3"},
        {head + "param a type=uint64 cell=32\n", "line 3"},
        {head + "param a cell=64\n", "line 3"},
        {head + "param a type=int64 count=2 cell=64\n", "line 3"},
        {head + "param a desc=\"open\n", "line 3"},
        {head + "param a desc=\"bad \\q\"\n", "line 3"},
        {head + "param a desc=\"x\"y\n", "line 3"},
        {head + "param a desc=\"\\x4\"\n", "line 3"},
        {head + "group A/B\n", "line 3"},
        {head + "group A\ngroup A\n", "line 4"},
        {head + "register r id=1\n", "line 3"},
        {head + "register r id=1000000 bits=8\n", "line 3"},
        {head + "register r id=1 bits=8\nregister s id=1 bits=8\n", "line 4"},
        {head + "event e\n", "line 3"},
        {head + "bogus\n", "line 3"},
        // trigger generators: three distinct parameters given before, a clock
        {generator("trigger=t status=s period=p"), "line 9: 'trigger-generator' needs"},
        {generator("trigger=t status=s period=p clock=1 colour=red"), "line 9: unknown trigger-generator field"},
        {generator("t status=s period=p clock=1"), "line 9: unknown trigger-generator field"},
        {generator("trigger=x status=s period=p clock=1"), "line 9: 'trigger' names no parameter"},
        {generator("trigger=t status=s period=p clock=0"), "line 9: bad clock"},
        {generator("trigger=t status=s period=p clock=4294967296"), "line 9: bad clock"},
        {generator("trigger=t status=s period=p clock=1 offset=-1"), "line 9: bad offset"},
        {generator("trigger=t status=s period=d clock=1"), "line 9: 'period' must name a scalar integer"},
        {generator("trigger=t status=a period=p clock=1"), "line 9: 'status' must name a scalar integer"},
        {generator("trigger=t status=s period=n clock=1"), "line 9: the period must be an unsigned"},
        {generator("trigger=s status=t period=p clock=1"), "line 9: a read-only trigger"},
        {generator("trigger=t status=t period=p clock=1"), "line 9: trigger, status and period must be three"},
        {generator("trigger=t status=s period=p clock=1") + "trigger-generator trigger=p status=s period=t clock=1\n",
         "line 10: the trigger or status parameter serves another"},
        {head + "=x\n", "line 3"},
        {std::string(kWithNul, sizeof kWithNul - 1), "NUL"},
    };
    for (const auto& c : cases) {
        Design d;
        std::string error;
        EXPECT_FALSE(parseDesign(c.text, d, error)) << c.text;
        // A refusal alone is not enough: the message must contain the expected fragment, so a
        // design refused for another reason on another line still fails the test.
        EXPECT_NE(error.find(c.where), std::string::npos) << c.text << " -> " << error;
    }
}

TEST(SimDesignReader, ReadsTriggerGenerators) {
    Design d = parseOk(readDesignFile("generators.design"));
    ASSERT_EQ(d.generators.size(), 2u);
    const DesignGenerator& cam1 = d.generators[1];
    // The generator refers to its parameters by id. In this design port 1 has its trigger at id 1
    // + 3 * 1 = 4, followed by the status and the period.
    EXPECT_EQ(cam1.trigger, 4);
    EXPECT_EQ(cam1.status, 5);
    EXPECT_EQ(cam1.period, 6);
    EXPECT_EQ(cam1.clock, 125000000u);
    EXPECT_EQ(cam1.offset, 9u);
    // the offset may be left out: 0
    Design plain = parseOk("vexa-design 1\nname x\nparam t\nparam s\nparam p\n"
                           "trigger-generator trigger=t status=s period=p clock=0x10\n");
    ASSERT_EQ(plain.generators.size(), 1u);
    EXPECT_EQ(plain.generators[0].offset, 0u);
    // Numbers may be written in hexadecimal, so 0x10 is a clock of 16 Hz.
    EXPECT_EQ(plain.generators[0].clock, 16u);
}

// (period + offset) ticks of the clock in whole nanoseconds, rounded down, at most the
// largest signed 64-bit number.
TEST(SimDesignReader, AGeneratorWorksItsPeriodAndOffsetInTicksOfItsClock) {
    // Used as a period with an offset of 9, this would wrap a plain 64-bit sum round to 8 ticks.
    // The table expects the sum to stop at 2^64 - 1 instead.
    constexpr uint64_t kMax = ~uint64_t(0);
    constexpr int64_t kLongest = std::numeric_limits<int64_t>::max();
    struct Case {
        uint64_t clock, offset, period;
        int64_t ns;
    } const cases[] = {
        {125000000, 9, 1249991, 10000000},        // 100 Hz as the frame rate writes it: 10 ms
        {125000000, 9, 10, 152},                  // the queue switched off
        {125000000, 9, 4294967287, 34359738368},  // the lowest frame rate
        {125000000, 9, 0, 72},
        {3, 0, 1, 333333333},                     // rounded down
        {0xffffffff, 0, 0xffffffff, 1000000000},
        {1, 0, 9223372036, 9223372036000000000},
        {1, 0, 9223372037, kLongest},             // beyond the longest time
        {1, 9, kMax, kLongest},                   // beyond 64 bits of ticks
        {0xffffffff, 0xffffffff, kMax, 4294967297000000000},  // 2^64 - 1 ticks of the fastest clock
    };
    for (const Case& c : cases) {
        DesignGenerator g;
        g.clock = c.clock;
        g.offset = c.offset;
        // At 125 MHz a tick lasts 8 ns, so 1249991 + 9 = 1250000 ticks make 10000000 ns. In the
        // last row the capped sum, 2^64 - 1 ticks, divided by 2^32 - 1 Hz is exactly 4294967297
        // seconds. Ticks times 10^9 does not fit in 64 bits there although the result does, so the
        // product needs wider arithmetic or a split into seconds and remainder.
        EXPECT_EQ(workNanoseconds(g, c.period), c.ns) << c.clock << " Hz, " << c.offset << " + " << c.period;
    }
}

TEST(SimDesignReader, IntegerWritesKeepTheDeclaredWidth) {
    struct Case {
        const char* type;
        int bits;
        uint64_t in;
        uint64_t out;
    } cases[] = {
        {"uint32", 12, 0x1234, 0x234},
        {"uint32", 32, 0xffffffff, 0xffffffff},
        {"int32", 8, 0xff, ~uint64_t(0)},        // -1 sign-extended
        {"int32", 8, 0x7f, 0x7f},
        {"int64", 33, uint64_t(1) << 32, ~uint64_t(0) << 32},
        {"uint64", 64, ~uint64_t(0), ~uint64_t(0)},
        {"uint64", 40, ~uint64_t(0), (uint64_t(1) << 40) - 1},
    };
    for (const auto& c : cases) {
        Design d = parseOk("vexa-design 1\nname x\nparam p type=" + std::string(c.type) +
                           " bits=" + std::to_string(c.bits) + "\n");
        // The value is first cut to its low bits and then, for signed types, extended from the top
        // bit that remains. 0x1234 in 12 bits leaves 0x234; bit 32 is the sign bit of a 33-bit
        // int64, so every bit above it is set too.
        EXPECT_EQ(truncateToWidth(d.params[0], c.in), c.out) << c.type << " " << c.bits;
    }
}

TEST(SimDesignReader, QuotedFieldsReadBackUnchanged) {
    // The last text is built with a length of 3 and holds bytes outside printable ASCII, which
    // must survive quoting as well as the quotes, backslashes and line breaks do.
    const std::string texts[] = {"", "two words", "a=b", "say \"hi\"", "back\\slash",
                                 "tab\tnew\nline", std::string("\x01\x7f\xb5", 3)};
    for (const auto& t : texts) {
        // The prefix keeps the name from being empty when t is, and its blank means that the name
        // needs quoting in each round.
        Design d = parseOk("vexa-design 1\nname " + quoteField("n " + t) + "\nparam p desc=" +
                           quoteField(t) + " unit=" + quoteField(t) + "\n");
        EXPECT_EQ(d.name, "n " + t);
        // an empty desc falls back to the name; the unit keeps the empty text
        EXPECT_EQ(d.params[0].desc, t.empty() ? "p" : t);
        EXPECT_EQ(d.params[0].unit, t);
        EXPECT_TRUE(d.params[0].hasUnit);
    }
}

TEST(SimDesignReader, MutatedInputNeverCrashes) {
    for (const char* file : {"small.design", "generators.design"}) {
        SCOPED_TRACE(file);
        const std::string base = readDesignFile(file);
        ASSERT_FALSE(base.empty());
        // The fixed seed makes each run apply the same edits. The numbers are taken straight from
        // the engine, whose sequence the C++ standard fixes, and not through a distribution, whose
        // results may differ between libraries.
        std::mt19937 rng(12345);
        // These are mostly characters with a meaning in the format, such as blank, equals sign,
        // quote, backslash, line break and comment sign, so that edits often hit the syntax. The
        // index below leaves out the terminating NUL.
        const char alphabet[] = " =\"\\\n#x0-:/9";
        int accepted = 0;
        for (int round = 0; round < 3000; ++round) {
            std::string text = base;
            int edits = 1 + static_cast<int>(rng() % 4);
            for (int e = 0; e < edits; ++e) {
                size_t at = rng() % text.size();
                switch (rng() % 3) {
                case 0: text[at] = alphabet[rng() % (sizeof alphabet - 1)]; break;
                // An erase that reaches past the end stops there, so only the start position has
                // to lie within the text.
                case 1: text.erase(at, 1 + rng() % 8); break;
                default: text.insert(at, 1, static_cast<char>(rng() % 256)); break;
                }
                // The next edit takes a remainder by the size of the text, which must therefore
                // not be zero.
                if (text.empty()) text = "x";
            }
            Design d;
            std::string error;
            // Both outcomes are fine for a damaged design. What must not happen is a crash or a
            // refusal without a message.
            if (parseDesign(text, d, error)) ++accepted;
            else EXPECT_FALSE(error.empty());
        }
        EXPECT_GT(accepted, 0);  // some mutations (in comments or texts) stay valid
    }
}

} // namespace
