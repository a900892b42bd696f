#pragma once
// The screen positions of dialogs, kept by window id (the dialog's template
// id) for the program's lifetime and stored in group 9001 of the parameter
// file as "left top right bottom".
//
// The application loads the store at start-up and saves it once at exit;
// dialogs call Remember when they close and MoveTo or Restore when they
// open. Windows are reached through the window-geometry service, and the
// main window and a window's parent through the window-relations service.

#include <vector>

#include "platform/db/database.h"
#include "platform/services/window_geometry.h"

class CQzWndRects {
 public:
  // Placement modes of Restore.
  static constexpr int kPlaceNone = 0;           // leave the window where it is
  static constexpr int kPlaceBottomRight = 10;   // in the reference's bottom-right corner
  static constexpr int kPlaceCentredBelow = 11;  // centred below the reference

  std::vector<int> m_arId;
  std::vector<platform::ScreenRect> m_arRect;  // screen rectangle of the id at the same index

  // Replaces the store by the stored rows in id order and returns their
  // count; 0 (store unchanged) when the database is not open. A number
  // missing from a stored value leaves that side 0.
  int Load(platform::db::Database* db);

  // Index of the id and its rectangle; -1 when the id is not stored.
  int Find(int id, platform::ScreenRect& rect) const;

  // Stores the window's current screen rectangle under the id, replacing
  // the stored one; nothing for a null window.
  void Remember(int id, platform::WindowHandle window);

  // Moves the window to the stored top-left corner of the id, keeping its
  // size; 0 when the window is null or the id is not stored, else 1.
  int MoveTo(int id, platform::WindowHandle window);

  // Places the window: at its stored position when the id is stored, else
  // by `mode` against the reference window (the given one; else the main
  // window unless `useParent`; else the window's parent). 1 when the window
  // was placed or left in place, 0 for a null window or when no reference
  // window was found.
  int Restore(int id, platform::WindowHandle window, int mode, int useParent,
              platform::WindowHandle reference = nullptr);

  // Writes the store to the parameter file in one transaction: a stored row
  // is updated when its top-left corner moved (a change of size alone is not
  // written), a new id gets a row, rows of ids not in the store stay. Does
  // nothing when the database is not open; a failing write throws
  // platform::db::Error and leaves the stored rows as they were. The store
  // is the same afterwards.
  //
  // Another copy of the program may have moved a dialog and saved since this
  // store was loaded: an entry whose corner is still the one this store read
  // from the file (the dialog was not moved here) does not overwrite it.
  void Save(platform::db::Database* db);

 private:
  // The corners as last read from or written to the file by this store.
  std::vector<int> m_readId;
  std::vector<platform::ScreenRect> m_readRect;
};
