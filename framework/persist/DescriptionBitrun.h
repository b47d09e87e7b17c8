#pragma once
// The register list of a design loaded by the hardware-applet runtime, for the register
// block of the description tree. Header only: the applet library that includes it links
// the runtime.
#include "DescriptionBuilder.h"
#include "vexa/host_api.h"

namespace vexa::persist {

class BitrunRegisterList final : public RegisterList {
public:
    explicit BitrunRegisterList(BitrunAppletHandle hap) : hap_(hap) {}
    std::int32_t count() override { return bitrun_getRegisterCount(hap_); }
    const char* name(std::int32_t number) override { return bitrun_getRegisterName(hap_, number); }
    std::int32_t idByName(const char* name) override {
        return bitrun_getRegisterIdByName(hap_, name);
    }
    std::int32_t bitWidth(std::int32_t registerId) override {
        return bitrun_getRegisterBitWidth(hap_, registerId);
    }
    bool writable(std::int32_t registerId) override {
        return bitrun_isRegisterWritable(hap_, registerId) != 0;
    }

private:
    BitrunAppletHandle hap_;
};

}  // namespace vexa::persist
