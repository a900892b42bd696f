/*
 * Checks that the main window lookup follows windows as they appear, are chosen and are destroyed.
 */
#include "platform/qt/qt_window_relations.h"

#include <gtest/gtest.h>

#include <QDialog>
#include <QMainWindow>

namespace {

TEST(QtWindowRelations, FindsTheMainWindowAndParents) {
  platform::QtWindowRelations relations;
  EXPECT_EQ(relations.mainWindow(), nullptr);
  {
    QMainWindow frame;
    EXPECT_EQ(relations.mainWindow(), static_cast<void*>(&frame));
    // Declared after its parent, the dialog is destroyed first and detaches itself, so the frame
    // never tries to delete a stack object.
    QDialog dialog(&frame);
    EXPECT_EQ(relations.parentWindow(&dialog), static_cast<void*>(&frame));
    EXPECT_EQ(relations.parentWindow(&frame), nullptr);
    EXPECT_EQ(relations.parentWindow(nullptr), nullptr);

    QWidget other;
    relations.setMainWindow(&other);
    EXPECT_EQ(relations.mainWindow(), static_cast<void*>(&other));
  }
  // A main window that was destroyed is forgotten.
  EXPECT_EQ(relations.mainWindow(), nullptr);
}

}  // namespace
