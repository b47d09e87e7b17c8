/*
 * Creates the description table with the binding and spells out the teardown order, so it doesn't
 * depend on member declaration order.
 */
#include "HostBinding.h"

HostBinding::HostBinding(int slotCount)
    : parameterInfo(std::make_unique<ParameterInfoTable>(slotCount)) {}

HostBinding::~HostBinding() {
    library.close();
    if (appletHandle != 0) bitrun_releaseApplet(appletHandle);
    table.reset();
    parameterInfo.reset();
}
