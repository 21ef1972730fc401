/*
 * Implements the Direct3D-style render Device on an OpenGL 3.3 core context. The setters only
 * record values in state_ and set dirty bits. Each draw then runs PrepareDraw, which finds or
 * links a generated fixed-function program for the current ProgramKey, applies blend, depth and
 * cull state, samplers and texture bindings, and streams a fresh uniform block through a ring
 * buffer. Textures and vertex and index buffers keep CPU copies that Lock hands out and Unlock
 * uploads; the device keeps each resource in a set so that whichever of the two is destroyed first
 * unhooks the other. Drawing goes to an offscreen back buffer or to a render-target texture;
 * Present copies it into a front texture and, when a swap callback is given, draws that through
 * the gamma ramp into the window.
 */
#include "render/gl/gl_device.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "base/text.h"
#include "platform/trace.h"
#include "render/gl/shader_gen.h"
#include "render/math.h"
#include "render/texel.h"

namespace render {
namespace {

using gl::ProgramKey;
using gl::ProgramKeyHash;
using gl::UniformBlock;

// --- Formats ---------------------------------------------------------------

struct GlFormat {
  // internal is the GL storage format; format and type describe the client texels handed to
  // glTexImage2D and glTexSubImage2D, and stay 0 for compressed formats, whose blocks go up
  // unchanged.
  GLenum internal = 0, format = 0, type = 0;
  bool compressed = false;
  bool alphaOnly = false; // A8: sampled as (0, 0, 0, a)
};

// Packed ARGB words are described as BGRA with a reversed packed type, so GL reads each 32- or
// 16-bit word whole with alpha in its top bits. DXT formats fall back to plain RGBA8 storage
// without the S3TC extension; GlTexture::Upload then decodes the blocks to ARGB itself. Unlisted
// formats give an all-zero GlFormat.
GlFormat TextureFormat(PixelFormat format, bool dxtSupported) {
  switch (format) {
    case PixelFormat::A8R8G8B8:
      return {GL_RGBA8, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV};
    case PixelFormat::X8R8G8B8:
      return {GL_RGB8, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV};
    case PixelFormat::R8G8B8:
      return {GL_RGB8, GL_BGR, GL_UNSIGNED_BYTE};
    case PixelFormat::R5G6B5:
      return {GL_RGB8, GL_RGB, GL_UNSIGNED_SHORT_5_6_5};
    case PixelFormat::X1R5G5B5:
      return {GL_RGB8, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV};
    case PixelFormat::A1R5G5B5:
      return {GL_RGBA8, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV};
    case PixelFormat::A4R4G4B4:
      return {GL_RGBA8, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV};
    case PixelFormat::A8:
      // A8 is stored as a single red channel; the GlTexture constructor swizzles it so that
      // shaders see it as alpha.
      return {GL_R8, GL_RED, GL_UNSIGNED_BYTE, false, true};
    case PixelFormat::DXT1:
      if (dxtSupported) return {GL_COMPRESSED_RGBA_S3TC_DXT1_EXT, 0, 0, true};
      return {GL_RGBA8, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV};
    case PixelFormat::DXT3:
      if (dxtSupported) return {GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, 0, 0, true};
      return {GL_RGBA8, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV};
    case PixelFormat::DXT5:
      if (dxtSupported) return {GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, 0, 0, true};
      return {GL_RGBA8, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV};
    default:
      return {};
  }
}

// Render targets keep 8 bits per channel; formats without alpha read alpha 1.
GlFormat RenderTargetFormat(PixelFormat format) {
  return HasAlphaChannel(format) ? GlFormat{GL_RGBA8, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV}
                                 : GlFormat{GL_RGB8, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV};
}

// Texture updates bind on a unit no stage uses, so the stage bindings the
// device keeps track of stay as they are.
constexpr GLenum kScratchUnit = GL_TEXTURE0 + 7;
// This leaves unit 7 active. ApplyTextures and Present call glActiveTexture before each bind of
// their own, so the scratch unit never stands in for a stage.
void BindForUpdate(GLenum target, GLuint name) {
  glActiveTexture(kScratchUnit);
  glBindTexture(target, name);
}

GLenum FaceTarget(const Texture& texture, std::uint32_t face) {
  // The cube face targets are consecutive GL enums, so faces 0..5 select +X, -X, +Y, -Y, +Z and -Z
  // in that order.
  return texture.IsCube() ? GLenum(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face) : GLenum(GL_TEXTURE_2D);
}

GLenum PrimitiveMode(PrimitiveType type) {
  switch (type) {
    case PrimitiveType::PointList:
      return GL_POINTS;
    case PrimitiveType::LineList:
      return GL_LINES;
    case PrimitiveType::LineStrip:
      return GL_LINE_STRIP;
    case PrimitiveType::TriangleList:
      return GL_TRIANGLES;
    case PrimitiveType::TriangleStrip:
      return GL_TRIANGLE_STRIP;
    case PrimitiveType::TriangleFan:
      return GL_TRIANGLE_FAN;
  }
  return GL_TRIANGLES;
}

// Accepts only the underlying values 1 through 6. Every draw method rejects any other type before
// it does any GL work.
bool KnownPrimitive(PrimitiveType type) {
  auto v = static_cast<std::uint32_t>(type);
  return v >= 1 && v <= 6;
}

// Values not listed become GL_ONE. The Both* modes need no entry because ApplyFixedState replaces
// both factors for them.
GLenum BlendFactor(std::uint32_t blend) {
  switch (static_cast<Blend>(blend)) {
    case Blend::Zero:
      return GL_ZERO;
    case Blend::One:
      return GL_ONE;
    case Blend::SrcColor:
      return GL_SRC_COLOR;
    case Blend::InvSrcColor:
      return GL_ONE_MINUS_SRC_COLOR;
    case Blend::SrcAlpha:
      return GL_SRC_ALPHA;
    case Blend::InvSrcAlpha:
      return GL_ONE_MINUS_SRC_ALPHA;
    case Blend::DestAlpha:
      return GL_DST_ALPHA;
    case Blend::InvDestAlpha:
      return GL_ONE_MINUS_DST_ALPHA;
    case Blend::DestColor:
      return GL_DST_COLOR;
    case Blend::InvDestColor:
      return GL_ONE_MINUS_DST_COLOR;
    case Blend::SrcAlphaSat:
      return GL_SRC_ALPHA_SATURATE;
    default:
      return GL_ONE;
  }
}

// Any value outside the listed functions becomes GL_ALWAYS, which covers Always as well.
GLenum CompareFunction(std::uint32_t func) {
  switch (static_cast<CompareFunc>(func)) {
    case CompareFunc::Never:
      return GL_NEVER;
    case CompareFunc::Less:
      return GL_LESS;
    case CompareFunc::Equal:
      return GL_EQUAL;
    case CompareFunc::LessEqual:
      return GL_LEQUAL;
    case CompareFunc::Greater:
      return GL_GREATER;
    case CompareFunc::NotEqual:
      return GL_NOTEQUAL;
    case CompareFunc::GreaterEqual:
      return GL_GEQUAL;
    default:
      return GL_ALWAYS;
  }
}

GLenum BlendEquation(std::uint32_t op) {
  switch (static_cast<BlendOp>(op)) {
    case BlendOp::Subtract:
      return GL_FUNC_SUBTRACT;
    case BlendOp::RevSubtract:
      return GL_FUNC_REVERSE_SUBTRACT;
    case BlendOp::Min:
      return GL_MIN;
    case BlendOp::Max:
      return GL_MAX;
    default:
      return GL_FUNC_ADD;
  }
}

// Wrap is the fallback, so unknown modes also repeat.
GLint AddressMode(std::uint32_t mode) {
  switch (static_cast<TextureAddress>(mode)) {
    case TextureAddress::Mirror:
      return GL_MIRRORED_REPEAT;
    case TextureAddress::Clamp:
      return GL_CLAMP_TO_EDGE;
    case TextureAddress::Border:
      return GL_CLAMP_TO_BORDER;
    default:
      return GL_REPEAT;
  }
}

// Splits a packed 0xAARRGGBB colour into r, g, b, a in 0..1; for example, 0x80FF0000 becomes (1,
// 0, 0, 0.502).
void ArgbToFloats(std::uint32_t argb, float out[4]) {
  out[0] = float((argb >> 16) & 255) / 255.0f;
  out[1] = float((argb >> 8) & 255) / 255.0f;
  out[2] = float(argb & 255) / 255.0f;
  out[3] = float(argb >> 24) / 255.0f;
}

void ColourToFloats(const ColorF& c, float out[4]) { out[0] = c.r, out[1] = c.g, out[2] = c.b, out[3] = c.a; }

// Copies the matrix's 16 floats in memory order, with no transpose.
void MatrixToFloats(const Matrix& m, float out[16]) { std::memcpy(out, m.m, sizeof m.m); }

// --- Streaming ---------------------------------------------------------------

// A buffer written front to back with unsynchronised maps; when it is full
// its storage is orphaned and writing starts again at the front, so the GPU
// never waits for the CPU and nothing is allocated per write.
class StreamRing {
public:
  // Allocates the first storage of `size` bytes with no contents; Write grows it only when a
  // single write is larger than the whole buffer.
  void Create(std::size_t size) {
    size_ = size;
    glGenBuffers(1, &buffer_);
    glBindBuffer(GL_COPY_WRITE_BUFFER, buffer_);
    glBufferData(GL_COPY_WRITE_BUFFER, GLsizeiptr(size_), nullptr, GL_STREAM_DRAW);
  }
  void Destroy() {
    if (buffer_) glDeleteBuffers(1, &buffer_);
    buffer_ = 0;
  }
  GLuint Buffer() const { return buffer_; }

