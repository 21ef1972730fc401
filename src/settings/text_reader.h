#pragma once
// The line reader shared by every text file of the game.
//
// A line is cut into tokens at a caller-given set of delimiter characters;
// a comment character cuts the rest of the line. Tokens never contain a
// delimiter and are never empty. Whole-line comments are skipped.
//
// Calling pattern of every reader:
//   reader.ReadTokens(queue, delimiters);
//   if (reader.IsEof()) stop;
//   if (queue.Empty()) continue with the next line;
//   take tokens from the front; queue.Clear();
//
// IsEof() becomes true only once a read found no more input, so the last line
// of a file is delivered whether or not it ends in a newline.

#include <cstddef>
#include <cstdio>
#include <deque>
#include <string>
#include <string_view>

// A first-in first-out queue of the tokens of one line. The readers append
// to it and never clear it; the caller clears it after using a line.
class TokenQueue {
public:
  void Push(std::string token) { tokens_.push_back(std::move(token)); }
  // The front token; an empty string when the queue is empty.
  const std::string& Front() const { return tokens_.empty() ? Empty_() : tokens_.front(); }
  // Removes the front token (nothing when empty).
  void Pop() {
    if (!tokens_.empty()) tokens_.pop_front();
  }
  // Removes and returns the front token (empty string when the queue is empty).
  std::string Take();
  std::size_t Size() const { return tokens_.size(); }
  bool Empty() const { return tokens_.empty(); }
  void Clear() { tokens_.clear(); }
  // The token at `index` from the front; an empty string past the end.
  const std::string& At(std::size_t index) const { return index < tokens_.size() ? tokens_[index] : Empty_(); }

  auto begin() const { return tokens_.begin(); }
  auto end() const { return tokens_.end(); }

private:
  static const std::string& Empty_();
  std::deque<std::string> tokens_;
};

class CTextReader {
public:
  // Lines longer than this are cut: the bytes past it are dropped up to the
  // end of the line.
  static constexpr std::size_t kMaxLineLength = 64 * 1024;

  CTextReader() = default;
  ~CTextReader() { Close(); }
  CTextReader(const CTextReader&) = delete;
  CTextReader& operator=(const CTextReader&) = delete;

  // Opens a file (game name, any case and separator) for reading in binary
  // mode and clears the end-of-input flag. False when it cannot be opened;
  // the reader then reports end of input.
  bool Open(const std::string& name);
  void Close();
  bool IsOpen() const { return file_ != nullptr; }
  const std::string& Name() const { return name_; }

  // Bytes up to a '\n' or a NUL byte (neither stored) or the end of the file.
  // When no byte is left the result is empty and the end-of-input flag is set.
  std::string ReadLine();

  // Reads the next logical line (skipping whole-line comments) and appends
  // its tokens to `queue`. At end of input appends nothing.
  void ReadTokens(TokenQueue& queue, std::string_view delimiters, char comment = '#');

  // True once a read found no more input, or when no file is open.
  bool IsEof();

private:
  // Next byte of the file, or -1 at end of file or on a read error.
  int NextByte();

  std::FILE* file_ = nullptr;
  std::string name_;
  bool eof_ = true;
  char buffer_[16 * 1024];
  std::size_t bufferPos_ = 0;
  std::size_t bufferEnd_ = 0;
};

// Cuts `text` at the first comment character and appends the tokens of the
// rest to `queue`, by the same rules as CTextReader::ReadTokens.
void SplitTokens(TokenQueue& queue, std::string_view text, std::string_view delimiters, char comment = '#');
