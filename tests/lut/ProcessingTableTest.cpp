// The processing rebuild at the ends of what its four setters accept, in one applet of
// each LUT form (one gray table; red, green and blue) and widths the applets use: the
// table every port reads back and its design holds, set value by value and through a
// configuration load.
#include <algorithm>
#include <string>
#include <vector>

#include "OpenedApplet.h"
#include "TestFiles.h"

using namespace coretest;
using vexa::facts::AppletFacts;

namespace {

constexpr int kGain = 300002, kGamma = 300003, kOffset = 300004, kInvert = 300005;
constexpr int kLutValue = 300001, kLutRed = 300009, kLutGreen = 300010, kLutBlue = 300011;

// An applet and the widths its facts state: 2^inBits entries of 0 .. 2^outBits - 1.
struct LutApplet {
    const AppletFacts* applet;
    bool colour;
    int inBits, outBits;
};
void PrintTo(const LutApplet& a, std::ostream* out) { *out << a.applet->name; }

// The first applet of each LUT form and pair of widths.
std::vector<LutApplet> lutApplets() {
    std::vector<LutApplet> out;
    for (const AppletFacts& a : vexa::facts::applets()) {
        const LutApplet l{&a, !a.is("colour", "gray"), static_cast<int>(a.number("lutInBits")),
                          static_cast<int>(a.number("lutOutBits"))};
        if (std::none_of(out.begin(), out.end(), [&](const LutApplet& o) {
                return o.colour == l.colour && o.inBits == l.inBits && o.outBits == l.outBits;
            }))
            out.push_back(l);
    }
    return out;
}

// The processing values of a port; gain kTopGain stands for the applet's largest gain,
// its table size.
constexpr double kTopGain = -1.0;
struct Processing {
    double gain, gamma, offset;
    std::int32_t invert;
};

class ProcessingTable : public OpenedApplet, public ::testing::WithParamInterface<LutApplet> {
protected:
    ProcessingTable() : OpenedApplet(GetParam().applet->name) {}

    std::uint32_t entries() const { return 1u << GetParam().inBits; }
    std::int32_t maximum() const { return (1 << GetParam().outBits) - 1; }
    // The entry that is `share` of the output range: max for 1, else share x (max + 1).
    std::int32_t entryAt(double share) const {
        return share == 1.0 ? maximum() : static_cast<std::int32_t>(share * (maximum() + 1));
    }