  // Copies `bytes` into the ring at an offset aligned to `alignment`;
  // returns that offset.
  std::size_t Write(const void* data, std::size_t bytes, std::size_t alignment) {
    // Rounds the end of the previous write up to the alignment; with offset_ 300 and alignment 256
    // the write starts at 512.
    std::size_t offset = (offset_ + alignment - 1) / alignment * alignment;
    glBindBuffer(GL_COPY_WRITE_BUFFER, buffer_);
    // A write larger than the whole buffer doubles the size until it fits and reallocates, which
    // also orphans the old storage; for example, 1 MB grows to 4 MB for a 3 MB write.
    if (bytes > size_) {
      while (size_ < bytes) size_ *= 2;
      glBufferData(GL_COPY_WRITE_BUFFER, GLsizeiptr(size_), nullptr, GL_STREAM_DRAW);
      offset = 0;
    } else if (offset + bytes > size_) {
      // Not enough room is left, so new storage of the same size is requested. Draws still queued
      // keep reading the old storage, and writing restarts at 0.
      glBufferData(GL_COPY_WRITE_BUFFER, GLsizeiptr(size_), nullptr, GL_STREAM_DRAW);
      offset = 0;
    }
    // An unsynchronised map is enough here: offsets only move forward until the storage is
    // replaced, so this range was handed to no earlier draw that the GPU might still be reading.
    void* target = glMapBufferRange(GL_COPY_WRITE_BUFFER, GLintptr(offset), GLsizeiptr(bytes),
                                    GL_MAP_WRITE_BIT | GL_MAP_UNSYNCHRONIZED_BIT | GL_MAP_INVALIDATE_RANGE_BIT);
    if (target) {
      std::memcpy(target, data, bytes);
      glUnmapBuffer(GL_COPY_WRITE_BUFFER);
    } else {
      // When the driver refuses the mapping, the same bytes go up through a plain sub-data copy.
      glBufferSubData(GL_COPY_WRITE_BUFFER, GLintptr(offset), GLsizeiptr(bytes), data);
    }
    // The next write starts after this one, and offset_ only grows until the storage is orphaned.
    offset_ = offset + bytes;
    return offset;
  }

private:
  GLuint buffer_ = 0;
  std::size_t size_ = 0;
  std::size_t offset_ = 0;
};

// --- Programs ----------------------------------------------------------------

GLuint CompileShader(GLenum type, const std::string& source, std::string& log) {
  GLuint shader = glCreateShader(type);
  const char* text = source.c_str();
  glShaderSource(shader, 1, &text, nullptr);
  glCompileShader(shader);
  GLint ok = 0;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  // On failure the driver's message (at most 2047 characters) goes into `log`, the shader object
  // is deleted and 0 is returned.
  if (!ok) {
    char buffer[2048] = {};
    glGetShaderInfoLog(shader, sizeof buffer - 1, nullptr, buffer);
    log = buffer;
    glDeleteShader(shader);
    return 0;
  }
  return shader;
}

// Compiles both stages and links them. On any failure it returns 0 with the first error in `log`
// and deletes everything made so far.
GLuint LinkProgram(const std::string& vertexSource, const std::string& fragmentSource, std::string& log) {
  GLuint vs = CompileShader(GL_VERTEX_SHADER, vertexSource, log);
  if (!vs) return 0;
  GLuint fs = CompileShader(GL_FRAGMENT_SHADER, fragmentSource, log);
  if (!fs) {
    glDeleteShader(vs);
    return 0;
  }
  GLuint program = glCreateProgram();
  glAttachShader(program, vs);
  glAttachShader(program, fs);
  glLinkProgram(program);
  // Deleting attached shaders only flags them; the program keeps working, and they are freed
  // together with it.
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint ok = 0;
  glGetProgramiv(program, GL_LINK_STATUS, &ok);
  if (!ok) {
    char buffer[2048] = {};
    glGetProgramInfoLog(program, sizeof buffer - 1, nullptr, buffer);
    log = buffer;
    glDeleteProgram(program);
    return 0;
  }
  return program;
}

// Draws one triangle from gl_VertexID alone, with no vertex buffer. Its corners (-1,-1), (3,-1)
// and (-1,3) cover the whole viewport. v is flipped so that the first stored row of the front
// texture appears at the top of the window.
const char* kPresentVertex = R"(#version 330 core
out vec2 vUv;
void main() {
  vec2 p = vec2(gl_VertexID == 1 ? 3.0 : -1.0, gl_VertexID == 2 ? 3.0 : -1.0);
  vUv = vec2((p.x + 1.0) * 0.5, (1.0 - p.y) * 0.5);
  gl_Position = vec4(p, 0.0, 1.0);
}
)";

// Rounds each channel of the front texel back to 0..255 and uses it as the column in the ramp: row
// 0 for red, 1 for green, 2 for blue. For example, red 0.5 gives 0.5 * 255 + 0.5 = 128, and the
// ramp's 16-bit entry comes back as 0..1.
const char* kPresentFragment = R"(#version 330 core
uniform sampler2D uFront;
uniform sampler2D uRamp;
in vec2 vUv;
out vec4 fragColor;
void main() {
  ivec3 i = ivec3(texture(uFront, vUv).rgb * 255.0 + 0.5);
  fragColor = vec4(texelFetch(uRamp, ivec2(i.r, 0), 0).r, texelFetch(uRamp, ivec2(i.g, 1), 0).r,
                   texelFetch(uRamp, ivec2(i.b, 2), 0).r, 1.0);
}
)";

class GlDevice;

// --- Resources ---------------------------------------------------------------

class GlTexture final : public Texture {
public:
  GlTexture(GlDevice* device, const TextureDesc& desc, const GlFormat& format);
  ~GlTexture() override;
  bool Lock(std::uint32_t level, LockedRect& out, CubeFace face, bool readOnly) override;
  void Unlock(std::uint32_t level, CubeFace face) override;

  void Detach();
  bool Valid() const { return name_ != 0; }
  GLuint Name() const { return name_; }
  GLenum Target() const { return IsCube() ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D; }
  // The framebuffer drawing into level 0 of `face` (created on first use).
  GLuint Framebuffer(std::uint32_t face);
  void RenderedInto();

private:
  void Upload(std::uint32_t face, std::uint32_t level);
  bool ReadBack(std::uint32_t face);

  // Null after Detach; every call back into the device checks it first.
  GlDevice* device_;
  GlFormat format_;
  // 0 after Detach, which makes Lock, Upload and the destructor skip GL.
  GLuint name_ = 0;
  // Framebuffer and depth-stencil renderbuffer used only for render targets; both are made on the
  // first Framebuffer call.
  GLuint framebuffer_ = 0;
  GLuint depth_ = 0;
  // The cube face now attached to framebuffer_. 0xFFFFFFFF means none, so the next Framebuffer
  // call attaches.
  std::uint32_t attachedFace_ = 0xFFFFFFFF;
  // CPU copy of every face and level. For render targets it is released after creation and rebuilt
  // by ReadBack on a lock.
  TexelStore texels_;
  // One flag per face and level, indexed face * levels + level.
  std::vector<bool> locked_;
  // Whether that lock was read-only; Unlock then skips the upload.
  std::vector<bool> lockedReadOnly_;
};

class GlVertexBuffer final : public VertexBuffer {
public:
  GlVertexBuffer(GlDevice* device, std::uint32_t size, std::uint32_t format);
  ~GlVertexBuffer() override;
  bool Lock(std::uint32_t offset, std::uint32_t size, void** out) override;
  void Unlock() override;
  void Detach();
  GLuint Name() const { return name_; }

private:
  GlDevice* device_;
  GLuint name_ = 0;
  // CPU copy that Lock hands out. Unlock copies only the locked range from it into name_.
  std::vector<std::uint8_t> shadow_;
  // The range of the current lock, in bytes.
  std::uint32_t lockOffset_ = 0, lockSize_ = 0;
  bool locked_ = false;
};

class GlIndexBuffer final : public IndexBuffer {
public:
  GlIndexBuffer(GlDevice* device, std::uint32_t count);
  ~GlIndexBuffer() override;
  bool Lock(std::uint32_t first, std::uint32_t count, std::uint16_t** out) override;
  void Unlock() override;
  void Detach();
  GLuint Name() const { return name_; }
  const std::uint16_t* Indices() const { return shadow_.data(); }

private:
  GlDevice* device_;
  GLuint name_ = 0;
  // Kept after Unlock, because DrawIndexedPrimitive checks each index against the bound vertex
  // buffer on the CPU.
  std::vector<std::uint16_t> shadow_;
  // Counted in indices, not bytes.
  std::uint32_t lockFirst_ = 0, lockCount_ = 0;
  bool locked_ = false;
};

// --- Device ------------------------------------------------------------------

class GlDevice final : public Device {
public:
  // Initialise fills in a zero window size, and Reset later rewrites options_.
  explicit GlDevice(const GlDeviceOptions& options) : options_(options) {}
  ~GlDevice() override;
  using Device::SetRenderState;
  using Device::SetTextureStageState;
  // Must succeed before any other call; CreateGlDevice discards a device whose Initialise fails.
  bool Initialise(std::string* error);

  const Caps& GetCaps() const override { return caps_; }
  // The number of cached programs is filled in at query time rather than tracked.
  DeviceStats Stats() const override {
    DeviceStats stats = stats_;
    stats.programsCached = programs_.size();
    return stats;
  }
  std::uint32_t BackBufferWidth() const override { return options_.width; }
  std::uint32_t BackBufferHeight() const override { return options_.height; }
  // The back buffer is always RGB8, reported as X8R8G8B8.
  PixelFormat BackBufferFormat() const override { return PixelFormat::X8R8G8B8; }
  bool Reset(const PresentParameters& parameters) override;
  PresentParameters GetPresentParameters() const override;

  // Refuses a nested BeginScene. The draw methods do not check inScene_, so this only pairs Begin
  // with End.
  bool BeginScene() override {
    if (inScene_) return false;
    inScene_ = true;
    return true;
  }
  void EndScene() override { inScene_ = false; }
  void Clear(std::uint32_t flags, std::uint32_t argb, float z, std::uint32_t stencil) override;
  bool Present() override;
  void SetViewport(const Viewport& viewport) override;
  Viewport GetViewport() const override { return state_.viewport; }

  void SetTransform(TransformType type, const Matrix& matrix) override;
  Matrix GetTransform(TransformType type) const override { return state_.GetTransform(type); }
  void SetRenderState(RenderState state, std::uint32_t value) override;
  std::uint32_t GetRenderState(RenderState state) const override {
    auto index = static_cast<std::uint32_t>(state);
    // States out of range read as 0.
    return index < kRenderStateCount ? state_.renderStates[index] : 0;
  }
  void SetTextureStageState(std::uint32_t stage, TextureStageState state, std::uint32_t value) override;
  std::uint32_t GetTextureStageState(std::uint32_t stage, TextureStageState state) const override {
    auto index = static_cast<std::uint32_t>(state);
    return stage < kMaxTextureStages && index < kTextureStageStateCount ? state_.stageStates[stage][index] : 0;
  }
  void SetTexture(std::uint32_t stage, Texture* texture) override;
  Texture* GetTexture(std::uint32_t stage) const override {
    // Stages out of range give null.
    return stage < kMaxTextureStages ? const_cast<Texture*>(state_.textures[stage]) : nullptr;
  }
  void SetMaterial(const Material& material) override {
    state_.material = material;
    dirty_ |= kDirtyMaterial;
  }
  Material GetMaterial() const override { return state_.material; }
  void SetLight(std::uint32_t index, const Light& light) override;
  void LightEnable(std::uint32_t index, bool enable) override;
  void SetClipPlane(std::uint32_t index, const float plane[4]) override;
  bool ValidateDevice(std::uint32_t* passes) const override {
    if (passes) *passes = 1;
    return ValidateStages(state_, caps_);
  }
  const DeviceState& State() const override { return state_; }

  std::unique_ptr<VertexBuffer> CreateVertexBuffer(std::uint32_t bytes, std::uint32_t vertexFormat) override;
  std::unique_ptr<IndexBuffer> CreateIndexBuffer(std::uint32_t count) override;
  void SetVertexFormat(std::uint32_t vertexFormat) override;
  void SetStreamSource(VertexBuffer* buffer, std::uint32_t stride) override {
    // Only recorded here; the next draw sets up attributes from it. Forget clears it when the
    // buffer is destroyed.
    stream_ = static_cast<GlVertexBuffer*>(buffer);
    streamStride_ = stride;
  }
  void SetIndices(IndexBuffer* buffer, std::uint32_t baseVertexIndex) override {
    indices_ = static_cast<GlIndexBuffer*>(buffer);
    // glDrawElementsBaseVertex adds baseVertexIndex to each index at draw time.
    baseVertexIndex_ = baseVertexIndex;
  }
  bool DrawPrimitive(PrimitiveType type, std::uint32_t startVertex, std::uint32_t primitiveCount) override;
  bool DrawIndexedPrimitive(PrimitiveType type, std::uint32_t minIndex, std::uint32_t numVertices,
                            std::uint32_t startIndex, std::uint32_t primitiveCount) override;
  bool DrawPrimitiveUP(PrimitiveType type, std::uint32_t primitiveCount, const void* vertices,
                       std::uint32_t stride) override;
  bool DrawIndexedPrimitiveUP(PrimitiveType type, std::uint32_t minIndex, std::uint32_t numVertices,
                              std::uint32_t primitiveCount, const std::uint16_t* indices, const void* vertices,
                              std::uint32_t stride) override;

