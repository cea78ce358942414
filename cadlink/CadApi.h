#pragma once
// The CAD program's automation object model, late-bound calls made early-bound: each member
// below stands for one named member of the original interface, and fails (throws CadError)
// exactly where that member fails. The in-process stand-in (CadSession.h) serves it.
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

namespace cad {

// Any failing automation call.
struct CadError : std::runtime_error {
  using std::runtime_error::runtime_error;
};
// The program rejected the call because it is busy (a command is running); the caller may
// retry under the message filter's policy.
struct CadBusy : CadError {
  using CadError::CadError;
};

using Pt = std::array<double, 3>;
using Var = std::variant<std::monostate, int, double, std::string, Pt>;
using HWND = uintptr_t;

class Application;
class Document;

struct XData {
  std::string app;
  std::vector<double> reals;  // group 1040
};

// One drawing entity. Types: "3DFACE", "LWPOLYLINE", "POLYLINE" (3D), "LINE", "TEXT".
struct Entity {
  int handle = 0;
  std::string type;
  std::string layer = "0";
  int color = 256;  // by layer
  std::vector<Pt> pts;  // 3DFACE: 4 corners; polylines: vertices; LINE: 2 ends; TEXT: insertion
  bool closed = false;
  double elevation = 0;  // LWPOLYLINE
  std::vector<double> bulge;  // LWPOLYLINE from a file: the arc of the segment after each vertex (0: straight)
  // TEXT
  std::string text, styleName = "STANDARD";
  double height = 0;
  double rotation = 0;  // radians
  int alignment = 0;
  Pt alignmentPoint{0, 0, 0};
  double widthFactor = 1;  // from a file: the text's width factor and its mirroring flags
  int generationFlags = 0;
  std::vector<XData> xdata;

  // `Coordinates`: LWPOLYLINE x, y per vertex; POLYLINE and 3DFACE x, y, z per vertex.
  // Fails for entities without coordinates.
  std::vector<double> Coordinates() const;
  // One value of `Coordinates`; fails past the last one.
  double Coordinate(int i) const;
  // Text properties set after `Addtext`; `textalignmentpoint` fails while the alignment is 0.
  void SetStyleName(const std::string& s) { styleName = s; }
  void SetRotation(double rad) { rotation = rad; }
  void SetColor(int c) { color = c; }
  void SetAlignment(int a) { alignment = a; }
  void SetTextAlignmentPoint(const Pt& p);
};

struct Layer {
  std::string name;
  int color = 7;  // negative: the layer is off
  int flags = 0;  // as the drawing file holds them: 1 frozen, 4 locked
  void SetColor(int c) { color = c; }
};

struct TextStyle {
  std::string name;
  std::string fontFile;
  void SetFontFile(const std::string& f) { fontFile = f; }
};

struct Group {
  std::string name;
  std::vector<int> handles;
};

// A named collection whose `add` fails when the name exists and `item` when it does not.
template <class T>
class Named {
 public:
  explicit Named(Application* app) : app_(app) {}
  T& Add(const std::string& name);
  T& Item(const std::string& name);
  // The drawing's own side: no automation call, no busy check.
  T& Insert(const std::string& name);
  T* Find(const std::string& name);
  const std::vector<std::unique_ptr<T>>& All() const { return items_; }
  void Clear() {
    items_.clear();
    porNome_.clear();
  }

 private:
  Application* app_;
  std::vector<std::unique_ptr<T>> items_;
  // The items by their upper-case name: a drawing file may hold very many layers.
  std::unordered_map<std::string, T*> porNome_;
};

class SelectionSet {
 public:
  SelectionSet(Document* doc, std::string name) : doc_(doc), name_(std::move(name)) {}
  std::string Name() const { return name_; }
  int Count() const;
  void Clear();
  // `delete`: removes the set from the document's collection; the object must not be used
  // afterwards.
  void Delete();
  // Asks the pick provider for the entities (none when no provider is set or the pick ends).
  void SelectOnScreen();
  // Mode 5 selects from the whole drawing through the group-code filter.
  void Select(int mode, const Pt& p1, const Pt& p2, const std::vector<int16_t>& codes,
              const std::vector<Var>& values);
  Entity& Item(int i);
  const std::vector<int>& Handles() const { return handles_; }

 private:
  Document* doc_;
  std::string name_;
  std::vector<int> handles_;
};

class SelectionSets {
 public:
  explicit SelectionSets(Document* doc) : doc_(doc) {}
  int Count() const;
  SelectionSet& Item(int index);
  SelectionSet& Item(const std::string& name);
  // Fails when the name exists.
  SelectionSet& Add(const std::string& name);
  void Remove(const SelectionSet* s);

 private:
  Document* doc_;
  std::vector<std::unique_ptr<SelectionSet>> sets_;
};

class Document {
 public:
  Document(Application* app, std::string name);
  Application& App() { return *app_; }