    void apply(VexaGrabber* handle, const Processing& p, int port) {
        const double gain = p.gain == kTopGain ? static_cast<double>(entries()) : p.gain;
        ASSERT_EQ(api->Fg_setParameterWithType(handle, kGain, &gain, port, 5), 0);
        ASSERT_EQ(api->Fg_setParameterWithType(handle, kGamma, &p.gamma, port, 5), 0);
        ASSERT_EQ(api->Fg_setParameterWithType(handle, kOffset, &p.offset, port, 5), 0);
        ASSERT_EQ(api->Fg_setParameterWithType(handle, kInvert, &p.invert, port, 2), 0);
    }
    // The LUT parameters of a port (FG_LUT_VALUE, or those of red, green and blue) and the
    // design parameters they write.
    std::vector<int> lutIds() const {
        return GetParam().colour ? std::vector<int>{kLutRed, kLutGreen, kLutBlue} : std::vector<int>{kLutValue};
    }
    std::vector<std::string> lutDesigns() const {
        return GetParam().colour ? std::vector<std::string>{"LookupTable_R_LUTcontent", "LookupTable_G_LUTcontent",
                                                            "LookupTable_B_LUTcontent"}
                                 : std::vector<std::string>{"LookupTable_LookupTable_LUTcontent"};
    }
    std::vector<std::int32_t> read(VexaGrabber* handle, int id, int port) {
        std::vector<std::int32_t> values(entries(), -1);
        FieldValueBlock block{2, 0, entries(), values.data()};
        EXPECT_EQ(api->Fg_getParameterWithType(handle, id, &block, port, 4096), 0);
        return values;
    }
    // The port's table as read back; every table of the port holds it, and so does its
    // design (that of the object opened last).
    std::vector<std::int32_t> table(VexaGrabber* handle, int port) {
        std::vector<std::int32_t> first;
        for (std::size_t c = 0; c < lutIds().size(); ++c) {
            const std::vector<std::int32_t> values = read(handle, lutIds()[c], port);
            if (c == 0) first = values;
            EXPECT_EQ(values, first) << lutDesigns()[c];
            std::string text;
            for (std::int32_t v : values) text += (text.empty() ? "" : ",") + std::to_string(v);
            EXPECT_EQ(peek(kP[port] + lutDesigns()[c]), text) << lutDesigns()[c];
        }
        return first;
    }
    std::vector<std::int32_t> table(int port) { return table(grabber->handle(), port); }
};

// Each case: the processing values and the entries they give, as shares of the output range
// (entryAt): entry 0, and entries 1 .. N-2 alike where `flat`, and entry N-1. A zero base
// is +0 whatever its sign (gain -0.0; gain 0 with any offset; gain -0.0 with offset 1 makes
// every base -0.0), so a gamma whose reciprocal is a negative odd integer gives +infinity,
// that is max; a negative base gives 0.
TEST_P(ProcessingTable, EveryAcceptedValueGivesATableWithinTheOutputRange) {
    struct Case {
        Processing p;
        double first, last;
        bool flat;
    };
    const Case cases[] = {
        // a zero base under gammas whose reciprocal is a negative odd integer
        {{-0.0, -1.0, 0.0, 0}, 1, 1, true},
        {{-0.0, -1.0, 0.0, 1}, 0, 0, true},
        {{-0.0, -1.0 / 3, 1.0, 0}, 1, 1, true},
        {{-0.0, -0.2, -1.0, 1}, 0, 0, true},
        {{0.0, -1.0, -1.0, 0}, 1, 1, true},
        {{0.0, -0.2, -1.0, 1}, 0, 0, true},
        {{0.0, -1.0 / 3, 0.0, 0}, 1, 1, true},
        {{0.0, -1.0, 1.0, 1}, 0, 0, true},
        // a zero base under other gammas (gamma 0 and -0.0 alike: 0^(+infinity) is 0)
        {{-0.0, 1.0, 0.0, 0}, 0, 0, true},
        {{0.0, 2.0, -1.0, 1}, 1, 1, true},
        {{0.0, 1000.0, 1.0, 0}, 0, 0, true},
        {{-0.0, -1000.0, -1.0, 0}, 1, 1, true},
        {{0.0, 0.0, -1.0, 0}, 0, 0, true},
        {{-0.0, -0.0, 1.0, 0}, 0, 0, true},
        // positive bases: 1 / (1 + x) raised to 1, 3 and 5
        {{1.0, -1.0, 1.0, 0}, 1, 1.0 / 2, false},
        {{1.0, -1.0 / 3, 1.0, 0}, 1, 1.0 / 8, false},
        {{1.0, -0.2, 1.0, 0}, 1, 1.0 / 32, false},
        {{1.0, -1.0, 0.0, 0}, 1, 1, true},
        // negative bases give 0; the last base of offset -1 is 0
        {{1.0, -1.0, -1.0, 0}, 0, 1, true},
        {{1.0, -1.0, -1.0, 1}, 1, 0, true},
        // gamma 0 and -0.0 alike: an exponent of +infinity
        {{1.0, 0.0, 0.0, 0}, 0, 1, true},
        {{1.0, 0.0, 0.0, 1}, 1, 0, true},
        {{1.0, -0.0, 0.0, 0}, 0, 1, true},
        {{1.0, -0.0, 0.0, 1}, 1, 0, true},
        // the other ends of the ranges
        {{kTopGain, 1000.0, 1.0, 0}, 1, 1, true},
        {{kTopGain, 1000.0, -1.0, 0}, 0, 0, true},
        {{kTopGain, -1000.0, -1.0, 0}, 0, 1, true},
        {{kTopGain, -1000.0, -1.0, 1}, 1, 0, true},
        {{kTopGain, 1.0, 0.0, 0}, 0, 1, false},
        {{1.0, 1000.0, 1.0, 1}, 0, 0, true},
        {{1.0, -1000.0, 0.0, 0}, 1, 1, true},
        {{1.0, 1.0, 0.0, 1}, 1, 0, false},
    };
    for (int port = 0; port < GetParam().applet->ports; ++port) {
        for (const Case& c : cases) {
            SCOPED_TRACE(::testing::Message() << "port " << port << " gain " << c.p.gain << " gamma " << c.p.gamma
                                              << " offset " << c.p.offset << " invert " << c.p.invert);
            apply(grabber->handle(), c.p, port);
            if (HasFatalFailure()) return;
            const std::vector<std::int32_t> t = table(port);
            ASSERT_EQ(t.size(), entries());
            EXPECT_EQ(t.front(), entryAt(c.first));
            EXPECT_EQ(t.back(), entryAt(c.last));
            if (c.flat) {
                EXPECT_EQ(std::count(t.begin(), t.end() - 1, t.front()), static_cast<std::ptrdiff_t>(t.size() - 1));
            }
            EXPECT_TRUE(std::all_of(t.begin(), t.end(), [&](std::int32_t v) { return v >= 0 && v <= maximum(); }));
        }
    }
}

// Gain 0 gives one uniform table for every offset, and gain -0.0 the same one, under every
// gamma and invert flag.
TEST_P(ProcessingTable, ZeroGainGivesOneUniformTableWhateverItsSignAndTheOffset) {
    const double gammas[] = {-1000.0, -1.0, -1.0 / 3, -0.2, -0.0, 0.0, 0.5, 1.0, 1000.0};
    for (int port = 0; port < GetParam().applet->ports; ++port) {
        for (double gamma : gammas) {
            for (std::int32_t invert : {0, 1}) {
                std::vector<std::int32_t> first;
                for (double offset : {-1.0, 0.0, 1.0}) {
                    for (double gain : {0.0, -0.0}) {
                        SCOPED_TRACE(::testing::Message() << "port " << port << " gain " << gain << " gamma "
                                                          << gamma << " offset " << offset << " invert " << invert);
                        apply(grabber->handle(), {gain, gamma, offset, invert}, port);
                        if (HasFatalFailure()) return;
                        const std::vector<std::int32_t> t = table(port);
                        if (first.empty()) first = t;
                        EXPECT_EQ(t, first);
                        EXPECT_EQ(std::count(t.begin(), t.end(), t.front()), static_cast<std::ptrdiff_t>(t.size()));
                    }
                }
            }
        }
    }
}

// A configuration saved with gain -0.0 and offset -1 under gamma -1 loads into a fresh
// object, whose load rebuilds the table of max on every port (the file may hold the gain
// as -0 or 0: both give that table).
TEST_P(ProcessingTable, AConfigurationLoadRebuildsTheTable) {
    for (int port = 0; port < GetParam().applet->ports; ++port) apply(grabber->handle(), {-0.0, -1.0, -1.0, 0}, port);
    if (HasFatalFailure()) return;
    const TempDir dir;
    const std::string file = dir.file("processing.mcf");
    ASSERT_EQ(api->Fg_saveConfig(grabber->handle(), file.c_str()), 0);

    Grabber loader(*api, 1);
    ASSERT_TRUE(loader.open());
    for (int port = 0; port < GetParam().applet->ports; ++port)
        for (int id : lutIds()) ASSERT_NE(read(loader.handle(), id, port).back(), maximum());
    ASSERT_EQ(api->Fg_loadConfig(loader.handle(), file.c_str()), 0);
    for (int port = 0; port < GetParam().applet->ports; ++port)
        EXPECT_EQ(table(loader.handle(), port), std::vector<std::int32_t>(entries(), maximum())) << "port " << port;
}

INSTANTIATE_TEST_SUITE_P(EveryForm, ProcessingTable, ::testing::ValuesIn(lutApplets()),
                         [](const auto& info) { return std::string(info.param.applet->name); });

}  // namespace
