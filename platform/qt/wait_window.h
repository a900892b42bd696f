#pragma once
// Windows of long operations: a modeless wait window with a text and the wait
// cursor for a scope, and a progress sink shown as a modeless progress window
// with a cancel button.

#include <QPointer>
#include <QProgressDialog>
#include <QWidget>

#include <memory>
#include <string>

#include "platform/services/services.h"

class QLabel;

namespace platform {

class WaitWindow {
 public:
  explicit WaitWindow(const std::string& text, QWidget* parent = nullptr);
  ~WaitWindow();
  WaitWindow(const WaitWindow&) = delete;
  WaitWindow& operator=(const WaitWindow&) = delete;
  void setText(const std::string& text);
  QWidget* window() const { return window_; }

 private:
  QWidget* window_;
  QLabel* label_;
};

class QtProgressSink : public ProgressSink {
 public:
  explicit QtProgressSink(QWidget* parent = nullptr) : parent_(parent) {}
  ~QtProgressSink() override;
  void begin(const std::string& text, int total) override;
  void setText(const std::string& text) override;
  void setPosition(int position) override;
  bool cancelled() const override;
  void end() override;
  bool poll() override;
  QProgressDialog* dialog() const { return dialog_; }

 private:
  // Both may be deleted by Qt while the sink lives (the owner window closed
  // while work runs): guarded so that they read as null afterwards.
  QPointer<QWidget> parent_;
  QPointer<QProgressDialog> dialog_;
};

}  // namespace platform
