/*
 * A strict recursive-descent JSON reader for tests. CParser walks a borrowed text with a single
 * position. Value looks at the next non-space character and descends into an object, array,
 * string, literal or integer, each of which consumes exactly its own text. Document then requires
 * that only whitespace is left. Faults found by the parser throw std::runtime_error through Fail,
 * naming the position reached. CJsonValue keeps object members in document order and looks them up
 * by linear search.
 */
#include "tests/cli/JsonReader.h"

#include <stdexcept>
#include <utility>

namespace {

class CParser {
public:
    explicit CParser(const std::string& text) : m_text(text) {}

    CJsonValue Document() {
        CJsonValue value = Value();
        SkipSpace();
        // Whatever Value left unconsumed must be whitespace: "1.5" stops after the 1 and fails
        // here on ".5".
        if (m_nPos != m_text.size())
            Fail("text after the document");
        return value;
    }

private:
    // The message ends with the byte offset reached, such as "JSON: unexpected end at 7".
    [[noreturn]] void Fail(const std::string& strWhy) const {
        throw std::runtime_error(std::string("JSON: ") + strWhy + std::string(" at ") +
                                 std::to_string(m_nPos));
    }
    void SkipSpace() {
        while (m_nPos < m_text.size() && (m_text[m_nPos] == ' ' || m_text[m_nPos] == '\n' ||
                                          m_text[m_nPos] == '\r' || m_text[m_nPos] == '\t'))
            ++m_nPos;
    }
    // Skips whitespace first, so callers see the next significant character; at the end of the
    // text it fails instead of returning a sentinel.
    char Peek() {
        SkipSpace();
        if (m_nPos >= m_text.size())
            Fail("unexpected end");
        return m_text[m_nPos];
    }
    void Expect(char ch) {
        if (Peek() != ch)
            Fail(std::string("expected '") + ch + "'");
        ++m_nPos;
    }
    // Matches only at the current position, with no whitespace skip and no check of the following
    // byte; a text too short to hold the word just fails to compare. Callers reach it after Peek
    // has skipped space.
    bool TakeWord(const char* pszWord) {
        const std::string word(pszWord);
        if (m_text.compare(m_nPos, word.size(), word) != 0)
            return false;
        m_nPos += word.size();
        return true;
    }

    CJsonValue Value() {
        CJsonValue value;
        // The first significant character picks the kind; anything that is not a structure, a
        // string or a literal is tried as a number.
        const char ch = Peek();
        if (ch == '{') {
            value.kind = CJsonValue::EKind::Object;
            ++m_nPos;
            if (Peek() == '}') {
                ++m_nPos;
                return value;
            }
            for (;;) {
                // A trailing comma fails here because a key must follow it: {"a":1,} stops at the
                // closing brace.
                if (Peek() != '"')
                    Fail("expected a key");
                std::string strKey = String();
                Expect(':');
                // Members are appended in order, and a duplicated key is kept each time;
                // operator[] later returns the first.
                value.members.push_back(CJsonMember{std::move(strKey), Value()});
                if (Peek() == ',') {
                    ++m_nPos;
                    continue;
                }
                Expect('}');
                return value;
            }
        }
        if (ch == '[') {
            value.kind = CJsonValue::EKind::Array;
            ++m_nPos;
            if (Peek() == ']') {
                ++m_nPos;
                return value;
            }
            for (;;) {
                // After a trailing comma Value meets ']' and fails in Number as a bad value.
                value.items.push_back(Value());
                if (Peek() == ',') {
                    ++m_nPos;
                    continue;
                }
                Expect(']');
                return value;
            }
        }
        if (ch == '"') {
            value.kind = CJsonValue::EKind::String;
            value.strValue = String();
            return value;
        }
        if (TakeWord("true")) {
            value.kind = CJsonValue::EKind::Bool;
            value.bValue = true;
            return value;
        }
        if (TakeWord("false")) {
            // bValue already defaults to false.
            value.kind = CJsonValue::EKind::Bool;
            return value;
        }
        // A fresh CJsonValue is already Null, so null needs nothing set.
        if (TakeWord("null"))
            return value;
        return Number();
    }