  std::unique_ptr<Texture> CreateTexture(std::uint32_t width, std::uint32_t height, std::uint32_t levels,
                                         PixelFormat format, TextureUsage usage) override;
  std::unique_ptr<Texture> CreateCubeTexture(std::uint32_t size, std::uint32_t levels, PixelFormat format,
                                             TextureUsage usage) override;
  bool BeginRenderTarget(Texture& texture, CubeFace face) override;
  void EndRenderTarget() override;
  bool ReadBackBuffer(PixelImage& out) override;
  bool CaptureFrontBuffer(PixelImage& out) override;
  void SetGammaRamp(const GammaRamp& ramp) override;
  GammaRamp GetGammaRamp() const override { return gamma_; }

  // For the resources.
  void Forget(GlTexture* texture);
  void Forget(GlVertexBuffer* buffer);
  void Forget(GlIndexBuffer* buffer);
  // Called by GlTexture::Upload for every level sent to GL.
  void CountUpload() { ++stats_.textureUploads; }
  bool DxtSupported() const { return hardwareDxt_; }
  // Rebinds the framebuffer drawing goes to after a resource used another.
  void RestoreFramebuffer();

private:
  // Each bit names work that PrepareDraw or UpdateUniforms must redo before the next draw. Key
  // means the program key may have changed, Fixed means GL depth, blend, cull, fill and write-mask
  // state, Textures means stage bindings, and the first five mark parts of the uniform block.
  enum Dirty : std::uint32_t {
    kDirtyMatrices = 1,
    kDirtyTextureMatrices = 2,
    kDirtyMaterial = 4,
    kDirtyLights = 8,
    kDirtyMisc = 16,
    kDirtyFixed = 32,
    kDirtyKey = 64,
    kDirtySamplers = 128,
    kDirtyTextures = 256,
    // All nine bits.
    kDirtyAll = 0x1FF,
  };

  bool CreateBackBuffers(std::string* error);
  void DestroyBackBuffers();
  // Whether the window shows the back buffer at another size.
  bool PresentScaled() const;
  bool PrepareDraw();
  void UpdateUniforms();
  void ApplyFixedState();
  void ApplySamplers();
  void ApplyTextures();
  GLuint ProgramFor(const ProgramKey& key);
  void SetupAttributes(GLuint buffer, std::size_t base, std::uint32_t stride);
  void ApplyViewport();
  bool ReadFramebuffer(GLuint framebuffer, PixelImage& out);
  void MarkUniformsDirty() { dirty_ |= kDirtyMisc; }

  GlDeviceOptions options_;
  Caps caps_;
  bool hardwareDxt_ = false;
  DeviceStats stats_;
  DeviceState state_;
  GammaRamp gamma_ = GammaRamp::Identity();
  bool inScene_ = false;
  // Every bit starts set, so the first draw builds the program, fixed state, texture bindings and
  // a full uniform block.
  std::uint32_t dirty_ = kDirtyAll;
  // One bit per texture stage (bit s for stage s), set by SetTextureStageState and cleared by
  // ApplySamplers.
  std::uint32_t samplerDirty_ = 0xF;

  // Frame buffers.
  GLuint vao_ = 0;
  // Drawing goes here unless a render target is active; the two renderbuffers are multisampled
  // when options_.samples is above 0.
  GLuint backFramebuffer_ = 0, backColour_ = 0, backDepth_ = 0;
  // Made only when multisampling. ReadBackBuffer resolves into it because glReadPixels cannot read
  // a multisampled framebuffer.
  GLuint resolveFramebuffer_ = 0, resolveColour_ = 0;
  // Present copies the back buffer into this texture; the window is drawn from it, and
  // CaptureFrontBuffer reads it.
  GLuint frontFramebuffer_ = 0, frontTexture_ = 0;
  GLuint presentProgram_ = 0, rampTexture_ = 0;
  // False until the first Present after the front buffer was made.
  bool frontValid_ = false;
  // The framebuffer that drawing should go to: the back buffer or the active render target.
  // RestoreFramebuffer rebinds it after a resource has used another.
  GLuint currentFramebuffer_ = 0;
  // Set between BeginRenderTarget and EndRenderTarget, null otherwise.
  GlTexture* target_ = nullptr;
  std::uint32_t targetFace_ = 0;
  // The viewport that EndRenderTarget restores.
  Viewport savedViewport_;

  // Programs and uniforms.
  std::unordered_map<ProgramKey, GLuint, ProgramKeyHash> programs_;
  // The key of currentProgram_; PrepareDraw compares against it to skip the lookup.
  ProgramKey currentKey_;
  GLuint currentProgram_ = 0;
  // False until a key has been resolved, and again after Present has switched programs, so that
  // the next draw looks the key up anew.
  bool programValid_ = false;
  // CPU copy of the uniform block. Only the dirty parts are refilled, but the whole block is
  // written on each upload.
  UniformBlock uniforms_{};
  StreamRing uniformRing_, vertexRing_, indexRing_;
  // Offsets bound as uniform ranges must be multiples of this. Initialise reads it from the driver
  // and never lets it fall below 16.
  std::size_t uniformAlignment_ = 256;
  std::size_t uniformOffset_ = 0;
  // Makes the first draw upload a block even when no uniform bit is set.
  bool uniformsUploaded_ = false;
  // One sampler object per stage, bound once to unit s in Initialise. ApplySamplers edits their
  // parameters instead of per-texture state.
  GLuint samplers_[kMaxTextureStages] = {};

  // Cached GL state.
  struct AttributeSetup {
    // 0xFFFFFFFF matches no buffer name, so the first SetupAttributes call always runs.
    GLuint buffer = 0xFFFFFFFF;
    std::size_t base = 0;
    std::uint32_t stride = 0, format = 0;
  } attributes_;
  // The GL texture name bound on each unit, kept to skip repeated binds; 0 means none or unknown.
  GLuint boundTexture_[kMaxTextureStages] = {};
  // Bit n is set while vertex attribute array n is enabled.
  std::uint32_t enabledArrays_ = 0;

  // Geometry.
  GlVertexBuffer* stream_ = nullptr;
  std::uint32_t streamStride_ = 0;
  GlIndexBuffer* indices_ = nullptr;
  std::uint32_t baseVertexIndex_ = 0;

  // Every live resource this device made. The destructor detaches them, and their own destructors
  // remove themselves through Forget.
  std::unordered_set<GlTexture*> textures_;
  std::unordered_set<GlVertexBuffer*> vertexBuffers_;
  std::unordered_set<GlIndexBuffer*> indexBuffers_;
};

// --- GlTexture -----------------------------------------------------------------

GlTexture::GlTexture(GlDevice* device, const TextureDesc& desc, const GlFormat& format)
    : Texture(desc), device_(device), format_(format), texels_(desc) {
  // Lock flags start clear for every face and level.
  locked_.assign(std::size_t(desc.faces) * desc.levels, false);
  lockedReadOnly_.assign(locked_.size(), false);
  GLenum target = Target();
  glGenTextures(1, &name_);
  BindForUpdate(target, name_);
  glTexParameteri(target, GL_TEXTURE_BASE_LEVEL, 0);
  // Sampling is limited to the levels actually allocated, so a short chain still counts as
  // complete for mipmapped filters.
  glTexParameteri(target, GL_TEXTURE_MAX_LEVEL, GLint(desc.levels - 1));
  if (format_.alphaOnly) {
    // Shaders then read A8 texels as (0, 0, 0, a).
    GLint swizzle[4] = {GL_ZERO, GL_ZERO, GL_ZERO, GL_RED};
    glTexParameteriv(target, GL_TEXTURE_SWIZZLE_RGBA, swizzle);
  }
  // The store keeps rows tightly packed. GL's default 4-byte row alignment would misread rows
  // whose byte length is not a multiple of 4, such as 3 pixels of 24-bit data.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  for (std::uint32_t face = 0; face < desc.faces; ++face) {
    for (std::uint32_t level = 0; level < desc.levels; ++level) {
      GLenum faceTarget = FaceTarget(*this, face);
      // Compressed levels are created directly from the stored blocks.
      if (format_.compressed) {
        glCompressedTexImage2D(faceTarget, GLint(level), format_.internal, GLsizei(Width(level)),
                               GLsizei(Height(level)), 0, GLsizei(texels_.LevelBytes(face, level)),
                               texels_.Level(face, level));
      } else {
        // Uncompressed levels are allocated empty first; Upload fills them unless this is a render
        // target.
        glTexImage2D(faceTarget, GLint(level), GLint(format_.internal), GLsizei(Width(level)), GLsizei(Height(level)),
                     0, format_.format, format_.type, nullptr);
        if (IsRenderTarget()) continue;
        Upload(face, level);
      }
    }
  }
  // Render targets keep their texels on the GPU; the store is filled on a
  // lock.
  if (IsRenderTarget()) texels_.Release();
}

GlTexture::~GlTexture() {
  // After Detach the GL calls are skipped. Otherwise Forget first clears the device's stage,
  // binding and render-target references to this texture.
  if (device_) {
    device_->Forget(this);
    if (framebuffer_) glDeleteFramebuffers(1, &framebuffer_);
    if (depth_) glDeleteRenderbuffers(1, &depth_);
    if (name_) glDeleteTextures(1, &name_);
  }
}

// Called from the device destructor. The zeroed names make Lock, Upload and the destructor do
// nothing with GL.
void GlTexture::Detach() {
  device_ = nullptr;
  name_ = framebuffer_ = depth_ = 0;
}

// Sends one face and level from the store to GL by one of three paths. Blocks go up unchanged when
// GL stores them compressed. DXT without hardware support, and render targets (stored as RGBA8 or
// RGB8 whatever their format), are decoded to 32-bit ARGB on the CPU. Every other format goes up
// as its own packed type.
void GlTexture::Upload(std::uint32_t face, std::uint32_t level) {
  if (!name_) return;
  const std::uint8_t* data = texels_.Level(face, level);
  // A released store, as a render target has until its first lock, has no data, so nothing is
  // sent.
  if (!data) return;
  BindForUpdate(Target(), name_);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  GLenum faceTarget = FaceTarget(*this, face);
  std::uint32_t w = Width(level), h = Height(level);
  if (format_.compressed) {
    glCompressedTexSubImage2D(faceTarget, GLint(level), 0, 0, GLsizei(w), GLsizei(h), format_.internal,
                              GLsizei(texels_.LevelBytes(face, level)), data);
  } else if (IsCompressed(desc_.format) || IsRenderTarget()) {
    // Compressed texels without hardware support, and render targets in
    // 16-bit formats, go up as 32-bit ARGB.
    std::vector<std::uint32_t> argb(std::size_t(w) * h);
    DecodeTexels(desc_.format, w, h, data, LevelPitch(desc_.format, w), argb.data());
    glTexSubImage2D(faceTarget, GLint(level), 0, 0, GLsizei(w), GLsizei(h), GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV,
                    argb.data());
  } else {
    glTexSubImage2D(faceTarget, GLint(level), 0, 0, GLsizei(w), GLsizei(h), format_.format, format_.type, data);
  }
  if (device_) device_->CountUpload();
}

// Copies level 0 of `face` from the GPU into the store, rebuilding the store first if it was
// released, and encodes the ARGB read back into the texture's own format. The device framebuffer
// is rebound afterwards because Framebuffer() may have bound another.
bool GlTexture::ReadBack(std::uint32_t face) {
  if (texels_.Empty()) {
    TextureDesc desc = desc_;
    texels_ = TexelStore(desc);
  }
  GLuint framebuffer = Framebuffer(face);
  if (!framebuffer) return false;
  std::uint32_t w = Width(0), h = Height(0);
  std::vector<std::uint32_t> argb(std::size_t(w) * h);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
  // Rows of 32-bit pixels are always 4-byte aligned.
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  glReadPixels(0, 0, GLsizei(w), GLsizei(h), GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, argb.data());
  if (device_) device_->RestoreFramebuffer();
  return EncodeTexels(desc_.format, w, h, argb.data(), texels_.Level(face, 0), LevelPitch(desc_.format, w));
}

