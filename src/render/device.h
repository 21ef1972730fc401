#pragma once
// The render device: every drawing operation the game and tools rely on, in
// the shape of the Direct3D 8 fixed-function device they were written for.
//
// Conventions (the same as Direct3D 8's):
// - Matrices are row-major and points are row vectors: p' = p * World * View
//   * Projection. Clip-space depth runs 0..w. Screen y runs downwards; pixel
//   centres lie on integer coordinates, so a pre-transformed vertex at
//   (x, y) sits on the centre of pixel (x, y).
// - Texture rows run from the top: texture coordinate v = 0 is the first row
//   in memory, for loaded textures and render targets alike.
// - Culling: CullMode::CounterClockwise (the default) removes triangles whose
//   corners run counter-clockwise as seen on screen.
// - Texture coordinates entering a texture matrix are padded to four
//   components with 1 in the first missing component and 0 after it: a pair
//   (u, v) becomes (u, v, 1, 0), so a 2D offset lives in matrix row 2
//   (m[2][0], m[2][1]). Generated coordinates are (x, y, z, 1).
// - The texture stage argument Specular always carries the lit specular
//   colour (or the vertex's own when lighting is off); RenderState::
//   SpecularEnable only decides whether it is added after the last stage.
// - Clip planes are given in world space; a point is kept when
//   a*x + b*y + c*z + d >= 0.
// - An unbound texture reads as opaque black.
//
// Resources (textures, buffers) are created by the device and owned by the
// caller through unique_ptr. Destroying a resource that is still bound
// unbinds it; resources outliving their device become empty shells.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "render/device_types.h"

namespace render {

struct LockedRect {
  std::uint8_t* bits = nullptr;
  // Bytes from one row to the next; for compressed formats one row of 4x4
  // blocks.
  std::size_t pitch = 0;
};

struct TextureDesc {
  std::uint32_t width = 0, height = 0;
  std::uint32_t levels = 1; // after creation always the real count
  std::uint32_t faces = 1;  // 6 for cube textures
  PixelFormat format = PixelFormat::Unknown;
  TextureUsage usage = TextureUsage::Managed;
};

// A 2D texture (one face) or a cube texture (six faces), with a mip chain.
class Texture {
public:
  virtual ~Texture() = default;
  Texture(const Texture&) = delete;
  Texture& operator=(const Texture&) = delete;

  const TextureDesc& Desc() const { return desc_; }
  std::uint32_t Width(std::uint32_t level = 0) const;
  std::uint32_t Height(std::uint32_t level = 0) const;
  std::uint32_t Levels() const { return desc_.levels; }
  PixelFormat Format() const { return desc_.format; }
  bool IsCube() const { return desc_.faces == 6; }
  bool IsRenderTarget() const { return desc_.usage == TextureUsage::RenderTarget; }

