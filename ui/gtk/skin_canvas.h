#ifndef UI_GTK_SKIN_CANVAS_H_
#define UI_GTK_SKIN_CANVAS_H_

#include <gtk/gtk.h>

namespace ui {

class AccessibleTree;

// The drawing area a window paints its controls on. Its accessible, a panel,
// lists the controls through the tree set with SetCanvasTree().
GtkWidget* NewSkinCanvas();

// The tree describing the canvas's controls; nullptr when it is gone.
void SetCanvasTree(GtkWidget* canvas, AccessibleTree* tree);

}  // namespace ui

#endif  // UI_GTK_SKIN_CANVAS_H_
