/*
 * Turns the text of a form description into a tree of components by recursive descent. The lexer
 * hands out one token at a time, and the parser keeps just the current one. Each parsing method
 * expects that token to be the first of its construct and leaves it at the first one after. There
 * is no recovery: the first error throws TBuildError with file and line, so a returned tree comes
 * from a text that was read to its end.
 */
#include "description.h"

#include <charconv>

#include "build_error.h"

namespace formc {
namespace {

// End means the end of the text. The word end that closes an object arrives as an Ident.
enum class TTokenKind {
  End,
  Ident,
  Integer,
  String,
  Colon,
  Equals,
  LBracket,
  RBracket,
  LParen,
  RParen,
  Comma
};

// The defaults form a complete End token. Integer is filled for integer tokens alone; for a
// string, Text holds the content without quotes and with its escapes resolved.
struct TToken {
  TTokenKind Kind = TTokenKind::End;
  std::string Text;
  std::int64_t Integer = 0;
  int Line = 1;
};

bool IsIdentStart(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}
bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

class TLexer {
 public:
  TLexer(std::string_view text, const std::string& fileName) : FText(text), FFile(fileName) {}

  // Being noreturn, it lets callers end a branch here without a return value. A message looks like
  // form.txt:3: unterminated string.
  [[noreturn]] void Fail(int line, const std::string& what) const {
    throw TBuildError(FFile + ":" + std::to_string(line) + ": " + what);
  }

  TToken Next() {
    SkipBlank();
    TToken t;
    // Taken after the blanks are skipped, so it is the line the token stands on and not that of
    // the token before.
    t.Line = FLine;
    // Nothing moves at the end of the text, so further calls go on returning End.
    if (FPos == FText.size()) return t;
    const char c = FText[FPos];
    if (IsIdentStart(c)) {
      const std::size_t start = FPos;
      while (FPos < FText.size() && (IsIdentStart(FText[FPos]) || IsDigit(FText[FPos]))) ++FPos;
      t.Kind = TTokenKind::Ident;
      t.Text = FText.substr(start, FPos - start);
    } else if (IsDigit(c) || c == '-') {
      // Steps over the first character unchecked, which admits a minus sign in front and nowhere
      // else: 5-3 becomes the two tokens 5 and -3.
      const std::size_t start = FPos++;
      while (FPos < FText.size() && IsDigit(FText[FPos])) ++FPos;
      t.Kind = TTokenKind::Integer;
      t.Text = FText.substr(start, FPos - start);
      // Text must be set first, since the digits are read from it. A lone minus sign and a number
      // outside the 64-bit range both come back as an error.
      auto [end, error] = std::from_chars(t.Text.data(), t.Text.data() + t.Text.size(), t.Integer);
      if (error != std::errc{} || end != t.Text.data() + t.Text.size())
        Fail(t.Line, "bad integer " + t.Text);
    } else if (c == '"') {
      t.Kind = TTokenKind::String;
      t.Text = ReadString();
    } else {
      static constexpr std::pair<char, TTokenKind> kPunctuation[] = {
          {':', TTokenKind::Colon},    {'=', TTokenKind::Equals}, {'[', TTokenKind::LBracket},
          {']', TTokenKind::RBracket}, {'(', TTokenKind::LParen}, {')', TTokenKind::RParen},
          {',', TTokenKind::Comma}};
      // A match returns from inside the loop, so getting past it means that no token starts with
      // this character.
      for (const auto& [ch, kind] : kPunctuation) {
        if (c == ch) {
          ++FPos;
          t.Kind = kind;
          t.Text = std::string(1, c);
          return t;
        }
      }
      Fail(FLine, std::string("unexpected character '") + c + "'");
    }
    return t;
  }

 private:
  void SkipBlank() {
    while (FPos < FText.size()) {
      const char c = FText[FPos];
      if (c == '\n') {
        // The one place where lines are counted. That suffices because a string may not contain a
        // line break, and a comment stops in front of its own.
        ++FLine;
        ++FPos;
      } else if (c == ' ' || c == '\t' || c == '\r') {
        ++FPos;
      } else if (c == '#') {
        while (FPos < FText.size() && FText[FPos] != '\n') ++FPos;
      } else {
        return;
      }
    }
  }

  // Entered with FPos on the opening quote and left with it just behind the closing one.
  std::string ReadString() {
    std::string s;
    ++FPos;
    while (true) {
      // The end test comes first, so the character is read only when there is one.
      if (FPos == FText.size() || FText[FPos] == '\n') Fail(FLine, "unterminated string");
      char c = FText[FPos++];
      if (c == '"') return s;
      if (c == '\\') {
        // A backslash may precede just a quote or another backslash; \n is an error and not a line
        // break.
        if (FPos == FText.size() || (FText[FPos] != '"' && FText[FPos] != '\\'))
          Fail(FLine, "bad escape in string");
        // The escaped character goes straight to the result, past the test for the closing quote,
        // so "a\"b" yields a"b.
        c = FText[FPos++];
      }
      s += c;
    }
  }

  std::string_view FText;
  // Refers to the caller's string, as FText refers to the caller's text; both must outlive the
  // lexer.
  const std::string& FFile;
  std::size_t FPos = 0;
  int FLine = 1;
};

class TParser {
 public:
  TParser(std::string_view text, const std::string& fileName) : FLexer(text, fileName) {
    Advance();
  }

