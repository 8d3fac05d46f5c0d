#pragma once
// The decoder that feeds the compressor when a solid archive is repacked (pull mode).
// CodecIO needs only three of its calls; wrapping them keeps CodecIO free of the
// decoder's type, so that any object with these calls can be the source.

#include <memory>

namespace qob {

class SourceDecoder {
 public:
  virtual ~SourceDecoder() = default;
  // Set by CodecIO when a decoded chunk has been handed over: the decoder returns after
  // its flush and resumes at the next Decode without resetting.
  virtual void SetSuspended(bool suspended) = 0;
  // Decodes (or resumes decoding) the current file's packed data.
  virtual void Decode(bool currentFormat, bool solid) = 0;
  // True once the current file's output is complete.
  virtual bool IsFinished() = 0;
};

template <class Decoder>
class SourceDecoderOf final : public SourceDecoder {
 public:
  explicit SourceDecoderOf(Decoder& decoder) : Wrapped(decoder) {}
  void SetSuspended(bool suspended) override { Wrapped.SetSuspended(suspended); }
  void Decode(bool currentFormat, bool solid) override { Wrapped.Decode(currentFormat, solid); }
  bool IsFinished() override { return Wrapped.IsFinished(); }

 private:
  Decoder& Wrapped;
};

}  // namespace qob
