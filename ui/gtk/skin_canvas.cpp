/*
 * Defines a GtkDrawingArea subclass that carries an AccessibleTree pointer, with an ATK accessible
 * whose children are that tree's nodes. SetCanvasTree sets the pointer, which starts out null.
 * While it is null the accessible reports no children and attaches nothing. Every child query
 * refreshes the tree first, so counts and indexes match its current nodes.
 */
#include "ui/gtk/skin_canvas.h"

#include <gtk/gtk-a11y.h>

#include "ui/gtk/accessible_tree.h"

namespace {

using ui::AccessibleTree;

struct UiSkinCanvas {
  GtkDrawingArea parent;
  // Not owned by the canvas; null from ui_skin_canvas_init until SetCanvasTree.
  AccessibleTree* tree;
};

struct UiSkinCanvasClass {
  GtkDrawingAreaClass parent_class;
};

struct UiSkinCanvasAccessible {
  GtkWidgetAccessible parent;
};

struct UiSkinCanvasAccessibleClass {
  GtkWidgetAccessibleClass parent_class;
};

G_DEFINE_TYPE(UiSkinCanvasAccessible, ui_skin_canvas_accessible, GTK_TYPE_WIDGET_ACCESSIBLE)
G_DEFINE_TYPE(UiSkinCanvas, ui_skin_canvas, GTK_TYPE_DRAWING_AREA)

// The tree behind the canvas of an accessible, brought up to date; nullptr
// once the canvas or its window is gone.
AccessibleTree* FreshTree(AtkObject* accessible) {
  GtkWidget* canvas = gtk_accessible_get_widget(GTK_ACCESSIBLE(accessible));
  // The cast holds because the GtkDrawingArea instance is the struct's first member.
  AccessibleTree* tree = canvas ? reinterpret_cast<UiSkinCanvas*>(canvas)->tree : nullptr;
  if (tree) tree->Refresh();
  return tree;
}

void InitializeAccessible(AtkObject* accessible, gpointer canvas) {
  ATK_OBJECT_CLASS(ui_skin_canvas_accessible_parent_class)->initialize(accessible, canvas);
  // Only a tree set before the accessible is created gets attached to it here.
  if (AccessibleTree* tree = static_cast<UiSkinCanvas*>(canvas)->tree) tree->Attach(accessible);
}

gint GetNChildren(AtkObject* accessible) {
  const AccessibleTree* tree = FreshTree(accessible);
  return tree ? static_cast<gint>(tree->GetNodes().size()) : 0;
}

AtkObject* RefChild(AtkObject* accessible, gint index) {
  const AccessibleTree* tree = FreshTree(accessible);
  // Out-of-range indexes yield null; a returned child carries a new reference that the caller
  // releases.
  if (!tree || index < 0 || static_cast<size_t>(index) >= tree->GetNodes().size()) return nullptr;
  return ATK_OBJECT(g_object_ref(tree->GetNodes()[static_cast<size_t>(index)]->GetObject()));
}

void ui_skin_canvas_accessible_init(UiSkinCanvasAccessible*) {}

void ui_skin_canvas_accessible_class_init(UiSkinCanvasAccessibleClass* klass) {
  AtkObjectClass* object = ATK_OBJECT_CLASS(klass);
  object->initialize = InitializeAccessible;
  object->get_n_children = GetNChildren;
  object->ref_child = RefChild;
}

void ui_skin_canvas_init(UiSkinCanvas* canvas) { canvas->tree = nullptr; }

void ui_skin_canvas_class_init(UiSkinCanvasClass* klass) {
  GtkWidgetClass* widget = GTK_WIDGET_CLASS(klass);
  // From here on, gtk_widget_get_accessible on a canvas creates the accessible type defined above.
  gtk_widget_class_set_accessible_type(widget, ui_skin_canvas_accessible_get_type());
  gtk_widget_class_set_accessible_role(widget, ATK_ROLE_PANEL);
}

}  // namespace

namespace ui {

GtkWidget* NewSkinCanvas() { return GTK_WIDGET(g_object_new(ui_skin_canvas_get_type(), nullptr)); }

void SetCanvasTree(GtkWidget* canvas, AccessibleTree* tree) {
  reinterpret_cast<UiSkinCanvas*>(canvas)->tree = tree;
}

}  // namespace ui
