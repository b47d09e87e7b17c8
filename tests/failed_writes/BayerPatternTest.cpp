// A Bayer pattern set that the host refuses part-way, in every Bayer applet whose geometry
// setters re-apply the pattern (those with a start pattern), on each of its ports: each
// design write of an FG_BAYERINIT set refused in turn. The set answers the host's code and
// writes back the phase registers it had changed, FG_BAYERINIT reads the old pattern, and a
// geometry set afterwards (FG_WIDTH to the width in force) writes what it writes without
// the refused set before it: the phase of the old pattern, never the refused one.
#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "AppletSession.h"

using namespace coretest;

namespace {

constexpr int kHostCode = -4711;
constexpr int kWidth = 100, kBayerInit = 13020;

std::vector<const vexa::facts::AppletFacts*> phaseApplets() {
    std::vector<const vexa::facts::AppletFacts*> out;
    for (const auto& a : vexa::facts::applets())
        if (a.is("colour", "bayer") && a.tables().findConstant("bayerPatternStart") != nullptr) out.push_back(&a);
    return out;
}

class RefusedBayerPattern : public AppletSession, public ::testing::WithParamInterface<const vexa::facts::AppletFacts*> {
protected:
    RefusedBayerPattern() : AppletSession({.applet = GetParam()->name, .initFlags = 0}) {}

    std::map<std::string, std::string> held(const std::vector<std::string>& registers) {
        std::map<std::string, std::string> out;
        for (const std::string& name : registers) out[name] = peek(name);
        return out;
    }
    // The writes to `registers` of FG_WIDTH set to the width in force.
    std::vector<Write> widthSet(int port, const std::vector<std::string>& registers) {
        const std::int32_t width = get(kWidth, port);
        clearJournal();
        EXPECT_EQ(set(kWidth, width, port), 0);
        std::vector<Write> out;
        for (const Write& w : journal())
            if (std::ranges::find(registers, w.name) != registers.end()) out.push_back(w);
        return out;
    }
};

}  // namespace

TEST_P(RefusedBayerPattern, EachRefusedWriteLeavesThePhaseOnTheOldPattern) {
    const auto failNth = hostFunction<simhost_failNthWrite_t>("simhost_failNthWrite");
    ASSERT_NE(failNth, nullptr);
    for (int port = 0; port < GetParam()->ports; ++port) {
        SCOPED_TRACE("port " + std::to_string(port));
        const std::int32_t old = get(kBayerInit, port);
        // A pattern whose phase differs from the old one in every register the set writes.
        const HostParameterInfoNode* record = findNode(kBayerInit, port);
        ASSERT_NE(record, nullptr);
        ASSERT_EQ(record->kind, VEXA_NODE_ENUM);
        std::int32_t other = old;
        std::vector<std::string> registers;
        for (int i = 0; i < record->value.enumeration.count && other == old; ++i) {
            const auto candidate = static_cast<std::int32_t>(record->value.enumeration.values[i]);
            if (candidate == old) continue;
            clearJournal();
            ASSERT_EQ(set(kBayerInit, candidate, port), 0) << candidate;
            std::vector<std::string> written;
            for (const Write& w : journal()) written.push_back(w.name);
            const auto changed = held(written);
            ASSERT_EQ(set(kBayerInit, old, port), 0);
            const auto unchanged = held(written);
            if (std::ranges::all_of(written, [&](const std::string& n) { return changed.at(n) != unchanged.at(n); })) {
                other = candidate;
                registers = written;
            }
        }
        ASSERT_NE(other, old) << "no pattern changes every phase register";
        ASSERT_GE(registers.size(), 2u);

        const std::vector<Write> reference = widthSet(port, registers);
        ASSERT_EQ(reference.size(), registers.size());
        const auto before = held(registers);
        for (std::size_t n = 1; n <= registers.size(); ++n) {
            SCOPED_TRACE(std::to_string(other) + ", write " + std::to_string(n) + " of " +
                         std::to_string(registers.size()) + " refused");
            clearJournal();
            failNth(static_cast<int>(n), kHostCode);
            const int result = set(kBayerInit, other, port);
            failNth(0, 0);
            EXPECT_EQ(result, kHostCode);
            // The writes that succeeded, the refused one, then the same registers written
            // back, the latest first.
            const std::vector<SimHostWrite> writes = journalEntries();
            ASSERT_EQ(writes.size(), 2 * n - 1);
            for (std::size_t k = 0; k + 1 < n; ++k) {
                EXPECT_STREQ(writes[2 * n - 2 - k].name, writes[k].name);
                EXPECT_EQ(writes[2 * n - 2 - k].result, 0);
            }
            EXPECT_EQ(held(registers), before);
            EXPECT_EQ(get(kBayerInit, port), old);

            EXPECT_EQ(widthSet(port, registers), reference);
            EXPECT_EQ(held(registers), before);
            EXPECT_EQ(get(kBayerInit, port), old);
        }
        // Taken whole, the pattern reaches the registers and the next geometry set.
        ASSERT_EQ(set(kBayerInit, other, port), 0);
        EXPECT_NE(widthSet(port, registers), reference);
        EXPECT_NE(held(registers), before);
    }
}

INSTANTIATE_TEST_SUITE_P(Bayer, RefusedBayerPattern, ::testing::ValuesIn(phaseApplets()), vexa::facts::AppletName());
