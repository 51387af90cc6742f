// The front end's application framework: the root object class, a form with
// a creation event, and the application object that creates the main form,
// runs the message loop and ends the program. The same on every platform;
// the window itself, if the platform has one, comes from platform/platform.h.
#ifndef VOXKILNWIN_FORMS_FORMS_H
#define VOXKILNWIN_FORMS_FORMS_H

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace voxkilnwin::forms {

class TObject {
 public:
  virtual ~TObject() = default;
};

using TNotifyEvent = std::function<void(TObject* Sender)>;

// Colours: 0x00BBGGRR, or a system colour (high byte 0xFF, low byte the
// system colour index).
using TColor = uint32_t;
constexpr TColor clWindowText = 0xFF000008;
constexpr TColor clBtnFace = 0xFF00000F;

constexpr uint8_t SHIFTJIS_CHARSET = 128;

struct TFont {
  uint8_t Charset = 1;  // the default character set
  int Height = -11;     // negative: character height in pixels
  std::string Name;     // face name, UTF-8
  TColor Color = clWindowText;
};

// A form: a top-level window described by its properties. OnCreate fires once
// the form object is fully constructed and the program's reference to it set.
class TForm : public TObject {
 public:
  int Left = 0;
  int Top = 0;
  int Width = 0;
  int Height = 0;
  std::string Caption;
  TColor Color = clBtnFace;
  TFont Font;
  int PixelsPerInch = 96;
  int TextHeight = 0;
  TNotifyEvent OnCreate;

  // The inside of the window, frame and caption bar excluded. Without a
  // window frame (POSIX) it is the whole form.
  int ClientWidth() const;
  int ClientHeight() const;

  // Fires OnCreate with the form as sender.
  void DoCreate();
};

class TApplication : public TObject {
 public:
  // Records the command line for ParamCount and ParamStr, as the platform
  // gives it (platform::CommandLineArguments: UTF-8 on Windows).
  void Initialize(int argc, char** argv);

  // Constructs a TFormClass, sets reference to it, makes it the main form if
  // it is the first, then fires its creation event. The application owns it.
  template <class TFormClass>
  void CreateForm(TFormClass*& reference) {
    auto form = std::make_unique<TFormClass>();
    reference = form.get();
    TForm* created = form.get();
    forms_.push_back(std::move(form));
    if (MainForm == nullptr) MainForm = created;
    created->DoCreate();
  }

  // Shows the main form and runs the message loop until termination is
  // requested. The program's work is done inside the main form's creation
  // event, which requests termination, so the loop ends at once.
  void Run();
  void Terminate() { terminated_ = true; }
  bool Terminated() const { return terminated_; }

  TForm* MainForm = nullptr;
  // The program's exit status: 0 for success.
  int ExitCode = 0;

  int ParamCount() const;
  std::string ParamStr(int index) const;

 private:
  std::vector<std::string> arguments_;
  std::vector<std::unique_ptr<TForm>> forms_;
  bool terminated_ = false;
};

// The program's one application object.
extern TApplication* const Application;

// Number of command-line arguments after the program name.
int ParamCount();
// Argument index (0 is the program name), as typed; empty outside
// 0..ParamCount().
std::string ParamStr(int index);

}  // namespace voxkilnwin::forms

#endif  // VOXKILNWIN_FORMS_FORMS_H
