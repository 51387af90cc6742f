/*
 * Ties the form and application objects to the platform layer; Initialize must run before
 * ParamCount and ParamStr, which read the argument list it stores.
 */
#include "forms/forms.h"

#include "platform/platform.h"

namespace voxkilnwin::forms {
namespace {

// Destroyed during static destruction, so the forms it owns outlive Run and main.
TApplication the_application;

}  // namespace

TApplication* const Application = &the_application;

// Calling an empty std::function would throw, so a form without a handler is skipped.
void TForm::DoCreate() {
  if (OnCreate) OnCreate(this);
}

// Not clamped: a Width smaller than the frame gives a negative result.
int TForm::ClientWidth() const {
  int frame_width = 0;
  int frame_height = 0;
  platform::FormFrameSize(frame_width, frame_height);
  return Width - frame_width;
}

int TForm::ClientHeight() const {
  int frame_width = 0;
  int frame_height = 0;
  platform::FormFrameSize(frame_width, frame_height);
  return Height - frame_height;
}

void TApplication::Initialize(int argc, char** argv) {
  arguments_ = platform::CommandLineArguments(argc, argv);
}

void TApplication::Run() {
  // The program's work is done by the main form's creation event, which also
  // requests termination: the loop has nothing to wait for.
  if (MainForm == nullptr) return;
  const TForm& form = *MainForm;
  // Properties are read only here, so values set during OnCreate take effect.
  platform::ShowFormWindow(
      platform::FormWindow{form.Left, form.Top, form.Width, form.Height, form.Caption, form.Color});
}

// The program name is not counted: three stored entries give 2, and an empty list gives 0, not -1.
int TApplication::ParamCount() const {
  return arguments_.empty() ? 0 : static_cast<int>(arguments_.size()) - 1;
}

std::string TApplication::ParamStr(int index) const {
  if (index < 0 || index >= static_cast<int>(arguments_.size())) return {};
  return arguments_[static_cast<size_t>(index)];
}

int ParamCount() { return Application->ParamCount(); }
std::string ParamStr(int index) { return Application->ParamStr(index); }

}  // namespace voxkilnwin::forms