// Hands out the store's memory for one face and level; for a render target, the GPU contents are
// first read into it. A second lock of the same face and level fails until Unlock.
bool GlTexture::Lock(std::uint32_t level, LockedRect& out, CubeFace face, bool readOnly) {
  auto f = static_cast<std::uint32_t>(face);
  if (level >= desc_.levels || f >= desc_.faces || !name_) return false;
  // For example, in a cube with 3 levels, face 2 level 1 is slot 2 * 3 + 1 = 7.
  std::size_t slot = std::size_t(f) * desc_.levels + level;
  if (locked_[slot]) return false;
  if (IsRenderTarget()) {
    // Only the top level of a render target is drawn into and read back.
    if (level != 0 || !ReadBack(f)) return false;
  }
  out.bits = texels_.Level(f, level);
  out.pitch = LevelPitch(desc_.format, Width(level));
  if (!out.bits) return false;
  locked_[slot] = true;
  lockedReadOnly_[slot] = readOnly;
  return true;
}

// Unlocking something not locked does nothing. A writable lock sends the whole level back through
// Upload.
void GlTexture::Unlock(std::uint32_t level, CubeFace face) {
  auto f = static_cast<std::uint32_t>(face);
  if (level >= desc_.levels || f >= desc_.faces) return;
  std::size_t slot = std::size_t(f) * desc_.levels + level;
  if (!locked_[slot]) return;
  locked_[slot] = false;
  if (!lockedReadOnly_[slot]) Upload(f, level);
}

// Makes the framebuffer and a depth-stencil buffer of level-0 size once, then re-attaches only
// when another face is asked for. It leaves framebuffer_ bound; when the result is incomplete it
// rebinds the device framebuffer and returns 0.
GLuint GlTexture::Framebuffer(std::uint32_t face) {
  if (!IsRenderTarget() || !name_) return 0;
  if (!framebuffer_) {
    glGenFramebuffers(1, &framebuffer_);
    glGenRenderbuffers(1, &depth_);
    glBindRenderbuffer(GL_RENDERBUFFER, depth_);
    // One depth-stencil buffer serves all six faces, since they share one size.
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, GLsizei(Width()), GLsizei(Height()));
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depth_);
  }
  if (attachedFace_ != face) {
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, FaceTarget(*this, face), name_, 0);
    attachedFace_ = face;
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
      attachedFace_ = 0xFFFFFFFF;
      if (device_) device_->RestoreFramebuffer();
      return 0;
    }
  }
  return framebuffer_;
}

// After drawing into level 0 the lower levels are rebuilt from it; a single-level texture needs
// nothing.
void GlTexture::RenderedInto() {
  if (desc_.levels > 1 && name_) {
    BindForUpdate(Target(), name_);
    glGenerateMipmap(Target());
  }
}

// --- Buffers -------------------------------------------------------------------

GlVertexBuffer::GlVertexBuffer(GlDevice* device, std::uint32_t size, std::uint32_t format)
    : VertexBuffer(size, format), device_(device), shadow_(size) {
  glGenBuffers(1, &name_);
  glBindBuffer(GL_COPY_WRITE_BUFFER, name_);
  // The GL storage starts from the zeroed copy, so a draw before any lock reads zeros.
  glBufferData(GL_COPY_WRITE_BUFFER, size, shadow_.data(), GL_STATIC_DRAW);
}

GlVertexBuffer::~GlVertexBuffer() {
  if (device_) {
    device_->Forget(this);
    glDeleteBuffers(1, &name_);
  }
}

void GlVertexBuffer::Detach() {
  device_ = nullptr;
  name_ = 0;
}

// A size of 0 means up to the end: in a 100-byte buffer, Lock(40, 0) covers bytes 40..99. offset
// is checked first so that size_ - offset cannot wrap.
bool GlVertexBuffer::Lock(std::uint32_t offset, std::uint32_t size, void** out) {
  if (locked_ || offset > size_ || size > size_ - offset || !out) return false;
  lockOffset_ = offset;
  lockSize_ = size ? size : size_ - offset;
  locked_ = true;
  *out = shadow_.data() + offset;
  return true;
}

void GlVertexBuffer::Unlock() {
  if (!locked_) return;
  locked_ = false;
  // Only the locked range goes to GL; a zero-length range or a detached buffer sends nothing.
  if (!name_ || lockSize_ == 0) return;
  glBindBuffer(GL_COPY_WRITE_BUFFER, name_);
  glBufferSubData(GL_COPY_WRITE_BUFFER, lockOffset_, lockSize_, shadow_.data() + lockOffset_);
}

GlIndexBuffer::GlIndexBuffer(GlDevice* device, std::uint32_t count)
    : IndexBuffer(count), device_(device), shadow_(count) {
  glGenBuffers(1, &name_);
  glBindBuffer(GL_COPY_WRITE_BUFFER, name_);
  // 2 bytes per 16-bit index.
  glBufferData(GL_COPY_WRITE_BUFFER, GLsizeiptr(count) * 2, shadow_.data(), GL_STATIC_DRAW);
}

GlIndexBuffer::~GlIndexBuffer() {
  if (device_) {
    device_->Forget(this);
    glDeleteBuffers(1, &name_);
  }
}

void GlIndexBuffer::Detach() {
  device_ = nullptr;
  name_ = 0;
}

bool GlIndexBuffer::Lock(std::uint32_t first, std::uint32_t count, std::uint16_t** out) {
  // The same range rules as the vertex buffer, counted in indices.
  if (locked_ || first > count_ || count > count_ - first || !out) return false;
  lockFirst_ = first;
  lockCount_ = count ? count : count_ - first;
  locked_ = true;
  *out = shadow_.data() + first;
  return true;
}

void GlIndexBuffer::Unlock() {
  if (!locked_) return;
  locked_ = false;
  if (!name_ || lockCount_ == 0) return;
  glBindBuffer(GL_COPY_WRITE_BUFFER, name_);
  // First index and count are turned into byte offset and length.
  glBufferSubData(GL_COPY_WRITE_BUFFER, GLintptr(lockFirst_) * 2, GLsizeiptr(lockCount_) * 2,
                  shadow_.data() + lockFirst_);
}

// --- GlDevice ------------------------------------------------------------------

namespace {

// The video memory the driver reports, in MB; 0 when it reports none (Mesa's
// software renderer, most open drivers without these extensions).
std::uint32_t QueryTextureMemoryMB() {
  GLint kilobytes[4] = {};
  if (epoxy_has_gl_extension("GL_NVX_gpu_memory_info")) {
    glGetIntegerv(0x9047, kilobytes); // dedicated video memory, KB
  } else if (epoxy_has_gl_extension("GL_ATI_meminfo")) {
    glGetIntegerv(0x87FC, kilobytes); // free texture memory, KB (first value)
  }
  // Querying an enum the driver does not know raises a GL error. Draining the errors here keeps
  // later glGetError checks, such as in ReadFramebuffer, from seeing it.
  while (glGetError() != GL_NO_ERROR) {}
  // For example, 4194304 KB reports 4096 MB.
  return kilobytes[0] > 0 ? std::uint32_t(kilobytes[0] / 1024) : 0;
}

} // namespace

bool GlDevice::Initialise(std::string* error) {
  auto fail = [error](const std::string& why) {
    if (error) *error = why;
    return false;
  };
  // epoxy reports the version times ten, so 33 is 3.3; a GLES context is refused.
  if (epoxy_gl_version() < 33 || epoxy_is_desktop_gl() == 0) return fail("OpenGL 3.3 core is needed");
  if (options_.width == 0 || options_.height == 0) return fail("empty back buffer");
  // A zero window size means the window matches the back buffer.
  if (options_.windowWidth == 0) options_.windowWidth = options_.width;
  if (options_.windowHeight == 0) options_.windowHeight = options_.height;

  caps_ = FixedFunctionCaps();
  const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  caps_.adapterName = base::ToUpper(renderer ? renderer : "OPENGL");
  GLint maxSize = 0, maxSamples = 0, uboAlignment = 256;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
  glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
  glGetIntegerv(GL_UNIFORM_BUFFER_OFFSET_ALIGNMENT, &uboAlignment);
  // The reported texture limit is clamped to 64..8192 whatever the driver says.
  caps_.maxTextureWidth = caps_.maxTextureHeight = std::uint32_t(std::clamp(maxSize, 64, 8192));
  caps_.maxMultisamples = std::uint32_t(std::max(maxSamples, 0));
  caps_.stencil = true;
  caps_.stencilBits = 8;
  caps_.textureMemoryMB = QueryTextureMemoryMB();
  // Without the extension compressed textures are decoded on upload, so the
  // DXT formats are always available.
  hardwareDxt_ = epoxy_has_gl_extension("GL_EXT_texture_compression_s3tc");
  uniformAlignment_ = std::size_t(std::max(uboAlignment, 16));

  // A core context needs a bound vertex array object for any draw; this one stays bound for the
  // device's life.
  glGenVertexArrays(1, &vao_);
  glBindVertexArray(vao_);
  if (!CreateBackBuffers(error)) return false;

  // The gamma ramp as a 256 x 3 texture and the program showing the front
  // buffer through it.
  glGenTextures(1, &rampTexture_);
  BindForUpdate(GL_TEXTURE_2D, rampTexture_);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
  // gamma_ starts as the identity ramp, so the window shows the back buffer unchanged until
  // SetGammaRamp.
  SetGammaRamp(gamma_);
  std::string log;
  presentProgram_ = LinkProgram(kPresentVertex, kPresentFragment, log);
  if (!presentProgram_) return fail("cannot build the present program: " + log);
  glUseProgram(presentProgram_);
  // The front buffer is sampled on unit 0 and the ramp on unit 1, matching the binds in Present.
  glUniform1i(glGetUniformLocation(presentProgram_, "uFront"), 0);
  glUniform1i(glGetUniformLocation(presentProgram_, "uRamp"), 1);
  glUseProgram(0);

  glGenSamplers(GLsizei(kMaxTextureStages), samplers_);
  // The samplers stay bound to their units; ApplySamplers only edits their parameters.
  for (std::uint32_t s = 0; s < kMaxTextureStages; ++s) glBindSampler(s, samplers_[s]);

  // Rings of 1 MB for uniforms, 4 MB for user-memory vertices and 1 MB for user-memory indices; a
  // single larger write grows its ring.
  uniformRing_.Create(std::size_t(1) << 20);
  vertexRing_.Create(std::size_t(4) << 20);
  indexRing_.Create(std::size_t(1) << 20);
  programs_.reserve(256);

  // Lets filtering blend across the edges of cube faces.
  glEnable(GL_TEXTURE_CUBE_MAP_SEAMLESS);
  // GL's own default winding is kept; ApplyFixedState maps Direct3D's cull modes onto it.
  glFrontFace(GL_CCW);
  glPixelStorei(GL_PACK_ALIGNMENT, 4);

  // Starts drawing into the back buffer with a full-size viewport, cleared to opaque black, depth
  // 1 and stencil 0.
  currentFramebuffer_ = backFramebuffer_;
  glBindFramebuffer(GL_FRAMEBUFFER, currentFramebuffer_);
  state_.viewport = Viewport{0, 0, options_.width, options_.height, 0, 1};
  ApplyViewport();
  Clear(clear::kTarget | clear::kZBuffer | clear::kStencil, 0xFF000000u, 1.0f, 0);
  return true;
}

