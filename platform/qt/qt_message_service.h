#pragma once
// Message boxes shown with Qt, with Chinese button captions, the keyboard
// default on the requested button and Escape taking Cancel (or No).

#include <QPointer>
#include <QWidget>

#include "platform/services/services.h"

namespace platform {

class QtMessageService : public MessageService {
 public:
  // Boxes are centred on the parent when one is given.
  explicit QtMessageService(QWidget* parent = nullptr) : parent_(parent) {}
  void setParent(QWidget* parent) { parent_ = parent; }
  MsgAnswer show(const MessageRequest& request) override;

 private:
  QPointer<QWidget> parent_;
};

// The captions of a box's buttons, in order, with their answers.
struct MessageButton {
  const char* caption;
  MsgAnswer answer;
};
std::vector<MessageButton> messageButtons(MsgButtons buttons);

}  // namespace platform
