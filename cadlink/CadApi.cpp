/*
 * Keeps a CAD program's automation objects in memory: applications registered by program id, their
 * documents, each document's entities, named layers, text styles and groups, selection sets and
 * system variables. Almost every call first passes through `Application::Gate`, which returns at
 * once unless the application is marked busy, and then waits on the active OLE message filter or
 * throws `CadBusy`. Selection sets store entity handles, not entities, and look each one up again
 * when it is read. The clock, the on-screen pick and the point prompt come from replaceable
 * functions held in statics, which the `Set...` functions at the end install.
 */
#include "cadlink/CadApi.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <limits>
#include <unordered_set>

#include "cadlink/uOLEMessageFilter.h"
#include "platform/Runtime.h"

namespace cad {

namespace {

// Uppercases ASCII letters only and leaves every other byte as it is; every case-insensitive match
// of names, layers, types and operators goes through it.
std::string Upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

// Maps a program id to its application; keys compare exactly, so ids are case-sensitive.
std::map<std::string, std::shared_ptr<Application>>& Running() {
  static std::map<std::string, std::shared_ptr<Application>> r;
  return r;
}

// While empty, `Clock` reads the steady clock.
std::function<uint32_t()>& ClockFn() {
  static std::function<uint32_t()> f;
  return f;
}
// While empty, `SelectOnScreen` picks nothing.
std::function<std::vector<int>(Document&)>& PickFn() {
  static std::function<std::vector<int>(Document&)> f;
  return f;
}
// While empty, or when it yields no point, `GetPoint` throws "cancelled".
std::function<std::optional<Pt>(const std::string&)>& PointFn() {
  static std::function<std::optional<Pt>(const std::string&)> f;
  return f;
}

// The group-code filter of `select`: a sequence of tests joined by "and", with "<or" ...
// "or>" and "<and" ... "and>" groups.
class Filtro {
 public:
  // Holds references to the codes and values, so a filter lives only for the `Select` call that
  // builds it.
  Filtro(const std::vector<int16_t>& c, const std::vector<Var>& v) : c_(c), v_(v) {}
  // The cursor restarts for each entity, so the whole filter is read again for every entity; an
  // empty filter accepts everything.
  bool Aceita(const Entity& e) {
    i_ = 0;
    bool r = Sequencia(e, false, "");
    if (i_ != c_.size()) throw CadError("select: unbalanced filter");
    return r;
  }

 private:
  // Every filter value, markers included, must be text; a number throws.
  std::string Texto(size_t i) const {
    if (const auto* s = std::get_if<std::string>(&v_[i])) return *s;
    throw CadError("select: filter value is not text");
  }
  // The value is uppercased but the entity's type is not, so types are expected to be stored in
  // capitals; layers and xdata application names are compared case-insensitively.
  bool Teste(const Entity& e, size_t i) const {
    const std::string v = Upper(Texto(i));
    switch (c_[i]) {
      case 0: {
        // A list "A,B" names several types.
        size_t p = 0;
        // For "LINE,TEXT": p = 0 finds "LINE" ending at q = 4, then p = 5 finds "TEXT" ending at q
        // = 9, then p = 10 exceeds the size and the loop stops.
        while (p <= v.size()) {
          const size_t q = std::min(v.find(',', p), v.size());
          if (v.substr(p, q - p) == e.type) return true;
          p = q + 1;
        }
        return false;
      }
      case 8:
        return Upper(e.layer) == v;
      case 1001:
        return std::any_of(e.xdata.begin(), e.xdata.end(), [&](const XData& x) { return Upper(x.app) == v; });
      default:
        throw CadError("select: unsupported group code");
    }
  }
  // Reads tests until the end or the closing marker of the group; `ou` joins them by "or".
  bool Sequencia(const Entity& e, bool ou, const std::string& fecho) {
    // An "and" sequence starts true and an "or" sequence false, so an empty "<OR" ... "OR>" group
    // rejects.
    bool r = !ou;
    while (i_ < c_.size()) {
      bool t;
      if (c_[i_] == -4) {
        const std::string m = Upper(Texto(i_));
        ++i_;
        // A closing marker of the wrong kind, such as "AND>" inside an "<OR" group, matches
        // neither this test nor an opener and throws.
        if (!fecho.empty() && m == fecho) return r;
        if (m == "<OR")
          t = Sequencia(e, true, "OR>");
        else if (m == "<AND")
          t = Sequencia(e, false, "AND>");
        else
          throw CadError("select: unknown filter operator");
      } else {
        t = Teste(e, i_);
        ++i_;
      }
      // The test is evaluated before it is combined, with no short-circuit, so every code is
      // consumed and the cursor stays in step with the values.
      r = ou ? (r || t) : (r && t);
    }
    // Reaching the end with a group still open throws.
    if (!fecho.empty()) throw CadError("select: unclosed filter group");
    return r;
  }