// Back buffer (optionally multisampled), a resolve target, the front buffer,
// all of options_' size.
bool GlDevice::CreateBackBuffers(std::string* error) {
  auto fail = [error](const std::string& why) {
    if (error) *error = why;
    return false;
  };
  // Samples are clamped to the driver's limit and written back, so GetPresentParameters reports
  // the count actually used. 0 gives ordinary single-sampled storage.
  std::uint32_t samples = std::min<std::uint32_t>(options_.samples, caps_.maxMultisamples);
  options_.samples = samples;
  glGenFramebuffers(1, &backFramebuffer_);
  glGenRenderbuffers(1, &backColour_);
  glGenRenderbuffers(1, &backDepth_);
  GLsizei w = GLsizei(options_.width), h = GLsizei(options_.height);
  glBindRenderbuffer(GL_RENDERBUFFER, backColour_);
  glRenderbufferStorageMultisample(GL_RENDERBUFFER, GLsizei(samples), GL_RGB8, w, h);
  glBindRenderbuffer(GL_RENDERBUFFER, backDepth_);
  glRenderbufferStorageMultisample(GL_RENDERBUFFER, GLsizei(samples), GL_DEPTH24_STENCIL8, w, h);
  glBindFramebuffer(GL_FRAMEBUFFER, backFramebuffer_);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, backColour_);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, backDepth_);
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) return fail("cannot make the back buffer");

  // A resolve target is needed only when the back buffer is multisampled.
  if (samples > 0) {
    glGenFramebuffers(1, &resolveFramebuffer_);
    glGenRenderbuffers(1, &resolveColour_);
    glBindRenderbuffer(GL_RENDERBUFFER, resolveColour_);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGB8, w, h);
    glBindFramebuffer(GL_FRAMEBUFFER, resolveFramebuffer_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, resolveColour_);
  }

  glGenFramebuffers(1, &frontFramebuffer_);
  glGenTextures(1, &frontTexture_);
  BindForUpdate(GL_TEXTURE_2D, frontTexture_);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB8, w, h, 0, GL_RGB, GL_UNSIGNED_BYTE, nullptr);
  // Nearest when the window shows the back buffer pixel for pixel, else a
  // smooth scale (the ramp then looks up blended levels, which is close).
  GLint filter = PresentScaled() ? GL_LINEAR : GL_NEAREST;
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
  glBindFramebuffer(GL_FRAMEBUFFER, frontFramebuffer_);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, frontTexture_, 0);
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) return fail("cannot make the front buffer");
  // The new front texture holds nothing until the next Present.
  frontValid_ = false;
  return true;
}

void GlDevice::DestroyBackBuffers() {
  // glDelete* skips zero names, so objects that were never made, such as the resolve buffer
  // without multisampling, need no special case.
  GLuint framebuffers[] = {backFramebuffer_, resolveFramebuffer_, frontFramebuffer_};
  glDeleteFramebuffers(3, framebuffers);
  GLuint renderbuffers[] = {backColour_, backDepth_, resolveColour_};
  glDeleteRenderbuffers(3, renderbuffers);
  glDeleteTextures(1, &frontTexture_);
  backFramebuffer_ = backColour_ = backDepth_ = 0;
  resolveFramebuffer_ = resolveColour_ = 0;
  frontFramebuffer_ = frontTexture_ = 0;
  frontValid_ = false;
}

bool GlDevice::PresentScaled() const {
  return options_.windowWidth != options_.width || options_.windowHeight != options_.height;
}

PresentParameters GlDevice::GetPresentParameters() const {
  return {options_.width, options_.height, options_.samples, options_.windowWidth, options_.windowHeight};
}

bool GlDevice::Reset(const PresentParameters& parameters) {
  // An empty size or one beyond the texture limit is refused before anything is touched.
  if (parameters.width == 0 || parameters.height == 0 || parameters.width > caps_.maxTextureWidth ||
      parameters.height > caps_.maxTextureHeight) {
    return false;
  }
  const std::uint32_t samples = std::min<std::uint32_t>(parameters.samples, caps_.maxMultisamples);
  // A zero window size means the window matches the back buffer.
  const std::uint32_t windowWidth = parameters.windowWidth ? parameters.windowWidth : parameters.width;
  const std::uint32_t windowHeight = parameters.windowHeight ? parameters.windowHeight : parameters.height;
  if (parameters.width == options_.width && parameters.height == options_.height && samples == options_.samples &&
      (windowWidth != options_.windowWidth || windowHeight != options_.windowHeight)) {
    // Only where the picture is shown changes: the back buffer, its
    // contents and the viewport stay.
    options_.windowWidth = windowWidth;
    options_.windowHeight = windowHeight;
    return true;
  }
  // A render target is ended first, because the back buffer it returns to is about to be replaced.
  if (target_) EndRenderTarget();
  const GlDeviceOptions previous = options_;
  options_.width = parameters.width;
  options_.height = parameters.height;
  options_.samples = samples;
  options_.windowWidth = windowWidth;
  options_.windowHeight = windowHeight;
  DestroyBackBuffers();
  std::string reason;
  // When the new size cannot be built, the previous options are rebuilt instead, and the size
  // check below then returns false. If even that rebuild fails, false is returned at once.
  if (!CreateBackBuffers(&reason)) {
    DestroyBackBuffers();
    options_ = previous;
    if (!CreateBackBuffers(&reason)) return false;
  }
  currentFramebuffer_ = backFramebuffer_;
  glBindFramebuffer(GL_FRAMEBUFFER, currentFramebuffer_);
  state_.viewport = Viewport{0, 0, options_.width, options_.height, 0, 1};
  ApplyViewport();
  // The viewport changed, so the uniform block's viewport entry is refreshed at the next draw.
  MarkUniformsDirty();
  Clear(clear::kTarget | clear::kZBuffer | clear::kStencil, 0xFF000000u, 1.0f, 0);
  // True only when the requested size is what was built.
  return options_.width == parameters.width && options_.height == parameters.height;
}

GlDevice::~GlDevice() {
  // Resources are detached first. Their later destructors then neither call Forget on this freed
  // device nor delete GL names.
  for (GlTexture* texture : textures_) texture->Detach();
  for (GlVertexBuffer* buffer : vertexBuffers_) buffer->Detach();
  for (GlIndexBuffer* buffer : indexBuffers_) buffer->Detach();
  for (auto& entry : programs_) {
    if (entry.second) glDeleteProgram(entry.second);
  }
  if (presentProgram_) glDeleteProgram(presentProgram_);
  glDeleteSamplers(GLsizei(kMaxTextureStages), samplers_);
  uniformRing_.Destroy();
  vertexRing_.Destroy();
  indexRing_.Destroy();
  DestroyBackBuffers();
  glDeleteTextures(1, &rampTexture_);
  if (vao_) glDeleteVertexArrays(1, &vao_);
}

void GlDevice::Forget(GlTexture* texture) {
  // Clears every stage that holds the texture and ends drawing into it. The key is marked dirty
  // because such a stage's kind becomes "none".
  for (std::uint32_t s = 0; s < kMaxTextureStages; ++s) {
    if (state_.textures[s] == texture) {
      state_.textures[s] = nullptr;
      dirty_ |= kDirtyKey | kDirtyTextures;
    }
    // A deleted name can be handed to a new texture, so a stale cached binding would otherwise
    // skip that texture's bind.
    if (texture && boundTexture_[s] == texture->Name()) boundTexture_[s] = 0;
  }
  if (target_ == texture) EndRenderTarget();
  textures_.erase(texture);
}

void GlDevice::Forget(GlVertexBuffer* buffer) {
  if (stream_ == buffer) stream_ = nullptr;
  // The GL name may be reused by a later buffer, so the cached attribute setup is invalidated and
  // the next draw sets it up again.
  if (attributes_.buffer == buffer->Name()) attributes_.buffer = 0xFFFFFFFF;
  vertexBuffers_.erase(buffer);
}

void GlDevice::Forget(GlIndexBuffer* buffer) {
  if (indices_ == buffer) indices_ = nullptr;
  indexBuffers_.erase(buffer);
}

void GlDevice::RestoreFramebuffer() { glBindFramebuffer(GL_FRAMEBUFFER, currentFramebuffer_); }

void GlDevice::ApplyViewport() {
  const Viewport& v = state_.viewport;
  glViewport(GLint(v.x), GLint(v.y), GLsizei(v.width), GLsizei(v.height));
  // Direct3D's minZ..maxZ becomes the GL depth range.
  glDepthRange(v.minZ, v.maxZ);
}

void GlDevice::SetViewport(const Viewport& viewport) {
  Viewport v = viewport;
  // An empty viewport is ignored and the previous one stays.
  if (v.width == 0 || v.height == 0) return;
  state_.viewport = v;
  ApplyViewport();
  // UpdateUniforms copies the viewport into the uniform block.
  MarkUniformsDirty();
}

void GlDevice::Clear(std::uint32_t flags, std::uint32_t argb, float z, std::uint32_t stencil) {
  GLbitfield mask = 0;
  if (flags & clear::kTarget) {
    float c[4];
    ArgbToFloats(argb, c);
    glClearColor(c[0], c[1], c[2], c[3]);
    // Clears must reach every channel whatever ColorWriteEnable says. The masks are opened here,
    // and the kDirtyFixed set below makes the next draw restore them.
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    mask |= GL_COLOR_BUFFER_BIT;
  }
  if (flags & clear::kZBuffer) {
    // Depth is clamped to 0..1; for example, 1.5 clears to 1.
    glClearDepth(std::clamp(z, 0.0f, 1.0f));
    glDepthMask(GL_TRUE);
    mask |= GL_DEPTH_BUFFER_BIT;
  }
  if (flags & clear::kStencil) {
    glClearStencil(GLint(stencil));
    // All eight stencil bits are cleared.
    glStencilMask(0xFF);
    mask |= GL_STENCIL_BUFFER_BIT;
  }
  // No flag was set, so nothing is cleared.
  if (!mask) return;
  // Direct3D clears the viewport rectangle only.
  const Viewport& v = state_.viewport;
  glEnable(GL_SCISSOR_TEST);
  glScissor(GLint(v.x), GLint(v.y), GLsizei(v.width), GLsizei(v.height));
  glClear(mask);
  glDisable(GL_SCISSOR_TEST);
  dirty_ |= kDirtyFixed; // the write masks were changed
}

bool GlDevice::Present() {
  // Copies the back buffer into the front texture. With a swap callback it then draws that texture
  // through the gamma ramp into the default framebuffer, letterboxed by LetterboxRect, and calls
  // the callback. That replaces the program, units 0 and 1, samplers and fixed state, so the
  // cached copies of these are invalidated afterwards.
  GLsizei w = GLsizei(options_.width), h = GLsizei(options_.height);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, backFramebuffer_);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, frontFramebuffer_);
  // Both framebuffers have the same size, so nearest copies pixel for pixel, and a multisampled
  // source is resolved by the blit.
  glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  frontValid_ = true;
  if (options_.swapBuffers) {
    // The window is drawn with no depth, blending, culling or scissor, whatever the scene left
    // set.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    const PresentRect shown =
        LetterboxRect(options_.width, options_.height, options_.windowWidth, options_.windowHeight);
    // When the window size differs, the whole window is cleared black first so the letterbox bars
    // are not left with old contents.
    if (PresentScaled()) {
      glViewport(0, 0, GLsizei(options_.windowWidth), GLsizei(options_.windowHeight));
      glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
      glClear(GL_COLOR_BUFFER_BIT);
    }
    glViewport(GLint(shown.x), GLint(shown.y), GLsizei(shown.width), GLsizei(shown.height));
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glUseProgram(presentProgram_);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, frontTexture_);
    // Sampler object 0 lets each texture's own parameters apply: nearest for the ramp, and nearest
    // or linear for the front buffer as CreateBackBuffers chose.
    glBindSampler(0, 0);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, rampTexture_);
    glBindSampler(1, 0);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    options_.swapBuffers();
    // The stage samplers go back on units 0 and 1.
    glBindSampler(0, samplers_[0]);
    glBindSampler(1, samplers_[1]);
    // Units 0 and 1 now hold the front and ramp textures, so ApplyTextures must rebind them at the
    // next draw.
    boundTexture_[0] = boundTexture_[1] = 0;
    currentProgram_ = 0;
    programValid_ = false;
    dirty_ |= kDirtyFixed | kDirtyKey | kDirtyTextures;
  }
  // Rebinds the drawing framebuffer and viewport that the window draw replaced, whether or not
  // there was a window draw.
  glBindFramebuffer(GL_FRAMEBUFFER, currentFramebuffer_);
  ApplyViewport();
  return true;
}