    CJsonValue Number() {
        CJsonValue value;
        value.kind = CJsonValue::EKind::Number;
        const std::size_t nStart = m_nPos;
        // Number is reached only after Peek found a character, so this index is in range.
        if (m_text[m_nPos] == '-')
            ++m_nPos;
        if (m_nPos >= m_text.size() || m_text[m_nPos] < '0' || m_text[m_nPos] > '9')
            Fail("bad value");
        // A 0 followed by a digit is refused, as in "01"; "0" and "-0" pass.
        if (m_text[m_nPos] == '0' && m_nPos + 1 < m_text.size() && m_text[m_nPos + 1] >= '0' &&
            m_text[m_nPos + 1] <= '9')
            Fail("leading zero");
        // Only digits are taken; a fraction or exponent is left behind, to be refused as trailing
        // text or a missing separator.
        while (m_nPos < m_text.size() && m_text[m_nPos] >= '0' && m_text[m_nPos] <= '9')
            ++m_nPos;
        // stoll sees only the sign and digits, so "-12" gives -12.
        value.nValue = std::stoll(m_text.substr(nStart, m_nPos - nStart));
        return value;
    }

    unsigned Hex4() {
        // Checks that all four digits are present before reading any of them.
        if (m_nPos + 4 > m_text.size())
            Fail("short \\u escape");
        unsigned n = 0;
        for (int i = 0; i < 4; ++i) {
            const char c = m_text[m_nPos++];
            // Each digit shifts the value left by 4 bits: "00e9" gives 0xE9.
            n <<= 4;
            if (c >= '0' && c <= '9')
                n |= static_cast<unsigned>(c - '0');
            else if (c >= 'a' && c <= 'f')
                n |= static_cast<unsigned>(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F')
                n |= static_cast<unsigned>(c - 'A' + 10);
            else
                Fail("bad \\u escape");
        }
        return n;
    }

    // Encodes a code point in 1 to 4 UTF-8 bytes chosen by its range; 0xE9 becomes 0xC3 0xA9.
    static void AppendUtf8(std::string& out, unsigned cp) {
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

    std::string String() {
        Expect('"');
        std::string out;
        for (;;) {
            if (m_nPos >= m_text.size())
                Fail("unterminated string");
            const char ch = m_text[m_nPos++];
            if (ch == '"')
                return out;
            // Bytes below 0x20 must be escaped; bytes of 0x80 and above are copied unchanged, with
            // no UTF-8 check.
            if (static_cast<unsigned char>(ch) < 0x20)
                Fail("raw control character in a string");
            if (ch != '\\') {
                out += ch;
                continue;
            }
            if (m_nPos >= m_text.size())
                Fail("unterminated escape");
            const char esc = m_text[m_nPos++];
            switch (esc) {
            case '"':
            case '\\':
            case '/':
                out += esc;
                break;
            case 'b':
                out += '\b';
                break;
            case 'f':
                out += '\f';
                break;
            case 'n':
                out += '\n';
                break;
            case 'r':
                out += '\r';
                break;
            case 't':
                out += '\t';
                break;
            case 'u': {
                unsigned cp = Hex4();
                if (cp >= 0xD800 && cp <= 0xDBFF) {
                    if (!TakeWord("\\u"))
                        Fail("lone high surrogate");
                    const unsigned low = Hex4();
                    if (low < 0xDC00 || low > 0xDFFF)
                        Fail("bad low surrogate");
                    cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
                    Fail("lone low surrogate");
                }
                AppendUtf8(out, cp);
                break;
            }
            default:
                Fail("bad escape");
            }
        }
    }

    // A reference, not a copy, so the text must outlive the parser; ParseJson keeps it alive by
    // parsing within one call.
    const std::string& m_text;
    std::size_t m_nPos = 0;
};

} // namespace

// Returns the first member with the key in document order; a missing key throws instead of giving
// a null value.
const CJsonValue& CJsonValue::operator[](const std::string& strKey) const {
    if (kind != EKind::Object)
        throw std::runtime_error("JSON: not an object");
    for (const auto& [strName, value] : members)
        if (strName == strKey)
            return value;
    throw std::runtime_error(std::string("JSON: no member ") + strKey);
}

// Does not check the kind: a value that is not an object has no members, so it answers false.
bool CJsonValue::Has(const std::string& strKey) const {
    for (const auto& member : members)
        if (member.strKey == strKey)
            return true;
    return false;
}

CJsonValue ParseJson(const std::string& strText) {
    return CParser(strText).Document();
}