  const std::vector<int16_t>& c_;
  const std::vector<Var>& v_;
  size_t i_ = 0;
};

}  // namespace

// ---- entities ----

std::vector<double> Entity::Coordinates() const {
  std::vector<double> r;
  if (type == "LWPOLYLINE") {
    for (const Pt& p : pts) r.insert(r.end(), {p[0], p[1]});
  } else if (type == "POLYLINE" || type == "3DFACE") {
    for (const Pt& p : pts) r.insert(r.end(), {p[0], p[1], p[2]});
  } else {
    throw CadError("Coordinates: not available for " + type);
  }
  return r;
}

// Rebuilds the whole list on every call; past the end it throws `CadError`, which a caller reading
// values one by one can use as the end marker.
double Entity::Coordinate(int i) const {
  const std::vector<double> c = Coordinates();
  if (i < 0 || static_cast<size_t>(i) >= c.size()) throw CadError("Coordinate: index out of range");
  return c[static_cast<size_t>(i)];
}

void Entity::SetTextAlignmentPoint(const Pt& p) {
  // A text with alignment 0 refuses an alignment point.
  if (alignment == 0) throw CadError("textalignmentpoint: not available for a left-aligned text");
  alignmentPoint = p;
}

// ---- named collections ----

template <class T>
T& Named<T>::Add(const std::string& name) {
  app_->Gate();
  // Unlike `Insert`, an existing name, matched case-insensitively, is an error.
  if (Find(name)) throw CadError("add: '" + name + "' exists");
  return Insert(name);
}

template <class T>
T& Named<T>::Insert(const std::string& name) {
  if (T* t = Find(name)) return *t;
  items_.push_back(std::make_unique<T>());
  items_.back()->name = name;
  porNome_.emplace(Upper(name), items_.back().get());
  return *items_.back();
}

template <class T>
T& Named<T>::Item(const std::string& name) {
  app_->Gate();
  if (T* t = Find(name)) return *t;
  throw CadError("item: '" + name + "' not found");
}

template <class T>
T* Named<T>::Find(const std::string& name) {
  const auto it = porNome_.find(Upper(name));
  return it == porNome_.end() ? nullptr : it->second;
}

// The member templates are defined in this file, so only these three instantiations exist for
// other files to link against.
template class Named<Layer>;
template class Named<TextStyle>;
template class Named<Group>;

// ---- selection sets ----

int SelectionSet::Count() const {
  doc_->App().Gate();
  return static_cast<int>(handles_.size());
}

void SelectionSet::Clear() {
  doc_->App().Gate();
  handles_.clear();
}

void SelectionSet::Delete() {
  doc_->App().Gate();
  doc_->SelectionSetsCol().Remove(this);
}

// Does not clear the set first; handles from the provider are kept only if the entity still exists
// and is not already in the set, and they are added in the order given.
void SelectionSet::SelectOnScreen() {
  doc_->App().Gate();
  std::vector<int> escolha;
  if (PickFn()) escolha = PickFn()(*doc_);
  for (int h : escolha)
    if (doc_->Find(h) && std::find(handles_.begin(), handles_.end(), h) == handles_.end())
      handles_.push_back(h);
}

void SelectionSet::Select(int mode, const Pt&, const Pt&, const std::vector<int16_t>& codes,
                          const std::vector<Var>& values) {
  doc_->App().Gate();
  // Only "select all" is accepted; the two corner points are ignored.
  if (mode != 5) throw CadError("select: only mode 5 (all) is available");
  if (codes.size() != values.size()) throw CadError("select: codes and values differ in length");
  Filtro f(codes, values);
  // The handles already in the set, looked up by hashing: a drawing of the models holds
  // hundreds of thousands of faces, and a search of the list for each took minutes.
  std::unordered_set<int> presentes(handles_.begin(), handles_.end());
  // The filter runs before the duplicate check, so a malformed filter throws even on handles
  // already present, and handles added before the throw stay in the set.
  for (const auto& e : doc_->Entities())
    if (f.Aceita(*e) && presentes.insert(e->handle).second) handles_.push_back(e->handle);
}

Entity& SelectionSet::Item(int i) {
  doc_->App().Gate();
  if (i < 0 || static_cast<size_t>(i) >= handles_.size()) throw CadError("Item: index out of range");
  // The handle is looked up again on each read, by a linear scan of the entities, so an entity
  // erased after selection throws here.
  Entity* e = doc_->Find(handles_[static_cast<size_t>(i)]);
  if (!e) throw CadError("Item: entity erased");
  return *e;
}

int SelectionSets::Count() const {
  doc_->App().Gate();
  return static_cast<int>(sets_.size());
}

SelectionSet& SelectionSets::Item(int index) {
  doc_->App().Gate();
  if (index < 0 || static_cast<size_t>(index) >= sets_.size()) throw CadError("Item: index out of range");
  return *sets_[static_cast<size_t>(index)];
}

SelectionSet& SelectionSets::Item(const std::string& name) {
  doc_->App().Gate();
  for (auto& s : sets_)
    if (Upper(s->Name()) == Upper(name)) return *s;
  throw CadError("Item: selection set '" + name + "' not found");
}

SelectionSet& SelectionSets::Add(const std::string& name) {
  doc_->App().Gate();
  for (auto& s : sets_)
    if (Upper(s->Name()) == Upper(name)) throw CadError("Add: selection set '" + name + "' exists");
  sets_.push_back(std::make_unique<SelectionSet>(doc_, name));
  return *sets_.back();
}

// Does not gate; it destroys the set, so after `Delete` the set it was called on no longer exists.
void SelectionSets::Remove(const SelectionSet* s) {
  sets_.erase(std::remove_if(sets_.begin(), sets_.end(), [&](const auto& p) { return p.get() == s; }),
              sets_.end());
}

// ---- document ----

Document::Document(Application* app, std::string name)
    : app_(app), name_(std::move(name)), sets_(this), layers_(app), styles_(app), groups_(app) {
  // `ClearDrawing` marks the document dirty, so it is cleared again here: a new document starts
  // clean.
  ClearDrawing();
  dirty = false;
}

// Restores layer "0", style STANDARD and the default variables, and replaces the selection sets,
// so references to the old sets no longer refer to anything. `nextHandle_` is left alone, so
// handles are not reused after a clear.
void Document::ClearDrawing() {
  entities_.clear();
  layers_.Clear();
  styles_.Clear();
  groups_.Clear();
  sets_ = SelectionSets(this);
  vars_.clear();
  layers_.Insert("0");
  styles_.Insert("STANDARD");
  vars_["USERR1"] = 0.0;
  vars_["CECOLOR"] = std::string("BYLAYER");
  vars_["CLAYER"] = std::string("0");
  vars_["TEXTSTYLE"] = std::string("STANDARD");
  dirty = true;
}

void Document::Gate() const { app_->Gate(); }

std::string Document::Name() const {
  Gate();
  return name_;
}

HWND Document::Hwnd() const {
  Gate();
  return app_->Window();
}

Var Document::GetVariable(const std::string& name) const {
  Gate();
  const std::string u = Upper(name);
  if (u == "VIEWSIZE" || u == "VIEWCTR" || u == "VSMAX" || u == "VSMIN") {
    // The view shows the drawing's extents.
    double lo[3] = {0, 0, 0}, hi[3] = {0, 0, 0};
    bool any = false;
    for (const auto& e : entities_)
      for (const Pt& p : e->pts)
        for (int k = 0; k < 3; ++k) {
          // `any` becomes true only after z of the first point, so that point sets both bounds to
          // itself; an empty drawing keeps all zeros and reports a VIEWSIZE of 1.
          lo[k] = any ? std::min(lo[k], p[k]) : p[k];
          hi[k] = any ? std::max(hi[k], p[k]) : p[k];
          if (k == 2) any = true;
        }
    // VIEWSIZE is the height in y: points at y 10 and 12.5 give 2.5, and anything under 1 gives 1.
    if (u == "VIEWSIZE") return std::max(hi[1] - lo[1], 1.0);
    if (u == "VIEWCTR") return Pt{(lo[0] + hi[0]) / 2, (lo[1] + hi[1]) / 2, 0};
    if (u == "VSMAX") return Pt{hi[0], hi[1], hi[2]};
    return Pt{lo[0], lo[1], lo[2]};
  }
  auto it = vars_.find(u);
  if (it == vars_.end()) throw CadError("getvariable: unknown variable " + name);
  return it->second;
}

void Document::SetVariable(const std::string& name, const Var& value) {
  Gate();
  const std::string u = Upper(name);
  if (u == "VIEWSIZE" || u == "VIEWCTR" || u == "VSMAX" || u == "VSMIN")
    throw CadError("setvariable: " + name + " is read-only");
  if (u == "USERR1") {
    // A real variable: an integer is stored as a real.
    if (const int* i = std::get_if<int>(&value))
      vars_[u] = static_cast<double>(*i);
    else if (std::holds_alternative<double>(value))
      vars_[u] = value;
    else
      throw CadError("setvariable: USERR1 takes a number");
  } else if (u == "CECOLOR") {
    const std::string* s = std::get_if<std::string>(&value);
    if (!s) throw CadError("setvariable: CECOLOR takes a text");
    // The colour number 256 is stored as the text BYLAYER.
    vars_[u] = (*s == "256") ? std::string("BYLAYER") : *s;
  } else {
    // Any other name is stored as given, creating the variable if it did not exist.
    vars_[u] = value;
  }
  dirty = true;
}

void Document::SendCommand(const std::string& text) {
  Gate();
  commands.push_back(text);
  // The command is recorded before the handler runs, and the handler runs synchronously inside
  // this call.
  if (app_->commandHandler) app_->commandHandler(*this, text);
}

void Document::StartUndoMark() {
  Gate();
  ++undoDepth;
}

void Document::EndUndoMark() {
  Gate();
  // Unbalanced end marks stop at depth zero instead of going negative.
  if (undoDepth > 0) --undoDepth;
}

Entity& Document::Add3DFace(const Pt& p1, const Pt& p2, const Pt& p3, const Pt& p4) {
  Gate();
  Entity e;
  e.type = "3DFACE";
  e.pts = {p1, p2, p3, p4};
  return Append(std::move(e));
}

Entity& Document::AddLightweightPolyline(const std::vector<double>& xy) {
  Gate();
  // The list must hold whole x, y pairs for at least two vertices; every vertex gets z = 0.
  if (xy.size() < 4 || xy.size() % 2 != 0)
    throw CadError("AddLightweightPolyline: needs at least two vertices (x, y pairs)");
  Entity e;
  e.type = "LWPOLYLINE";
  for (size_t i = 0; i + 1 < xy.size(); i += 2) e.pts.push_back({xy[i], xy[i + 1], 0});
  return Append(std::move(e));
}

Entity& Document::AddText(const std::string& text, const Pt& at, double height) {
  Gate();
  Entity e;
  e.type = "TEXT";
  e.text = text;
  e.pts = {at};
  e.height = height;
  // The style is taken from the current TEXTSTYLE when the text is created; later changes do not
  // affect it.
  e.styleName = ActiveTextStyleName();
  return Append(std::move(e));
}

Pt Document::GetPoint(const std::string& prompt) {
  Gate();
  std::optional<Pt> p;
  if (PointFn()) p = PointFn()(prompt);
  if (!p) throw CadError("GetPoint: cancelled");
  return *p;
}

SelectionSets& Document::SelectionSetsCol() {
  Gate();
  return sets_;
}
// `Layers` and `TextStyles` mark the document dirty on every access, even a read; `Groups` does
// not.
Named<Layer>& Document::Layers() {
  Gate();
  dirty = true;
  return layers_;
}
Named<TextStyle>& Document::TextStyles() {
  Gate();
  dirty = true;
  return styles_;
}
Named<Group>& Document::Groups() {
  Gate();
  return groups_;
}

void Document::SetActiveLayer(Layer& l) {
  Gate();
  vars_["CLAYER"] = l.name;
  dirty = true;
}

void Document::SetActiveTextStyle(TextStyle& s) {
  Gate();
  vars_["TEXTSTYLE"] = s.name;
  dirty = true;
}

// CLAYER and TEXTSTYLE must hold text: `std::get` throws on any other alternative, and `at` throws
// if the variable is missing.
std::string Document::ActiveLayerName() const { return std::get<std::string>(vars_.at("CLAYER")); }
std::string Document::ActiveTextStyleName() const { return std::get<std::string>(vars_.at("TEXTSTYLE")); }

Entity* Document::Find(int handle) {
  for (auto& e : entities_)
    if (e->handle == handle) return e.get();
  return nullptr;
}

Entity& Document::Append(Entity e) {
  // Handles only rise, starting from `nextHandle_`.
  e.handle = nextHandle_++;
  // An entity on layer "0" or on no layer goes to the current layer.
  if (e.layer == "0" || e.layer.empty()) e.layer = ActiveLayerName();
  // New entities take the current colour: by layer unless a colour number is current.
  const Var& cor = vars_["CECOLOR"];
  if (const std::string* s = std::get_if<std::string>(&cor)) {
    if (*s != "BYLAYER") {
      try {
        // A numeric CECOLOR such as "3" gives colour 3, and text that is not a number such as
        // "RED" gives 256. Under BYLAYER the entity keeps the colour it came with.
        e.color = std::stoi(*s);
      } catch (...) {
        e.color = 256;
      }
    }
  }
  entities_.push_back(std::make_unique<Entity>(std::move(e)));
  dirty = true;
  // The reference stays valid until the entity is erased, because each entity is held through its
  // own `unique_ptr`.
  return *entities_.back();
}

void Document::Erase(int handle) { Erase(std::vector<int>{handle}); }

void Document::Erase(const std::vector<int>& handles) {
  // Unknown handles are ignored. Selection sets keep handles of erased entities, and
  // `SelectionSet::Item` then throws "entity erased".
  const std::unordered_set<int> apagar(handles.begin(), handles.end());
  entities_.erase(std::remove_if(entities_.begin(), entities_.end(),
                                 [&](const auto& e) { return apagar.count(e->handle) != 0; }),
                  entities_.end());
  dirty = true;
}

// ---- application ----

Application::Application(std::string version, std::string fullName, std::string caption, HWND hwnd)
    : version_(std::move(version)), fullName_(std::move(fullName)), caption_(std::move(caption)), hwnd_(hwnd) {}

Application::~Application() = default;

void Application::Gate() const {
  // A `busyUntil_` of zero means not busy.
  if (busyUntil_ == 0 || Clock() >= busyUntil_) return;
  const uint32_t t0 = Clock();
  while (true) {
    const IOleMessageFilter* f = ActiveMessageFilter();
    const uint32_t esperou = Clock() - t0;
    // With no filter, or a filter whose answer is anything but 99, the call fails with `CadBusy`;
    // there is no sleep between tries, so the wait is a busy loop.
    if (!f || f->RetryRejectedCall(0, esperou, IOleMessageFilter::kRejectRetryLater) != 99)
      throw CadBusy("the CAD program is busy");
    // Waiting messages get their default processing between tries.
    if (f->MessagePending(0, esperou, 0) == 2) platform::ProcessMessages();
    if (Clock() >= busyUntil_) return;
  }
}

std::string Application::Version() const {
  Gate();
  return version_;
}
std::string Application::FullName() const {
  Gate();
  return fullName_;
}
std::string Application::Caption() const {
  Gate();
  return caption_;
}

Document& Application::ActiveDocument() {
  Gate();
  if (!active_) throw CadError("ActiveDocument: no drawing is open");
  return *active_;
}

Document& Application::DocumentsAdd() {
  Gate();
  // The name counts the open documents: with two open the next is "Drawing3.dxf", so after a close
  // a name can repeat. The new document becomes the active one.
  docs_.push_back(std::make_unique<Document>(this, "Drawing" + std::to_string(docs_.size() + 1) + ".dxf"));
  active_ = docs_.back().get();
  return *active_;
}

void Application::ZoomExtents() { Gate(); }

void Application::Close(Document& d) {
  docs_.erase(std::remove_if(docs_.begin(), docs_.end(), [&](const auto& p) { return p.get() == &d; }),
              docs_.end());
  // The last remaining document becomes active, whichever was active before; the closed document
  // is destroyed, and references to it no longer refer to anything.
  active_ = docs_.empty() ? nullptr : docs_.back().get();
}

intptr_t Application::CopyData(uintptr_t dwData, const std::vector<char>& buffer) {
  // Only data type 1 sent while a drawing is active is taken as a command. This path does not
  // gate.
  if (dwData != 1 || !active_) return 0;
  const size_t n = strnlen(buffer.data(), buffer.size());
  // The command is the text up to the first zero: a buffer "ZOOM\0" gives "ZOOM".
  if (n == buffer.size()) return 0;  // no terminating zero: not a command
  active_->commands.push_back(std::string(buffer.data(), n));
  if (commandHandler) commandHandler(*active_, active_->commands.back());
  return 1;
}

// ---- running objects, windows, clock, providers ----

std::shared_ptr<Application> GetActiveObject(const std::string& progId) {
  auto it = Running().find(progId);
  return it == Running().end() ? nullptr : it->second;
}

void RegisterActiveObject(const std::string& progId, std::shared_ptr<Application> app) {
  // Registering an id again replaces the earlier application.
  Running()[progId] = std::move(app);
}

void RevokeActiveObject(const std::string& progId) { Running().erase(progId); }
void RevokeAllActiveObjects() { Running().clear(); }

HWND FindWindowByTitle(const std::string& title) {
  // Returns the first match in program-id order and skips applications without a window; 0 means
  // none matched.
  for (auto& [id, app] : Running())
    if (app->Window() != 0 && app->WindowTitle() == title) return app->Window();
  return 0;
}

std::shared_ptr<Application> ApplicationOfWindow(HWND h) {
  if (h == 0) return nullptr;
  for (auto& [id, app] : Running())
    if (app->Window() == h) return app;
  return nullptr;
}

uint32_t Clock() {
  if (ClockFn()) return ClockFn()();
  using namespace std::chrono;
  // Milliseconds truncated to 32 bits, so the value wraps around.
  return static_cast<uint32_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// Passing an empty function brings back the steady clock.
void SetClock(std::function<uint32_t()> f) { ClockFn() = std::move(f); }
void SetPickProvider(std::function<std::vector<int>(Document&)> f) { PickFn() = std::move(f); }
void SetPointProvider(std::function<std::optional<Pt>(const std::string&)> f) { PointFn() = std::move(f); }

}  // namespace cad
