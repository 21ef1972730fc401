/*
 * NullDevice answers every Device call from an in-memory DeviceState and keeps what it records in
 * records_; the private Add and RecordDraw helpers build those records. A draw record holds a
 * shared snapshot of the state, so a test can inspect the settings in force at that draw after
 * later calls have changed them. Textures and buffers from the Create methods are owned by the
 * caller's unique_ptr. The device keeps only raw pointers to them in its live sets, and each
 * resource calls Forget as it is destroyed. Tests read Records() or Draws() and call ClearRecords
 * between cases.
 */
#pragma once
// The recording render device: keeps the full device state, stores texels
// and buffer contents in memory, draws nothing, and records every call so
// that logic tests can check what was set and drawn, with the complete state
// in force at each draw.

#include <memory>
#include <unordered_set>
#include <vector>

#include "render/device.h"

namespace render {

// One value per recorded call; a Record's kind says which of its fields apply.
enum class RecordKind {
  BeginScene,
  EndScene,
  Clear,
  Present,
  SetViewport,
  SetTransform,
  SetRenderState,
  SetTextureStageState,
  SetTexture,
  SetMaterial,
  SetLight,
  LightEnable,
  SetClipPlane,
  SetVertexFormat,
  SetStreamSource,
  SetIndices,
  Draw,            // DrawPrimitive
  DrawIndexed,     // DrawIndexedPrimitive
  DrawUser,        // DrawPrimitiveUP
  DrawIndexedUser, // DrawIndexedPrimitiveUP
  BeginRenderTarget,
  EndRenderTarget,
  SetGammaRamp,
  Reset,
};

// The default member values make a default-built Record read as a BeginScene with every number
// zero and every pointer null.
struct Record {
  RecordKind kind = RecordKind::BeginScene;
  // State changes: the stage or light index, the state (or transform type)
  // and the value. Clear: flags in `key`, colour in `value`.
  std::uint32_t index = 0;
  std::uint32_t key = 0;
  std::uint32_t value = 0;
  const Texture* texture = nullptr; // SetTexture, BeginRenderTarget
  CubeFace face = CubeFace::PositiveX;

  // Draws.
  PrimitiveType primitive = PrimitiveType::TriangleList;
  std::uint32_t primitiveCount = 0;
  std::uint32_t vertexCount = 0;
  std::uint32_t startVertex = 0;
  std::uint32_t startIndex = 0;
  std::uint32_t minIndex = 0;
  std::uint32_t stride = 0;
  // Raw, non-owning pointers: they identify which buffer was bound and must not be dereferenced
  // once the test has destroyed that buffer.
  const VertexBuffer* vertexBuffer = nullptr;
  const IndexBuffer* indexBuffer = nullptr;
  const Texture* renderTarget = nullptr; // nullptr: the back buffer
  CubeFace renderTargetFace = CubeFace::PositiveX;
  // Shared ownership lets Records be copied cheaply, and a copy a test keeps holds the snapshot
  // alive after ClearRecords.
  std::shared_ptr<const DeviceState> state; // snapshot at the draw

  // True only for the four draw kinds, the records whose draw fields and state snapshot are meant
  // to be read.
  bool IsDraw() const {
    return kind == RecordKind::Draw || kind == RecordKind::DrawIndexed || kind == RecordKind::DrawUser ||
           kind == RecordKind::DrawIndexedUser;
  }
};

class NullDevice final : public Device {
public:
  explicit NullDevice(std::uint32_t width = 1024, std::uint32_t height = 768);
  ~NullDevice() override;

  const std::vector<Record>& Records() const { return records_; }
  // The pointers address elements of records_, so anything that adds records can reallocate the
  // vector and ClearRecords empties it; either leaves them dangling, so take them after the calls
  // under test.
  std::vector<const Record*> Draws() const;
  // Only the records go; device state, resources and stats are untouched, so later records
  // continue from the current state.
  void ClearRecords() { records_.clear(); }

  using Device::SetRenderState;
  using Device::SetTextureStageState;

  // GetCaps returns the same caps_ object that MutableCaps edits, so a test's changes show in
  // every later GetCaps.
  const Caps& GetCaps() const override { return caps_; }
  // The recording device stands in for devices of other capabilities.
  Caps& MutableCaps() { return caps_; }
  // Returned by value, so stats a test saves do not change with later calls.
  DeviceStats Stats() const override { return stats_; }
  std::uint32_t BackBufferWidth() const override { return width_; }
  std::uint32_t BackBufferHeight() const override { return height_; }
  // Fixed, whatever parameters Reset is given.
  PixelFormat BackBufferFormat() const override { return PixelFormat::X8R8G8B8; }
  bool Reset(const PresentParameters& parameters) override;
  PresentParameters GetPresentParameters() const override { return present_; }

  bool BeginScene() override;
  void EndScene() override;
  void Clear(std::uint32_t flags, std::uint32_t argb, float z, std::uint32_t stencil) override;
  bool Present() override;
  void SetViewport(const Viewport& viewport) override;
  // These inline getters read state_, the same object State() returns, so the two views agree.
  Viewport GetViewport() const override { return state_.viewport; }

