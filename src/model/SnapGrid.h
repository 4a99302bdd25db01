// SnapGrid: the grid spacing that shapes snap to when they are moved, in world
// units. The owner of the settings points it at the settings' spacing (which
// may change while the program runs); without that, for tools and tests that
// use the model alone, the spacing is 10.
#pragma once

// Points the grid at the two spacings; both null goes back to the default.
// The pointers must stay valid until they are replaced or cleared.
void SetSnapGrid(const int* spacingX, const int* spacingY);
// Clears the grid when it points at spacingX (an owner going away).
void ReleaseSnapGrid(const int* spacingX);
// Current spacing along x or y; a spacing below 1 counts as 1, so snapping
// never divides by zero.
int SnapGridSpacing(bool xAxis);