  TDescriptionComponent ParseRoot() {
    TDescriptionComponent root = ParseObject(0);
    // A description holds exactly one root, so a second object after it is an error.
    if (FToken.Kind != TTokenKind::End) Fail("text after the root object's end");
    return root;
  }

 private:
  // Reports the line of the current token. When something is missing, that is the line of whatever
  // was found in its place.
  [[noreturn]] void Fail(const std::string& what) const { FLexer.Fail(FToken.Line, what); }
  void Advance() { FToken = FLexer.Next(); }
  // Keywords are ordinary identifiers recognised by their position, and case counts: End would be
  // taken for a property name.
  bool AtWord(std::string_view word) const {
    return FToken.Kind == TTokenKind::Ident && FToken.Text == word;
  }

  std::string Expect(TTokenKind kind, const char* what) {
    if (FToken.Kind != kind) Fail(std::string("expected ") + what);
    // Copied before Advance, which replaces the token.
    std::string text = FToken.Text;
    Advance();
    return text;
  }

  TDescriptionComponent ParseObject(int depth) {
    // Bounds the recursion. The root has depth 0, so a depth equal to the limit is still accepted.
    if (depth > base::kMaxStreamNesting) Fail("objects nested too deep");
    TDescriptionComponent c;
    c.Line = FToken.Line;
    if (!AtWord("object")) Fail("expected 'object'");
    Advance();
    c.Name = Expect(TTokenKind::Ident, "a component name");
    Expect(TTokenKind::Colon, "':' after the component name");
    c.ClassName = Expect(TTokenKind::Ident, "a class name");
    while (!AtWord("end")) {
      // Without this test the end of the text would reach ParseProperty and be reported as a
      // missing property name.
      if (FToken.Kind == TTokenKind::End) Fail("missing 'end' of object " + c.Name);
      if (AtWord("object")) {
        // Properties and children may be mixed in the text. Each list keeps its own order, but how
        // the two were interleaved is not recorded.
        c.Children.push_back(ParseObject(depth + 1));
      } else {
        c.Properties.push_back(ParseProperty());
      }
    }
    Advance();
    return c;
  }

  TDescriptionProperty ParseProperty() {
    TDescriptionProperty p;
    p.Line = FToken.Line;
    p.Name = Expect(TTokenKind::Ident, "a property name or 'object' or 'end'");
    Expect(TTokenKind::Equals, "'=' after the property name");
    base::TStreamValue& v = p.Value;
    switch (FToken.Kind) {
      case TTokenKind::Integer:
        v.Kind = base::TValueKind::Integer;
        v.Integer = FToken.Integer;
        Advance();
        break;
      case TTokenKind::String:
        v.Kind = base::TValueKind::String;
        v.Text = FToken.Text;
        Advance();
        break;
      case TTokenKind::LBracket:
        v.Kind = base::TValueKind::Set;
        Advance();
        while (FToken.Kind != TTokenKind::RBracket) {
          // A comma is required before each element but the first. [] gives an empty set, while
          // [a,] fails because an identifier must follow the comma.
          if (!v.SetItems.empty()) Expect(TTokenKind::Comma, "',' or ']'");
          v.SetItems.push_back(Expect(TTokenKind::Ident, "a set element"));
        }
        Advance();
        break;
      case TTokenKind::Ident: {
        // The word alone does not decide the kind of value, so it is saved while the next token is
        // read: an opening parenthesis makes it an image source.
        const std::string word = FToken.Text;
        Advance();
        if (FToken.Kind == TTokenKind::LParen) {
          // Value keeps its defaults in this case; a filled Images tells the user of the property
          // to look there instead.
          p.Images = ParseImageSource(word);
        } else if (word == "True" || word == "False") {
          // Needs the exact spelling: true in lower case becomes an Ident value.
          v.Kind = base::TValueKind::Boolean;
          v.Boolean = word == "True";
        } else {
          v.Kind = base::TValueKind::Ident;
          v.Text = word;
        }
        break;
      }
      default:
        Fail("expected a value for " + p.Name);
    }
    return p;
  }

  TImageSource ParseImageSource(const std::string& function) {
    TImageSource source;
    // Steps over the opening parenthesis that the caller has seen but not consumed.
    Advance();
    if (function == "palette") {
      source.Kind = TImageSource::TKind::Palette;
    } else if (function == "images") {
      source.Kind = TImageSource::TKind::Folder;
      source.Folder = Expect(TTokenKind::String, "a folder name");
      Expect(TTokenKind::Comma, "',' after the folder name");
      // The range is tested on the 64-bit value, before the cast to int below, so the count cannot
      // be cut off. Zero images are allowed.
      if (FToken.Kind != TTokenKind::Integer || FToken.Integer < 0 || FToken.Integer > 100000)
        Fail("expected the number of images");
      source.Count = static_cast<int>(FToken.Integer);
      Advance();
    } else {
      Fail("unknown image source " + function + "()");
    }
    Expect(TTokenKind::RParen, "')'");
    return source;
  }

  TLexer FLexer;
  TToken FToken;
};

}  // namespace

TDescriptionComponent ParseDescription(std::string_view text, const std::string& fileName) {
  // The parser is a temporary that ends with this call, so its references to the text and the file
  // name need to hold no longer than that.
  return TParser(text, fileName).ParseRoot();
}

}  // namespace formc