// Stores the ramp as a 256 x 3 16-bit texture, one row each for red, green and blue, matching the
// rows kPresentFragment reads. It takes effect at the next Present. CaptureFrontBuffer still
// returns values from before the ramp.
void GlDevice::SetGammaRamp(const GammaRamp& ramp) {
  gamma_ = ramp;
  std::uint16_t texels[3 * 256];
  std::copy(ramp.red.begin(), ramp.red.end(), texels);
  std::copy(ramp.green.begin(), ramp.green.end(), texels + 256);
  std::copy(ramp.blue.begin(), ramp.blue.end(), texels + 512);
  BindForUpdate(GL_TEXTURE_2D, rampTexture_);
  // 16-bit rows are uploaded with 2-byte row alignment; afterwards it goes back to 1, the
  // alignment the texture code uses.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 2);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_R16, 256, 3, 0, GL_RED, GL_UNSIGNED_SHORT, texels);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
}

// Reads a back-buffer-sized image as 32-bit ARGB words, then rebinds the drawing framebuffer. Any
// pending GL error makes the result false.
bool GlDevice::ReadFramebuffer(GLuint framebuffer, PixelImage& out) {
  out.width = options_.width;
  out.height = options_.height;
  out.pixels.assign(std::size_t(out.width) * out.height, 0);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
  glReadPixels(0, 0, GLsizei(out.width), GLsizei(out.height), GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, out.pixels.data());
  RestoreFramebuffer();
  return glGetError() == GL_NO_ERROR;
}

bool GlDevice::ReadBackBuffer(PixelImage& out) {
  GLuint source = backFramebuffer_;
  // A multisampled back buffer is resolved into resolveFramebuffer_ first, because glReadPixels
  // cannot read it directly.
  if (resolveFramebuffer_) {
    GLsizei w = GLsizei(options_.width), h = GLsizei(options_.height);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, backFramebuffer_);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, resolveFramebuffer_);
    glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    source = resolveFramebuffer_;
  }
  return ReadFramebuffer(source, out);
}

bool GlDevice::CaptureFrontBuffer(PixelImage& out) {
  // Fails until a Present has filled the front buffer.
  if (!frontValid_) return false;
  return ReadFramebuffer(frontFramebuffer_, out);
}

void GlDevice::SetTransform(TransformType type, const Matrix& matrix) {
  Matrix* slot = state_.TransformSlot(type);
  // Transform types without a slot are ignored.
  if (!slot) return;
  *slot = matrix;
  if (type == TransformType::World || type == TransformType::Projection) {
    dirty_ |= kDirtyMatrices;
  } else if (type == TransformType::View) {
    // The view matrix also dirties the lights, because UpdateUniforms moves light positions and
    // directions into view space.
    dirty_ |= kDirtyMatrices | kDirtyLights;
  } else {
    dirty_ |= kDirtyTextureMatrices;
  }
}

void GlDevice::SetRenderState(RenderState state, std::uint32_t value) {
  auto index = static_cast<std::uint32_t>(state);
  // Setting a state to its current value changes no dirty bit.
  if (index >= kRenderStateCount || state_.renderStates[index] == value) return;
  state_.renderStates[index] = value;
  switch (state) {
    case RenderState::AlphaRef:
    case RenderState::Ambient:
    case RenderState::TextureFactor:
      // These states only feed uniform values.
      dirty_ |= kDirtyMisc;
      break;
    case RenderState::ZEnable:
    case RenderState::ZWriteEnable:
    case RenderState::ZFunc:
    case RenderState::AlphaBlendEnable:
    case RenderState::SrcBlend:
    case RenderState::DestBlend:
    case RenderState::BlendOp:
    case RenderState::CullMode:
    case RenderState::FillMode:
    case RenderState::ColorWriteEnable:
    case RenderState::MultisampleAntialias:
      // GL pipeline state that ApplyFixedState sets.
      dirty_ |= kDirtyFixed;
      break;
    case RenderState::ClipPlaneEnable:
      // Clip plane enabling affects both the program key and GL_CLIP_DISTANCE0.
      dirty_ |= kDirtyKey | kDirtyFixed;
      break;
    default:
      // Any other state is taken to affect the generated program.
      dirty_ |= kDirtyKey;
      break;
  }
}

void GlDevice::SetTextureStageState(std::uint32_t stage, TextureStageState state, std::uint32_t value) {
  auto index = static_cast<std::uint32_t>(state);
  if (stage >= kMaxTextureStages || index >= kTextureStageStateCount) return;
  if (state_.stageStates[stage][index] == value) return;
  state_.stageStates[stage][index] = value;
  switch (state) {
    case TextureStageState::AddressU:
    case TextureStageState::AddressV:
    case TextureStageState::AddressW:
    case TextureStageState::BorderColor:
    case TextureStageState::MagFilter:
    case TextureStageState::MinFilter:
    case TextureStageState::MipFilter:
    case TextureStageState::MipMapLodBias:
    case TextureStageState::MaxMipLevel:
    case TextureStageState::MaxAnisotropy:
      // Sampler-only states mark just this stage's sampler; every other stage state can change the
      // program.
      samplerDirty_ |= 1u << stage;
      break;
    default:
      dirty_ |= kDirtyKey;
      break;
  }
}

void GlDevice::SetTexture(std::uint32_t stage, Texture* texture) {
  if (stage >= kMaxTextureStages) return;
  const Texture* old = state_.textures[stage];
  if (old == texture) return;
  // The program depends only on whether a stage has no texture, a 2D texture or a cube map, so
  // swapping between two of one kind only rebinds.
  auto kind = [](const Texture* t) { return !t ? 0 : t->IsCube() ? 2 : 1; };
  if (kind(old) != kind(texture)) dirty_ |= kDirtyKey;
  state_.textures[stage] = texture;
  dirty_ |= kDirtyTextures;
}

void GlDevice::SetLight(std::uint32_t index, const Light& light) {
  if (index >= kMaxLights) return;
  // Only the light type changes the program; the light's values are uniforms.
  if (state_.lights[index].type != light.type) dirty_ |= kDirtyKey;
  state_.lights[index] = light;
  dirty_ |= kDirtyLights;
}

void GlDevice::LightEnable(std::uint32_t index, bool enable) {
  if (index >= kMaxLights || state_.lightEnabled[index] == enable) return;
  state_.lightEnabled[index] = enable;
  dirty_ |= kDirtyKey | kDirtyLights;
}

void GlDevice::SetClipPlane(std::uint32_t index, const float plane[4]) {
  if (index >= kMaxClipPlanes) return;
  // UpdateUniforms copies only plane 0 into the block; enabling goes through the ClipPlaneEnable
  // render state.
  std::copy(plane, plane + 4, state_.clipPlanes[index].begin());
  dirty_ |= kDirtyMisc;
}

void GlDevice::SetVertexFormat(std::uint32_t vertexFormat) {
  if (state_.vertexFormat == vertexFormat) return;
  state_.vertexFormat = vertexFormat;
  dirty_ |= kDirtyKey;
}

std::unique_ptr<VertexBuffer> GlDevice::CreateVertexBuffer(std::uint32_t bytes, std::uint32_t vertexFormat) {
  // A size of 0 yields null. Each created buffer is registered so that the device can detach it.
  if (bytes == 0) return nullptr;
  auto buffer = std::make_unique<GlVertexBuffer>(this, bytes, vertexFormat);
  vertexBuffers_.insert(buffer.get());
  return buffer;
}

std::unique_ptr<IndexBuffer> GlDevice::CreateIndexBuffer(std::uint32_t count) {
  if (count == 0) return nullptr;
  auto buffer = std::make_unique<GlIndexBuffer>(this, count);
  indexBuffers_.insert(buffer.get());
  return buffer;
}

std::unique_ptr<Texture> GlDevice::CreateTexture(std::uint32_t width, std::uint32_t height, std::uint32_t levels,
                                                 PixelFormat format, TextureUsage usage) {
  // Levels of 0 ask for the full chain, and a larger count is cut to it. Render targets cannot be
  // compressed and are stored at 8 bits per channel whatever their format; other textures take
  // TextureFormat.
  if (width == 0 || height == 0 || width > caps_.maxTextureWidth || height > caps_.maxTextureHeight) return nullptr;
  if (!IsTextureFormat(format)) return nullptr;
  bool renderTarget = usage == TextureUsage::RenderTarget;
  if (renderTarget && IsCompressed(format)) return nullptr;
  TextureDesc desc;
  desc.width = width;
  desc.height = height;
  std::uint32_t full = FullMipCount(width, height);
  desc.levels = levels == 0 ? full : std::min(levels, full);
  desc.format = format;
  desc.usage = usage;
  GlFormat glFormat = renderTarget ? RenderTargetFormat(format) : TextureFormat(format, DxtSupported());
  auto texture = std::make_unique<GlTexture>(this, desc, glFormat);
  // A texture that got no GL name is dropped rather than returned.
  if (!texture->Valid()) return nullptr;
  textures_.insert(texture.get());
  return texture;
}

std::unique_ptr<Texture> GlDevice::CreateCubeTexture(std::uint32_t size, std::uint32_t levels, PixelFormat format,
                                                     TextureUsage usage) {
  if (size == 0 || size > caps_.maxTextureWidth || !IsTextureFormat(format)) return nullptr;
  bool renderTarget = usage == TextureUsage::RenderTarget;
  if (renderTarget && IsCompressed(format)) return nullptr;
  TextureDesc desc;
  desc.width = desc.height = size;
  std::uint32_t full = FullMipCount(size, size);
  desc.levels = levels == 0 ? full : std::min(levels, full);
  desc.faces = 6;
  desc.format = format;
  desc.usage = usage;
  GlFormat glFormat = renderTarget ? RenderTargetFormat(format) : TextureFormat(format, DxtSupported());
  auto texture = std::make_unique<GlTexture>(this, desc, glFormat);
  if (!texture->Valid()) return nullptr;
  textures_.insert(texture.get());
  return texture;
}

bool GlDevice::BeginRenderTarget(Texture& texture, CubeFace face) {
  auto f = static_cast<std::uint32_t>(face);
  // Only one render target at a time; targets made by another device are refused by the textures_
  // lookup.
  if (target_ || !texture.IsRenderTarget() || f >= texture.Desc().faces) return false;
  auto& glTexture = static_cast<GlTexture&>(texture);
  if (!textures_.count(&glTexture)) return false;
  GLuint framebuffer = glTexture.Framebuffer(f);
  if (!framebuffer) return false;
  target_ = &glTexture;
  targetFace_ = f;
  currentFramebuffer_ = framebuffer;
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
  savedViewport_ = state_.viewport;
  // The viewport covers the whole texture and is saved so that EndRenderTarget can put the old one
  // back.
  state_.viewport = Viewport{0, 0, texture.Width(), texture.Height(), 0, 1};
  ApplyViewport();
  MarkUniformsDirty();
  return true;
}

