// A strict reader of JSON text (RFC 8259) for the tests of the report's JSON:
// objects, arrays, strings with every escape, numbers, true, false, null.
// Anything else, or trailing text, throws std::runtime_error. Small on
// purpose; it checks that the writer's text is JSON, not how fast it reads.
#pragma once

#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

namespace json_reader {

// Declared ahead because Object and Array name Value, while Value in turn holds pointers to them.
struct Value;
using Object = std::map<std::string, Value>;
using Array = std::vector<Value>;

// One parsed JSON value. Arrays and objects sit behind shared_ptr because a Value cannot contain
// itself by value; copies of a Value therefore share the same children. The accessors throw
// std::bad_variant_access when the value has another type, so a test reading the wrong type fails
// instead of getting a default.
struct Value {
  std::variant<std::nullptr_t, bool, double, std::string, std::shared_ptr<Array>, std::shared_ptr<Object>> data;

  bool is_null() const { return std::holds_alternative<std::nullptr_t>(data); }
  double number() const { return std::get<double>(data); }
  const std::string& string() const { return std::get<std::string>(data); }
  const Array& array() const { return *std::get<std::shared_ptr<Array>>(data); }
  const Object& object() const { return *std::get<std::shared_ptr<Object>>(data); }
  // Unlike std::map's operator[], this never inserts: a missing key throws. It returns a
  // reference, so lookups can be chained through nested objects.
  const Value& operator[](const std::string& key) const {
    const Object& o = object();
    const auto it = o.find(key);
    if (it == o.end()) throw std::runtime_error("no key " + key);
    return it->second;
  }
};

// A recursive-descent parser over one text. pos_ is the next unread character, shared by all the
// methods; each moves it past what it accepts, and fail() reports it as the offset.
class Reader {
 public:
  explicit Reader(const std::string& text) : text_(text) {}

  // Whitespace may follow the value, but nothing else.
  Value document() {
    Value value = parse_value();
    skip_space();
    if (pos_ != text_.size()) fail("text after the value");
    return value;
  }

 private:
  [[noreturn]] void fail(const std::string& what) {
    throw std::runtime_error("JSON: " + what + " at offset " + std::to_string(pos_));
  }

  void skip_space() {
    while (pos_ < text_.size() && (text_[pos_] == ' ' || text_[pos_] == '\n' || text_[pos_] == '\r' || text_[pos_] == '\t')) ++pos_;
  }

  // Skips whitespace even when it returns false, which leaves pos_ on the next significant
  // character.
  bool consume(char c) {
    skip_space();
    if (pos_ < text_.size() && text_[pos_] == c) {
      ++pos_;
      return true;
    }
    return false;
  }

  void expect(char c) {
    if (!consume(c)) fail(std::string("expected '") + c + "'");
  }

  bool literal(const char* word) {
    const std::string w(word);
    if (text_.compare(pos_, w.size(), w) == 0) {
      pos_ += w.size();
      return true;
    }
    return false;
  }

  // The first character picks the rule. Whatever matches none of them goes to parse_number, so a
  // stray character is reported as "bad number".
  Value parse_value() {
    skip_space();
    if (pos_ >= text_.size()) fail("unexpected end");
    const char c = text_[pos_];
    if (c == '{') return parse_object();
    if (c == '[') return parse_array();
    if (c == '"') return Value{parse_string()};
    if (literal("true")) return Value{true};
    if (literal("false")) return Value{false};
    if (literal("null")) return Value{nullptr};
    return Value{parse_number()};
  }

  Value parse_object() {
    expect('{');
    auto object = std::make_shared<Object>();
    // An empty object is accepted only here; after a comma a key is required, so {"a":1,} fails.
    if (consume('}')) return Value{object};
    do {
      // parse_string does not skip whitespace itself.
      skip_space();
      const std::string key = parse_string();
      expect(':');
      // emplace keeps the first entry and returns false for a repeated key, which is treated as an
      // error.
      if (!object->emplace(key, parse_value()).second) fail("duplicate key " + key);
    } while (consume(','));
    expect('}');
    return Value{object};
  }

  // As with objects, ] may follow [ directly but not a comma: in [1,] parse_value meets the ] and
  // fails.
  Value parse_array() {
    expect('[');
    auto array = std::make_shared<Array>();
    if (consume(']')) return Value{array};
    do {
      array->push_back(parse_value());
    } while (consume(','));
    expect(']');
    return Value{array};
  }

