// ViewMode: which handles the selected shapes offer. The editor switches it;
// the shapes read it when they draw their selection marks.
#pragma once

enum ViewMode {
    VIEW_MODE_CONNECTION = 0, // connection nodes; a press starts a new connection
    VIEW_MODE_SHAPE = 1,      // resize handles; a press resizes
    VIEW_MODE_LAST = 2,       // number of modes, never a state
};
