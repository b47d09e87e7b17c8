// What a getter returns, its setter takes: every double parameter with a range, on every
// port of an area-scan applet, set at each end of its range, read back, and set again with
// what it read, the other values as they are.
#include <string>
#include <utility>
#include <vector>

#include "OpenedApplet.h"

using namespace coretest;
using vexa::tables::SetterRow;

namespace {

constexpr int kFramesPerSecond = 90;

bool isGenerator(const SetterRow& row, const char* suffix) {
    const std::string name = row.name;
    return name.starts_with("FG_TRIGGER_PULSEFORMGEN") && name.ends_with(suffix);
}

class RoundTrip : public OpenedApplet {
protected:
    RoundTrip() : OpenedApplet(facts().name, 0) {}  // defaults applied, as an application sees it
    static const vexa::facts::AppletFacts& facts() { return vexa::facts::appletOfColour("dual_area", "gray"); }
    static std::vector<const SetterRow*> doubleRows() {
        std::vector<const SetterRow*> rows;
        for (const SetterRow& row : facts().accessRows().setters)
            if (row.form == vexa::tables::ValueForm::Double && row.check == vexa::tables::CheckKind::RealRange)
                rows.push_back(&row);
        return rows;
    }

    static double slowestFrameRate() {
        for (const SetterRow* row : doubleRows())
            if (row->id == kFramesPerSecond) return row->minimumReal;
        ADD_FAILURE() << "no frame rate";
        return 0.0;
    }

    // Sets `end`; where the setter takes it, what the getter then returns is inside the
    // range, sets again and reads back the same. false when the setter refuses `end`.
    bool roundTrip(const SetterRow& row, int port, double end) {
        if (setDouble(row.id, end, port) != 0) return false;
        SCOPED_TRACE(::testing::Message() << row.name << " port " << port << " at " << end);
        const double read = getDouble(row.id, port);
        EXPECT_GE(read, row.minimumReal);
        EXPECT_LE(read, row.maximumReal);
        EXPECT_EQ(setDouble(row.id, read, port), 0) << "read " << read;
        EXPECT_EQ(getDouble(row.id, port), read);
        return true;
    }
};

}  // namespace

// The generators idle first (delays and widths at their least); the ends the other values
// refuse then are tried again with the frame at its slowest and every generator downscaled
// by 2, so that the longest delay and width fit. Two ends are never taken: a pixel frequency
// of 0 (it divides), and 12.5 MHz, whose period of 0.08 us no generator fits (its least
// width is 1 us, at most downscaled by 7).
TEST_F(RoundTrip, EveryDoubleReadAtTheEndsOfItsRangeSetsAgain) {
    for (int port = 0; port < facts().ports; ++port) {
        for (const SetterRow& row : facts().accessRows().setters)
            if (isGenerator(row, "_DELAY") || isGenerator(row, "_WIDTH"))
                ASSERT_EQ(setDouble(row.id, row.minimumReal, port), 0) << row.name;
        std::vector<std::pair<const SetterRow*, double>> refused;
        for (const SetterRow* row : doubleRows()) {
            const double before = getDouble(row->id, port);
            for (const double end : {row->minimumReal, row->maximumReal})
                if (!roundTrip(*row, port, end)) refused.emplace_back(row, end);
            EXPECT_EQ(setDouble(row->id, before, port), 0) << row->name << " port " << port << " back to " << before;
        }

        ASSERT_EQ(setDouble(kFramesPerSecond, slowestFrameRate(), port), 0);
        for (const SetterRow& row : facts().accessRows().setters)
            if (isGenerator(row, "_DOWNSCALE")) ASSERT_EQ(set(row.id, 2, port), 0) << row.name;
        std::string never;
        for (const auto& [row, end] : refused)
            if (!roundTrip(*row, port, end)) never += std::string(row->name) + " at " + std::to_string(end) + "\n";
        EXPECT_EQ(never, "FG_TRIGGER_FRAMESPERSECOND at 12500000.000000\n"
                         "FG_CAMERASIMULATOR_PIXEL_FREQUENCY at 0.000000\n")
            << "port " << port;
    }
}
