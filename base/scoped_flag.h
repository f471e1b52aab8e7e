// A flag raised for the length of a scope: set when made, cleared when the scope is left,
// also when an exception (a closed window) unwinds it. Guards against reentry without a
// catch.
#pragma once

namespace base {

class ScopedFlag {
 public:
  explicit ScopedFlag(bool& flag) : flag_(flag) { flag_ = true; }
  ~ScopedFlag() { flag_ = false; }
  ScopedFlag(const ScopedFlag&) = delete;
  ScopedFlag& operator=(const ScopedFlag&) = delete;

 private:
  bool& flag_;
};

}  // namespace base
