// The ATK objects of a skinned window, asked in-process as GTK's bridge to
// AT-SPI asks them (the bridge itself stays off: it would need a bus).
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "fixtures/xvfb_server.h"
#include "fixtures/pump_until.h"
#include "tests/ui/test_support.h"
#include "ui/check_box.h"
#include "ui/gtk/gtk_window_host.h"
#include "ui/label.h"
#include "ui/message_loop.h"
#include "ui/progress.h"
#include "ui/resources.h"
#include "ui/tab_layout.h"
#include "ui/window_base.h"

namespace {

using namespace std::chrono_literals;

// The test skin, remembering what its controls told it.
class SkinWindow : public ui::WindowBase {
 public:
  // Notify fills this in arrival order, so tests can compare the whole sequence of control events
  // and see when an action's effect arrives.
  std::vector<std::string> heard;  // "click install_btn", "link terms", ...

 protected:
  std::wstring GetWindowClassName() const override { return L"SkinWindow"; }
  std::wstring GetSkinFolder() const override { return L"skin"; }
  std::wstring GetSkinFile() const override { return L"main.xml"; }
  void Notify(ui::Notify& msg) override {
    // A link notification is identified by the link's target, every other one by the sending
    // control's name; for example, the check box's click is logged as "click agree".
    const std::wstring& detail = msg.type == "link" ? msg.link : msg.sender->GetName();
    // The window's own initialization notice is dropped so the log holds only what controls
    // reported.
    if (msg.type != "windowinit") heard.push_back(msg.type + " " + Narrow(detail));
  }

 private:
  // Copies each wide character into a char, which keeps ASCII text such as the test skin's names
  // and links as it is.
  static std::string Narrow(const std::wstring& text) { return std::string(text.begin(), text.end()); }
};

// Each Object owns one GObject reference and drops it on destruction. Null is skipped because
// lookups such as Find can return an empty Object.
struct Unref {
  void operator()(gpointer object) const {
    if (object) g_object_unref(object);
  }
};
using Object = std::unique_ptr<AtkObject, Unref>;

// ref_accessible_child hands back a new reference, which the returned Objects own, so the children
// stay alive as long as the vector does.
std::vector<Object> Children(AtkObject* object) {
  std::vector<Object> children;
  for (int i = 0; i < atk_object_get_n_accessible_children(object); ++i) {
    children.emplace_back(atk_object_ref_accessible_child(object, i));
  }
  return children;
}

std::string NameOf(AtkObject* object) {
  const gchar* name = atk_object_get_name(object);
  // An object with no name reads as the empty string, so an unnamed entry summarises as "entry "
  // with a trailing space.
  return name ? name : "";
}

// "role name", as a reader announces the object.
std::string Summary(AtkObject* object) {
  return std::string(atk_role_get_name(atk_object_get_role(object))) + " " + NameOf(object);
}

bool HasState(AtkObject* object, AtkStateType state) {
  AtkStateSet* states = atk_object_ref_state_set(object);
  // The state set is returned as a new reference and is released once the single state has been
  // looked up.
  const bool has = atk_state_set_contains_state(states, state);
  g_object_unref(states);
  return has;
}

// The first object of the subtree in that role and, unless empty, name.
Object Find(AtkObject* root, AtkRole role, const std::string& name = {}) {
  // Preorder depth-first: the root is tested before its children, so the first match in reading
  // order wins.
  if (atk_object_get_role(root) == role && (name.empty() || NameOf(root) == name)) {
    // Takes an extra reference so a match on the root is owned the same way as one found among the
    // children, whose own Objects are released as the loop moves on.
    return Object(ATK_OBJECT(g_object_ref(root)));
  }
  for (const Object& child : Children(root)) {
    if (Object found = Find(child.get(), role, name)) return found;
  }
  return nullptr;
}

double CurrentValue(AtkObject* object) {
  gdouble value = 0;
  atk_value_get_value_and_text(ATK_VALUE(object), &value, nullptr);
  return value;
}

std::string Text(AtkObject* object) {
  // An end offset of -1 asks for the text up to its end; the returned copy belongs to the caller
  // and is freed below.
  gchar* text = atk_text_get_text(ATK_TEXT(object), 0, -1);
  std::string result = text ? text : "";
  g_free(text);
  return result;
}

// The signals readers are sent, as "signal detail", e.g. "state-change checked".
class SignalLog {
 public:
  // Also keeps a reference to each watched object, so the destructor can still reach it to
  // disconnect even after the test's own Objects are gone.
  void Watch(AtkObject* object) {
    g_signal_connect(object, "children-changed", G_CALLBACK(OnChildren), this);
    g_signal_connect(object, "state-change", G_CALLBACK(OnState), this);
    g_signal_connect(object, "property-change", G_CALLBACK(OnProperty), this);
    // Only objects implementing AtkSelection have a selection-changed signal, so it is connected
    // only for them.
    if (ATK_IS_SELECTION(object)) {
      g_signal_connect(object, "selection-changed", G_CALLBACK(OnSelection), this);
    }
    watched_.emplace_back(ATK_OBJECT(g_object_ref(object)));
  }
  ~SignalLog() {
    // Handlers carry this log as their data; disconnecting by that data removes only this log's
    // handlers, leaving another log watching the same object connected.
    for (const Object& object : watched_) g_signal_handlers_disconnect_by_data(object.get(), this);
  }
  bool Saw(const std::string& entry) const {
    return std::find(entries.begin(), entries.end(), entry) != entries.end();
  }