  // Appends a code point as one to four UTF-8 bytes: a lead byte with the top bits, then six bits
  // per byte. For 0xE9 that gives 0xC0 | 3 = 0xC3, then 0x80 | 0x29 = 0xA9.
  static void append_utf8(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
      out += static_cast<char>(cp);
    } else if (cp < 0x800) {
      out += static_cast<char>(0xC0 | (cp >> 6));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      out += static_cast<char>(0xE0 | (cp >> 12));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (cp >> 18));
      out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    }
  }

  uint32_t hex4() {
    // Checked once for all four digits, so the loop can read without a bounds test.
    if (pos_ + 4 > text_.size()) fail("short \\u escape");
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i) {
      const char h = text_[pos_++];
      value <<= 4;
      if (h >= '0' && h <= '9') value |= static_cast<uint32_t>(h - '0');
      else if (h >= 'a' && h <= 'f') value |= static_cast<uint32_t>(h - 'a' + 10);
      else if (h >= 'A' && h <= 'F') value |= static_cast<uint32_t>(h - 'A' + 10);
      else fail("bad \\u escape");
    }
    return value;
  }

  std::string parse_string() {
    if (pos_ >= text_.size() || text_[pos_] != '"') fail("expected a string");
    ++pos_;
    std::string out;
    while (true) {
      if (pos_ >= text_.size()) fail("unterminated string");
      // Unsigned, because with a signed char the bytes of UTF-8 text would be negative and fail
      // the control character test below.
      const auto c = static_cast<unsigned char>(text_[pos_++]);
      if (c == '"') break;
      if (c < 0x20) fail("control character in a string");
      if (c != '\\') {
        out += static_cast<char>(c);
        continue;
      }
      if (pos_ >= text_.size()) fail("unterminated escape");
      const char e = text_[pos_++];
      switch (e) {
        case '"': out += '"'; break;
        case '\\': out += '\\'; break;
        case '/': out += '/'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'u': {
          uint32_t cp = hex4();
          if (cp >= 0xD800 && cp <= 0xDBFF) {
            if (!literal("\\u")) fail("lone high surrogate");
            const uint32_t low = hex4();
            if (low < 0xDC00 || low > 0xDFFF) fail("bad low surrogate");
            cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
          } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
            fail("lone low surrogate");
          }
          append_utf8(out, cp);
          break;
        }
        default: fail("bad escape");
      }
    }
    return out;
  }

  // JSON's number grammar exactly: -?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][+-]?[0-9]+)?
  double parse_number() {
    const size_t start = pos_;
    // Moves past a run of digits and returns its length, so zero means a required digit is
    // missing.
    auto digits = [&] {
      const size_t from = pos_;
      while (pos_ < text_.size() && text_[pos_] >= '0' && text_[pos_] <= '9') ++pos_;
      return pos_ - from;
    };
    if (pos_ < text_.size() && text_[pos_] == '-') ++pos_;
    // A leading zero ends the integer part: in 012 only the 0 is taken, and the caller rejects the
    // 12.
    if (pos_ < text_.size() && text_[pos_] == '0') ++pos_;
    else if (digits() == 0) fail("bad number");
    if (pos_ < text_.size() && text_[pos_] == '.') {
      ++pos_;
      if (digits() == 0) fail("bad fraction");
    }
    if (pos_ < text_.size() && (text_[pos_] == 'e' || text_[pos_] == 'E')) {
      ++pos_;
      if (pos_ < text_.size() && (text_[pos_] == '+' || text_[pos_] == '-')) ++pos_;
      if (digits() == 0) fail("bad exponent");
    }
    // strtod gets only the text checked above, since on its own it would also take forms such as
    // hex or inf.
    return std::strtod(text_.substr(start, pos_ - start).c_str(), nullptr);
  }

  // A reference, so the text must outlive the Reader.
  const std::string& text_;
  size_t pos_ = 0;
};

// The returned Value owns its strings and children, so it stays valid after text is gone.
inline Value parse(const std::string& text) { return Reader(text).document(); }

// Whether text is valid UTF-8 throughout (JSON text must be).
inline bool is_utf8(const std::string& text) {
  size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    // 0x80 to 0xBF only continue a character, 0xC0 and 0xC1 could only start overlong forms, and
    // leads above 0xF4 would pass 0x10FFFF; all of these give 0.
    size_t length = lead < 0x80 ? 1 : lead >= 0xC2 && lead <= 0xDF ? 2 : lead >= 0xE0 && lead <= 0xEF ? 3 : lead >= 0xF0 && lead <= 0xF4 ? 4 : 0;
    // A character cut off by the end of the text is refused here, which also keeps the loop below
    // in bounds.
    if (length == 0 || i + length > text.size()) return false;
    for (size_t k = 1; k < length; ++k) {
      if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
    }
    i += length;
  }
  return true;
}

}  // namespace json_reader
