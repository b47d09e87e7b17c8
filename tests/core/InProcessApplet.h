#pragma once
// A fixture base that starts an applet object inside the test process, from an applet's
// tables on its design with some texts replaced, with the family's table-driven steps
// (binding and design metadata, and with `describe` the description trees); the defaults
// are left out. `Base` is the GoogleTest
// fixture class (::testing::Test or a parameterised one).
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "AccessLayer.h"
#include "AppletFacts.h"
#include "DesignText.h"
#include "FgPxWrapperImpl.h"
#include "ImageAccess.h"
#include "StartUp.h"
#include "TableDescriptions.h"
#include "vexa/sim_control.h"

namespace coretest {

using Inits = std::vector<std::pair<std::string, std::string>>;

// One output-format input as the metadata reader keeps it: format, bits, converter switch.
struct Format {
    std::int32_t format, bits;
    bool select;
    bool operator==(const Format&) const = default;
};

// The inputs of a port's output-format table that the reader filled, in order.
inline std::vector<Format> formatsOf(const vexa::access::OutputFormatTable& table) {
    std::vector<Format> out;
    for (std::int32_t j = 0; j < table.count; ++j) {
        const auto& e = table.entries[static_cast<std::size_t>(j)];
        out.push_back({e.format, e.bits, e.hasSelect});
    }
    return out;
}

template <typename Base>
class InProcessApplet : public Base {
protected:
    void TearDown() override {
        object.reset();
        simrun_useDesign(nullptr);
        simhost_reset();
    }
    // Starts an object of the applet on its design with the texts of `inits` replaced.
    vexa::access::AccessState& start(const vexa::facts::AppletFacts& facts, const Inits& inits = {}) {
        setenv("VEXADIR5", VEXA_BUILD_DIR, 1);
        DesignText design(facts.name);
        for (const auto& [name, init] : inits) design.init(name, init);
        EXPECT_EQ(simrun_useDesign(design.text().c_str()), 0);
        static vexa::core::ParameterHandlers handlers;  // the start-up steps call none
        vexa::core::FamilySteps steps;
        steps.makeState = &vexa::access::makeAccessState;
        steps.retrievePxParameterIds = &vexa::access::retrievePxParameterIds;
        steps.readDesignMetadata = &vexa::access::readDesignMetadata;
        if (describe) steps.buildParameterDescriptions = &vexa::core::buildTableDescriptions;
        vexa::access::registerAccessLayer(handlers, facts.accessRows());
        definition = std::make_unique<vexa::core::AppletDefinition>(
            vexa::core::AppletDefinition{facts.tables(), handlers, steps});
        int error = 1;
        object.reset(vexa::core::startApplet(*definition, 0, &error, 1));
        EXPECT_EQ(error, 0);
        applet = dynamic_cast<::FgPxWrapperImpl*>(object.get());
        if (applet == nullptr) throw std::runtime_error("no applet object");
        return vexa::access::accessState(*applet);
    }

    // Set before start(): the object builds its description trees too.
    bool describe = false;
    std::unique_ptr<vexa::core::AppletDefinition> definition;
    std::unique_ptr<::FgPxWrapper> object;
    ::FgPxWrapperImpl* applet = nullptr;
};

}  // namespace coretest
