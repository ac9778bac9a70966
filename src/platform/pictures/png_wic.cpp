// PNG files with the Windows Imaging Component's PNG encoder (Windows builds), written to
// a stream in memory. The rows go to the encoder as 32-bit blue-green-red-alpha (straight
// alpha), which it writes as an RGBA PNG; its compression is its own.
#include <windows.h>
#include <objidl.h>
#include <wincodec.h>

#include <memory>
#include <utility>

#include "platform/pictures/png_file.h"

namespace dunmarrow {
namespace {

struct Release {
  void operator()(IUnknown* p) const { p->Release(); }
};
template <typename T>
using Owned = std::unique_ptr<T, Release>;

// Fills `out` on success; any failing step leaves it empty.
void Encode(std::uint32_t width, std::uint32_t height, const std::vector<std::uint8_t>& bgra,
            std::vector<std::uint8_t>& out) {
  IWICImagingFactory* rawFactory = nullptr;
  if (FAILED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&rawFactory))))
    return;
  const Owned<IWICImagingFactory> factory(rawFactory);
  IStream* rawStream = nullptr;
  if (FAILED(CreateStreamOnHGlobal(nullptr, TRUE, &rawStream))) return;
  const Owned<IStream> stream(rawStream);
  IWICBitmapEncoder* rawEncoder = nullptr;
  if (FAILED(factory->CreateEncoder(GUID_ContainerFormatPng, nullptr, &rawEncoder))) return;
  const Owned<IWICBitmapEncoder> encoder(rawEncoder);
  if (FAILED(encoder->Initialize(stream.get(), WICBitmapEncoderNoCache))) return;
  IWICBitmapFrameEncode* rawFrame = nullptr;
  IPropertyBag2* rawOptions = nullptr;
  if (FAILED(encoder->CreateNewFrame(&rawFrame, &rawOptions))) return;
  const Owned<IWICBitmapFrameEncode> frame(rawFrame);
  const Owned<IPropertyBag2> options(rawOptions);
  WICPixelFormatGUID format = GUID_WICPixelFormat32bppBGRA;
  if (FAILED(frame->Initialize(options.get())) || FAILED(frame->SetSize(width, height)) ||
      FAILED(frame->SetPixelFormat(&format)) || !IsEqualGUID(format, GUID_WICPixelFormat32bppBGRA)) {
    return;
  }
  if (FAILED(frame->WritePixels(height, width * 4, static_cast<UINT>(bgra.size()), const_cast<BYTE*>(bgra.data()))) ||
      FAILED(frame->Commit()) || FAILED(encoder->Commit())) {
    return;
  }
  STATSTG stat{};
  HGLOBAL memory = nullptr;
  if (FAILED(stream->Stat(&stat, STATFLAG_NONAME)) || FAILED(GetHGlobalFromStream(stream.get(), &memory))) return;
  const void* bytes = GlobalLock(memory);
  if (!bytes) return;
  out.assign(static_cast<const std::uint8_t*>(bytes), static_cast<const std::uint8_t*>(bytes) + stat.cbSize.QuadPart);
  GlobalUnlock(memory);
}

}  // namespace

std::vector<std::uint8_t> EncodeRgbaPng(std::uint32_t width, std::uint32_t height, const RgbaRows& rows) {
  std::vector<std::uint8_t> bgra(static_cast<std::size_t>(width) * height * 4);
  for (std::uint32_t y = 0; y < height; ++y) {
    std::uint8_t* row = bgra.data() + static_cast<std::size_t>(y) * width * 4;
    rows(y, row);
    for (std::uint32_t x = 0; x < width; ++x) std::swap(row[4 * x], row[4 * x + 2]);
  }
  std::vector<std::uint8_t> out;
  // COM for this call; a thread that already has it in another apartment model keeps it.
  const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  if (SUCCEEDED(com) || com == RPC_E_CHANGED_MODE) Encode(width, height, bgra, out);
  if (SUCCEEDED(com)) CoUninitialize();
  return out;
}

}  // namespace dunmarrow