  void SetTransform(TransformType type, const Matrix& matrix) override;
  Matrix GetTransform(TransformType type) const override { return state_.GetTransform(type); }
  void SetRenderState(RenderState state, std::uint32_t value) override;
  std::uint32_t GetRenderState(RenderState state) const override;
  void SetTextureStageState(std::uint32_t stage, TextureStageState state, std::uint32_t value) override;
  std::uint32_t GetTextureStageState(std::uint32_t stage, TextureStageState state) const override;
  void SetTexture(std::uint32_t stage, Texture* texture) override;
  Texture* GetTexture(std::uint32_t stage) const override;
  void SetMaterial(const Material& material) override;
  Material GetMaterial() const override { return state_.material; }
  void SetLight(std::uint32_t index, const Light& light) override;
  void LightEnable(std::uint32_t index, bool enable) override;
  void SetClipPlane(std::uint32_t index, const float plane[4]) override;
  bool ValidateDevice(std::uint32_t* passes) const override;
  const DeviceState& State() const override { return state_; }

  // The returned unique_ptr owns the resource; the device keeps only a raw pointer to it in its
  // live set.
  std::unique_ptr<VertexBuffer> CreateVertexBuffer(std::uint32_t bytes, std::uint32_t vertexFormat) override;
  std::unique_ptr<IndexBuffer> CreateIndexBuffer(std::uint32_t count) override;
  void SetVertexFormat(std::uint32_t vertexFormat) override;
  void SetStreamSource(VertexBuffer* buffer, std::uint32_t stride) override;
  void SetIndices(IndexBuffer* buffer, std::uint32_t baseVertexIndex) override;
  bool DrawPrimitive(PrimitiveType type, std::uint32_t startVertex, std::uint32_t primitiveCount) override;
  bool DrawIndexedPrimitive(PrimitiveType type, std::uint32_t minIndex, std::uint32_t numVertices,
                            std::uint32_t startIndex, std::uint32_t primitiveCount) override;
  bool DrawPrimitiveUP(PrimitiveType type, std::uint32_t primitiveCount, const void* vertices,
                       std::uint32_t stride) override;
  bool DrawIndexedPrimitiveUP(PrimitiveType type, std::uint32_t minIndex, std::uint32_t numVertices,
                              std::uint32_t primitiveCount, const std::uint16_t* indices, const void* vertices,
                              std::uint32_t stride) override;

  std::unique_ptr<Texture> CreateTexture(std::uint32_t width, std::uint32_t height, std::uint32_t levels,
                                         PixelFormat format, TextureUsage usage = TextureUsage::Managed) override;
  std::unique_ptr<Texture> CreateCubeTexture(std::uint32_t size, std::uint32_t levels, PixelFormat format,
                                             TextureUsage usage = TextureUsage::Managed) override;
  bool BeginRenderTarget(Texture& texture, CubeFace face = CubeFace::PositiveX) override;
  void EndRenderTarget() override;

  // The back buffer reads as the colour of its last clear.
  bool ReadBackBuffer(PixelImage& out) override;
  bool CaptureFrontBuffer(PixelImage& out) override;
  void SetGammaRamp(const GammaRamp& ramp) override;
  GammaRamp GetGammaRamp() const override { return gamma_; }

private:
  class NullTexture;
  class NullVertexBuffer;
  class NullIndexBuffer;

  // Called by the resources of this device when they are destroyed.
  void Forget(NullTexture* texture);
  void Forget(NullVertexBuffer* buffer);
  void Forget(NullIndexBuffer* buffer);

  Record& Add(RecordKind kind);
  bool RecordDraw(RecordKind kind, PrimitiveType type, std::uint32_t primitiveCount, std::uint32_t vertexCount);
  std::unique_ptr<Texture> MakeTexture(const TextureDesc& desc);

  // Back-buffer size from the constructor, 1024 x 768 unless given.
  std::uint32_t width_, height_;
  PresentParameters present_;
  Caps caps_;
  DeviceStats stats_;
  DeviceState state_;
  GammaRamp gamma_ = GammaRamp::Identity();
  std::vector<Record> records_;
  // Live resources, detached when the device goes first.
  std::unordered_set<NullTexture*> textures_;
  std::unordered_set<NullVertexBuffer*> vertexBuffers_;
  std::unordered_set<NullIndexBuffer*> indexBuffers_;

  // Non-owning pointers to the bound stream, index buffer and render target, kept with the stride,
  // base vertex index and cube face passed alongside them.
  VertexBuffer* stream_ = nullptr;
  std::uint32_t streamStride_ = 0;
  IndexBuffer* indices_ = nullptr;
  std::uint32_t baseVertexIndex_ = 0;
  Texture* target_ = nullptr;
  CubeFace targetFace_ = CubeFace::PositiveX;
  Viewport savedViewport_;
  // Starts as 0xFF000000, the value ReadBackBuffer reports before any Clear.
  std::uint32_t backBufferColour_ = 0xFF000000u;
  std::uint32_t frontBufferColour_ = 0xFF000000u;
  bool inScene_ = false;
};

} // namespace render
