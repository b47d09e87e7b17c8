#pragma once
// Result codes of the applet interface. Inside the framework, failures travel as thrown
// int codes; the exported C functions turn them into results.
namespace vexa::core::error {
inline constexpr int kOk = 0;
inline constexpr int kLastErrorAfterNullShading = -1;
inline constexpr int kHostMissing = -12;            // host function or handle missing; read-only set
inline constexpr int kNotLoaded = -100;             // hardware applet not loaded / no grabber
inline constexpr int kBufferTooSmall = -500;
inline constexpr int kBadHandle = -2001;
inline constexpr int kBindFailed = -2031;           // host library, design write, conversion table
inline constexpr int kInvalidArgument = -2070;      // null value, unknown id / name / index / DMA
inline constexpr int kOutOfTable = -2075;
inline constexpr int kFileType = -2076;
inline constexpr int kStringFreeType = -2078;
inline constexpr int kGeneratorDownscale = -2078;   // a pulse-form generator's downscale would not fit its frame period
inline constexpr int kGeneratorFit = -2079;         // a frame rate, pulse delay or width a generator would not fit
inline constexpr int kSoftwareTriggerBusy = -60;    // queue off and the previous software trigger still running
inline constexpr int kNotSoftwareTriggerMode = -2140;
inline constexpr int kTriggerNotActive = -2141;
inline constexpr int kNotSupported = -2130;         // shading, unlisted Info query, rows without handler
inline constexpr int kConfigMismatch = -5000;
inline constexpr int kFileWrite = -5001;
inline constexpr int kOutOfRange = -6000;
inline constexpr int kAlignment = -7080;
inline constexpr int kKeyNotFound = -8000;
// Any exception other than an int code caught at the C boundary (exhausted memory, a
// logic error of a lock, ...) becomes this code.
inline constexpr int kInternalFailure = -2090;
}  // namespace vexa::core::error
