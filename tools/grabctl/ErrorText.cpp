/*
 * Turns the result codes of applet, host and board into fixed English texts through one switch,
 * and joins number and text for messages. The texts are string literals, so callers may keep the
 * pointers without owning them. Both functions take the scan kind along because one code has two
 * meanings.
 */
#include "ErrorText.h"

#include <vexa/sim_control.h>

namespace grabctl {

const char* errorMeaning(int code, ScanKind kind) {
    // The labels mix plain numbers with constants from the platform header. Two labels of equal
    // value do not compile, so a new code that collides with a listed one is noticed at build
    // time.
    switch (code) {
    case 0: return "success";
    case -1: return "operation failed";
    case -12: return "host function or handle missing, or parameter is read-only";
    case -60: return "software trigger still busy (trigger queue off)";
    case -100: return "hardware applet not loaded";
    case -500: return "result buffer missing or too small";
    case -2001: return "bad grabber handle";
    case -2031: return "host binding or design write failed";
    case -2070: return "null value, or unknown id, name, index or DMA index";
    case -2075: return "selector or camera-type code outside its table, or port without a description";
    case -2076: return "configuration or LUT file missing or of the wrong type";
    // This is the one code whose text depends on kind; for the others the argument makes no
    // difference.
    case -2078:
        return kind == ScanKind::Area ? "a pulse-form generator no longer fits the frame period"
                                      : "string release with a type other than 22";
    case -2079: return "frame rate, pulse delay or pulse width does not fit a pulse-form generator";
    case -2090: return "internal failure in the applet";
    case -2130: return "operation not supported";
    case -2140: return "software trigger not allowed in this trigger mode";
    case -2141: return "software trigger not allowed in this trigger state";
    case -5000: return "configuration file does not match the applet";
    case -5001: return "configuration or LUT file cannot be written or parsed";
    case -6000: return "value outside its range or allowed values";
    case -7080: return "value not aligned to the parameter's step";
    case -8000: return "key not found in the configuration file";
    // the simulated host's codes, passed on for design parameters and the open
    case SIMHOST_E_INVALID_TYPE: return "host: type code does not fit the design parameter";
    case SIMHOST_E_READ_ONLY: return "host: design parameter is read-only";
    case SIMHOST_E_WRITE_ONLY: return "host: design parameter is write-only";
    case SIMHOST_E_NULL_VALUE: return "host: null value";
    case SIMHOST_E_INDEX: return "host: array index or run outside the design parameter";
    case SIMHOST_E_NO_DESIGN: return "host: no design loaded under the applet's handle";
    case SIMHOST_E_NOT_ACQUIRING: return "host: DMA channel not acquiring";
    case SIMHOST_E_TIMEOUT: return "host: timeout";
    case SIMHOST_E_FILE: return "host: configuration file cannot be written";
    case SIMHOST_E_STRING: return "host: release of a string it did not hand out";
    // the simulated board's codes, passed on for register ids
    case SIMHW_E_BAD_BOARD: return "board: bad board handle";
    case SIMHW_E_BAD_REGISTER: return "board: bad register id";
    // Codes without a case end here. The number is lost in this text, so messages should go
    // through describeError, which keeps it.
    default: return "unknown error";
    }
}

// For -6000 the result is "-6000, value outside its range or allowed values".
std::string describeError(int code, ScanKind kind) {
    return std::to_string(code) + ", " + errorMeaning(code, kind);
}

}  // namespace grabctl
