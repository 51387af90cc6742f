// The program's single form, whose creation does the program's whole job:
// one conversion from the command line
//   voxkilnwin SrcFN DstFN DstFreq(Hz) Volume(100%=256)
// with every problem shown in a message box and the program then ended.
// TForm1, Form1 and FormCreate keep the program's design names on purpose.
#ifndef VOXKILNWIN_MAINWIN_H
#define VOXKILNWIN_MAINWIN_H

#include <string>

#include "forms/forms.h"

namespace voxkilnwin {

class TForm1 : public forms::TForm {
 public:
  // Sets the form's properties (an off-screen window) and its creation event.
  TForm1();

  // Checks the arguments, binds the engine, loads and checks the source,
  // converts it and writes the destination, in that order. Ends by
  // requesting termination, with the application's ExitCode 0 after a
  // written destination and 1 after any failure, which is shown as one
  // message and leaves no destination file created or changed. Nothing it
  // calls can throw out of it.
  void FormCreate(forms::TObject* Sender);

 private:
  void ConvertFromCommandLine();
  // Shows message and marks the run as failed.
  void Fail(const std::string& message);
};

extern TForm1* Form1;

}  // namespace voxkilnwin

#endif  // VOXKILNWIN_MAINWIN_H
