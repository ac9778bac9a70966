// JPEG decoding with the Windows Imaging Component (Windows builds).
//
// The file is read whole (within the size limit), its markers are checked before any
// decoding (RefuseBeforeDecoding, shared with the Linux decoder), then the
// imaging component's JPEG decoder reads the picture from memory: frame 0 is converted to
// 24-bit blue-green-red by a format converter and copied out a row at a time, each row
// straight into its place in the bottom-up layout of picture_decoder.h. The checks and
// the faults are
// those of the Linux decoder, word for word where the fault is the program's own; where
// the decoder itself fails, "damaged JPEG data: " is followed by the step and the
// component's error code.
#include "platform/pictures/picture_decoder.h"

#include <windows.h>
#include <wincodec.h>

#include <cstdio>
#include <string>

namespace dunmarrow {
namespace {

// Owns one reference to a COM object.
template <typename T>
class Com {
 public:
  Com() = default;
  Com(const Com&) = delete;
  Com& operator=(const Com&) = delete;
  ~Com() {
    if (p_) p_->Release();
  }
  T** Out() { return &p_; }
  T* operator->() const { return p_; }
  T* Get() const { return p_; }

 private:
  T* p_ = nullptr;
};

// COM for the calling thread, for as long as one decode lasts. A thread that already has
// COM in another apartment model keeps it; the imaging component works in either.
class ComScope {
 public:
  ComScope() : hr_(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)) {}
  ~ComScope() {
    if (SUCCEEDED(hr_)) CoUninitialize();
  }
  ComScope(const ComScope&) = delete;
  ComScope& operator=(const ComScope&) = delete;
  bool Usable() const { return SUCCEEDED(hr_) || hr_ == RPC_E_CHANGED_MODE; }

 private:
  HRESULT hr_;
};

// The imaging component says what went wrong only by a code: the fault names the step
// that failed and gives the code.
std::string Damaged(const char* step, HRESULT hr) {
  char text[160];
  std::snprintf(text, sizeof text, "damaged JPEG data: %s (error 0x%08lX)", step, static_cast<unsigned long>(hr));
  return text;
}

}  // namespace

DecodeResult DecodeJpegBytes(const std::uint8_t* data, std::size_t size, const PictureLimits& limits) {
  MarkerReading claims;
  if (auto refused = RefuseBeforeDecoding(data, size, limits, claims)) return std::move(*refused);

  ComScope com;
  if (!com.Usable()) return DecodeFault("the JPEG decoder could not be started");
  Com<IWICImagingFactory> factory;
  if (FAILED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                              reinterpret_cast<void**>(factory.Out())))) {
    return DecodeFault("the JPEG decoder could not be started");
  }
  Com<IWICStream> stream;
  HRESULT hr = factory->CreateStream(stream.Out());
  if (SUCCEEDED(hr)) hr = stream->InitializeFromMemory(const_cast<BYTE*>(data), static_cast<DWORD>(size));
  if (FAILED(hr)) return DecodeFault("the JPEG decoder could not be started");

  // The JPEG decoder itself, not whichever decoder the container's bytes suggest.
  Com<IWICBitmapDecoder> decoder;
  if (FAILED(factory->CreateDecoder(GUID_ContainerFormatJpeg, nullptr, decoder.Out()))) {
    return DecodeFault("the JPEG decoder could not be started");
  }
  if (FAILED(hr = decoder->Initialize(stream.Get(), WICDecodeMetadataCacheOnDemand))) {
    return DecodeFault(Damaged("the header cannot be read", hr));
  }
  Com<IWICBitmapFrameDecode> frame;
  if (FAILED(hr = decoder->GetFrame(0, frame.Out()))) return DecodeFault(Damaged("it holds no picture", hr));

  WICPixelFormatGUID format{};
  if (FAILED(hr = frame->GetPixelFormat(&format))) return DecodeFault(Damaged("its pixel format cannot be read", hr));
  if (IsEqualGUID(format, GUID_WICPixelFormat32bppCMYK)) return DecodeFault(FourComponentsFault(claims));
  UINT w = 0, h = 0;
  if (FAILED(hr = frame->GetSize(&w, &h))) return DecodeFault(Damaged("the header cannot be read", hr));
  if (w != static_cast<UINT>(claims.width) || h != static_cast<UINT>(claims.height)) {
    return DecodeFault(std::string("damaged JPEG data: ") + kOtherSizeThanHeader);
  }
  const std::uint64_t bytes = 3ull * w * h;
  const int width = static_cast<int>(w);
  const int height = static_cast<int>(h);

  // A greyscale picture is read as it is, a row at a time into one row's buffer, and each
  // grey byte written three times; every other kind of picture is converted to 24-bit
  // blue-green-red by the imaging component. Rows are asked for top-down, the order the
  // decoder makes them in.
  const bool grey = IsEqualGUID(format, GUID_WICPixelFormat8bppGray);
  IWICBitmapSource* source = frame.Get();
  Com<IWICFormatConverter> converter;
  if (!grey) {
    hr = factory->CreateFormatConverter(converter.Out());
    if (SUCCEEDED(hr)) {
      hr = converter->Initialize(frame.Get(), GUID_WICPixelFormat24bppBGR, WICBitmapDitherTypeNone, nullptr, 0.0,
                                 WICBitmapPaletteTypeCustom);
    }
    if (FAILED(hr)) return DecodeFault(Damaged("the picture data cannot be read", hr));
    source = converter.Get();
  }

  DecodeResult result;
  result.picture.width = width;
  result.picture.height = height;
  result.picture.bgr.resize(static_cast<std::size_t>(bytes));
  const UINT rowBytes = 3u * w;
  std::vector<std::uint8_t> greyRow(grey ? w : 0);
  for (int y = 0; y < height; ++y) {
    std::uint8_t* to = result.picture.bgr.data() + result.picture.Offset(0, height - 1 - y);
    const WICRect row{0, y, width, 1};
    if (grey) {
      hr = source->CopyPixels(&row, w, w, greyRow.data());
      if (SUCCEEDED(hr)) {
        for (UINT x = 0; x < w; ++x) to[3 * x] = to[3 * x + 1] = to[3 * x + 2] = greyRow[x];
      }
    } else {
      hr = source->CopyPixels(&row, rowBytes, rowBytes, to);
    }
    if (FAILED(hr)) return DecodeFault(Damaged("the picture data cannot be read", hr));
  }
  result.ok = true;
  return result;
}

}  // namespace dunmarrow