void GlDevice::EndRenderTarget() {
  // Besides returning to the back buffer, this rebuilds the target's mip levels from what was
  // drawn.
  if (!target_) return;
  GlTexture* finished = target_;
  target_ = nullptr;
  currentFramebuffer_ = backFramebuffer_;
  glBindFramebuffer(GL_FRAMEBUFFER, currentFramebuffer_);
  state_.viewport = savedViewport_;
  ApplyViewport();
  MarkUniformsDirty();
  finished->RenderedInto();
}

// --- Drawing -------------------------------------------------------------------

GLuint GlDevice::ProgramFor(const ProgramKey& key) {
  // Programs are cached per key, failures included: a key whose link failed maps to 0, is not
  // retried, and PrepareDraw refuses its draws.
  auto found = programs_.find(key);
  if (found != programs_.end()) return found->second;
  std::string log;
  GLuint program = LinkProgram(gl::VertexShaderSource(key), gl::FragmentShaderSource(key), log);
  ++stats_.programsCompiled;
  if (!program) {
    platform::Trace("render: fixed-function program failed: %s\n", log.c_str());
  } else {
    GLuint block = glGetUniformBlockIndex(program, "FixedState");
    // Every program reads its block from the binding point where UpdateUniforms binds the ring
    // range.
    if (block != GL_INVALID_INDEX) glUniformBlockBinding(program, block, gl::kUniformBinding);
    glUseProgram(program);
    // Sampler uniforms are program state, so they are set once here, uTexture s to unit s. This
    // needs the program in use, hence glUseProgram above.
    for (std::uint32_t s = 0; s < kMaxTextureStages; ++s) {
      char name[16];
      std::snprintf(name, sizeof name, "uTexture%u", s);
      GLint location = glGetUniformLocation(program, name);
      if (location >= 0) glUniform1i(location, GLint(s));
    }
    // The new program stays in use; PrepareDraw relies on this when it compares with
    // currentProgram_.
    currentProgram_ = program;
  }
  programs_.emplace(key, program);
  return program;
}

// Refills only the parts of uniforms_ whose dirty bits are set. It then writes the whole block to
// a new place in the uniform ring and binds that range, so draws already queued keep the values
// they were issued with.
void GlDevice::UpdateUniforms() {
  UniformBlock& u = uniforms_;
  if (dirty_ & kDirtyMatrices) {
    // Row-vector order: world first, then view, then projection.
    Matrix worldView = state_.world * state_.view;
    MatrixToFloats(worldView * state_.projection, u.worldViewProjection);
    MatrixToFloats(worldView, u.worldView);
    MatrixToFloats(state_.world, u.world);
    Matrix inverse;
    // Normals use the transposed inverse of world-view; a singular matrix falls back to world-view
    // itself.
    MatrixToFloats(Inverse(worldView, inverse) ? Transpose(inverse) : worldView, u.normalMatrix);
  }
  if (dirty_ & kDirtyTextureMatrices) {
    for (std::uint32_t s = 0; s < kMaxTextureStages; ++s)
      MatrixToFloats(state_.textureTransforms[s], u.textureMatrix[s]);
  }
  if (dirty_ & kDirtyMaterial) {
    const Material& m = state_.material;
    ColourToFloats(m.diffuse, u.materialDiffuse);
    ColourToFloats(m.ambient, u.materialAmbient);
    ColourToFloats(m.specular, u.materialSpecular);
    ColourToFloats(m.emissive, u.materialEmissive);
    u.misc[0] = m.power;
  }
  if (dirty_ & kDirtyLights) {
    for (std::uint32_t i = 0; i < kMaxLights; ++i) {
      const Light& light = state_.lights[i];
      ColourToFloats(light.diffuse, u.lightDiffuse[i]);
      ColourToFloats(light.specular, u.lightSpecular[i]);
      ColourToFloats(light.ambient, u.lightAmbient[i]);
      Vec4 position = Transform(light.position, state_.view);
      Vec3 direction = TransformNormal(light.direction, state_.view);
      u.lightPosition[i][0] = position.x, u.lightPosition[i][1] = position.y, u.lightPosition[i][2] = position.z;
      // The w components carry the range, and below the falloff, so that each light fits in vec4
      // slots.
      u.lightPosition[i][3] = light.range;
      u.lightDirection[i][0] = direction.x, u.lightDirection[i][1] = direction.y;
      u.lightDirection[i][2] = direction.z, u.lightDirection[i][3] = light.falloff;
      u.lightAttenuation[i][0] = light.attenuation0, u.lightAttenuation[i][1] = light.attenuation1;
      u.lightAttenuation[i][2] = light.attenuation2, u.lightAttenuation[i][3] = 0;
      // theta and phi are full cone angles, and the shaders get the cosines of their halves; theta
      // of pi/2 gives cos(pi/4) = 0.707.
      u.lightCone[i][0] = std::cos(light.theta * 0.5f), u.lightCone[i][1] = std::cos(light.phi * 0.5f);
      u.lightCone[i][2] = u.lightCone[i][3] = 0;
    }
  }
  if (dirty_ & kDirtyMisc) {
    ArgbToFloats(state_.Get(RenderState::Ambient), u.globalAmbient);
    ArgbToFloats(state_.Get(RenderState::TextureFactor), u.textureFactor);
    // Only the first clip plane reaches the shaders.
    std::copy(state_.clipPlanes[0].begin(), state_.clipPlanes[0].end(), u.clipPlane);
    const Viewport& v = state_.viewport;
    u.viewport[0] = float(v.x), u.viewport[1] = float(v.y), u.viewport[2] = float(v.width),
    u.viewport[3] = float(v.height);
    // The low byte of AlphaRef, as 0..255.
    u.misc[1] = float(state_.Get(RenderState::AlphaRef) & 0xFF);
  }
  if (dirty_ & (kDirtyMatrices | kDirtyTextureMatrices | kDirtyMaterial | kDirtyLights | kDirtyMisc) ||
      !uniformsUploaded_) {
    uniformOffset_ = uniformRing_.Write(&u, sizeof u, uniformAlignment_);
    glBindBufferRange(GL_UNIFORM_BUFFER, gl::kUniformBinding, uniformRing_.Buffer(), GLintptr(uniformOffset_),
                      sizeof u);
    uniformsUploaded_ = true;
  }
  dirty_ &= ~(kDirtyMatrices | kDirtyTextureMatrices | kDirtyMaterial | kDirtyLights | kDirtyMisc);
}

// Sets all the GL pipeline state every time kDirtyFixed is set, without comparing against GL's
// current values.
void GlDevice::ApplyFixedState() {
  const DeviceState& s = state_;
  bool depth = s.Get(RenderState::ZEnable) != 0;
  if (depth) {
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(CompareFunction(s.Get(RenderState::ZFunc)));
  } else {
    glDisable(GL_DEPTH_TEST);
  }
  // Depth writes are enabled only together with the depth test.
  glDepthMask(depth && s.Get(RenderState::ZWriteEnable) ? GL_TRUE : GL_FALSE);
  if (s.Get(RenderState::AlphaBlendEnable)) {
    glEnable(GL_BLEND);
    std::uint32_t src = s.Get(RenderState::SrcBlend), dst = s.Get(RenderState::DestBlend);
    GLenum srcFactor = BlendFactor(src), dstFactor = BlendFactor(dst);
    // BothSrcAlpha and BothInvSrcAlpha set both factors from the source setting alone, ignoring
    // DestBlend.
    if (src == static_cast<std::uint32_t>(Blend::BothSrcAlpha)) {
      srcFactor = GL_SRC_ALPHA, dstFactor = GL_ONE_MINUS_SRC_ALPHA;
    } else if (src == static_cast<std::uint32_t>(Blend::BothInvSrcAlpha)) {
      srcFactor = GL_ONE_MINUS_SRC_ALPHA, dstFactor = GL_SRC_ALPHA;
    }
    glBlendFunc(srcFactor, dstFactor);
    glBlendEquation(BlendEquation(s.Get(RenderState::BlendOp)));
  } else {
    glDisable(GL_BLEND);
  }
  // Corners running clockwise on screen are front faces: with rows stored
  // from the top they have positive area in GL's window coordinates.
  switch (static_cast<CullMode>(s.Get(RenderState::CullMode))) {
    case CullMode::Clockwise:
      glEnable(GL_CULL_FACE);
      glCullFace(GL_FRONT);
      break;
    case CullMode::CounterClockwise:
      glEnable(GL_CULL_FACE);
      glCullFace(GL_BACK);
      break;
    default:
      glDisable(GL_CULL_FACE);
      break;
  }
  std::uint32_t mask = s.Get(RenderState::ColorWriteEnable);
  // ColorWriteEnable bits 1, 2, 4 and 8 enable red, green, blue and alpha; 0x7 writes colour and
  // keeps alpha.
  glColorMask(mask & 1 ? GL_TRUE : GL_FALSE, mask & 2 ? GL_TRUE : GL_FALSE, mask & 4 ? GL_TRUE : GL_FALSE,
              mask & 8 ? GL_TRUE : GL_FALSE);
  auto fill = static_cast<FillMode>(s.Get(RenderState::FillMode));
  glPolygonMode(GL_FRONT_AND_BACK, fill == FillMode::Wireframe ? GL_LINE
                                   : fill == FillMode::Point   ? GL_POINT
                                                               : GL_FILL);
  if (s.Get(RenderState::MultisampleAntialias)) {
    glEnable(GL_MULTISAMPLE);
  } else {
    glDisable(GL_MULTISAMPLE);
  }
  // Only clip plane 0 is supported, through bit 0.
  if (s.Get(RenderState::ClipPlaneEnable) & 1) {
    glEnable(GL_CLIP_DISTANCE0);
  } else {
    glDisable(GL_CLIP_DISTANCE0);
  }
}

// For each stage whose bit is set, rebuilds its sampler object's filters, wrap modes, border
// colour, LOD bias and lowest LOD from the stage states.
void GlDevice::ApplySamplers() {
  for (std::uint32_t s = 0; s < kMaxTextureStages; ++s) {
    if (!(samplerDirty_ & (1u << s))) continue;
    GLuint sampler = samplers_[s];
    auto get = [&](TextureStageState t) { return state_.Get(s, t); };
    // Linear or any higher filter value counts as linear.
    auto filter = [](std::uint32_t f) { return f >= static_cast<std::uint32_t>(TextureFilter::Linear); };
    bool magLinear = filter(get(TextureStageState::MagFilter));
    bool minLinear = filter(get(TextureStageState::MinFilter));
    auto mip = static_cast<TextureFilter>(get(TextureStageState::MipFilter));
    GLint minFilter;
    // MipFilter None ignores mip levels, Point takes the nearest level, and anything else blends
    // between two levels.
    if (mip == TextureFilter::None) {
      minFilter = minLinear ? GL_LINEAR : GL_NEAREST;
    } else if (mip == TextureFilter::Point) {
      minFilter = minLinear ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
    } else {
      minFilter = minLinear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
    }
    glSamplerParameteri(sampler, GL_TEXTURE_MAG_FILTER, magLinear ? GL_LINEAR : GL_NEAREST);
    glSamplerParameteri(sampler, GL_TEXTURE_MIN_FILTER, minFilter);
    glSamplerParameteri(sampler, GL_TEXTURE_WRAP_S, AddressMode(get(TextureStageState::AddressU)));
    glSamplerParameteri(sampler, GL_TEXTURE_WRAP_T, AddressMode(get(TextureStageState::AddressV)));
    glSamplerParameteri(sampler, GL_TEXTURE_WRAP_R, AddressMode(get(TextureStageState::AddressW)));
    float border[4];
    ArgbToFloats(get(TextureStageState::BorderColor), border);
    glSamplerParameterfv(sampler, GL_TEXTURE_BORDER_COLOR, border);
    // The bias is held as float bits in the 32-bit stage value.
    glSamplerParameterf(sampler, GL_TEXTURE_LOD_BIAS, BitsToFloat(get(TextureStageState::MipMapLodBias)));
    // MaxMipLevel, the most detailed level allowed, becomes the lowest LOD sampled.
    glSamplerParameterf(sampler, GL_TEXTURE_MIN_LOD, float(get(TextureStageState::MaxMipLevel)));
  }
  samplerDirty_ = 0;
}

