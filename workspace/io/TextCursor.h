#pragma once
// Reading position in a text held in memory, with the line and token rules of the model
// files: a line ends at LF (a CR before it is dropped); a token is a run of
// characters other than blank, TAB, CR and LF, and reading one skips those first.
#include <cstdint>
#include <optional>
#include <string_view>

namespace io {

class TextCursor {
 public:
  explicit TextCursor(std::string_view text) : s_(text) {}

  bool AtEnd() const { return pos_ >= s_.size(); }
  size_t Position() const { return pos_; }
  size_t Remaining() const { return s_.size() - pos_; }
  // Line number (from 1) of the next character.
  int64_t Line() const { return line_; }

  // Next line without its end; nullopt at the end of the text. Text after the last LF is a line.
  std::optional<std::string_view> ReadLine() {
    if (AtEnd()) return std::nullopt;
    size_t lf = s_.find('\n', pos_);
    size_t end = lf == std::string_view::npos ? s_.size() : lf;
    std::string_view line = s_.substr(pos_, end - pos_);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    pos_ = lf == std::string_view::npos ? s_.size() : lf + 1;
    if (lf != std::string_view::npos) ++line_;
    return line;
  }

  // Next token; nullopt when only blanks and line ends are left. tokenLine gets its line.
  std::optional<std::string_view> ReadToken(int64_t* tokenLine = nullptr) {
    while (pos_ < s_.size() && IsSpace(s_[pos_])) {
      if (s_[pos_] == '\n') ++line_;
      ++pos_;
    }
    if (tokenLine) *tokenLine = line_;
    if (AtEnd()) return std::nullopt;
    size_t b = pos_;
    while (pos_ < s_.size() && !IsSpace(s_[pos_])) ++pos_;
    return s_.substr(b, pos_ - b);
  }

  // The next token when it is a plain integer of one to nine digits after an optional "-"
  // (the numbers model files hold), read in one pass; such a token always fits and reads as
  // a decimal integer does. False, with the cursor where it was, for any other token.
  bool ReadSmallInt(int32_t& v, int64_t* tokenLine = nullptr) {
    size_t p = pos_;
    int64_t line = line_;
    while (p < s_.size() && IsSpace(s_[p])) {
      if (s_[p] == '\n') ++line;
      ++p;
    }
    const bool negative = p < s_.size() && s_[p] == '-';
    if (negative) ++p;
    const size_t first = p;
    int32_t n = 0;
    while (p < s_.size() && p - first < 9 && static_cast<unsigned>(s_[p] - '0') < 10) n = n * 10 + (s_[p++] - '0');
    if (p == first || (p < s_.size() && !IsSpace(s_[p]))) return false;  // a tenth digit too
    v = negative ? -n : n;
    pos_ = p;
    line_ = line;
    if (tokenLine) *tokenLine = line;
    return true;
  }

  // Skips the rest of the current line, its LF included.
  void SkipLine() {
    size_t lf = s_.find('\n', pos_);
    if (lf == std::string_view::npos) {
      pos_ = s_.size();
    } else {
      pos_ = lf + 1;
      ++line_;
    }
  }

 private:
  static bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
  std::string_view s_;
  size_t pos_ = 0;
  int64_t line_ = 1;
};

}  // namespace io
