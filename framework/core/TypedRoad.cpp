// The typed get and set road: null checks, the object's lock, the three id ranges (direct
// design parameters, raw board registers, public parameters) and the public dispatch
// driven by the applet's dispatch rows and its registry of setters and getters.
#include <cstring>

#include "AppletInfo.h"
#include "ErrorCodes.h"
#include "FgPxWrapperImpl.h"
#include "Locks.h"
#include "Logging.h"

namespace error = vexa::core::error;
using vexa::tables::DispatchRow;
using vexa::tables::GetAction;
using vexa::tables::ValueForm;
using vexa::tools::logging::LevelUnresolved;
using vexa::tools::logging::logIf;

namespace {
// The range tests are strict: 2000005 is direct parameter 5, but 2000000 itself is not a direct
// one.
constexpr int kDirectBase = 2000000;
constexpr int kRegisterBase = 1000000;
constexpr int kStringType = 22;
constexpr std::int32_t kNrOfProcesses = 3070;
}  // namespace

int FgPxWrapperImpl::setParameterWithType(int id, const void* value, int dmaIndex, int type) {
    if (value == nullptr) {
        setLastError(error::kInvalidArgument);
        return error::kInvalidArgument;
    }
    // Held through the routing and the storing of the result, so another typed call cannot change
    // the shared string state in between.
    vexa::templates::platform::CriticalSectionGuard guard(lock_);
    const int result = routeSet(id, value, dmaIndex, type);
    setLastError(result);
    return result;
}

int FgPxWrapperImpl::getParameterWithType(int id, void* value, int dmaIndex, int type) {
    if (value == nullptr) {
        setLastError(error::kInvalidArgument);
        return error::kInvalidArgument;
    }
    vexa::templates::platform::CriticalSectionGuard guard(lock_);
    const int result = routeGet(id, value, dmaIndex, type);
    setLastError(result);
    return result;
}

// The direct range is tested first because its ids also exceed the register base. With register
// access off, an id such as 1000007 falls through to the public dispatch instead of reaching
// register 7.
int FgPxWrapperImpl::routeSet(int id, const void* value, int dmaIndex, int type) {
    if (id > kDirectBase) return hostSetParameterWithType(id - kDirectBase, value, dmaIndex, type);
    if (registerAccessEnabled && id > kRegisterBase) {
        const int reg = id - kRegisterBase;
        std::uint32_t words[2] = {0, 0};
        // The register's width decides how much of the caller's memory is read: 8 bytes above 32
        // bits, else 4, with the second word left at zero.
        const bool wide = bitrun_getRegisterBitWidth(getHapHandle(), reg) > 32;
        std::memcpy(words, value, wide ? 8 : 4);
        return vexa_hw_writeRegister(getBoardHandle(), reg, words[0], words[1]);
    }
    // The public dispatch reports failure by throwing an int, which becomes the return code here;
    // the two ranges above return their codes directly.
    try {
        setSdkParameter(id, value, dmaIndex, type);
        return 0;
    } catch (int code) {
        return code;
    }
}

int FgPxWrapperImpl::routeGet(int id, void* value, int dmaIndex, int type) {
    if (id > kDirectBase) return hostGetParameterWithType(id - kDirectBase, value, dmaIndex, type);
    if (registerAccessEnabled && id > kRegisterBase) {
        const int reg = id - kRegisterBase;
        std::uint64_t scratch = 0;
        const int result = vexa_hw_readRegister(getBoardHandle(), reg, &scratch);
        // The caller's memory is written only after a successful read, and a register of 32 bits
        // or fewer fills just 4 bytes of it.
        if (result == 0) {
            if (bitrun_getRegisterBitWidth(getHapHandle(), reg) > 32) {
                std::memcpy(value, &scratch, 8);
            } else {
                const auto low = static_cast<std::uint32_t>(scratch);
                std::memcpy(value, &low, 4);
            }
        }
        return result;
    }
    try {
        getSdkParameter(id, value, dmaIndex, type);
        return 0;
    } catch (int code) {
        return code;
    }
}

// Takes the address of the text itself, as handOutText delivered it, not the address of the
// variable holding it. The id and DMA index only choose who releases the text; the lookup goes by
// address.
int FgPxWrapperImpl::freeParameterStringWithType(int id, void* value, int dmaIndex, int type) {
    if (id > kDirectBase) {
        const int result = hostFreeParameterStringWithType(id - kDirectBase, value, dmaIndex, type);
        setLastError(result);
        return result;
    }
    // A DMA index that maps to no process is refused before anything is released.
    try {
        processForDma(dmaIndex);
    } catch (int code) {
        setLastError(code);
        return code;
    }
    // The texts of host rows were handed out by the host, which releases them itself.
    const DispatchEntry* entry = dispatchEntry(id);
    const DispatchRow* row = entry != nullptr ? entry->row : nullptr;
    if (row != nullptr && (row->get == GetAction::Host || row->get == GetAction::InPlace)) {
        return hostFreeParameterStringWithType(id, value, dmaIndex, type);
    }
    {
        vexa::templates::platform::CriticalSectionGuard guard(lock_);
        // Erasing the entry destroys the owning pointer and so frees the text. A second call with
        // the same address finds nothing and ends in kInvalidArgument.
        const auto it = returnedStrings_.find(value);
        if (it != returnedStrings_.end()) {
            returnedStrings_.erase(it);
            return 0;
        }
    }
    setLastError(error::kInvalidArgument);
    return error::kInvalidArgument;
}

