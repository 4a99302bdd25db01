/*
 * Keeps borrowed pointers to the owner's spacing values and reads them on each call, so later
 * changes to the settings take effect without another SetSnapGrid.
 */
#include "SnapGrid.h"

namespace {

const int* gSpacingX = nullptr;
const int* gSpacingY = nullptr;

} // namespace

void SetSnapGrid(const int* spacingX, const int* spacingY)
{
    gSpacingX = spacingX;
    gSpacingY = spacingY;
}

void ReleaseSnapGrid(const int* spacingX)
{
    if (gSpacingX == spacingX) SetSnapGrid(nullptr, nullptr);
}

int SnapGridSpacing(bool xAxis)
{
    const int* spacing = xAxis ? gSpacingX : gSpacingY;
    if (!spacing) return 10;
    return *spacing < 1 ? 1 : *spacing;
}
