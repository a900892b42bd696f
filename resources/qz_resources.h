#pragma once
// The program's own images, embedded as Qt resources: icons by meaning and
// the bitmaps that the windows name by resource id; and the program's manual
// (HTML pages under ":/qzhelp", opened by the help commands). Call
// QzInitResources once at start-up (the library is static, so its resources
// must be registered by hand); the functions here do it themselves. It also
// makes the icons reachable as "qzicons:<name>.png", the path by which window
// code that does not link this library finds them.

#include <QIcon>
#include <QPixmap>
#include <QString>

// Bitmap ids.
inline constexpr int kQzBitmapBarButtons = 1001;  // the caption buttons of docking panes

// The colour that bitmaps use where they are transparent.
inline constexpr unsigned kQzTransparentGreen = 0x00FF00;  // RGB(0, 255, 0)

// Registers the embedded resources; safe to call more than once.
void QzInitResources();

// The search-path prefix of the icons ("qzicons:folder.png").
inline constexpr const char* kQzIconPrefix = "qzicons";

// An embedded icon by name: "window-close-symbolic", "window-restore-symbolic",
// "color-select-symbolic", "folder", "folder-open", "user-home",
// "user-desktop", "drive-harddisk", "drive-removable-media",
// "x-office-spreadsheet". A null icon for an unknown name.
QIcon QzIcon(const QString& name);

// The pixmap of an embedded icon at a size; null for an unknown name.
QPixmap QzIconPixmap(const QString& name, int size);

// A bitmap by resource id; null for an unknown id.
//   1001: a strip of three 13 x 13 images on green: 0 hide, 1 float while
//         docked at the left or right, 2 float while docked at the top or
//         bottom.
QPixmap QzLoadBitmap(int id);
