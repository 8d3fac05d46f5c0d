#pragma once
// Raw file descriptors, for the few places that work below File (the settings store,
// the log, the comment typed on the console, the key files): an owner that closes the
// descriptor on every return path, and a write that puts every byte down.

#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <string_view>

namespace qob {

class OwnedDescriptor {
 public:
  explicit OwnedDescriptor(int value) : Value(value) {}
  ~OwnedDescriptor() {
    if (Value >= 0) close(Value);
  }
  OwnedDescriptor(const OwnedDescriptor&) = delete;
  OwnedDescriptor& operator=(const OwnedDescriptor&) = delete;
  // Moving hands the descriptor over: only the new owner closes it.
  OwnedDescriptor(OwnedDescriptor&& other) noexcept : Value(other.Value) { other.Value = -1; }
  OwnedDescriptor& operator=(OwnedDescriptor&& other) noexcept {
    if (this != &other) {
      if (Value >= 0) close(Value);
      Value = other.Value;
      other.Value = -1;
    }
    return *this;
  }
  int Get() const { return Value; }

 private:
  int Value;
};

// Writes all of bytes, going on after interruptions and short writes; false (errno set)
// when the system refuses. A write of nothing at all counts as a refusal, so that a full
// disk cannot make this loop forever.
inline bool WriteAll(int descriptor, std::string_view bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t written = ::write(descriptor, bytes.data() + done, bytes.size() - done);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      if (written == 0) errno = EIO;
      return false;
    }
    done += static_cast<std::size_t>(written);
  }
  return true;
}

}  // namespace qob
