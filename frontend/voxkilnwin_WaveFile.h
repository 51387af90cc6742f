// TWaveFile: one source file held in memory as 16-bit samples with its WAVE
// format record, and the ADPCM output of its conversion.
// TWaveFile, its members and WAVEFORMATEX keep the program's design names on purpose.
#ifndef VOXKILNWIN_WAVEFILE_H
#define VOXKILNWIN_WAVEFILE_H

#include <bit>
#include <cstdint>
#include <string>

#include "forms/forms.h"
#include "sysutils/bytes.h"

namespace voxkilnwin {

// Four-character chunk code, the first character in the lowest byte.
constexpr uint32_t MakeFourCC(char c0, char c1, char c2, char c3) {
  return uint32_t{static_cast<uint8_t>(c0)} | (uint32_t{static_cast<uint8_t>(c1)} << 8) |
         (uint32_t{static_cast<uint8_t>(c2)} << 16) | (uint32_t{static_cast<uint8_t>(c3)} << 24);
}

// The WAVE format chunk's record, 18 bytes, packed, little-endian: the file's
// bytes are read straight into it.
#pragma pack(push, 1)
struct WAVEFORMATEX {
  uint16_t wFormatTag;
  uint16_t nChannels;
  uint32_t nSamplesPerSec;
  uint32_t nAvgBytesPerSec;
  uint16_t nBlockAlign;
  uint16_t wBitsPerSample;
  uint16_t cbSize;
};
#pragma pack(pop)
static_assert(sizeof(WAVEFORMATEX) == 18, "the format record has the chunk's 18-byte layout");
static_assert(std::endian::native == std::endian::little,
              "the format record and the samples are read as stored: little-endian");

// The 22 bytes that follow the record in an extensible "fmt " chunk (format
// tag 0xFFFE, cbSize 22, 40 bytes in all), packed, little-endian.
#pragma pack(push, 1)
struct WaveFormatExtension {
  uint16_t wValidBitsPerSample;
  uint32_t dwChannelMask;
  uint8_t SubFormat[16];  // a GUID as stored; for PCM, kPcmSubFormat
};
#pragma pack(pop)
static_assert(sizeof(WaveFormatExtension) == 22, "the extension has the chunk's 22-byte layout");

// Format tags.
constexpr uint16_t kWaveFormatPcm = 1;
constexpr uint16_t kWaveFormatExtensible = 0xFFFE;
// 8-bit companded codes of 16-bit samples.
constexpr uint16_t kWaveFormatALaw = 6;
constexpr uint16_t kWaveFormatMuLaw = 7;

// The sub-format of extensible PCM, KSDATAFORMAT_SUBTYPE_PCM
// {00000001-0000-0010-8000-00AA00389B71}, as its bytes are stored.
constexpr uint8_t kPcmSubFormat[16] = {0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00,
                                       0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

// Load results.
constexpr int32_t kLoadOk = 0;
constexpr int32_t kLoadNotFound = 1;      // no such file, or the WAVE reader cannot open it
constexpr int32_t kLoadEmpty = 2;         // the file holds 0 bytes
constexpr int32_t kLoadNotSupported = 3;  // unknown extension, or no usable RIFF WAVE structure
constexpr int32_t kLoadTooLarge = 4;      // the samples would not fit a signed 32-bit byte count

// GetFileKind results.
constexpr int32_t kFileKindUnknown = 0;
constexpr int32_t kFileKindWave = 1;
constexpr int32_t kFileKindAdpcm = 2;

// The rate of a headerless MSM6258 ADPCM source.
constexpr int32_t kAdpcmSourceRate = 15625;

// Every field starts zero or empty; the arrays are released with the object.
class TWaveFile : public forms::TObject {
 public:
  int32_t RawSize = 0;            // byte count of RawData
  sysutils::TBytes RawData;       // the whole raw ADPCM file, held only while it is decoded
  std::string FileName;           // the source file name as given to Load
  WAVEFORMATEX Format{};          // the source's sample format
  // The rest of an extensible "fmt " chunk; all zero unless the chunk has
  // 40 bytes or more.
  WaveFormatExtension FormatExtension{};
  int32_t DataSize = 0;           // byte count of the 16-bit samples in Data
  sysutils::TBytes Data;          // signed 16-bit little-endian mono samples
  int32_t OutSize = 0;            // byte count of the ADPCM output
  sysutils::TBytes OutData;       // the ADPCM output
  // Bytes of the "data" chunk's declared size that the file does not have,
  // which Data holds as zeros (silence); 0 for a whole file.
  int64_t MissingDataBytes = 0;

  // Loads the source file name: kLoadOk with Format, DataSize and Data set,
  // or one of the other kLoad results. Checks, in this order, that the file
  // exists, that it is not empty, and its kind by extension; then reads it
  // as WAVE or ADPCM. An ADPCM source is decoded through the engine, which
  // must be loaded. Throws platform::EPlatformError when the file exists but
  // cannot be opened or read, std::bad_alloc when memory runs out.
  int32_t Load(const std::string& name);

  // kFileKindWave for the extension ".wav", kFileKindAdpcm for ".pcm" and
  // ".adp", in any mix of case; else kFileKindUnknown.
  int32_t GetFileKind(const std::string& name) const;

  // Reads FileName as RIFF WAVE: Format from the "fmt " chunk (from a chunk
  // longer than the record, its first 18 bytes; from a shorter one, as many
  // bytes as it has, the rest of Format unchanged), FormatExtension from its
  // next 22 bytes when it has them, and Data from the first "data" chunk
  // after it, DataSize being the declared size. Data holds
  // DataSize + 1 bytes; bytes the file does not have are zero, and counted
  // in MissingDataBytes. kLoadOk,
  // kLoadNotFound (cannot open), kLoadNotSupported (no RIFF "WAVE" form, no
  // "fmt " in it, fewer "fmt " bytes than asked for, no "data" after "fmt "),
  // or kLoadTooLarge (a "data" size beyond 2^31 - 1).
  int32_t ReadWave();

  // Reads FileName as headerless ADPCM at 15625 Hz: every byte becomes two
  // samples through the engine's initM6258 and adpcm2pcm, each then doubled
  // with 16-bit wrap-around. Format becomes 15625 Hz mono 16-bit PCM, DataSize
  // four times the file size; RawData is empty afterwards. kLoadOk, or
  // kLoadTooLarge for a file above 536870911 bytes ((2^31 - 1) div 4), whose
  // samples would not fit DataSize.
  int32_t ReadAdpcm();

  // Fills RawData and RawSize with the whole file name, read in one request.
  // False, with nothing read, when the file is larger than max_size bytes.
  // Throws platform::EPlatformError when it cannot be opened or read.
  bool ReadRawFile(const std::string& name, int64_t max_size);

  // Empties RawData and sets RawSize to 0.
  void FreeRawFile();

  // Format of one-channel 16-bit PCM at rate samples per second.
  static WAVEFORMATEX MakePcmFormat(uint32_t rate);

  // Whether Format (and FormatExtension) describe what Data is read as:
  // 16-bit integer PCM, one channel. That is 1 channel and 16 bits with
  // format tag 1, or the extensible tag whose cbSize covers the extension
  // and whose sub-format is PCM. Any other tag is refused, an unknown or
  // zero one too: the bytes of such a file may be anything.
  bool HasPcm16MonoSamples() const;

  // Encodes SourceSize div 2 samples at Source from SrcRate to DstRate (Hz)
  // at the volume factor Volume (1.0 = 100 %) through the engine, into
  // OutData and OutSize. OutData is first sized to est + 2048 bytes, est
  // being SourceSize x DstRate / SrcRate truncated; the engine is driven by
  // set_freq, set_vol, set_filter(0, 0.0625, 2, 0.48), initM6258, cvpcm and,
  // while cvpcm's n bytes keep 4 x n below est + 1024, cvpcmFin behind them.
  // True with OutData holding exactly the OutSize bytes written.
  // False, the engine not called, when est is no count from 0 to
  // 2^31 - 2049 (a rate of 0, a negative rate or size, a product too large).
  // False after cvpcm, OutSize being n, when 4 x n reaches est + 1024 or n is
  // negative; false when cvpcmFin's count is negative or takes OutSize past
  // 2^31 - 1. Throws std::bad_alloc when memory runs out.
  bool Convert(const uint8_t* Source, int32_t SourceSize, int32_t SrcRate, int32_t DstRate,
               float Volume);
};

}  // namespace voxkilnwin

#endif  // VOXKILNWIN_WAVEFILE_H
