#include "voxkilnwin_WaveFile.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "platform/platform.h"
#include "riff/riff.h"
#include "sysutils/sysutils.h"
#include "voxkilnwin_engine_binding.h"

namespace voxkilnwin {
namespace {

constexpr int32_t kMaxByteCount = std::numeric_limits<int32_t>::max();
// Every ADPCM byte becomes four bytes of samples, counted in an int32.
constexpr int64_t kMaxAdpcmSourceBytes = kMaxByteCount / 4;
// Room in Data beyond the decoded samples, as the decoder's caller gives it.
constexpr int64_t kAdpcmDataSlack = 16;

// OutData is sized est + kOutputSlack; est + kGuardSlack is the output, in
// quarter bytes, beyond which the encode is taken to have run away.
constexpr int32_t kOutputSlack = 2048;
constexpr int32_t kGuardSlack = 1024;

constexpr int32_t kHighPassSections = 0;  // off
constexpr float kHighPassCut = 0.0625f;
constexpr int32_t kLowPassSections = 2;
constexpr float kLowPassCut = 0.48f;

// A decoded sample added to itself, keeping the low 16 bits: values beyond
// the 16-bit range wrap around instead of saturating.
int16_t DoubleWrapping16(int16_t sample) {
  return static_cast<int16_t>(static_cast<uint16_t>(sample + sample));
}

// DataSize x DstRate / SrcRate truncated toward zero, in exact 64-bit
// integers: the product of two 32-bit values fits, and the truncated exact
// quotient is also what a 64-bit-mantissa floating-point division gives (a
// quotient that is not whole lies at least 1 / SrcRate from the next whole
// number, more than such a division's rounding can cross). The same result
// on every platform, whatever its long double is. False when it is no count
// that OutData can be sized for.
bool OutputEstimate(int32_t data_size, int32_t src_rate, int32_t dst_rate, int32_t& est) {
  if (src_rate == 0) return false;
  const int64_t quotient = int64_t{data_size} * int64_t{dst_rate} / int64_t{src_rate};
  if (quotient < 0 || quotient > kMaxByteCount - kOutputSlack) return false;
  est = static_cast<int32_t>(quotient);
  return true;
}

}  // namespace

int32_t TWaveFile::Load(const std::string& name) {
  FileName = name;
  if (!platform::FileExists(FileName)) return kLoadNotFound;
  {
    platform::TFileStream stream;
    if (!stream.Open(FileName)) throw platform::EPlatformError(stream.ErrorText());
    if (stream.Size() == 0) return kLoadEmpty;
  }
  switch (GetFileKind(FileName)) {
    case kFileKindWave:
      return ReadWave();
    case kFileKindAdpcm:
      return ReadAdpcm();
    default:
      return kLoadNotSupported;
  }
}

int32_t TWaveFile::GetFileKind(const std::string& name) const {
  const std::string extension = sysutils::LowerCase(sysutils::ExtractFileExt(name));
  if (extension == ".wav") return kFileKindWave;
  if (extension == ".pcm" || extension == ".adp") return kFileKindAdpcm;
  return kFileKindUnknown;
}

int32_t TWaveFile::ReadWave() {
  riff::RiffFile file;
  if (!file.Open(FileName)) return kLoadNotFound;
  riff::RiffChunkInfo wave;
  riff::RiffChunkInfo format;
  riff::RiffChunkInfo data;
  if (!file.DescendRiff(MakeFourCC('W', 'A', 'V', 'E'), wave)) return kLoadNotSupported;
  if (!file.DescendChunk(MakeFourCC('f', 'm', 't', ' '), wave, format)) return kLoadNotSupported;
  // Format holds the record's 18 bytes and no more; the extensible form's
  // next 22 (its sub-format tells PCM from float) go beside it.
  const int64_t format_bytes = std::min<int64_t>(format.cksize, sizeof Format);
  if (file.Read(&Format, format_bytes) != format_bytes) return kLoadNotSupported;
  if (format.cksize >= sizeof Format + sizeof FormatExtension) {
    WaveFormatExtension extension{};
    // Bytes the file does not have leave the extension zero, which no check
    // takes for PCM.
    if (file.Read(&extension, sizeof extension) == sizeof extension) FormatExtension = extension;
  }
  file.Ascend(format);
  if (!file.DescendChunk(MakeFourCC('d', 'a', 't', 'a'), wave, data)) return kLoadNotSupported;
  if (data.cksize > static_cast<uint32_t>(kMaxByteCount)) return kLoadTooLarge;
  DataSize = static_cast<int32_t>(data.cksize);
  Data.SetLength(int64_t{DataSize} + 1);
  // A "data" chunk may declare more than the file holds; the missing samples
  // stay zero, as they always did, and are counted so that the user is told.
  MissingDataBytes = DataSize - std::max<int64_t>(0, file.Read(Data.data(), DataSize));
  return kLoadOk;
}

int32_t TWaveFile::ReadAdpcm() {
  Format = MakePcmFormat(kAdpcmSourceRate);
  if (!ReadRawFile(FileName, kMaxAdpcmSourceBytes)) return kLoadTooLarge;
  Data.SetLength(int64_t{RawSize} * 4 + kAdpcmDataSlack);
  initM6258();
  DataSize = adpcm2pcm(RawData.data(), reinterpret_cast<int16_t*>(Data.data()), RawSize);
  Data.SetLength(DataSize);
  int16_t* samples = reinterpret_cast<int16_t*>(Data.data());
  for (int32_t i = 0; i < DataSize / 2; ++i) samples[i] = DoubleWrapping16(samples[i]);
  FreeRawFile();
  return kLoadOk;
}

bool TWaveFile::ReadRawFile(const std::string& name, int64_t max_size) {
  platform::TFileStream stream;
  if (!stream.Open(name)) throw platform::EPlatformError(stream.ErrorText());
  if (stream.Size() > max_size) return false;
  RawSize = static_cast<int32_t>(stream.Size());
  RawData.SetLength(RawSize);
  stream.ReadAt(0, RawData.data(), RawSize);
  return true;
}

void TWaveFile::FreeRawFile() {
  RawData.SetLength(0);
  RawSize = 0;
}

WAVEFORMATEX TWaveFile::MakePcmFormat(uint32_t rate) {
  WAVEFORMATEX format{};
  format.wFormatTag = 1;
  format.nChannels = 1;
  format.nSamplesPerSec = rate;
  format.wBitsPerSample = 16;
  format.nBlockAlign = static_cast<uint16_t>(format.nChannels * format.wBitsPerSample / 8);
  format.nAvgBytesPerSec = rate * format.nBlockAlign;
  format.cbSize = 0;
  return format;
}

bool TWaveFile::HasPcm16MonoSamples() const {
  if (Format.nChannels != 1 || Format.wBitsPerSample != 16) return false;
  if (Format.wFormatTag == kWaveFormatPcm) return true;
  return Format.wFormatTag == kWaveFormatExtensible && Format.cbSize >= sizeof(WaveFormatExtension) &&
         std::memcmp(FormatExtension.SubFormat, kPcmSubFormat, sizeof kPcmSubFormat) == 0;
}

bool TWaveFile::Convert(const uint8_t* Source, int32_t SourceSize, int32_t SrcRate, int32_t DstRate,
                        float Volume) {
  int32_t est = 0;
  if (!OutputEstimate(SourceSize, SrcRate, DstRate, est)) return false;
  OutData.SetLength(int64_t{est} + kOutputSlack);
  set_freq(SrcRate, DstRate);
  set_vol(Volume);
  set_filter(kHighPassSections, kHighPassCut, kLowPassSections, kLowPassCut);
  initM6258();
  const int32_t n = cvpcm(reinterpret_cast<const int16_t*>(Source), OutData.data(), SourceSize / 2);
  OutSize = n;
  // Past this much output the room behind it is no longer sure to hold the
  // flush; a negative count is no position to flush at.
  if (n < 0 || int64_t{4} * n >= int64_t{est} + kGuardSlack) return false;
  const int32_t f = cvpcmFin(OutData.data() + n);
  if (f < 0 || int64_t{n} + f > kMaxByteCount) return false;
  OutSize = n + f;
  OutData.SetLength(OutSize);
  return true;
}

}  // namespace voxkilnwin