void FgPxWrapperImpl::setSdkParameter(int id, const void* value, int dmaIndex, int type) {
    const int process = processForDma(dmaIndex);
    const DispatchEntry* entry = dispatchEntry(id);
    if (entry == nullptr) {
        logIf(getLogger(), LevelUnresolved, [&] {
            return "trying to set unknown SDK parameter '" + std::to_string(id) +
                   "' on process " + std::to_string(process) + "!";
        });
        throw error::kInvalidArgument;
    }
    const DispatchRow* row = entry->row;
    // Tested before the setter lookup, so a read-only row is refused with this code even if a
    // setter is registered.
    if (row->readOnly) {
        logIf(getLogger(), LevelUnresolved, [&] {
            return std::string("trying to set read-only SDK parameter '") + row->name +
                   "' on process " + std::to_string(process) + "!";
        });
        throw error::kHostMissing;
    }
    const vexa::core::Setter setter = entry->set;
    if (setter == nullptr) {
        logIf(getLogger(), LevelUnresolved, [&] {
            return std::string("no setter for SDK parameter '") + row->name + "' on process " +
                   std::to_string(process) + "!";
        });
        throw error::kNotSupported;
    }
    // The row's form, not the caller's type, decides how many bytes are read: a Double row takes 8
    // bytes from value whatever type says. The type is only passed along to the setter.
    vexa::core::SetValue v;
    v.form = row->form;
    v.type = type;
    switch (row->form) {
    case ValueForm::Int32: std::memcpy(&v.int32, value, sizeof v.int32); break;
    case ValueForm::Double: std::memcpy(&v.real, value, sizeof v.real); break;
    case ValueForm::Int64: std::memcpy(&v.int64, value, sizeof v.int64); break;
    case ValueForm::Text: v.text = static_cast<const char*>(value); break;
    case ValueForm::Array: v.array = value; break;
    }
    setter(*this, id, process, v, true);
}

// Gives the caller a heap copy of the text and writes its address into value, which must have room
// for a pointer. returnedStrings_ owns the copy, keyed by that address, until
// freeParameterStringWithType erases it.
void FgPxWrapperImpl::handOutText(void* value, const char* text) {
    const std::size_t length = std::strlen(text);
    auto copy = std::make_unique<char[]>(length + 1);
    std::memcpy(copy.get(), text, length + 1);
    // Taken before the move, which leaves copy empty. The map owns the text before the caller
    // learns its address, so a failed insertion hands out nothing.
    char* address = copy.get();
    returnedStrings_.emplace(address, std::move(copy));
    std::memcpy(value, &address, sizeof address);
}

void FgPxWrapperImpl::getSdkParameter(int id, void* value, int dmaIndex, int type) {
    // Answered before the DMA index is mapped, so this id works with any index.
    if (id == kNrOfProcesses) {
        const std::int32_t count =
            vexa::core::appletInfo(tables(), 0x1200, 0, 0, nullptr, nullptr);
        std::memcpy(value, &count, sizeof count);
        return;
    }
    const int process = processForDma(dmaIndex);
    const DispatchEntry* entry = dispatchEntry(id);
    if (entry == nullptr) {
        logIf(getLogger(), LevelUnresolved, [&] {
            return "trying to get unknown SDK parameter '" + std::to_string(id) +
                   "' on process " + std::to_string(process) + "!";
        });
        throw error::kInvalidArgument;
    }
    const DispatchRow* row = entry->row;
    switch (row->get) {
    case GetAction::Host: {
        // The host gets the caller's DMA index, not the process number derived from it. Its
        // failure code is thrown so that routeGet returns it like the others.
        const int result = hostGetParameterWithType(id, value, dmaIndex, type);
        if (result != 0) throw result;
        return;
    }
    case GetAction::Description: {
        const auto& descriptions = descriptionByName.at(static_cast<std::size_t>(process));
        // Here value is input and output: it holds the wanted name on entry and is overwritten
        // with the answer. An unknown name yields "-" rather than an error.
        const auto it = descriptions.find(static_cast<const char*>(value));
        const std::string answer = it != descriptions.end() ? it->second : "-";
        // String gets receive a pointer to an owned copy; other types get the characters and their
        // terminator written over the name.
        if (type == kStringType) {
            handOutText(value, answer.c_str());
        } else {
            std::memcpy(value, answer.c_str(), answer.size() + 1);
        }
        return;
    }
    case GetAction::InPlace:  // only the number of processes, answered above
        throw error::kInvalidArgument;
    case GetAction::Getter:
    case GetAction::TextGetter: break;
    }
    const vexa::core::Getter getter = entry->get;
    if (getter == nullptr) {
        logIf(getLogger(), LevelUnresolved, [&] {
            return std::string("no getter for SDK parameter '") + row->name + "' on process " +
                   std::to_string(process) + "!";
        });
        throw error::kNotSupported;
    }
    // The getter writes into one scratch buffer that later string gets reuse, so the caller must
    // receive a copy, never this buffer's address.
    if (row->get == GetAction::TextGetter && type == kStringType) {
        if (stringBuffer_ == nullptr) stringBuffer_ = std::make_unique<char[]>(kStringBufferSize + 1);
        // A getter that writes nothing then yields an empty text instead of the previous answer.
        stringBuffer_[0] = '\0';
        getter(*this, id, process, stringBuffer_.get(), type);
        // The buffer has one byte beyond kStringBufferSize for this terminator, which bounds the
        // strlen in handOutText even after a text that fills the buffer.
        stringBuffer_[kStringBufferSize] = '\0';
        handOutText(value, stringBuffer_.get());
        return;
    }
    // In the remaining cases the getter writes straight into the caller's memory, which must be
    // large enough for the value's form.
    getter(*this, id, process, value, type);
}
