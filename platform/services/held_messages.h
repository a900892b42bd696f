#pragma once
// Messages held back while a change holds the year file: a box on screen
// then would make another program's save wait and fail as busy while the
// user reads it, so what the change has to say is kept and shown once the
// change no longer holds the file.

#include <vector>

#include "platform/services/services.h"

namespace platform {

// Keeps the messages shown while it lives, in order; questions take their
// default answer.
class HeldMessages : public MessageService {
 public:
  explicit HeldMessages(std::vector<MessageRequest>& held)
      : held_(held), previous_(&messageService()) {
    setMessageService(this);
  }
  ~HeldMessages() override { setMessageService(previous_); }
  HeldMessages(const HeldMessages&) = delete;
  HeldMessages& operator=(const HeldMessages&) = delete;

  MsgAnswer show(const MessageRequest& request) override {
    held_.push_back(request);
    return defaultAnswer(request.buttons, request.defaultButton);
  }

 private:
  std::vector<MessageRequest>& held_;
  MessageService* previous_;
};

// Shows messages held earlier, in the order they came.
inline void showHeld(const std::vector<MessageRequest>& held) {
  for (const MessageRequest& request : held) messageService().show(request);
}

}  // namespace platform
