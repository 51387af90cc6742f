#include "forms.h"

#include "platform.h"

namespace voxkilnwin::platform {
namespace {

TApplication the_application;

}  // namespace

TApplication* const Application = &the_application;

void TForm::DoCreate() {
  if (OnCreate) OnCreate(this);
}

int TForm::ClientWidth() const {
  int frame_width = 0;
  int frame_height = 0;
  FormFrameSize(frame_width, frame_height);
  return Width - frame_width;
}

int TForm::ClientHeight() const {
  int frame_width = 0;
  int frame_height = 0;
  FormFrameSize(frame_width, frame_height);
  return Height - frame_height;
}

void TApplication::Initialize(int argc, char** argv) {
  arguments_.assign(argv, argv + argc);
}

void TApplication::Run() {
  // The program's work is done by the main form's creation event, which also
  // requests termination: the loop has nothing to wait for.
  if (MainForm != nullptr) ShowFormWindow(*MainForm);
}

int TApplication::ParamCount() const {
  return arguments_.empty() ? 0 : static_cast<int>(arguments_.size()) - 1;
}

std::string TApplication::ParamStr(int index) const {
  if (index < 0 || index >= static_cast<int>(arguments_.size())) return {};
  return arguments_[static_cast<size_t>(index)];
}

int ParamCount() { return Application->ParamCount(); }
std::string ParamStr(int index) { return Application->ParamStr(index); }

}  // namespace voxkilnwin::platform
