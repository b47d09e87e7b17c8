// The typed set and get road of an open applet, the one that FUZZ_APPLET names (its
// library name without ".so"): any id, DMA index, type code and value bytes. The harness
// keeps the caller's side of the contract (a value buffer large enough for any form, a
// well-formed block for type 4096, texts terminated); everything else is the applet's to
// refuse. Texts never hold '/', so a parameter that names a file writes only into the
// working directory.
#include <dlfcn.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "vexa/host_api.h"

namespace {

struct Api {
    decltype(&::Std_entry) Std_entry;
    decltype(&::Fg_setParameterWithType) set;
    decltype(&::Fg_getParameterWithType) get;
    decltype(&::Fg_freeParameterStringWithType) release;
    decltype(&::Fg_getNrOfParameter) count;
    decltype(&::Fg_getParameterId) idAt;
};

Api api{};
void* cell = nullptr;

VexaGrabber* handle() { return reinterpret_cast<VexaGrabber*>(&cell); }

template <typename F>
void bind(void* library, F& slot, const char* name) {
    slot = reinterpret_cast<F>(dlsym(library, name));
    if (slot == nullptr) {
        std::fprintf(stderr, "missing export %s\n", name);
        std::abort();
    }
}

constexpr int32_t kTypeCodes[] = {1, 2, 3, 4, 5, 6, 22, 4096, 4098, 0, -1, 7};
constexpr size_t kElements = 1024;

// The public text parameters: with type 22 their get hands out a copy to release. Any
// other id answers type 22 in its own form (a register or a number is not a text).
constexpr int32_t kTextIds[] = {24010, 24011, 24108, 24114, 110021, 300000, 900000, 900006, 900013};

bool isText(int32_t id) {
    for (int32_t t : kTextIds)
        if (t == id) return true;
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    setenv("TRACE_FANOUT_HUB_LEVEL", "7", 0);
    setenv("VEXA_ENABLE_DRA", "1", 1);  // the register road too
    const std::string lib = VEXA_FUZZ_LIB_DIR;
    if (dlopen((lib + "/libgrabhost5.so").c_str(), RTLD_NOW | RTLD_LOCAL) == nullptr) {
        std::fprintf(stderr, "%s\n", dlerror());
        std::abort();
    }
    const char* name = std::getenv("FUZZ_APPLET");
    if (name == nullptr || *name == '\0' || std::strchr(name, '/') != nullptr) {
        std::fprintf(stderr, "FUZZ_APPLET names no applet of %s\n", lib.c_str());
        std::abort();
    }
    void* applet = dlopen((lib + "/" + name + ".so").c_str(), RTLD_NOW | RTLD_LOCAL);
    if (applet == nullptr) {
        std::fprintf(stderr, "%s\n", dlerror());
        std::abort();
    }
    bind(applet, api.Std_entry, "Std_entry");
    bind(applet, api.set, "Fg_setParameterWithType");
    bind(applet, api.get, "Fg_getParameterWithType");
    bind(applet, api.release, "Fg_freeParameterStringWithType");
    bind(applet, api.count, "Fg_getNrOfParameter");
    bind(applet, api.idAt, "Fg_getParameterId");
    int error = 0;
    cell = api.Std_entry(0, &error, 0);
    if (cell == nullptr) {
        std::fprintf(stderr, "Std_entry failed: %d\n", error);
        std::abort();
    }
    return 0;
}

// Input: mode, id (4), DMA index (4), type selector, value bytes.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 10) return 0;
    const uint8_t mode = data[0];
    int32_t id;
    uint32_t dma;
    std::memcpy(&id, data + 1, 4);
    std::memcpy(&dma, data + 5, 4);
    const uint8_t typeSelector = data[9];
    data += 10;
    size -= 10;

    if (mode & 1) {  // an id of the catalogue
        const int n = api.count(handle());
        if (n > 0) id = api.idAt(handle(), static_cast<int32_t>(static_cast<uint32_t>(id) % n));
    }
    if (mode & 2) dma &= 3;
    const int32_t type = (mode & 4) ? static_cast<int32_t>(typeSelector) | (typeSelector & 0x80 ? 0x1000 : 0)
                                    : kTypeCodes[typeSelector % std::size(kTypeCodes)];

    alignas(16) unsigned char value[4096] = {};
    std::memcpy(value, data, size < sizeof value - 1 ? size : sizeof value - 1);
    for (unsigned char& c : value)
        if (c == '/') c = '_';

    alignas(16) unsigned char elements[kElements * 8] = {};
    // The block lies at the start of a buffer as large as `value`: a text parameter asked
    // with type 4096 writes its text where the block is, as into any caller's buffer.
    alignas(16) unsigned char blockArea[sizeof value] = {};
    auto* block = new (blockArea) FieldValueBlock{};
    void* argument = value;
    if (type == 4096) {
        std::memcpy(&block->valueType, value, 4);
        std::memcpy(&block->firstIndex, value + 4, 4);
        std::memcpy(&block->count, value + 8, 4);
        block->count %= kElements + 1;
        std::memcpy(elements, value + 12, sizeof value - 12);
        block->values = elements;
        argument = block;
    }

    if (mode & 8) {
        api.set(handle(), id, argument, dma, type);
    } else {
        const int rc = api.get(handle(), id, argument, dma, type);
        if (rc == 0 && type == 22 && isText(id)) {
            char* text = nullptr;
            std::memcpy(&text, value, sizeof text);
            if (text == nullptr || std::strlen(text) > (1u << 20)) std::abort();
            if (api.release(handle(), id, text, dma, 22) != 0) std::abort();
        }
    }
    return 0;
}
