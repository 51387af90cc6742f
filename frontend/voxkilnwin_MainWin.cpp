#include "voxkilnwin_MainWin.h"

#include <cstdint>
#include <limits>
#include <memory>
#include <new>

#include "platform/platform.h"
#include "sysutils/sysutils.h"
#include "voxkilnwin_WaveFile.h"
#include "voxkilnwin_engine_binding.h"

namespace voxkilnwin {
namespace {

// The messages are the program's own text, which users and their scripts
// know: the misspellings ("Illigal", "Not support") belong to it and stay.
constexpr const char* kCrLf = "\r\n";
constexpr const char* kUsage =
    "Wave to MSM6258(X68k) ADPCM converter.\r\n"
    "Params: voxkilnwin.exe SrcFN DstFN DstFreq(Hz) Volume(100%=256)";
constexpr const char* kIllegalFreq = "Illigal convert freq. [";
constexpr const char* kIllegalVolume = "Illigal volume. 100%=256 [";
constexpr const char* kCannotLoadEngine = "Can not load voxkiln.dll";
constexpr const char* kNotFound = "Not found source file. [";
constexpr const char* kEmpty = "This file is empty. [";
constexpr const char* kNotSupported = "Not support format. [";
// The second line under kNotSupported for a WAVE layout other than 16-bit
// mono PCM: what is taken, and what converts the rest.
constexpr const char* kWhatIsTaken =
    "voxkilnwin takes 16-bit mono PCM WAVE files; voxkiln encode converts other layouts.";
constexpr const char* kStereo = "Not support stereo format. [";
constexpr const char* k8Bits = "Not support 8bits format. [";
constexpr const char* kTooLarge = "Source data too large. [";
// The note for a "data" chunk that declares more than the file holds: the
// missing bytes are converted as silence, as the program always did.
constexpr const char* kShortData = "Source data shorter than its header declares: ";
constexpr const char* kCannotConvert = "Can not convert: output too large. [";
constexpr const char* kCannotRead = "Can not read source file. [";
constexpr const char* kCannotWrite = "Can not write destination file. [";
constexpr const char* kSameFile = "Source and destination are the same file. [";
constexpr const char* kOutOfMemory = "Not enough memory. [";
constexpr const char* kUnexpected = "Unexpected error; nothing was written.";

constexpr int kExitFailure = 1;
// Both the parse default for text that is no number and a value refused.
constexpr int32_t kParseDefault = -1;
constexpr int32_t kVolumeUnity = 256;
// The engine converts up to 64 destination samples per source sample; above
// that it emits nothing, so such a rate is refused like an illegal one.
constexpr int64_t kMaxRateRatio = 64;

// "prefix" + argument as typed + "]".
std::string Bracketed(const char* prefix, const std::string& argument) {
  return prefix + argument + "]";
}

// A message with the system's reason for a platform error on its second line.
std::string WithReason(const std::string& message, const std::exception& error) {
  return message + kCrLf + error.what();
}

// The command-line volume (256 = 100 %) as the engine's factor: divided in
// double precision, then stored once in single precision.
float VolumeFactor(int32_t volume) {
  return static_cast<float>(static_cast<double>(volume) / static_cast<double>(kVolumeUnity));
}

}  // namespace

TForm1* Form1 = nullptr;

TForm1::TForm1() {
  Left = -488;
  Top = 465;
  Width = 350;
  Height = 228;
  Caption = "Form1";
  Color = forms::clBtnFace;
  Font.Charset = forms::SHIFTJIS_CHARSET;
  Font.Height = -12;
  Font.Name = "\xEF\xBC\xAD\xEF\xBC\xB3 \xEF\xBC\xB0\xE3\x82\xB4\xE3\x82\xB7\xE3\x83\x83\xE3\x82\xAF";  // ＭＳ Ｐゴシック
  Font.Color = forms::clWindowText;
  PixelsPerInch = 96;
  TextHeight = 12;
  OnCreate = [this](forms::TObject* Sender) { FormCreate(Sender); };
}

void TForm1::FormCreate(forms::TObject*) {
  try {
    ConvertFromCommandLine();
  } catch (...) {
    // Failures that concern a file are reported where they arise, naming it;
    // this only keeps anything else from escaping the handler.
    try {
      Fail(kUnexpected);
    } catch (...) {
      forms::Application->ExitCode = kExitFailure;
    }
  }
  forms::Application->Terminate();
}

void TForm1::Fail(const std::string& message) {
  forms::Application->ExitCode = kExitFailure;
  platform::ShowMessageBox(message);
}

void TForm1::ConvertFromCommandLine() {
  using forms::ParamStr;
  if (forms::ParamCount() <= 3) return Fail(kUsage);

  const std::string source_name = ParamStr(1);
  const std::string destination_name = ParamStr(2);
  const std::string freq_text = ParamStr(3);
  const int32_t dst_rate = sysutils::StrToIntDef(freq_text, kParseDefault);
  // No rate of 0 or below can be converted to; -1 is also what unparsable
  // text gives.
  if (dst_rate <= 0) return Fail(Bracketed(kIllegalFreq, freq_text));
  const std::string volume_text = ParamStr(4);
  const int32_t volume = sysutils::StrToIntDef(volume_text, kParseDefault);
  if (volume == kParseDefault) return Fail(Bracketed(kIllegalVolume, volume_text));

  // Bound before the source is looked at: an ADPCM source is decoded through
  // the engine while it loads.
  if (!LoadEngine()) {
    std::string message = kCannotLoadEngine;
    if (!EngineLoadError().empty()) message += kCrLf + EngineLoadError();
    return Fail(message);
  }

  std::unique_ptr<TWaveFile> wave;
  try {
    wave = std::make_unique<TWaveFile>();
    switch (wave->Load(source_name)) {
      case kLoadOk:
        break;
      case kLoadNotFound:
        return Fail(Bracketed(kNotFound, source_name));
      case kLoadEmpty:
        return Fail(Bracketed(kEmpty, source_name));
      case kLoadTooLarge:
        return Fail(Bracketed(kTooLarge, source_name));
      default:
        return Fail(Bracketed(kNotSupported, source_name));
    }
    // Replacing the source with its own conversion would lose it.
    if (platform::SameFile(source_name, destination_name)) return Fail(Bracketed(kSameFile, destination_name));
    if (wave->Format.nChannels == 2) return Fail(Bracketed(kStereo, source_name));
    if (wave->Format.wBitsPerSample == 8) {
      // Mu-law and A-law are 8-bit codes of 16-bit samples, which voxkiln
      // encode converts.
      const bool companded = wave->Format.wFormatTag == kWaveFormatMuLaw || wave->Format.wFormatTag == kWaveFormatALaw;
      return Fail(Bracketed(k8Bits, source_name) + (companded ? std::string(kCrLf) + kWhatIsTaken : std::string()));
    }
    // The estimate divides by the source rate, which the engine takes as a
    // signed 32-bit value. A record without one is no layout to advise on.
    const uint32_t src_rate = wave->Format.nSamplesPerSec;
    if (src_rate == 0 || src_rate > static_cast<uint32_t>(std::numeric_limits<int32_t>::max())) {
      return Fail(Bracketed(kNotSupported, source_name));
    }
    // Anything else but 16-bit mono PCM (other widths and channel counts,
    // float, compressed) would be read as 16-bit mono samples: noise.
    if (!wave->HasPcm16MonoSamples()) {
      return Fail(Bracketed(kNotSupported, source_name) + kCrLf + kWhatIsTaken);
    }
    if (int64_t{dst_rate} > kMaxRateRatio * int64_t{src_rate}) {
      return Fail(Bracketed(kIllegalFreq, freq_text));
    }
    // Refused before the conversion is spent, in the same words everywhere.
    if (platform::IsFolder(destination_name)) {
      return Fail(Bracketed(kCannotWrite, destination_name) + kCrLf + platform::kIsAFolderReason);
    }
    if (wave->MissingDataBytes > 0) {
      platform::WriteNote(kShortData + std::to_string(wave->MissingDataBytes) + " of " +
                          std::to_string(wave->DataSize) + " bytes are missing and converted as silence. [" +
                          source_name + "]");
    }
    if (!wave->Convert(wave->Data.data(), wave->DataSize, static_cast<int32_t>(src_rate), dst_rate,
                       VolumeFactor(volume))) {
      return Fail(Bracketed(kCannotConvert, source_name));
    }
  } catch (const platform::EPlatformError& error) {
    return Fail(WithReason(Bracketed(kCannotRead, source_name), error));
  } catch (const std::bad_alloc&) {
    return Fail(Bracketed(kOutOfMemory, source_name));
  }

  try {
    platform::WriteFileReplacing(destination_name, wave->OutData.data(), wave->OutSize);
  } catch (const platform::EPlatformError& error) {
    return Fail(WithReason(Bracketed(kCannotWrite, destination_name), error));
  } catch (const std::bad_alloc&) {
    return Fail(Bracketed(kOutOfMemory, destination_name));
  }

  wave.reset();
  FreeEngine();
  Top = -ClientWidth();
  Left = -ClientHeight();
}

}  // namespace voxkilnwin

int main(int argc, char** argv) {
  using voxkilnwin::forms::Application;
  try {
    Application->Initialize(argc, argv);
    Application->CreateForm(voxkilnwin::Form1);
    Application->Run();
  } catch (...) {
    try {
      voxkilnwin::platform::ShowMessageBox("Unexpected error.");
    } catch (...) {
    }
    return 1;
  }
  return Application->ExitCode;
}
