#pragma once
// Routines of the line-scan designs, written once and parameterised by the applet's rows
// and access constants, for every family whose applets carry these blocks: the blocks of
// the single-camera line designs (the single line-scan applets and the single area-scan
// applets built on line blocks), and the region and image trigger of the line Bayer
// designs without sensor size, vantage point or sorter, whose image trigger window counts
// line pairs (the dual line-scan Bayer applet).
// Every routine takes the port; port p writes Device1_Process<p>_... with DMA index p.
//
// A family that uses them calls registerLineCommon() in its registerFamily(). What an
// applet uses is chosen by its rows and access constants:
//   setter bodies  "bayerInit", "samplingRate", "lineBayerRegion", "halvedImageTriggerMode",
//                  "halvedImageTriggerAsyncHeight"
//   tapSorter = lineFull | lineMedium | lineRgbSelects   (tap-geometry sorter variant)
//   sorterSpanFactor                                     (lineFull: the span multiplied, 1 by default)
//   bayerPhase = lineRbGg | lineRgGb                     (Bayer phase writer)
#include "AccessLayer.h"

namespace vexa::line_common {

// The sorter forms of the line blocks (see LineSorters.cpp):
//   lineFull        seven Full codes (1X8, 1X10, 4X2, 4X2E, 5X2, 8X, 10X), ten taps, tap
//                   width rounded up to 8, DummyTaps and the 4X2E enable (0), no selects;
//   lineMedium      the fifteen gray codes (1X .. 4X, 3X, 4XE, 4X2, 4X2E), sixteen selects;
//   lineRgbSelects  the eleven line codes 1X .. 4X, sixteen selects, no DummyTaps.
extern const vexa::access::LineSorterForm kFullSorter;
extern const vexa::access::LineSorterForm kMediumSorter;
extern const vexa::access::LineSorterForm kRgbSelectsSorter;

// Registers the bodies and sorter variants of this library by name.
void registerLineCommon();

}  // namespace vexa::line_common
