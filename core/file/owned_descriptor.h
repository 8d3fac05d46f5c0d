#pragma once
// A raw file descriptor closed when it goes out of scope, for the few places that work
// below File (the settings store's folder lock, the log's append): every return path
// closes it, and it cannot be copied into a second owner.

#include <unistd.h>

namespace qob {

class OwnedDescriptor {
 public:
  explicit OwnedDescriptor(int value) : Value(value) {}
  ~OwnedDescriptor() {
    if (Value >= 0) close(Value);
  }
  OwnedDescriptor(const OwnedDescriptor&) = delete;
  OwnedDescriptor& operator=(const OwnedDescriptor&) = delete;
  int Get() const { return Value; }

 private:
  int Value;
};

}  // namespace qob