// Binds each stage's texture on unit s when it differs from the cached name. Stages without a
// texture are left as they are.
void GlDevice::ApplyTextures() {
  for (std::uint32_t s = 0; s < kMaxTextureStages; ++s) {
    const auto* texture = static_cast<const GlTexture*>(state_.textures[s]);
    if (!texture || boundTexture_[s] == texture->Name()) continue;
    glActiveTexture(GL_TEXTURE0 + s);
    glBindTexture(texture->Target(), texture->Name());
    boundTexture_[s] = texture->Name();
  }
}

// Points the attribute arrays at `buffer` from byte `base`, laying out position, normal, diffuse,
// specular and texture coordinates in that order as the format flags say. It is skipped when
// buffer, base, stride and format all match the last call.
void GlDevice::SetupAttributes(GLuint buffer, std::size_t base, std::uint32_t stride) {
  std::uint32_t format = state_.vertexFormat;
  if (attributes_.buffer == buffer && attributes_.base == base && attributes_.stride == stride &&
      attributes_.format == format) {
    return;
  }
  attributes_ = {buffer, base, stride, format};
  glBindBuffer(GL_ARRAY_BUFFER, buffer);
  std::size_t offset = base;
  std::uint32_t enabled = 0;
  // Each attribute starts where the previous one ended.
  auto pointer = [&](GLuint location, GLint size, GLenum type, GLboolean normalised, std::size_t bytes) {
    glVertexAttribPointer(location, size, type, normalised, GLsizei(stride), reinterpret_cast<const void*>(offset));
    enabled |= 1u << location;
    offset += bytes;
  };
  bool pretransformed = fvf::IsPretransformed(format);
  // Pretransformed vertices carry x, y, z and rhw (16 bytes); others carry x, y and z (12 bytes).
  pointer(gl::kAttribPosition, pretransformed ? 4 : 3, GL_FLOAT, GL_FALSE, pretransformed ? 16 : 12);
  if (format & fvf::kNormal) pointer(gl::kAttribNormal, 3, GL_FLOAT, GL_FALSE, 12);
  // A size of GL_BGRA reads the four bytes of an ARGB colour in the order blue, green, red, alpha
  // and hands them to the shader as normalised rgba.
  if (format & fvf::kDiffuse) pointer(gl::kAttribDiffuse, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, 4);
  if (format & fvf::kSpecular) pointer(gl::kAttribSpecular, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, 4);
  // Each coordinate set is two floats. A format with normal, diffuse and two sets lays out
  // position at 0, normal at 12, diffuse at 24, set 0 at 28 and set 1 at 36, for 44 bytes.
  for (std::uint32_t t = 0; t < fvf::TexCount(format); ++t) pointer(gl::kAttribTexCoord0 + t, 2, GL_FLOAT, GL_FALSE, 8);
  // Only arrays whose enabled state changes get a GL call.
  for (GLuint location = 0; location < 8; ++location) {
    bool want = enabled & (1u << location), have = enabledArrays_ & (1u << location);
    if (want && !have) glEnableVertexAttribArray(location);
    if (!want && have) glDisableVertexAttribArray(location);
  }
  enabledArrays_ = enabled;
}

// The program is resolved first, since ProgramFor leaves it in use. Without a usable program it
// returns false and the draw is skipped before any other state work.
bool GlDevice::PrepareDraw() {
  if (dirty_ & kDirtyKey) {
    ProgramKey key = gl::MakeProgramKey(state_);
    if (!programValid_ || !(key == currentKey_)) {
      currentKey_ = key;
      GLuint program = ProgramFor(key);
      if (program && program != currentProgram_) glUseProgram(program);
      currentProgram_ = program;
      programValid_ = true;
    }
    dirty_ &= ~kDirtyKey;
  }
  if (!currentProgram_) return false;
  if (dirty_ & kDirtyFixed) {
    ApplyFixedState();
    dirty_ &= ~kDirtyFixed;
  }
  if (samplerDirty_) ApplySamplers();
  if (dirty_ & kDirtyTextures) {
    ApplyTextures();
    dirty_ &= ~kDirtyTextures;
  }
  UpdateUniforms();
  return true;
}

bool GlDevice::DrawPrimitive(PrimitiveType type, std::uint32_t startVertex, std::uint32_t primitiveCount) {
  std::uint32_t vertexSize = fvf::VertexSize(state_.vertexFormat);
  // The stride must hold at least one vertex of the current format.
  if (!stream_ || !KnownPrimitive(type) || vertexSize == 0 || streamStride_ < vertexSize || primitiveCount == 0) {
    return false;
  }
  std::uint64_t count = VertexCountFor(type, primitiveCount);
  // The last vertex read must end inside the buffer. With startVertex 10, 4 vertices, a 32-byte
  // stride and 24-byte vertices, the end is (10 + 4 - 1) * 32 + 24 = 440. 64-bit math keeps large
  // counts from wrapping.
  std::uint64_t end = (std::uint64_t(startVertex) + count - 1) * streamStride_ + vertexSize;
  if (end > stream_->Size()) return false;
  if (!PrepareDraw()) return false;
  SetupAttributes(stream_->Name(), 0, streamStride_);
  glDrawArrays(PrimitiveMode(type), GLint(startVertex), GLsizei(count));
  ++stats_.drawCalls;
  stats_.primitives += primitiveCount;
  return true;
}

bool GlDevice::DrawIndexedPrimitive(PrimitiveType type, std::uint32_t minIndex, std::uint32_t numVertices,
                                    std::uint32_t startIndex, std::uint32_t primitiveCount) {
  std::uint32_t vertexSize = fvf::VertexSize(state_.vertexFormat);
  if (!stream_ || !indices_ || !KnownPrimitive(type) || vertexSize == 0 || streamStride_ < vertexSize ||
      primitiveCount == 0) {
    return false;
  }
  std::uint64_t count = VertexCountFor(type, primitiveCount);
  // The indices drawn must lie inside the index buffer.
  if (std::uint64_t(startIndex) + count > indices_->Count()) return false;
  // Every index must name a vertex inside the bound buffer.
  std::uint64_t vertexCapacity = stream_->Size() >= vertexSize ? (stream_->Size() - vertexSize) / streamStride_ + 1 : 0;
  const std::uint16_t* indices = indices_->Indices() + startIndex;
  std::uint32_t highest = 0;
  // The indices are scanned in the buffer's CPU copy.
  for (std::uint64_t i = 0; i < count; ++i) highest = std::max<std::uint32_t>(highest, indices[i]);
  // GL adds baseVertexIndex to each index, so the check uses the sum.
  if (std::uint64_t(baseVertexIndex_) + highest >= vertexCapacity) return false;
  if (!PrepareDraw()) return false;
  SetupAttributes(stream_->Name(), 0, streamStride_);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indices_->Name());
  glDrawElementsBaseVertex(PrimitiveMode(type), GLsizei(count), GL_UNSIGNED_SHORT,
                           reinterpret_cast<const void*>(std::size_t(startIndex) * 2), GLint(baseVertexIndex_));
  ++stats_.drawCalls;
  stats_.primitives += primitiveCount;
  (void)minIndex;
  (void)numVertices;
  return true;
}

bool GlDevice::DrawPrimitiveUP(PrimitiveType type, std::uint32_t primitiveCount, const void* vertices,
                               std::uint32_t stride) {
  std::uint32_t vertexSize = fvf::VertexSize(state_.vertexFormat);
  if (!vertices || !KnownPrimitive(type) || vertexSize == 0 || stride < vertexSize || primitiveCount == 0) {
    return false;
  }
  // Direct3D unbinds the stream after a user-memory draw.
  stream_ = nullptr;
  streamStride_ = 0;
  std::uint64_t count = VertexCountFor(type, primitiveCount);
  if (!PrepareDraw()) return false;
  // Only the bytes actually read are copied: 6 vertices with a 32-byte stride and 24-byte vertices
  // take 5 * 32 + 24 = 184 bytes.
  std::size_t bytes = std::size_t((count - 1) * stride + vertexSize);
  // The copy starts at a 16-byte-aligned offset, and the attributes point there.
  std::size_t offset = vertexRing_.Write(vertices, bytes, 16);
  SetupAttributes(vertexRing_.Buffer(), offset, stride);
  glDrawArrays(PrimitiveMode(type), 0, GLsizei(count));
  ++stats_.drawCalls;
  stats_.primitives += primitiveCount;
  return true;
}

bool GlDevice::DrawIndexedPrimitiveUP(PrimitiveType type, std::uint32_t minIndex, std::uint32_t numVertices,
                                      std::uint32_t primitiveCount, const std::uint16_t* indices, const void* vertices,
                                      std::uint32_t stride) {
  std::uint32_t vertexSize = fvf::VertexSize(state_.vertexFormat);
  if (!vertices || !indices || !KnownPrimitive(type) || vertexSize == 0 || stride < vertexSize || primitiveCount == 0 ||
      numVertices == 0) {
    return false;
  }
  std::uint64_t count = VertexCountFor(type, primitiveCount);
  for (std::uint64_t i = 0; i < count; ++i) {
    // Every index must lie within minIndex..minIndex+numVertices-1, or nothing is drawn.
    if (indices[i] < minIndex || indices[i] >= std::uint64_t(minIndex) + numVertices) return false;
  }
  stream_ = nullptr;
  streamStride_ = 0;
  // Like the stream, the index binding is cleared by a user-memory draw.
  indices_ = nullptr;
  if (!PrepareDraw()) return false;
  // Only the vertex range that the indices use is copied, starting at vertex minIndex.
  const auto* first = static_cast<const std::uint8_t*>(vertices) + std::size_t(minIndex) * stride;
  std::size_t bytes = std::size_t(numVertices - 1) * stride + vertexSize;
  std::size_t vertexOffset = vertexRing_.Write(first, bytes, 16);
  // Indices are copied 2 bytes each to a 4-byte-aligned offset in their own ring.
  std::size_t indexOffset = indexRing_.Write(indices, std::size_t(count) * 2, 4);
  SetupAttributes(vertexRing_.Buffer(), vertexOffset, stride);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexRing_.Buffer());
  glDrawElementsBaseVertex(PrimitiveMode(type), GLsizei(count), GL_UNSIGNED_SHORT,
                           reinterpret_cast<const void*>(indexOffset), -GLint(minIndex));
  ++stats_.drawCalls;
  stats_.primitives += primitiveCount;
  return true;
}

} // namespace

// Builds and initialises a device; on failure it returns null, with the reason in *error when
// error is given.
std::unique_ptr<Device> CreateGlDevice(const GlDeviceOptions& options, std::string* error) {
  auto device = std::make_unique<GlDevice>(options);
  if (!device->Initialise(error)) return nullptr;
  return device;
}

} // namespace render
