// The program's export mode: "--export OUT [--export-scale S]
// [--export-background white|none] file.vlm" draws the diagram into a PNG,
// SVG or PDF file and ends. Runs instead of the editor: no window, no
// display, no settings file. Reports through the SDL log like the other
// operator messages and returns the exit code (0 written, 1 not written,
// 2 invalid call).
#pragma once

struct EntryContext;

int runExport(EntryContext& ctx);