  // Gives the texels of one level of one face in the texture's own format.
  // Changes are taken over by Unlock. A read-only lock skips the upload.
  // Fails for a level or face the texture does not have or when the level is
  // already locked.
  virtual bool Lock(std::uint32_t level, LockedRect& out, CubeFace face = CubeFace::PositiveX,
                    bool readOnly = false) = 0;
  virtual void Unlock(std::uint32_t level, CubeFace face = CubeFace::PositiveX) = 0;

protected:
  explicit Texture(const TextureDesc& desc) : desc_(desc) {}
  TextureDesc desc_;
};

class VertexBuffer {
public:
  virtual ~VertexBuffer() = default;
  std::uint32_t Size() const { return size_; }
  std::uint32_t VertexFormat() const { return format_; }
  // Bytes [offset, offset + size) for writing (size 0: to the end).
  virtual bool Lock(std::uint32_t offset, std::uint32_t size, void** out) = 0;
  virtual void Unlock() = 0;

protected:
  VertexBuffer(std::uint32_t size, std::uint32_t format) : size_(size), format_(format) {}
  std::uint32_t size_;
  std::uint32_t format_;
};

// 16-bit indices.
class IndexBuffer {
public:
  virtual ~IndexBuffer() = default;
  std::uint32_t Count() const { return count_; }
  // Indices [first, first + count) for writing (count 0: to the end).
  virtual bool Lock(std::uint32_t first, std::uint32_t count, std::uint16_t** out) = 0;
  virtual void Unlock() = 0;

protected:
  explicit IndexBuffer(std::uint32_t count) : count_(count) {}
  std::uint32_t count_;
};

// Counters kept by a device since its creation.
struct DeviceStats {
  std::uint64_t drawCalls = 0;
  std::uint64_t primitives = 0;
  std::uint64_t programsCompiled = 0; // shader programs built (GL)
  std::uint64_t programsCached = 0;   // programs alive in the cache
  std::uint64_t textureUploads = 0;
};

// 32-bit ARGB pixels (0xAARRGGBB), rows from the top.
struct PixelImage {
  std::uint32_t width = 0, height = 0;
  std::vector<std::uint32_t> pixels;
  std::uint32_t At(std::uint32_t x, std::uint32_t y) const { return pixels[std::size_t(y) * width + x]; }
};

// How the back buffer is made and shown: its size and multisampling, and
// the window area Present shows it in (0: the back buffer's size). A window
// whose shape differs from the back buffer's shows it letterboxed.
struct PresentParameters {
  std::uint32_t width = 0, height = 0;
  std::uint32_t samples = 0;
  std::uint32_t windowWidth = 0, windowHeight = 0;
};

// Where a back buffer of width x height appears in a window of the given
// size: as large as fits with its shape kept, centred (black bars fill the
// rest). The whole window when either size is 0.
struct PresentRect {
  std::uint32_t x = 0, y = 0, width = 0, height = 0;
};
PresentRect LetterboxRect(std::uint32_t width, std::uint32_t height, std::uint32_t windowWidth,
                          std::uint32_t windowHeight);

class Device {
public:
  virtual ~Device() = default;

  virtual const Caps& GetCaps() const = 0;
  virtual DeviceStats Stats() const = 0;
  virtual std::uint32_t BackBufferWidth() const = 0;
  virtual std::uint32_t BackBufferHeight() const = 0;
  virtual PixelFormat BackBufferFormat() const = 0;
  // Makes the back buffer again with new parameters (what a Direct3D device
  // reset does). Textures, buffers and render targets survive; the front
  // buffer is lost and the viewport covers the new back buffer. A reset that
  // changes only the window area keeps the back buffer as it is (contents,
  // front buffer and viewport). Fails, keeping the old back buffer, for an
  // empty size or one beyond the caps.
  virtual bool Reset(const PresentParameters& parameters) = 0;
  virtual PresentParameters GetPresentParameters() const = 0;

  // Frame.
  virtual bool BeginScene() = 0;
  virtual void EndScene() = 0;
  // Clears the viewport of the current target (clear:: flags).
  virtual void Clear(std::uint32_t flags, std::uint32_t argb, float z, std::uint32_t stencil) = 0;
  // Shows the back buffer (after the gamma ramp) and keeps it as the front
  // buffer.
  virtual bool Present() = 0;
  virtual void SetViewport(const Viewport& viewport) = 0;
  virtual Viewport GetViewport() const = 0;

  // State. Out-of-range stages, lights and states are ignored.
  virtual void SetTransform(TransformType type, const Matrix& matrix) = 0;
  virtual Matrix GetTransform(TransformType type) const = 0;
  virtual void SetRenderState(RenderState state, std::uint32_t value) = 0;
  virtual std::uint32_t GetRenderState(RenderState state) const = 0;
  virtual void SetTextureStageState(std::uint32_t stage, TextureStageState state, std::uint32_t value) = 0;
  virtual std::uint32_t GetTextureStageState(std::uint32_t stage, TextureStageState state) const = 0;
  // The same with the value as its enum (the number is what the state keeps).
  template <StateValue E>
  void SetRenderState(RenderState state, E value) {
    SetRenderState(state, static_cast<std::uint32_t>(value));
  }
  template <StateValue E>
  void SetTextureStageState(std::uint32_t stage, TextureStageState state, E value) {
    SetTextureStageState(stage, state, static_cast<std::uint32_t>(value));
  }
  virtual void SetTexture(std::uint32_t stage, Texture* texture) = 0;
  virtual Texture* GetTexture(std::uint32_t stage) const = 0;
  virtual void SetMaterial(const Material& material) = 0;
  virtual Material GetMaterial() const = 0;
  virtual void SetLight(std::uint32_t index, const Light& light) = 0;
  virtual void LightEnable(std::uint32_t index, bool enable) = 0;
  virtual void SetClipPlane(std::uint32_t index, const float plane[4]) = 0;
  // Whether the current stage set-up can be drawn in one pass.
  virtual bool ValidateDevice(std::uint32_t* passes) const = 0;
  virtual const DeviceState& State() const = 0;