  std::vector<std::string> entries;

 private:
  static void OnChildren(AtkObject*, guint, gpointer, gpointer self) {
    static_cast<SignalLog*>(self)->entries.push_back("children-changed");
  }
  // The signal's detail is the state's name. A state turned off gets a trailing " off", so
  // "state-change checked" matches only the state being set.
  static void OnState(AtkObject*, const gchar* state, gboolean on, gpointer self) {
    static_cast<SignalLog*>(self)->entries.push_back(std::string("state-change ") + state +
                                                     (on ? "" : " off"));
  }
  static void OnProperty(AtkObject*, AtkPropertyValues* values, gpointer self) {
    static_cast<SignalLog*>(self)->entries.push_back(std::string("property-change ") +
                                                     values->property_name);
  }
  static void OnSelection(AtkObject*, gpointer self) {
    static_cast<SignalLog*>(self)->entries.push_back("selection-changed");
  }

  std::vector<Object> watched_;
};

// Runs against a private Xvfb, before the suite that closes GTK's display.
class AccessibleTree : public ::testing::Test {
 protected:
  // Without a usable private display running_ stays false, and every test is skipped in SetUp
  // instead of failing. InitializeUi runs once for the whole suite.
  static void SetUpTestSuite() {
    if (!test::XvfbServer::UseForGtk()) return;
    ASSERT_TRUE(ui::InitializeUi(nullptr, nullptr));
    running_ = true;
  }

  void SetUp() override {
    REQUIRE_TEST_DISPLAY(running_);
    // The test skin must be in place before Create builds the window from it; TearDown clears it
    // again.
    ui::SetResourcePackage(ui_test::TestSkin());
    ASSERT_TRUE(window_.Create(nullptr, L"Installer", 0, 0, 0, 0));
    window_.ShowWindow();
    // The test waits for the window to be mapped before reading any accessible object, so the tree
    // it reads belongs to a window on screen.
    ASSERT_TRUE(test::PumpUntil([&] { return gtk_widget_get_mapped(Widget(window_)); }));
    // The window widget's single child holds the skinned controls; its accessible object is the
    // panel whose children are the controls.
    canvas_ = gtk_widget_get_accessible(gtk_bin_get_child(GTK_BIN(Widget(window_))));
  }

  void TearDown() override { ui::SetResourcePackage(nullptr); }

