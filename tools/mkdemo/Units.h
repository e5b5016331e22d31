// The demo's units as shapes, one function per unit, for one animation phase.
#pragma once

#include "Raster.h"

#include <vector>

// A tank; `phase` 0 to 1 moves the track links. Standing, the hatch is open and a flag is up.
std::vector<Shape> tank(double phase, bool standing);
// A soldier walking (`phase` 0 to 1 is one stride) or standing at rest.
std::vector<Shape> soldier(double phase, bool standing);
// A marsh hawk in flight, high above its shadow; `phase` 0 to 1 is one beat of the wings.
std::vector<Shape> hawk(double phase);
// A supply cart, drawn on the slope it stands on.
std::vector<Shape> cart();
// A watchtower of timber on stilts.
std::vector<Shape> tower();
