#pragma once
// Commands: numeric ids sent by menus, accelerators and tool bars, handled by
// command targets along a route (active view, its document, the document's
// template, the child frame, the main frame, the application). A target maps
// the ids it handles and, optionally, an update handler that decides whether
// the command is enabled or checked.

#include <functional>
#include <string>
#include <vector>

namespace platform {

// Command ids shared by the whole program.
namespace cmd {
inline constexpr int FileNew = 57600;
inline constexpr int FileOpen = 57601;
inline constexpr int FileClose = 57602;
inline constexpr int FileSave = 57603;
inline constexpr int FileSaveAs = 57604;
inline constexpr int FilePageSetup = 57605;
inline constexpr int FilePrintSetup = 57606;
inline constexpr int FilePrint = 57607;
inline constexpr int FilePrintDirect = 57608;
inline constexpr int FilePrintPreview = 57609;
inline constexpr int EditCopy = 57634;
inline constexpr int EditCut = 57635;
inline constexpr int EditFind = 57636;
inline constexpr int EditPaste = 57637;
inline constexpr int EditRepeat = 57640;
inline constexpr int EditReplace = 57641;
inline constexpr int EditSelectAll = 57642;
inline constexpr int EditUndo = 57643;
inline constexpr int EditRedo = 57644;
inline constexpr int WindowNew = 57648;
inline constexpr int WindowArrange = 57649;
inline constexpr int WindowCascade = 57650;
inline constexpr int WindowTileHorz = 57651;
inline constexpr int WindowTileVert = 57652;
inline constexpr int AppAbout = 57664;
inline constexpr int AppExit = 57665;
inline constexpr int HelpFinder = 57667;
inline constexpr int ContextHelp = 57669;
inline constexpr int Help = 57670;
inline constexpr int HelpIndex = 57671;
inline constexpr int NextPane = 57680;
inline constexpr int PrevPane = 57681;
inline constexpr int ViewToolBar = 59392;
inline constexpr int ViewStatusBar = 59393;
}  // namespace cmd

// The state of one command as the route decides it.
struct CommandUi {
  int id = 0;
  bool enabled = false;
  bool checkable = false;  // an update handler called check()
  bool checked = false;
  bool hasText = false;    // an update handler called setText()
  std::string text;

  void enable(bool on = true) { enabled = on; }
  void check(bool on = true) {
    checkable = true;
    checked = on;
  }
  void setText(const std::string& t) {
    hasText = true;
    text = t;
  }
};

class CommandTarget {
 public:
  using Handler = std::function<void()>;
  using RangeHandler = std::function<void(int id)>;
  using UpdateHandler = std::function<void(CommandUi& ui)>;

  virtual ~CommandTarget() = default;

  // Runs the handler mapped to the id; false when this target has none.
  virtual bool onCommand(int id);
  // Runs the update handler mapped to the id; false when this target has none.
  virtual bool onUpdateCommand(CommandUi& ui);
  // Whether onCommand would handle the id.
  virtual bool handlesCommand(int id) const;

 protected:
  // A later mapping of the same id replaces the earlier one, so that a
  // derived class can take over a command of its base.
  void mapCommand(int id, Handler handler);
  void mapCommandRange(int first, int last, RangeHandler handler);
  void mapUpdate(int id, UpdateHandler handler);
  void mapUpdateRange(int first, int last, UpdateHandler handler);
  void unmapCommand(int id);

 private:
  struct Entry {
    int first;
    int last;
    RangeHandler handler;
  };
  struct UpdateEntry {
    int first;
    int last;
    UpdateHandler handler;
  };
  const Entry* findCommand(int id) const;
  const UpdateEntry* findUpdate(int id) const;

  std::vector<Entry> commands_;
  std::vector<UpdateEntry> updates_;
};

using CommandRoute = std::vector<CommandTarget*>;

// The state of a command along a route: the first target with an update
// handler decides; otherwise the command is enabled when some target handles
// it, and disabled when none does.
CommandUi queryRoute(const CommandRoute& route, int id);

// Runs the command on the first target of the route that handles it, when the
// route enables it. Returns whether a handler ran.
bool dispatchRoute(const CommandRoute& route, int id);

}  // namespace platform