  std::string Name() const;
  HWND Hwnd() const;
  Var GetVariable(const std::string& name) const;
  void SetVariable(const std::string& name, const Var& value);
  void SendCommand(const std::string& text);
  void StartUndoMark();
  void EndUndoMark();

  // Model space.
  Entity& Add3DFace(const Pt& p1, const Pt& p2, const Pt& p3, const Pt& p4);
  // x1, y1, x2, y2 ...; fails with fewer than two vertices or an odd count.
  Entity& AddLightweightPolyline(const std::vector<double>& xy);
  Entity& AddText(const std::string& text, const Pt& at, double height);
  // Utility.GetPoint with the base point omitted; fails when cancelled.
  Pt GetPoint(const std::string& prompt);

  SelectionSets& SelectionSetsCol();
  Named<Layer>& Layers();
  Named<TextStyle>& TextStyles();
  Named<Group>& Groups();
  void SetActiveLayer(Layer& l);
  void SetActiveTextStyle(TextStyle& s);

  // ---- the drawing itself (the stand-in's side) ----
  const std::vector<std::unique_ptr<Entity>>& Entities() const { return entities_; }
  Entity* Find(int handle);
  Entity& Append(Entity e);  // takes a new handle
  void Erase(int handle);
  // Erases every entity of `handles` in one pass.
  void Erase(const std::vector<int>& handles);
  // Empties the drawing: entities, layers, styles, groups, sets; variables to their defaults.
  void ClearDrawing();
  std::map<std::string, Var>& Variables() { return vars_; }
  const std::map<std::string, Var>& Variables() const { return vars_; }
  const Named<Layer>& LayerTable() const { return layers_; }
  Named<Layer>& LayerTable() { return layers_; }
  const Named<TextStyle>& StyleTable() const { return styles_; }
  Named<TextStyle>& StyleTable() { return styles_; }
  std::string ActiveLayerName() const;
  std::string ActiveTextStyleName() const;
  int undoDepth = 0;
  bool dirty = false;
  std::vector<std::string> commands;  // commands received, in order

 private:
  void Gate() const;
  Application* app_;
  std::string name_;
  std::vector<std::unique_ptr<Entity>> entities_;
  int nextHandle_ = 0x100;
  std::map<std::string, Var> vars_;
  SelectionSets sets_;
  Named<Layer> layers_;
  Named<TextStyle> styles_;
  Named<Group> groups_;
};

// The application object of one running CAD program.
class Application {
 public:
  Application(std::string version, std::string fullName, std::string caption, HWND hwnd);
  virtual ~Application();

  std::string Version() const;
  std::string FullName() const;
  std::string Caption() const;
  // Fails when no drawing is open.
  Document& ActiveDocument();
  // `documents.add`: a new drawing, made active.
  Document& DocumentsAdd();
  void ZoomExtents();
  void Close(Document& d);
  const std::vector<std::unique_ptr<Document>>& Documents() const { return docs_; }
  HWND Window() const { return hwnd_; }
  // The active drawing without an automation call; null when none is open.
  Document* Active() { return active_; }
  // The window title as the desktop sees it (no automation call).
  const std::string& WindowTitle() const { return caption_; }
  // `WM_COPYDATA` sent to the program's window: the command text up to its first zero byte.
  intptr_t CopyData(uintptr_t dwData, const std::vector<char>& buffer);

  // Every call passes here. While the program is busy the call is rejected; a registered
  // message filter decides whether it is retried (pending messages processed meanwhile)
  // or fails with CadBusy.
  void Gate() const;
  // Busy until the automation clock reaches `ms` (0: not busy).
  void SetBusyUntil(uint32_t ms) { busyUntil_ = ms; }
  // Runs every command line the program receives.
  std::function<void(Document&, const std::string&)> commandHandler;

 private:
  std::string version_, fullName_, caption_;
  HWND hwnd_;
  uint32_t busyUntil_ = 0;
  std::vector<std::unique_ptr<Document>> docs_;
  Document* active_ = nullptr;
};

// Running programs by class name, the stand-in of the system's running-object table.
std::shared_ptr<Application> GetActiveObject(const std::string& progId);
void RegisterActiveObject(const std::string& progId, std::shared_ptr<Application> app);
void RevokeActiveObject(const std::string& progId);
void RevokeAllActiveObjects();
// The top-level window whose title equals `title`; 0 when none.
HWND FindWindowByTitle(const std::string& title);
std::shared_ptr<Application> ApplicationOfWindow(HWND h);

// Milliseconds for the busy retry policy; tests inject their own clock.
uint32_t Clock();
void SetClock(std::function<uint32_t()> f);

// Answers `SelectOnScreen` (entity handles) and `GetPoint` (nullopt: cancelled).
void SetPickProvider(std::function<std::vector<int>(Document&)> f);
void SetPointProvider(std::function<std::optional<Pt>(const std::string& prompt)> f);

}  // namespace cad