  // Geometry. Draw calls return false (drawing nothing) when the ranges do
  // not fit the bound buffers or the vertex format is not drawable.
  virtual std::unique_ptr<VertexBuffer> CreateVertexBuffer(std::uint32_t bytes, std::uint32_t vertexFormat) = 0;
  virtual std::unique_ptr<IndexBuffer> CreateIndexBuffer(std::uint32_t count) = 0;
  virtual void SetVertexFormat(std::uint32_t vertexFormat) = 0;
  virtual void SetStreamSource(VertexBuffer* buffer, std::uint32_t stride) = 0;
  virtual void SetIndices(IndexBuffer* buffer, std::uint32_t baseVertexIndex) = 0;
  virtual bool DrawPrimitive(PrimitiveType type, std::uint32_t startVertex, std::uint32_t primitiveCount) = 0;
  virtual bool DrawIndexedPrimitive(PrimitiveType type, std::uint32_t minIndex, std::uint32_t numVertices,
                                    std::uint32_t startIndex, std::uint32_t primitiveCount) = 0;
  virtual bool DrawPrimitiveUP(PrimitiveType type, std::uint32_t primitiveCount, const void* vertices,
                               std::uint32_t stride) = 0;
  virtual bool DrawIndexedPrimitiveUP(PrimitiveType type, std::uint32_t minIndex, std::uint32_t numVertices,
                                      std::uint32_t primitiveCount, const std::uint16_t* indices, const void* vertices,
                                      std::uint32_t stride) = 0;

  // Textures. levels 0 makes a full mip chain. Fails (nullptr) for sizes of 0
  // or beyond the caps, unsupported formats, and render targets in
  // compressed formats.
  virtual std::unique_ptr<Texture> CreateTexture(std::uint32_t width, std::uint32_t height, std::uint32_t levels,
                                                 PixelFormat format, TextureUsage usage = TextureUsage::Managed) = 0;
  virtual std::unique_ptr<Texture> CreateCubeTexture(std::uint32_t size, std::uint32_t levels, PixelFormat format,
                                                     TextureUsage usage = TextureUsage::Managed) = 0;

  // Render targets: drawing goes to level 0 of a render-target texture (or
  // one face of a cube), with a depth buffer of its own, until
  // EndRenderTarget. The viewport covers the target meanwhile; the previous
  // target and viewport come back at the end.
  virtual bool BeginRenderTarget(Texture& texture, CubeFace face = CubeFace::PositiveX) = 0;
  virtual void EndRenderTarget() = 0;

  // Read-back: the current back buffer (before the gamma ramp), and the
  // front buffer (what the last Present showed, before the gamma ramp).
  virtual bool ReadBackBuffer(PixelImage& out) = 0;
  virtual bool CaptureFrontBuffer(PixelImage& out) = 0;

  // The display gamma ramp, applied when the back buffer is shown.
  virtual void SetGammaRamp(const GammaRamp& ramp) = 0;
  virtual GammaRamp GetGammaRamp() const = 0;
};

// Capabilities of a device that implements this whole interface (every
// texture operation but the bump-mapping ones, every blend factor and
// comparison, 4 stages, 8 lights, 1 clip plane, cube maps, DXT).
Caps FixedFunctionCaps();

// Whether a stage set-up can be drawn by a device with these caps: every
// enabled stage's operations supported and within the stage count, and no
// texture-stage argument the device does not have.
bool ValidateStages(const DeviceState& state, const Caps& caps);

} // namespace render
