/*
 * Turns a layout XML document into a tree of controls. Build and BuildFromString each use a fresh
 * LayoutBuilder, whose BuildDocument parses the text, hands a top-level Window element's
 * attributes, fonts and defaults to the PaintManager, and walks elements through BuildNode.
 * Include elements call BuildDocument again for another package file, one depth deeper. The
 * builder's counters are shared by that whole recursion, so the control cap and the include budget
 * cover the entire build, and a spent budget fails the build through overrun_. CreateControl maps
 * element names to control types.
 */
#include "ui/builder.h"

#include <tinyxml2.h>

#include <algorithm>
#include <functional>
#include <map>
#include <vector>

#include <easylogging++.h>

#include "ui/attribute_values.h"
#include "ui/button.h"
#include "ui/check_box.h"
#include "ui/combo.h"
#include "ui/edit.h"
#include "ui/horizontal_layout.h"
#include "ui/list_label_element.h"
#include "ui/option.h"
#include "ui/paint_manager.h"
#include "ui/progress.h"
#include "ui/rich_edit.h"
#include "ui/tab_layout.h"
#include "ui/text.h"
#include "platform/utf8.h"
#include "ui/vertical_layout.h"

namespace ui {
namespace {

// At depth 16 an include is skipped with a log; a single Include's count is clamped to at most 64
// copies.
constexpr int kMaxIncludeDepth = 16;
constexpr int kMaxIncludeCount = 64;
// Bounds what `count` and nesting can multiply into.
constexpr int kMaxControls = 20000;
// What one build may read through includes in all. The depth limit alone
// lets a part that includes itself twice multiply its work at every level.
constexpr int kMaxIncludedDocuments = 256;
constexpr std::size_t kMaxIncludedBytes = 16u * 1024 * 1024;

using Controls = std::vector<std::unique_ptr<Control>>;

// error may be null, in which case the message is dropped.
void SetError(std::string* error, std::string text) {
  if (error) *error = std::move(text);
}

// A missing attribute reads as "", which every Parse* rejects, so value_or keeps the default.
std::string_view Attribute(const tinyxml2::XMLElement& e, const char* name) {
  const char* value = e.Attribute(name);
  return value ? value : "";
}

// How a document is named in messages.
std::string Where(const std::string& path) { return path.empty() ? "layout text" : path; }

// The trailing separator is kept so a name can be appended directly: "skins/main.xml" gives
// "skins/". With no separator the result is empty.
std::string DirectoryOf(const std::string& path) {
  const size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// Starts from the manager's current attributes, so absent or unparsable values keep what is
// already there. bktrans is true only for the exact text "true"; any other value, "1" included,
// sets it false.
void ApplyWindowAttributes(const tinyxml2::XMLElement& window, PaintManager& manager) {
  WindowAttributes a = manager.GetWindowAttributes();
  for (const auto* attr = window.FirstAttribute(); attr; attr = attr->Next()) {
    const std::string_view name = attr->Name();
    const std::string_view value = attr->Value();
    if (name == "size") a.size = ParseSize(value).value_or(a.size);
    else if (name == "mininfo") a.min_size = ParseSize(value).value_or(a.min_size);
    else if (name == "maxinfo") a.max_size = ParseSize(value).value_or(a.max_size);
    else if (name == "caption") a.caption = ParseRect(value).value_or(a.caption);
    else if (name == "roundcorner") a.round_corner = ParseSize(value).value_or(a.round_corner);
    else if (name == "linkcolor") a.link_color = ParseColor(value).value_or(a.link_color);
    else if (name == "linkhovercolor") a.link_hover_color = ParseColor(value).value_or(a.link_hover_color);
    else if (name == "bkcolor") a.bk_color = ParseColor(value).value_or(a.bk_color);
    else if (name == "bktrans") a.transparent = value == "true";
  }
  manager.SetWindowAttributes(a);
}

void AddFont(const tinyxml2::XMLElement& e, PaintManager& manager) {
  // A font without a parsable id is skipped entirely.
  const std::optional<int> id = ParseInt(Attribute(e, "id"));
  if (!id) {
    LOG(INFO) << "layout: Font without a valid id at line " << e.GetLineNum();
    return;
  }
  Font font;
  if (e.Attribute("name")) font.name = platform::FromUtf8(Attribute(e, "name"));
  // The size is floored at 1, so "0" or "-3" become 1; a non-numeric size keeps Font's default.
  font.size = std::max(1, ParseInt(Attribute(e, "size")).value_or(font.size));
  font.bold = ParseBool(Attribute(e, "bold")).value_or(false);
  font.italic = ParseBool(Attribute(e, "italic")).value_or(false);
  font.underline = ParseBool(Attribute(e, "underline")).value_or(false);
  manager.AddFont(*id, font, ParseBool(Attribute(e, "default")).value_or(false));
}

// Every counter only grows, so one instance serves exactly one build.
class LayoutBuilder {
 public:
  LayoutBuilder(const Package& pkg, PaintManager* manager) : pkg_(pkg), manager_(manager) {}

  // The root control of a document; `path` (may be empty) names it in errors
  // and resolves its includes. Includes beyond the budget fail the build.
  std::unique_ptr<Control> Build(std::string_view xml, const std::string& path,
                                 std::string* error) {
    std::unique_ptr<Control> root = BuildDocument(xml, path, 0, error);
    // An overrun deep inside may still leave a root built from what came before; it is discarded
    // so a spent budget always fails the whole build.
    if (!overrun_.empty()) {
      SetError(error, overrun_);
      return nullptr;
    }
    return root;
  }

 private:
  std::unique_ptr<Control> BuildDocument(std::string_view xml, const std::string& path,
                                         int depth, std::string* error) {
    const std::string where = Where(path);
    tinyxml2::XMLDocument doc;
    if (doc.Parse(xml.data(), xml.size()) != tinyxml2::XML_SUCCESS) {
      SetError(error, where + ": XML error: " + (doc.ErrorStr() ? doc.ErrorStr() : "unknown"));
      return nullptr;
    }
    const tinyxml2::XMLElement* root = doc.RootElement();
    Controls built;
    if (root && std::string_view(root->Name()) == "Window") {
      // Window settings are applied only from the top document, and only with a manager; a Window
      // in an included part contributes just its control.
      if (depth == 0 && manager_) ApplyWindow(*root);
      // Stops at the first child element that yields a control. An Include yielding nothing (count
      // 0, unreadable) lets the next sibling be tried, and later siblings are ignored.
      for (const auto* child = root->FirstChildElement(); child && built.empty();
           child = child->NextSiblingElement()) {
        const std::string_view name = child->Name();
        if (name != "Font" && name != "Default") built = BuildNode(*child, path, depth);
      }
    } else if (root) {
      built = BuildNode(*root, path, depth);
    }
    if (built.empty()) {
      SetError(error, where + ": no control in the document");
      return nullptr;
    }
    // When the root stands for several controls (an Include with count > 1), only the first is
    // kept, though all were counted against the budgets.
    return std::move(built.front());
  }

  void ApplyWindow(const tinyxml2::XMLElement& window) {
    ApplyWindowAttributes(window, *manager_);
    for (const auto* e = window.FirstChildElement("Font"); e; e = e->NextSiblingElement("Font")) {
      AddFont(*e, *manager_);
    }
    for (const auto* e = window.FirstChildElement("Default"); e;
         e = e->NextSiblingElement("Default")) {
      manager_->SetDefaultAttribute(platform::FromUtf8(Attribute(*e, "name")),
                                    platform::FromUtf8(Attribute(*e, "value")));
    }
  }

  // The controls an element stands for: one, or what an Include yields.
  Controls BuildNode(const tinyxml2::XMLElement& e, const std::string& path, int depth) {
    if (std::string_view(e.Name()) == "Include") return BuildInclude(e, path, depth);
    Controls out;
    // Once the cap is reached, this element and its whole subtree are dropped; the 20000th control
    // is the last one built.
    if (built_ >= kMaxControls) {
      LOG(INFO) << Where(path) << ": more than " << kMaxControls << " controls, rest dropped";
      return out;
    }
    ++built_;
    // Attributes are applied in document order before any child is built and added.
    std::unique_ptr<Control> control = CreateControl(e.Name(), e.FirstChildElement() != nullptr);
    for (const auto* attr = e.FirstAttribute(); attr; attr = attr->Next()) {
      control->SetAttribute(attr->Name(), attr->Value());
    }
    // Only containers receive children; children under a known non-container such as Button are
    // logged and dropped.
    if (auto* container = As<Container>(control.get())) {
      for (const auto* child = e.FirstChildElement(); child; child = child->NextSiblingElement()) {
        for (auto& c : BuildNode(*child, path, depth)) container->Add(std::move(c));
      }
    } else if (e.FirstChildElement()) {
      LOG(INFO) << Where(path) << ": children of " << e.Name() << " at line "
                   << e.GetLineNum() << " ignored";
    }
    out.push_back(std::move(control));
    return out;
  }

  Controls BuildInclude(const tinyxml2::XMLElement& e, const std::string& path, int depth) {
    Controls out;
    const std::string source(Attribute(e, "source"));
    // Missing or non-numeric counts mean 1, negative ones mean 0, and anything above 64 means 64.
    const int count = std::clamp(ParseInt(Attribute(e, "count")).value_or(1), 0, kMaxIncludeCount);
    // Once the budget is spent, every later include returns here without reading anything.
    if (count == 0 || !overrun_.empty()) return out;
    // The top document is depth 0, so at most 16 levels of included documents are built.
    if (depth >= kMaxIncludeDepth) {
      LOG(INFO) << Where(path) << ": include " << source << " nested too deeply, skipped";
      return out;
    }
    const std::string resolved = Resolve(source, path);
    const std::optional<std::string> xml = pkg_.Read(resolved);
    if (!xml) {
      LOG(INFO) << Where(path) << ": include " << source << " cannot be read, skipped";
      return out;
    }
    // Every copy is charged its full size although the file is read once. For a 300 KiB part with
    // count 64, 54 copies total 16,588,800 bytes and fit; the 55th reaches 16,896,000, exceeds 16
    // MiB and fails the build.
    for (int i = 0; i < count && Charge(xml->size(), path); ++i) {
      std::string error;
      std::unique_ptr<Control> part = BuildDocument(*xml, resolved, depth + 1, &error);
      if (!part) {
        // A copy that will not parse or holds no control ends the remaining copies; when the
        // budget is spent, the build error reports it instead of this log.
        if (overrun_.empty()) LOG(INFO) << Where(path) << ": include skipped: " << error;
        break;
      }
      out.push_back(std::move(part));
    }
    return out;
  }

  // Counts one included document of `size` bytes against the build's
  // budget; false (and the build fails) once it is spent.
  bool Charge(std::size_t size, const std::string& path) {
    // The limit is checked after adding, so the document that crosses it fails: the 257th
    // document, or the one pushing the bytes past 16 MiB.
    ++included_;
    included_bytes_ += size;
    if (included_ <= kMaxIncludedDocuments && included_bytes_ <= kMaxIncludedBytes) return true;
    // Includes after this return early at the overrun_ check, so this message is written only
    // once.
    overrun_ = Where(path) + ": includes exceed " + std::to_string(kMaxIncludedDocuments) +
               " documents or " + std::to_string(kMaxIncludedBytes) +
               " bytes in all (does a part include itself?)";
    return false;
  }

  // Paths are relative to the package root; a name not found there is looked
  // up next to the including document.
  std::string Resolve(const std::string& source, const std::string& including) const {
    // A path from the package root wins over a same-named file beside the including document. If
    // neither exists, the bare name is returned and the Read then fails with a "cannot be read"
    // log. For "parts/row.xml" including "cell.xml", "cell.xml" is tried first, then
    // "parts/cell.xml".
    if (pkg_.Exists(source)) return source;
    const std::string sibling = DirectoryOf(including) + source;
    return pkg_.Exists(sibling) ? sibling : source;
  }

  const Package& pkg_;
  // May be null; window settings are then skipped.
  PaintManager* manager_;
  // Controls created so far in the whole build, included parts counted.
  int built_ = 0;
  int included_ = 0;
  std::size_t included_bytes_ = 0;
  std::string overrun_;  // why the build fails, once the include budget is spent
};

template <class T>
std::unique_ptr<Control> Make() {
  return std::make_unique<T>();
}

}  // namespace

std::unique_ptr<Control> CreateControl(std::string_view element, bool has_children) {
  // Built once on first use; lookup is by exact, case-sensitive element name.
  static const std::map<std::string_view, std::function<std::unique_ptr<Control>()>> kFactories = {
      {"Control", Make<Control>},
      {"Container", Make<Container>},
      {"VerticalLayout", Make<VerticalLayout>},
      {"HorizontalLayout", Make<HorizontalLayout>},
      {"TabLayout", Make<TabLayout>},
      {"Label", Make<Label>},
      {"Text", Make<Text>},
      {"Button", Make<Button>},
      {"Option", Make<Option>},
      {"CheckBox", Make<CheckBox>},
      {"Progress", Make<Progress>},
      {"Combo", Make<Combo>},
      {"ListLabelElement", Make<ListLabelElement>},
      {"Edit", Make<Edit>},
      {"RichEdit", Make<RichEdit>},
  };
  const auto it = kFactories.find(element);
  if (it != kFactories.end()) return it->second();
  // Unknown elements keep their name as class; their children (and so the
  // names inside them) survive in a plain container.
  if (has_children) return std::make_unique<Container>(std::string(element));
  return std::make_unique<Control>(std::string(element));
}

std::unique_ptr<Control> Build(const Package& pkg, const std::string& path,
                               PaintManager* manager, std::string* error) {
  const std::optional<std::string> xml = pkg.Read(path);
  if (!xml) {
    SetError(error, path + ": not in the skin package (or unreadable)");
    return nullptr;
  }
  // The resource folder is set to the document's directory before building; BuildFromString leaves
  // it unchanged.
  if (manager) manager->SetResourceFolder(DirectoryOf(path));
  return LayoutBuilder(pkg, manager).Build(*xml, path, error);
}

std::unique_ptr<Control> BuildFromString(const Package& pkg, std::string_view xml,
                                         PaintManager* manager, std::string* error) {
  // With an empty path, messages say "layout text", and DirectoryOf gives "", so includes are
  // found only from the package root.
  return LayoutBuilder(pkg, manager).Build(xml, std::string(), error);
}

}  // namespace ui
