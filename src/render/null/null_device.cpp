/*
 * Stands in for a real rendering device: nothing is drawn, and each accepted call is appended to
 * records_ as a Record that tests can inspect afterwards. Textures, vertex buffers and index
 * buffers keep their contents in memory and are registered in the device's sets. Each one keeps a
 * back pointer and calls Forget when destroyed, so the device drops any binding to it, and the
 * device's destructor detaches whatever is still alive. Draw calls check the bound stream, vertex
 * format and ranges, then RecordDraw stores a copy of the whole DeviceState. Clear and Present
 * track one back-buffer colour and one front-buffer colour, which the read-back methods expand
 * into solid images.
 */
#include "render/null/null_device.h"

#include <algorithm>
#include <cstring>

#include "render/texel.h"

namespace render {

// ---------------------------------------------------------------------------
class NullDevice::NullTexture final : public Texture {
public:
  // texels_ is built from the same desc, so its per-face, per-level storage matches the ranges
  // Lock checks against desc_.
  NullTexture(NullDevice* device, const TextureDesc& desc) : Texture(desc), device_(device), texels_(desc) {}
  // device_ is null once the device's destructor has detached this texture; otherwise Forget
  // unbinds it from every stage and ends the render target if it is the current one.
  ~NullTexture() override {
    if (device_) device_->Forget(this);
  }
  void Detach() { device_ = nullptr; }

