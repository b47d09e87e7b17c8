#include "ErrorText.h"

namespace grabctl {

const char* errorMeaning(int code) {
    switch (code) {
    case 0: return "success";
    case -1: return "operation failed";
    case -12: return "host function or handle missing, or parameter is read-only";
    case -100: return "hardware applet not loaded";
    case -500: return "result buffer missing or too small";
    case -2001: return "bad grabber handle";
    case -2031: return "host binding or design write failed";
    case -2070: return "null value, or unknown id, name, index or DMA index";
    case -2075: return "selector or camera-type code outside its table, or port without a description";
    case -2076: return "configuration or LUT file missing or of the wrong type";
    case -2078: return "string release with a type other than 22";
    case -2090: return "internal failure in the applet";
    case -2130: return "operation not supported";
    case -2140: return "software trigger not allowed in this trigger mode";
    case -2141: return "software trigger not allowed in this trigger state";
    case -5000: return "configuration file does not match the applet";
    case -5001: return "configuration or LUT file cannot be written or parsed";
    case -6000: return "value outside its range or allowed values";
    case -7080: return "value not aligned (widths and offsets in multiples of 4, line Bayer heights even)";
    case -8000: return "key not found in the configuration file";
    default: return "unknown error";
    }
}

std::string describeError(int code) {
    return std::to_string(code) + ", " + errorMeaning(code);
}

}  // namespace grabctl