  static GtkWidget* Widget(const ui::WindowBase& window) {
    // On GTK the native window is a GtkWindowHost, and the cast gives its top-level GTK widget.
    return dynamic_cast<ui::GtkWindowHost*>(window.GetNativeWindow())->GetWidget();
  }


  // Lets the idle turn that brings the tree up to date run.
  static void Settle() {
    // Pumping several rounds lets work queued during one round still run before the test reads the
    // tree.
    for (int i = 0; i < 3; ++i) ui::PumpPendingMessages();
  }

  // Looks a skinned control up by its skin name, such as "install_btn", so it can be compared with
  // its accessible object.
  ui::Control* Control(const wchar_t* name) { return window_.GetPaintManager().FindControl(name); }

  std::vector<std::string> Summaries(AtkObject* object) {
    std::vector<std::string> summaries;
    for (const Object& child : Children(object)) summaries.push_back(Summary(child.get()));
    return summaries;
  }

  static bool running_;
  SkinWindow window_;
  AtkObject* canvas_ = nullptr;
};

bool AccessibleTree::running_ = false;

TEST_F(AccessibleTree, WindowListsItsShownControlsInReadingOrder) {
  AtkObject* frame = gtk_widget_get_accessible(Widget(window_));
  // The frame is the top-level window's object, named by the caption passed to Create.
  EXPECT_EQ(Summary(frame), "frame Installer");
  EXPECT_EQ(atk_object_get_role(canvas_), ATK_ROLE_PANEL);
  // Layouts, bare images and the hidden page stay out; the close button is
  // named by its tool tip, the check box by its text without markup; the
  // path field has no caption before it (a row of options is none).
  EXPECT_EQ(Summaries(canvas_), (std::vector<std::string>{
                                    "label Test Installer",
                                    "push button Close",
                                    "label Welcome to #@!BrandName#@!. Read the terms.",
                                    "combo box Language",
                                    "radio button Quick",
                                    "radio button Custom",
                                    "entry ",
                                    "check box I agree to the License",
                                    "push button Install",
                                }));
  const Object welcome = Find(canvas_, ATK_ROLE_LABEL, "Welcome to #@!BrandName#@!. Read the terms.");
  // The link inside the welcome text is a child of the label object, not of the panel.
  EXPECT_EQ(Summaries(welcome.get()), (std::vector<std::string>{"link terms"}));
  const Object combo = Find(canvas_, ATK_ROLE_COMBO_BOX);
  // The skin's combo holds three items with the third hidden, so only two list items appear.
  EXPECT_EQ(Summaries(combo.get()), (std::vector<std::string>{"list item English", "list item Deutsch"}))
      << "hidden items stay out";
  const std::vector<Object> children = Children(canvas_);
  // Each child must report the panel as its parent and its own position as its index, so walking
  // down and walking up agree.
  for (size_t i = 0; i < children.size(); ++i) {
    EXPECT_EQ(atk_object_get_parent(children[i].get()), canvas_);
    EXPECT_EQ(atk_object_get_index_in_parent(children[i].get()), static_cast<gint>(i));
  }
}

TEST_F(AccessibleTree, ObjectsTellTheStateTextAndPlaceOfTheirControl) {
  const Object quick = Find(canvas_, ATK_ROLE_RADIO_BUTTON, "Quick");
  const Object custom = Find(canvas_, ATK_ROLE_RADIO_BUTTON, "Custom");
  // The Quick option starts selected in the skin, so only it carries the checked state.
  EXPECT_TRUE(HasState(quick.get(), ATK_STATE_CHECKED));
  EXPECT_FALSE(HasState(custom.get(), ATK_STATE_CHECKED));
  for (AtkStateType state : {ATK_STATE_VISIBLE, ATK_STATE_SHOWING, ATK_STATE_ENABLED,
                             ATK_STATE_SENSITIVE, ATK_STATE_FOCUSABLE, ATK_STATE_CHECKABLE}) {
    EXPECT_TRUE(HasState(custom.get(), state)) << atk_state_type_get_name(state);
  }

  // A closed combo's items are not drawn; the current one is selected.
  const Object combo = Find(canvas_, ATK_ROLE_COMBO_BOX);
  EXPECT_TRUE(HasState(combo.get(), ATK_STATE_EXPANDABLE));
  EXPECT_FALSE(HasState(combo.get(), ATK_STATE_EXPANDED));
  const std::vector<Object> items = Children(combo.get());
  ASSERT_EQ(items.size(), 2u);
  EXPECT_FALSE(HasState(items[0].get(), ATK_STATE_SELECTED));
  // The combo's current selection is item 1, Deutsch, so only the second item is selected, and it
  // is not showing because the list is closed.
  EXPECT_TRUE(HasState(items[1].get(), ATK_STATE_SELECTED));
  EXPECT_FALSE(HasState(items[1].get(), ATK_STATE_SHOWING));
  EXPECT_EQ(atk_selection_get_selection_count(ATK_SELECTION(combo.get())), 1);
  // The selection comes back as a new reference held like any child; the pointer comparison shows
  // it is the same object as the child.
  const Object selected(atk_selection_ref_selection(ATK_SELECTION(combo.get()), 0));
  EXPECT_EQ(selected.get(), items[1].get());

  const Object path = Find(canvas_, ATK_ROLE_ENTRY);
  EXPECT_EQ(Text(path.get()), "/opt/product");
  // "/opt/product" has 12 characters and offset 1 is its 'o', so offsets count characters from 0.
  EXPECT_EQ(atk_text_get_character_count(ATK_TEXT(path.get())), 12);
  EXPECT_EQ(atk_text_get_character_at_offset(ATK_TEXT(path.get()), 1), gunichar{'o'});
  EXPECT_TRUE(HasState(path.get(), ATK_STATE_EDITABLE));
  EXPECT_TRUE(HasState(path.get(), ATK_STATE_SINGLE_LINE));

  // Extents are the control's box, in window or screen pixels.
  const ui::Rect box = Control(L"install_btn")->GetPos();
  const Object install = Find(canvas_, ATK_ROLE_PUSH_BUTTON, "Install");
  gint x = 0, y = 0, width = 0, height = 0;
  atk_component_get_extents(ATK_COMPONENT(install.get()), &x, &y, &width, &height, ATK_XY_WINDOW);
  // ui::Rect holds left, top, right and bottom, so x+width and y+height turn the extents into the
  // same form as the control's box.
  EXPECT_EQ((ui::Rect{x, y, x + width, y + height}), box);
  gint origin_x = 0, origin_y = 0;
  gdk_window_get_origin(gtk_widget_get_window(Widget(window_)), &origin_x, &origin_y);
  atk_component_get_extents(ATK_COMPONENT(install.get()), &x, &y, &width, &height, ATK_XY_SCREEN);
  // Screen coordinates are the window ones shifted by the GDK window's origin on the screen.
  EXPECT_EQ(x, origin_x + box.left);
  EXPECT_EQ(y, origin_y + box.top);
  // A link sits inside its text.
  const Object link = Find(canvas_, ATK_ROLE_LINK, "terms");
  atk_component_get_extents(ATK_COMPONENT(link.get()), &x, &y, &width, &height, ATK_XY_WINDOW);
  const ui::Rect text = Control(L"welcome_text")->GetPos();
  // A positive width shows the link has a box of its own, and the four bounds keep that box within
  // the text control's box.
  EXPECT_GT(width, 0);
  EXPECT_GE(x, text.left);
  EXPECT_LE(x + width, text.right);
  EXPECT_GE(y, text.top);
  EXPECT_LE(y + height, text.bottom);
}

// Readers walk a field's text by character, word and line.
TEST_F(AccessibleTree, FieldTextIsReadByCharacterWordAndLine) {
  // In "two  words\nnext line" the second w is at 5, the newline at 10, "next" starts at 11,
  // "line" at 16 and the end is 20. A word runs from its start to the next word's start and takes
  // the spaces after it, so offsets 1 and 4 both give [0,5). A line takes its newline, giving
  // [0,11) and then [11,20). Offset 20, the end, still gives the last word.
  Control(L"path")->SetText(L"two  words\nnext line");
  Settle();
  const Object path = Find(canvas_, ATK_ROLE_ENTRY);
  struct Case {
    AtkTextGranularity granularity;
    gint offset;
    const char* expected;
    gint start;
    gint end;
  };
  for (const Case& c : {
           Case{ATK_TEXT_GRANULARITY_CHAR, 5, "w", 5, 6},
           Case{ATK_TEXT_GRANULARITY_WORD, 1, "two  ", 0, 5},
           Case{ATK_TEXT_GRANULARITY_WORD, 4, "two  ", 0, 5},
           Case{ATK_TEXT_GRANULARITY_WORD, 6, "words\n", 5, 11},
           Case{ATK_TEXT_GRANULARITY_WORD, 20, "line", 16, 20},
           Case{ATK_TEXT_GRANULARITY_LINE, 2, "two  words\n", 0, 11},
           Case{ATK_TEXT_GRANULARITY_LINE, 12, "next line", 11, 20},
       }) {
    gint start = -1, end = -1;
    gchar* text = atk_text_get_string_at_offset(ATK_TEXT(path.get()), c.offset, c.granularity,
                                                &start, &end);
    EXPECT_STREQ(text, c.expected) << c.granularity << " at " << c.offset;
    EXPECT_EQ(start, c.start) << c.granularity << " at " << c.offset;
    EXPECT_EQ(end, c.end) << c.granularity << " at " << c.offset;
    g_free(text);
  }
  gint start = 0, end = 0;
  // Offset 21 is one past the end of the 20-character text, so no string comes back.
  EXPECT_EQ(atk_text_get_string_at_offset(ATK_TEXT(path.get()), 21, ATK_TEXT_GRANULARITY_CHAR,
                                          &start, &end),
            nullptr)
      << "past the end";
  // Start 5 and end 10 cut out exactly "words", so the end offset is exclusive.
  gchar* middle = atk_text_get_text(ATK_TEXT(path.get()), 5, 10);
  EXPECT_STREQ(middle, "words");
  g_free(middle);
}

// Actions do at the loop's next turn what a click of the mouse does, and
// readers hear what changed.
TEST_F(AccessibleTree, ActionsClickAsTheMouseDoes) {
  SignalLog log;
  const Object agree = Find(canvas_, ATK_ROLE_CHECK_BOX);
  log.Watch(agree.get());
  ASSERT_EQ(atk_action_get_n_actions(ATK_ACTION(agree.get())), 1);
  EXPECT_STREQ(atk_action_get_name(ATK_ACTION(agree.get()), 0), "click");
  // The action only queues the click and returns at once; nothing reaches the window until the
  // loop runs, as the next line checks.
  ASSERT_TRUE(atk_action_do_action(ATK_ACTION(agree.get()), 0));
  EXPECT_TRUE(window_.heard.empty()) << "not inside the reader's call";
  // Once the loop runs the click, the checked state, the state-change signal and the check box's
  // own state all follow.
  ASSERT_TRUE(test::PumpUntil([&] { return HasState(agree.get(), ATK_STATE_CHECKED); }));
  EXPECT_TRUE(log.Saw("state-change checked"));
  EXPECT_TRUE(ui::As<ui::CheckBox>(Control(L"agree"))->GetCheck());

  const Object link = Find(canvas_, ATK_ROLE_LINK, "terms");
  // The link's action reaches the window as "link terms" once the loop runs; the log is compared
  // at the end of the test.
  ASSERT_TRUE(atk_action_do_action(ATK_ACTION(link.get()), 0));

  // The combo opens its list, whose items then show where they are drawn.
  const Object combo = Find(canvas_, ATK_ROLE_COMBO_BOX);
  log.Watch(combo.get());
  EXPECT_STREQ(atk_action_get_name(ATK_ACTION(combo.get()), 0), "press");
  // A combo's action is "press", which opens its list.
  ASSERT_TRUE(atk_action_do_action(ATK_ACTION(combo.get()), 0));
  ASSERT_TRUE(test::PumpUntil([&] { return HasState(combo.get(), ATK_STATE_EXPANDED); }));
  const std::vector<Object> items = Children(combo.get());
  gint x = 0, y = 0, width = 0, height = 0;
  atk_component_get_extents(ATK_COMPONENT(items[0].get()), &x, &y, &width, &height, ATK_XY_WINDOW);
  EXPECT_TRUE(HasState(items[0].get(), ATK_STATE_SHOWING));
  EXPECT_GT(height, 0);
  // The list is drawn below the combo, so the first item's top is at or past the combo control's
  // bottom edge.
  EXPECT_GE(y, Control(L"lang")->GetPos().bottom) << "listed below the combo";

  // Selecting an item picks it as a click on its row does, closing the list.
  ASSERT_TRUE(atk_selection_add_selection(ATK_SELECTION(combo.get()), 0));
  ASSERT_TRUE(test::PumpUntil([&] { return HasState(items[0].get(), ATK_STATE_SELECTED); }));
  EXPECT_FALSE(HasState(combo.get(), ATK_STATE_EXPANDED));
  EXPECT_TRUE(log.Saw("selection-changed"));
  // The combo keeps its label as its name; the chosen item is exposed only through the selection.
  EXPECT_EQ(NameOf(combo.get()), "Language") << "the value is the selection, not the name";

  // The check box click yields both a click and a selectchanged notice, and the combo's press
  // yields none. Only the item pick reaches the window, so the log holds exactly these four, in
  // order.
  EXPECT_EQ(window_.heard, (std::vector<std::string>{"click agree", "selectchanged agree",
                                                     "link terms", "itemselect lang"}));

  // A disabled button refuses, as it ignores the mouse.
  Control(L"install_btn")->SetEnabled(false);
  Settle();
  const Object install = Find(canvas_, ATK_ROLE_PUSH_BUTTON, "Install");
  EXPECT_FALSE(HasState(install.get(), ATK_STATE_ENABLED));
  EXPECT_FALSE(HasState(install.get(), ATK_STATE_SENSITIVE));
  EXPECT_FALSE(atk_action_do_action(ATK_ACTION(install.get()), 0));
}

TEST_F(AccessibleTree, TreeFollowsPagesTextsAndValues) {
  const Object welcome = Find(canvas_, ATK_ROLE_LABEL, "Welcome to #@!BrandName#@!. Read the terms.");
  const Object link = Find(canvas_, ATK_ROLE_LINK);
  SignalLog log;
  log.Watch(canvas_);

  // A repaint that changed nothing tells readers nothing.
  window_.GetPaintManager().Invalidate(ui::Rect{0, 0, 400, 300});
  Settle();
  EXPECT_EQ(log.entries, std::vector<std::string>{});

  // Page 1 is the progress page. Hiding the welcome page removes its objects from the panel, which
  // readers learn through children-changed.
  ui::As<ui::TabLayout>(Control(L"pages"))->SelectItem(1);
  Settle();
  EXPECT_TRUE(log.Saw("children-changed"));
  // Objects of a hidden page are not kept for later: references still held turn defunct, and the
  // defunct label has no children left.
  EXPECT_TRUE(HasState(welcome.get(), ATK_STATE_DEFUNCT)) << "its page is hidden";
  EXPECT_TRUE(HasState(link.get(), ATK_STATE_DEFUNCT));
  EXPECT_EQ(atk_object_get_n_accessible_children(welcome.get()), 0);
  EXPECT_EQ(Summaries(canvas_), (std::vector<std::string>{
                                    "label Test Installer",
                                    "push button Close",
                                    "progress bar ",
                                    "label Downloading...",
                                    "text ",
                                    "check box I agree to the License",
                                    "push button Install",
                                }));

  const Object bar = Find(canvas_, ATK_ROLE_PROGRESS_BAR);
  // The skin sets the bar to 50 of a maximum of 200, so the range reads 0 to 200 and the value is
  // the raw 50, not a percentage.
  EXPECT_EQ(CurrentValue(bar.get()), 50);
  AtkRange* range = atk_value_get_range(ATK_VALUE(bar.get()));
  EXPECT_EQ(atk_range_get_lower_limit(range), 0);
  EXPECT_EQ(atk_range_get_upper_limit(range), 200);
  atk_range_free(range);
  // The log control is a read-only, multi-line text object, unlike the editable, single-line
  // entry.
  const Object log_text = Find(canvas_, ATK_ROLE_TEXT);
  EXPECT_EQ(Text(log_text.get()), "line one");
  EXPECT_TRUE(HasState(log_text.get(), ATK_STATE_READ_ONLY));
  EXPECT_TRUE(HasState(log_text.get(), ATK_STATE_MULTI_LINE));

  SignalLog changes;
  changes.Watch(bar.get());
  const Object status = Find(canvas_, ATK_ROLE_LABEL, "Downloading...");
  changes.Watch(status.get());
  // 120 is within the maximum of 200, so it is reported as is; the new status text contains markup
  // braces.
  ui::As<ui::Progress>(Control(L"progress"))->SetValue(120);
  Control(L"status")->SetText(L"Almost {b}done{/b}");
  Settle();
  EXPECT_EQ(CurrentValue(bar.get()), 120);
  EXPECT_TRUE(changes.Saw("property-change accessible-value"));
  // The status label has no showhtml, so the braces stay in its name as plain text.
  EXPECT_EQ(NameOf(status.get()), "Almost {b}done{/b}") << "no markup without showhtml";
  EXPECT_TRUE(changes.Saw("property-change accessible-name"));
  // The label keeps its object through a text change, so a reader holding it sees the new name
  // through property-change and needs no new object.
  EXPECT_FALSE(HasState(status.get(), ATK_STATE_DEFUNCT)) << "the same object";
}

TEST_F(AccessibleTree, OwnedWindowIsADialogDescribedByItsTexts) {
  SkinWindow box;
  // Created with window_ as owner, so it becomes a dialog while the owner stays a frame.
  ASSERT_TRUE(box.Create(&window_, L"Question", 0, 0, 0, 0));
  box.ShowWindow();
  AtkObject* dialog = gtk_widget_get_accessible(Widget(box));
  EXPECT_EQ(Summary(dialog), "dialog Question");
  // The description joins the box's label texts in reading order, one per line; the box uses the
  // same skin, so its texts are the main window's.
  EXPECT_STREQ(atk_object_get_description(dialog),
               "Test Installer\nWelcome to #@!BrandName#@!. Read the terms.");
  EXPECT_EQ(gtk_window_get_type_hint(GTK_WINDOW(Widget(box))), GDK_WINDOW_TYPE_HINT_DIALOG);
  EXPECT_EQ(atk_object_get_role(gtk_widget_get_accessible(Widget(window_))), ATK_ROLE_FRAME);
  box.Close();
}

// Objects outliving their window, held by a reader, answer nothing.
TEST_F(AccessibleTree, ObjectsOfAClosedWindowAreDefunct) {
  const Object install = Find(canvas_, ATK_ROLE_PUSH_BUTTON, "Install");
  ASSERT_TRUE(install);
  // The test's reference keeps the object alive after the window closes, but the object then
  // reports defunct, gives an empty name and refuses its action.
  window_.Close();
  EXPECT_TRUE(HasState(install.get(), ATK_STATE_DEFUNCT));
  EXPECT_EQ(NameOf(install.get()), "");
  EXPECT_FALSE(atk_action_do_action(ATK_ACTION(install.get()), 0));
}

}  // namespace
