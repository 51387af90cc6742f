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

void TApplication::Initialize(int argc, char** argv) {
  arguments_.assign(argv, argv + argc);
}

void TApplication::Run() {
  if (MainForm != nullptr) {
    ShowFormWindow(MainForm->Caption, MainForm->Left, MainForm->Top, MainForm->Width,
                   MainForm->Height);
  }
  // There are no messages to wait for: the program's work is done by the
  // main form's creation event, which also requests termination.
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
