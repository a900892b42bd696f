// The program registers its embedded icons under the "qzicons" search path;
// the window tests take the same files from the source tree.
#include <QDir>

namespace {

const bool registered = [] {
  QDir::addSearchPath("qzicons", QZ_SOURCE_DIR "/resources/icons/adwaita");
  return true;
}();

}  // namespace
