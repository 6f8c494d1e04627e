#pragma once

class QMdiSubWindow;

namespace Quadrel {

// A maximised subwindow draws no frame, yet Qt marks a frame-wide ring of it
// for repainting at every focus change inside it, and the ring crosses every
// widget along the window's edges: the item tree, the library panel, the
// splitters and scroll bars all repaint whenever a grid opens a cell editor.
// With this the ring is as wide as the frame actually drawn: none while the
// window is maximised, the style's own otherwise.
void paintOnlyTheDrawnFrame(QMdiSubWindow *window);

} // namespace Quadrel
