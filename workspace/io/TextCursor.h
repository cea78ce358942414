#pragma once
// Reading position in a text held in memory, with the line and token rules of the model
// files: a line ends at LF (a CR before it is dropped); a token is a run of
// characters other than blank, TAB, CR and LF, and reading one skips those first.
#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/DelphiNum.h"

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
    pos_ = SkipSpaces(line_);
    if (tokenLine) *tokenLine = line_;
    if (AtEnd()) return std::nullopt;
    size_t b = pos_;
    while (pos_ < s_.size() && !IsSpace(s_[pos_])) ++pos_;
    return s_.substr(b, pos_ - b);
  }

  // The next token when it is a plain integer of one to nine digits after an optional "-"
  // (the numbers model files hold), read in one pass; such a token always fits and reads as
  // a decimal integer does. False, with the cursor where it was, for any other token.
  [[gnu::always_inline]] bool ReadSmallInt(int32_t& v, int64_t* tokenLine = nullptr) {
    int64_t line = line_;
    size_t p = SkipSpaces(line);
    const bool negative = p < s_.size() && s_[p] == '-';
    if (negative) ++p;
    const size_t first = p;
    int32_t n = 0;
    if (s_.size() - p >= 8) {
      uint64_t eight;
      const int digits = platform::LeadingDigits8(s_.data() + p, eight);
      p += digits;
      n = static_cast<int32_t>(eight);
      if (digits == 8 && p < s_.size() && IsDigit(s_[p])) n = n * 10 + (s_[p++] - '0');  // a ninth
    } else {
      while (p < s_.size() && p - first < 9 && IsDigit(s_[p])) n = n * 10 + (s_[p++] - '0');
    }
    if (p == first || !Separated(p)) return false;  // a tenth digit too
    v = negative ? -n : n;
    Take(p, line, tokenLine);
    return true;
  }

  // The next token when it is a real number that the platform's conversion reads without its
  // full conversion (the numbers model files hold), read in one pass, with the value that
  // conversion gives the token. False, with the cursor where it was, for any other token.
  [[gnu::always_inline]] bool ReadQuickReal(platform::Extended& v, int64_t* tokenLine = nullptr) {
    int64_t line = line_;
    const size_t p = SkipSpaces(line);
    const char* const end = s_.data() + s_.size();
    platform::Extended x;
    const char* const stop = platform::ReadQuickDecimal(s_.data() + p, end, x);
    if (!stop || !Separated(static_cast<size_t>(stop - s_.data()))) return false;
    v = x;
    Take(static_cast<size_t>(stop - s_.data()), line, tokenLine);
    return true;
  }

  // The next token as a real number (or an integer) as the platform's conversion reads it;
  // false when only blanks are left or the token is not one, the cursor past that token.
  [[gnu::always_inline]] bool ReadReal(platform::Extended& v, int64_t* tokenLine = nullptr) {
    return ReadQuickReal(v, tokenLine) || ReadRealToken(v, tokenLine);
  }
  [[gnu::always_inline]] bool ReadInt(int32_t& v, int64_t* tokenLine = nullptr) {
    return ReadSmallInt(v, tokenLine) || ReadIntToken(v, tokenLine);
  }

  // Skips the rest of the current line, its LF included.
  void SkipLine() {
    // Mostly the line end of the value just read.
    size_t at = pos_ < s_.size() && s_[pos_] == '\r' ? pos_ + 1 : pos_;
    if (at < s_.size() && s_[at] == '\n') {
      pos_ = at + 1;
      ++line_;
      return;
    }
    size_t lf = s_.find('\n', pos_);
    if (lf == std::string_view::npos) {
      pos_ = s_.size();
    } else {
      pos_ = lf + 1;
      ++line_;
    }
  }

 private:
  static bool IsSpace(char c) {
    constexpr uint64_t kSpaces = 1ull << ' ' | 1ull << '\t' | 1ull << '\r' | 1ull << '\n';
    return static_cast<unsigned char>(c) <= ' ' && (kSpaces >> static_cast<unsigned char>(c) & 1);
  }
  static bool IsDigit(char c) { return static_cast<unsigned>(c - '0') < 10; }
  // Where the next token starts; line gets the line ends passed.
  size_t SkipSpaces(int64_t& line) const {
    size_t p = pos_;
    if (p + 1 < s_.size() && s_[p] == '\r' && s_[p + 1] == '\n') {  // mostly the line end of the last value
      p += 2;
      ++line;
    }
    while (p < s_.size() && IsSpace(s_[p])) {
      if (s_[p] == '\n') ++line;
      ++p;
    }
    return p;
  }
  // The rare texts: kept out of the loops that read the common ones.
  [[gnu::noinline]] bool ReadRealToken(platform::Extended& v, int64_t* tokenLine) {
    auto tok = ReadToken(tokenLine);
    return tok && platform::TryStrToFloat(*tok, v);
  }
  [[gnu::noinline]] bool ReadIntToken(int32_t& v, int64_t* tokenLine) {
    auto tok = ReadToken(tokenLine);
    return tok && platform::TryStrToInt(*tok, v);
  }
  // True when a token ending at p ends there.
  bool Separated(size_t p) const { return p >= s_.size() || IsSpace(s_[p]); }
  void Take(size_t p, int64_t line, int64_t* tokenLine) {
    pos_ = p;
    line_ = line;
    if (tokenLine) *tokenLine = line;
  }
  std::string_view s_;
  size_t pos_ = 0;
  int64_t line_ = 1;
};

}  // namespace io
