/*
 * Reads text files through a 16 KiB buffer one line at a time and cuts each line into tokens held
 * in a first-in first-out queue. Open resets the buffer and the end-of-input flag. ReadLine pulls
 * bytes through NextByte until a newline, a NUL or the end of the file. ReadTokens skips
 * whole-line comment lines and passes the line to SplitTokens, which also works on text that was
 * not read from a file.
 */
#include "settings/text_reader.h"

#include "platform/file_system.h"

std::string TokenQueue::Take() {
  if (tokens_.empty()) return {};
  std::string token = std::move(tokens_.front());
  tokens_.pop_front();
  return token;
}

const std::string& TokenQueue::Empty_() {
  static const std::string empty;
  return empty;
}

bool CTextReader::Open(const std::string& name) {
  Close();
  name_ = name;
  bufferPos_ = bufferEnd_ = 0;
  // A directory opens like a file on Linux but reads nothing; it is not a file.
  file_ = platform::IsDirectory(name) ? nullptr : platform::OpenFile(name, "rb");
  // A failed open leaves eof_ set, so IsEof reports end of input at once and ReadLine returns only
  // empty lines.
  eof_ = file_ == nullptr;
  return file_ != nullptr;
}

void CTextReader::Close() {
  if (file_) std::fclose(file_);
  file_ = nullptr;
  bufferPos_ = bufferEnd_ = 0;
}

int CTextReader::NextByte() {
  if (bufferPos_ == bufferEnd_) {
    if (!file_) return -1;
    // A read of zero bytes means end of file or a read error; both are reported as -1.
    bufferEnd_ = std::fread(buffer_, 1, sizeof buffer_, file_);
    bufferPos_ = 0;
    if (bufferEnd_ == 0) return -1;
  }
  // The cast through unsigned char makes bytes 0x80 to 0xFF come back positive, so they are not
  // taken for the -1 end marker.
  return static_cast<unsigned char>(buffer_[bufferPos_++]);
}

std::string CTextReader::ReadLine() {
  std::string line;
  if (!file_ || eof_) {
    eof_ = true;
    return line;
  }
  bool readAny = false;
  for (;;) {
    int byte = NextByte();
    if (byte < 0) {
      // A line cut short by the end of the file is still a line; only a read
      // that finds nothing at all is the end of input.
      if (!readAny) eof_ = true;
      return line;
    }
    readAny = true;
    if (byte == '\n' || byte == 0) return line;
    // Bytes past kMaxLineLength are still consumed, so the next call starts at the next line.
    if (line.size() < kMaxLineLength) line.push_back(static_cast<char>(byte));
  }
}

void CTextReader::ReadTokens(TokenQueue& queue, std::string_view delimiters, char comment) {
  if (IsEof()) return;
  std::string line = ReadLine();
  while (!line.empty() && line.front() == comment) line = ReadLine();
  // Checked after the skip so that a file ending in comment lines appends nothing.
  if (eof_) return;
  SplitTokens(queue, line, delimiters, comment);
}

bool CTextReader::IsEof() {
  if (!file_) eof_ = true;
  return eof_;
}

void SplitTokens(TokenQueue& queue, std::string_view text, std::string_view delimiters, char comment) {
  // Example: with delimiters ":" and comment '#', "A::B#x" is cut to "A::B" and gives the tokens
  // "A" and "B".
  std::size_t cut = text.find(comment);
  if (cut != std::string_view::npos) text = text.substr(0, cut);
  std::size_t pos = text.find_first_not_of(delimiters);
  while (pos != std::string_view::npos) {
    std::size_t end = text.find_first_of(delimiters, pos);
    if (end == std::string_view::npos) end = text.size();
    queue.Push(std::string(text.substr(pos, end - pos)));
    pos = text.find_first_not_of(delimiters, end);
  }
}
