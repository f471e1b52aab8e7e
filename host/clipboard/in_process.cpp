// The in-process clipboard: a text that lives as long as the object.
#include "host/clipboard/clipboard.h"

namespace host::clipboard {
namespace {

class InProcessClipboard final : public Clipboard {
 public:
  const char* Name() const override { return "in-process"; }
  bool Put(std::string_view text) override {
    text_ = text;
    return true;
  }
  bool Get(std::string& text) override {
    text = text_;
    return true;
  }

 private:
  std::string text_;
};

}  // namespace

std::unique_ptr<Clipboard> CreateInProcessClipboard() {
  return std::make_unique<InProcessClipboard>();
}

}  // namespace host::clipboard