  // Fails if the level or face is out of range, or if any lock is already held: one flag covers
  // the whole texture, not each level. A face above 0 on a plain texture (faces = 1) fails. If the
  // store has no bits for that level, locked_ stays false.
  bool Lock(std::uint32_t level, LockedRect& out, CubeFace face, bool readOnly) override {
    std::uint32_t f = static_cast<std::uint32_t>(face);
    if (level >= desc_.levels || f >= desc_.faces || locked_) return false;
    out.bits = texels_.Level(f, level);
    out.pitch = LevelPitch(desc_.format, Width(level));
    if (!out.bits) return false;
    locked_ = true;
    return true;
  }
  // Clears the single lock flag whatever level or face is passed.
  void Unlock(std::uint32_t, CubeFace) override { locked_ = false; }

private:
  NullDevice* device_;
  TexelStore texels_;
  bool locked_ = false;
};

class NullDevice::NullVertexBuffer final : public VertexBuffer {
public:
  NullVertexBuffer(NullDevice* device, std::uint32_t size, std::uint32_t format)
      : VertexBuffer(size, format), device_(device), bytes_(size) {}
  ~NullVertexBuffer() override {
    if (device_) device_->Forget(this);
  }
  void Detach() { device_ = nullptr; }
  // Checks the range as size > size_ - offset rather than offset + size > size_, so the sum cannot
  // wrap. With size_ = 100 and offset = 90, size 20 fails because 20 > 10. A zero size passes for
  // any offset up to size_.
  bool Lock(std::uint32_t offset, std::uint32_t size, void** out) override {
    if (offset > size_ || (size && size > size_ - offset)) return false;
    *out = bytes_.data() + offset;
    return true;
  }
  void Unlock() override {}
  // Lets callers read back what was written through Lock.
  const std::vector<std::uint8_t>& Bytes() const { return bytes_; }

private:
  NullDevice* device_;
  std::vector<std::uint8_t> bytes_;
};

class NullDevice::NullIndexBuffer final : public IndexBuffer {
public:
  NullIndexBuffer(NullDevice* device, std::uint32_t count) : IndexBuffer(count), device_(device), indices_(count) {}
  ~NullIndexBuffer() override {
    if (device_) device_->Forget(this);
  }
  void Detach() { device_ = nullptr; }
  // Same range rule as the vertex buffer, counted in 16-bit indices rather than bytes.
  bool Lock(std::uint32_t first, std::uint32_t count, std::uint16_t** out) override {
    if (first > count_ || (count && count > count_ - first)) return false;
    *out = indices_.data() + first;
    return true;
  }
  void Unlock() override {}

private:
  NullDevice* device_;
  std::vector<std::uint16_t> indices_;
};

// ---------------------------------------------------------------------------
NullDevice::NullDevice(std::uint32_t width, std::uint32_t height)
    : width_(width), height_(height), caps_(FixedFunctionCaps()) {
  caps_.adapterName = "STRUMVALE RECORDING DEVICE";
  // The initial viewport covers the whole back buffer with depth 0..1.
  state_.viewport = Viewport{0, 0, width, height, 0, 1};
  present_ = PresentParameters{width, height, 0, width, height};
}

// A zero size or one above the texture limits is rejected before any state changes, and nothing is
// recorded.
bool NullDevice::Reset(const PresentParameters& parameters) {
  if (parameters.width == 0 || parameters.height == 0 || parameters.width > caps_.maxTextureWidth ||
      parameters.height > caps_.maxTextureHeight) {
    return false;
  }
  const PresentParameters previous = present_;
  present_ = parameters;
  // The requested multisample count is clamped to what the caps allow.
  present_.samples = std::min(parameters.samples, caps_.maxMultisamples);
  if (present_.windowWidth == 0 || present_.windowHeight == 0) {
    present_.windowWidth = parameters.width;
    present_.windowHeight = parameters.height;
  }
  // Only a new back buffer resets the viewport; a new window area alone
  // leaves it.
  const bool windowOnly =
      present_.width == previous.width && present_.height == previous.height && present_.samples == previous.samples &&
      (present_.windowWidth != previous.windowWidth || present_.windowHeight != previous.windowHeight);
  // Example: previous back buffer 800 x 600 with a window of 800 x 600, and new parameters 800 x
  // 600 with a window of 1024 x 768. This is windowOnly, so the viewport is kept. A call that
  // changes nothing at all is not windowOnly, so the viewport is reset.
  width_ = parameters.width;
  height_ = parameters.height;
  if (!windowOnly) state_.viewport = Viewport{0, 0, width_, height_, 0, 1};
  Add(RecordKind::Reset);
  return true;
}

// Registered resources may be destroyed after the device; clearing their back pointers stops their
// destructors from calling Forget on a dead device.
NullDevice::~NullDevice() {
  // Resources may outlive the device; they must not call back into it.
  for (NullTexture* texture : textures_) texture->Detach();
  for (NullVertexBuffer* buffer : vertexBuffers_) buffer->Detach();
  for (NullIndexBuffer* buffer : indexBuffers_) buffer->Detach();
}

// If the texture is the current render target, EndRenderTarget restores the saved viewport and
// adds an EndRenderTarget record.
void NullDevice::Forget(NullTexture* texture) {
  for (std::uint32_t stage = 0; stage < kMaxTextureStages; ++stage) {
    if (state_.textures[stage] == texture) state_.textures[stage] = nullptr;
  }
  if (target_ == texture) EndRenderTarget();
  textures_.erase(texture);
}

void NullDevice::Forget(NullVertexBuffer* buffer) {
  if (stream_ == buffer) stream_ = nullptr;
  vertexBuffers_.erase(buffer);
}

void NullDevice::Forget(NullIndexBuffer* buffer) {
  if (indices_ == buffer) indices_ = nullptr;
  indexBuffers_.erase(buffer);
}

// The returned pointers refer to the entries in records_ themselves, not to copies.
std::vector<const Record*> NullDevice::Draws() const {
  std::vector<const Record*> draws;
  for (const Record& record : records_) {
    if (record.IsDraw()) draws.push_back(&record);
  }
  return draws;
}

// Every recorded call goes through here; callers fill in the fields of the returned new last
// record.
Record& NullDevice::Add(RecordKind kind) {
  records_.emplace_back();
  records_.back().kind = kind;
  return records_.back();
}

// A nested BeginScene fails and records nothing; EndScene records even without a matching begin.
bool NullDevice::BeginScene() {
  if (inScene_) return false;
  inScene_ = true;
  Add(RecordKind::BeginScene);
  return true;
}

void NullDevice::EndScene() {
  inScene_ = false;
  Add(RecordKind::EndScene);
}

// Only a clear of the back buffer (no render target bound) with the target flag changes
// backBufferColour_. Clears of a texture target are recorded but leave it unchanged.
void NullDevice::Clear(std::uint32_t flags, std::uint32_t argb, float z, std::uint32_t stencil) {
  Record& record = Add(RecordKind::Clear);
  record.key = flags;
  record.value = argb;
  record.renderTarget = target_;
  record.renderTargetFace = targetFace_;
  if (!target_ && (flags & clear::kTarget)) backBufferColour_ = argb;
}

// The front buffer takes whatever colour the back buffer was last cleared to.
bool NullDevice::Present() {
  Add(RecordKind::Present);
  frontBufferColour_ = backBufferColour_;
  return true;
}

void NullDevice::SetViewport(const Viewport& viewport) {
  state_.viewport = viewport;
  Add(RecordKind::SetViewport);
}

// A type with no slot in DeviceState is ignored and nothing is recorded.
void NullDevice::SetTransform(TransformType type, const Matrix& matrix) {
  Matrix* slot = state_.TransformSlot(type);
  if (!slot) return;
  *slot = matrix;
  Add(RecordKind::SetTransform).key = static_cast<std::uint32_t>(type);
}

// Out-of-range states are dropped without a record, and GetRenderState then answers 0 for them.
void NullDevice::SetRenderState(RenderState state, std::uint32_t value) {
  std::uint32_t index = static_cast<std::uint32_t>(state);
  if (index >= kRenderStateCount) return;
  state_.renderStates[index] = value;
  Record& record = Add(RecordKind::SetRenderState);
  record.key = index;
  record.value = value;
}

std::uint32_t NullDevice::GetRenderState(RenderState state) const {
  std::uint32_t index = static_cast<std::uint32_t>(state);
  return index < kRenderStateCount ? state_.renderStates[index] : 0;
}

void NullDevice::SetTextureStageState(std::uint32_t stage, TextureStageState state, std::uint32_t value) {
  std::uint32_t index = static_cast<std::uint32_t>(state);
  if (stage >= kMaxTextureStages || index >= kTextureStageStateCount) return;
  state_.stageStates[stage][index] = value;
  Record& record = Add(RecordKind::SetTextureStageState);
  record.index = stage;
  record.key = index;
  record.value = value;
}

std::uint32_t NullDevice::GetTextureStageState(std::uint32_t stage, TextureStageState state) const {
  std::uint32_t index = static_cast<std::uint32_t>(state);
  if (stage >= kMaxTextureStages || index >= kTextureStageStateCount) return 0;
  return state_.stageStates[stage][index];
}

// A null texture is accepted and recorded, which unbinds the stage.
void NullDevice::SetTexture(std::uint32_t stage, Texture* texture) {
  if (stage >= kMaxTextureStages) return;
  state_.textures[stage] = texture;
  Record& record = Add(RecordKind::SetTexture);
  record.index = stage;
  record.texture = texture;
}

Texture* NullDevice::GetTexture(std::uint32_t stage) const {
  return stage < kMaxTextureStages ? const_cast<Texture*>(state_.textures[stage]) : nullptr;
}

void NullDevice::SetMaterial(const Material& material) {
  state_.material = material;
  Add(RecordKind::SetMaterial);
}

void NullDevice::SetLight(std::uint32_t index, const Light& light) {
  if (index >= kMaxLights) return;
  state_.lights[index] = light;
  Add(RecordKind::SetLight).index = index;
}

// value holds enable as 1 or 0.
void NullDevice::LightEnable(std::uint32_t index, bool enable) {
  if (index >= kMaxLights) return;
  state_.lightEnabled[index] = enable;
  Record& record = Add(RecordKind::LightEnable);
  record.index = index;
  record.value = enable;
}

// Reads exactly four floats from plane.
void NullDevice::SetClipPlane(std::uint32_t index, const float plane[4]) {
  if (index >= kMaxClipPlanes) return;
  std::copy(plane, plane + 4, state_.clipPlanes[index].begin());
  Add(RecordKind::SetClipPlane).index = index;
}

// Always reports one pass; validity comes from ValidateStages comparing the stage settings with
// the caps.
bool NullDevice::ValidateDevice(std::uint32_t* passes) const {
  if (passes) *passes = 1;
  return ValidateStages(state_, caps_);
}

// A zero-byte request returns null; the raw pointer is registered so Forget and the destructor can
// find the buffer.
std::unique_ptr<VertexBuffer> NullDevice::CreateVertexBuffer(std::uint32_t bytes, std::uint32_t vertexFormat) {
  if (bytes == 0) return nullptr;
  auto buffer = std::make_unique<NullVertexBuffer>(this, bytes, vertexFormat);
  vertexBuffers_.insert(buffer.get());
  return buffer;
}

std::unique_ptr<IndexBuffer> NullDevice::CreateIndexBuffer(std::uint32_t count) {
  if (count == 0) return nullptr;
  auto buffer = std::make_unique<NullIndexBuffer>(this, count);
  indexBuffers_.insert(buffer.get());
  return buffer;
}

void NullDevice::SetVertexFormat(std::uint32_t vertexFormat) {
  state_.vertexFormat = vertexFormat;
  Add(RecordKind::SetVertexFormat).value = vertexFormat;
}

// Neither buffer nor stride is validated here; the draw calls check both.
void NullDevice::SetStreamSource(VertexBuffer* buffer, std::uint32_t stride) {
  stream_ = buffer;
  streamStride_ = stride;
  Record& record = Add(RecordKind::SetStreamSource);
  record.vertexBuffer = buffer;
  record.stride = stride;
}

void NullDevice::SetIndices(IndexBuffer* buffer, std::uint32_t baseVertexIndex) {
  indices_ = buffer;
  baseVertexIndex_ = baseVertexIndex;
  Record& record = Add(RecordKind::SetIndices);
  record.indexBuffer = buffer;
  record.value = baseVertexIndex;
}

// Copies the full current state into a shared snapshot, so later Set calls cannot change what this
// draw recorded. It always succeeds and also updates the draw and primitive counters.
bool NullDevice::RecordDraw(RecordKind kind, PrimitiveType type, std::uint32_t primitiveCount,
                            std::uint32_t vertexCount) {
  Record& record = Add(kind);
  record.primitive = type;
  record.primitiveCount = primitiveCount;
  record.vertexCount = vertexCount;
  record.renderTarget = target_;
  record.renderTargetFace = targetFace_;
  record.vertexBuffer = stream_;
  record.indexBuffer = indices_;
  record.stride = streamStride_;
  record.state = std::make_shared<const DeviceState>(state_);
  ++stats_.drawCalls;
  stats_.primitives += primitiveCount;
  return true;
}

namespace {
// Example: a format whose vertex size is 24 bytes with stride 20 is rejected; an unknown format
// (size 0) is always rejected.
bool DrawableFormat(std::uint32_t format, std::uint32_t stride) {
  std::uint32_t size = fvf::VertexSize(format);
  return size != 0 && stride >= size;
}
} // namespace

// With v the count VertexCountFor gives, (startVertex + v) * stride must fit in the buffer,
// computed in 64 bits so it cannot wrap. With v = 6, startVertex = 10 and stride 32, the buffer
// needs at least 512 bytes.
bool NullDevice::DrawPrimitive(PrimitiveType type, std::uint32_t startVertex, std::uint32_t primitiveCount) {
  if (!stream_ || !DrawableFormat(state_.vertexFormat, streamStride_) || primitiveCount == 0) return false;
  std::uint64_t vertices = VertexCountFor(type, primitiveCount);
  if ((std::uint64_t(startVertex) + vertices) * streamStride_ > stream_->Size()) return false;
  if (!RecordDraw(RecordKind::Draw, type, primitiveCount, std::uint32_t(vertices))) return false;
  // RecordDraw's record is the last one, so the draw-specific fields are added afterwards.
  records_.back().startVertex = startVertex;
  return true;
}

// The index range must lie inside the index buffer, and baseVertexIndex_ + minIndex + numVertices
// vertices must fit in the stream. The index values themselves are not read.
bool NullDevice::DrawIndexedPrimitive(PrimitiveType type, std::uint32_t minIndex, std::uint32_t numVertices,
                                      std::uint32_t startIndex, std::uint32_t primitiveCount) {
  if (!stream_ || !indices_ || !DrawableFormat(state_.vertexFormat, streamStride_) || primitiveCount == 0) {
    return false;
  }
  std::uint64_t count = VertexCountFor(type, primitiveCount);
  if (std::uint64_t(startIndex) + count > indices_->Count()) return false;
  if ((std::uint64_t(baseVertexIndex_) + minIndex + numVertices) * streamStride_ > stream_->Size()) return false;
  if (!RecordDraw(RecordKind::DrawIndexed, type, primitiveCount, numVertices)) return false;
  records_.back().startIndex = startIndex;
  records_.back().minIndex = minIndex;
  records_.back().startVertex = baseVertexIndex_;
  return true;
}

// The caller's memory is neither copied nor read beyond the null check. The stride is swapped in
// only for RecordDraw and then restored, so the stride set by SetStreamSource survives.
bool NullDevice::DrawPrimitiveUP(PrimitiveType type, std::uint32_t primitiveCount, const void* vertices,
                                 std::uint32_t stride) {
  if (!vertices || !DrawableFormat(state_.vertexFormat, stride) || primitiveCount == 0) return false;
  // Direct3D unbinds the stream after a user-memory draw.
  stream_ = nullptr;
  std::uint32_t saved = streamStride_;
  streamStride_ = stride;
  bool ok = RecordDraw(RecordKind::DrawUser, type, primitiveCount, std::uint32_t(VertexCountFor(type, primitiveCount)));
  streamStride_ = saved;
  return ok;
}

// Each of the count indices must lie in [minIndex, minIndex + numVertices); the upper bound is
// summed in 64 bits. Both stream and index bindings are cleared afterwards.
bool NullDevice::DrawIndexedPrimitiveUP(PrimitiveType type, std::uint32_t minIndex, std::uint32_t numVertices,
                                        std::uint32_t primitiveCount, const std::uint16_t* indices,
                                        const void* vertices, std::uint32_t stride) {
  if (!vertices || !indices || !DrawableFormat(state_.vertexFormat, stride) || primitiveCount == 0) return false;
  std::uint64_t count = VertexCountFor(type, primitiveCount);
  for (std::uint64_t i = 0; i < count; ++i) {
    if (indices[i] < minIndex || indices[i] >= std::uint64_t(minIndex) + numVertices) return false;
  }
  stream_ = nullptr;
  indices_ = nullptr;
  std::uint32_t saved = streamStride_;
  streamStride_ = stride;
  bool ok = RecordDraw(RecordKind::DrawIndexedUser, type, primitiveCount, numVertices);
  records_.back().minIndex = minIndex;
  streamStride_ = saved;
  return ok;
}

// Every texture is registered so Forget and the destructor can reach it.
std::unique_ptr<Texture> NullDevice::MakeTexture(const TextureDesc& desc) {
  auto texture = std::make_unique<NullTexture>(this, desc);
  textures_.insert(texture.get());
  return texture;
}

// levels 0 asks for the full mip chain, and larger requests are clamped to it. A compressed format
// cannot be a render target.
std::unique_ptr<Texture> NullDevice::CreateTexture(std::uint32_t width, std::uint32_t height, std::uint32_t levels,
                                                   PixelFormat format, TextureUsage usage) {
  if (width == 0 || height == 0 || width > caps_.maxTextureWidth || height > caps_.maxTextureHeight) return nullptr;
  if (!IsTextureFormat(format)) return nullptr;
  if (usage == TextureUsage::RenderTarget && IsCompressed(format)) return nullptr;
  TextureDesc desc;
  desc.width = width;
  desc.height = height;
  std::uint32_t full = FullMipCount(width, height);
  desc.levels = levels == 0 ? full : std::min(levels, full);
  desc.faces = 1;
  desc.format = format;
  desc.usage = usage;
  return MakeTexture(desc);
}

// Builds and discards a plain texture only to reuse CreateTexture's checks; its destruction
// unregisters it before the six-face texture is made.
std::unique_ptr<Texture> NullDevice::CreateCubeTexture(std::uint32_t size, std::uint32_t levels, PixelFormat format,
                                                       TextureUsage usage) {
  std::unique_ptr<Texture> plain = CreateTexture(size, size, levels, format, usage);
  if (!plain || !caps_.cubeTextures) return nullptr;
  TextureDesc desc = plain->Desc();
  desc.faces = 6;
  plain.reset();
  return MakeTexture(desc);
}

// Render targets do not nest, and the face must exist on the texture. The current viewport is
// saved and replaced by one covering the whole texture.
bool NullDevice::BeginRenderTarget(Texture& texture, CubeFace face) {
  if (!texture.IsRenderTarget() || target_ || static_cast<std::uint32_t>(face) >= texture.Desc().faces) return false;
  target_ = &texture;
  targetFace_ = face;
  savedViewport_ = state_.viewport;
  state_.viewport = Viewport{0, 0, texture.Width(), texture.Height(), 0, 1};
  Record& record = Add(RecordKind::BeginRenderTarget);
  record.texture = &texture;
  record.face = face;
  return true;
}

// Does nothing, and records nothing, when no target is bound.
void NullDevice::EndRenderTarget() {
  if (!target_) return;
  target_ = nullptr;
  state_.viewport = savedViewport_;
  Add(RecordKind::EndRenderTarget);
}

namespace {
// Every pixel gets the same colour.
void FillImage(PixelImage& out, std::uint32_t width, std::uint32_t height, std::uint32_t colour) {
  out.width = width;
  out.height = height;
  out.pixels.assign(std::size_t(width) * height, colour);
}
} // namespace

// Uses the back-buffer size set by the constructor or the last successful Reset.
bool NullDevice::ReadBackBuffer(PixelImage& out) {
  FillImage(out, width_, height_, backBufferColour_);
  return true;
}

bool NullDevice::CaptureFrontBuffer(PixelImage& out) {
  FillImage(out, width_, height_, frontBufferColour_);
  return true;
}

// The ramp is stored and recorded but does not affect the images that are read back.
void NullDevice::SetGammaRamp(const GammaRamp& ramp) {
  gamma_ = ramp;
  Add(RecordKind::SetGammaRamp);
}

} // namespace render
