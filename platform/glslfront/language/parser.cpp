// The parser's token handling, and which words may be names.
#include "language/parser.h"

#include <algorithm>

namespace k17::glsl {
namespace {

constexpr size_t kLongestName = 1024;

// Keywords other than type names, and the words reserved for later versions.
constexpr std::string_view kReservedWords[] = {"asm",
                                               "attribute",
                                               "break",
                                               "cast",
                                               "class",
                                               "const",
                                               "continue",
                                               "default",
                                               "discard",
                                               "do",
                                               "double",
                                               "dvec2",
                                               "dvec3",
                                               "dvec4",
                                               "else",
                                               "enum",
                                               "extern",
                                               "external",
                                               "false",
                                               "fixed",
                                               "flat",
                                               "for",
                                               "fvec2",
                                               "fvec3",
                                               "fvec4",
                                               "goto",
                                               "half",
                                               "highp",
                                               "hvec2",
                                               "hvec3",
                                               "hvec4",
                                               "if",
                                               "in",
                                               "inline",
                                               "inout",
                                               "input",
                                               "interface",
                                               "invariant",
                                               "long",
                                               "lowp",
                                               "mediump",
                                               "namespace",
                                               "noinline",
                                               "out",
                                               "output",
                                               "packed",
                                               "precision",
                                               "public",
                                               "return",
                                               "sampler1D",
                                               "sampler1DShadow",
                                               "sampler2DRect",
                                               "sampler2DRectShadow",
                                               "sampler2DShadow",
                                               "sampler3D",
                                               "sampler3DRect",
                                               "short",
                                               "sizeof",
                                               "static",
                                               "struct",
                                               "superp",
                                               "switch",
                                               "template",
                                               "this",
                                               "true",
                                               "typedef",
                                               "uniform",
                                               "union",
                                               "unsigned",
                                               "using",
                                               "varying",
                                               "volatile",
                                               "while"};
static_assert(std::ranges::is_sorted(kReservedWords));

const NamedType* type_keyword(std::string_view word) {
    for (const NamedType& named : named_types()) {
        if (named.name == word && !named.type.is_yuv_sampler()) return &named;
    }
    return nullptr;
}

}  // namespace

Parser::Parser(const Tokens& tokens, Shader& shader)
    : tokens_(tokens), shader_(shader), scopes_(shader), build_(shader) {}

void Parser::parse_shader() {
    // Globals get their first values from Variable::value, so these statements are never run.
    Statement& globals = new_statement(StatementKind::Block);
    do {
        declaration(globals);
    } while (peek().kind != TokenKind::End);

    const Variable* color = shader_.find(Special::FragColor);
    if (color && color->assigned && shader_.find(Special::FragData)->assigned) {
        fail(peek().at, "a shader cannot write both gl_FragColor and gl_FragData");
    }
}

const Token& Parser::peek(size_t ahead) const {
    return tokens_[std::min(position_ + ahead, tokens_.size() - 1)];
}

const Token& Parser::take() {
    if (peek().kind == TokenKind::End) fail_unexpected();
    return tokens_[position_++];
}

bool Parser::accept(std::string_view text) {
    if (!peek().is(text)) return false;
    ++position_;
    return true;
}

void Parser::expect(std::string_view text) {
    if (!accept(text)) fail(peek().at, "expected " + quote(text) + " before " + quote(peek().text));
}

void Parser::fail_unexpected() const {
    const Token& token = peek();
    if (token.kind == TokenKind::Invalid) fail(token.at, "invalid character");
    fail(token.at, "unexpected " + quote(token.text));
}

bool Parser::is_identifier(const Token& token) const {
    return token.kind == TokenKind::Identifier && !type_keyword(token.text) &&
           !std::ranges::binary_search(kReservedWords, token.text);
}

const Token& Parser::identifier() {
    if (!is_identifier(peek())) fail_unexpected();
    return take();
}

const Token& Parser::new_name() {
    const Token& name = identifier();
    if (name.text.starts_with("gl_") || name.text.find("__") != std::string_view::npos) {
        fail(name.at, "the name " + quote(name.text) + " is reserved");
    }
    if (name.text.size() > kLongestName) fail(name.at, "the name is too long");
    return name;
}

std::optional<Type> Parser::named_type(const Token& token) const {
    if (token.kind != TokenKind::Identifier) return std::nullopt;
    if (const NamedType* named = type_keyword(token.text)) {
        if (named->type.basic == Basic::Sampler3D && !shader_.dialect.has(Extension::Texture3D)) {
            fail(token.at, "'sampler3D' needs the extension GL_OES_texture_3D");
        }
        return named->type;
    }
    const Symbol* symbol = scopes_.find(token.text);
    return symbol && symbol->is_type() ? std::optional(symbol->type) : std::nullopt;
}

}  // namespace k17::glsl
