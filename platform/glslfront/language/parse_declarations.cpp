// Declarations of variables, structures, functions, default precisions and invariance.
#include <algorithm>

#include "language/builtins.h"
#include "language/parser.h"

namespace k17::glsl {
namespace {

constexpr int kMaxStructureDepth = 16;
// These bound searches that are linear.
constexpr size_t kMaxFields = 1024;
constexpr size_t kMaxOverloads = 1024;
constexpr size_t kMaxGlobals = 4096;

constexpr std::string_view kDeclarationWords[] = {"const",     "attribute", "uniform",   "varying",
                                                  "invariant", "flat",      "precision", "lowp",
                                                  "mediump",   "highp",     "struct"};

bool takes_precision(const Type& type) {
    return type.basic == Basic::Float || type.basic == Basic::Int || type.is_sampler();
}

bool can_be_invariant(const Variable& variable) {
    return variable.storage == Storage::Varying || variable.storage == Storage::Output ||
           (variable.storage == Storage::Input && variable.special != Special::FrontFacing);
}

void check_size(float components, Location at) {
    if (components > kMaxComponents) fail(at, "the type is too large");
}

bool same_qualifiers(const Variable* a, const Variable* b) {
    return a->direction == b->direction && a->storage == b->storage;
}

}  // namespace

bool Parser::at_declaration() const {
    return std::ranges::count(kDeclarationWords, peek().text) != 0 ||
           (named_type(peek()) && !peek(1).is("("));
}

// Adds a statement to `block` for each variable.
void Parser::declaration(Statement& block) {
    if (accept("precision")) return precision_declaration();
    if (peek().is("invariant") && is_identifier(peek(1))) return invariant_declaration();

    const Qualifiers qualified = qualifiers();
    const TypeSpecifier specifier = type_specifier();
    if (accept(";")) return;
    if (peek(1).is("(")) {
        if (qualified.storage != Storage::Plain)
            fail(specifier.at, "a function cannot be qualified");
        return function(specifier);
    }
    do {
        block.children.push_back(&declarator(qualified, specifier));
    } while (accept(","));
    expect(";");
}

void Parser::precision_declaration() {
    const TypeSpecifier specifier = type_specifier();
    const Type& type = specifier.type;
    if (specifier.precision == Precision::None) fail(specifier.at, "expected a precision");
    if (type != kFloat && type != kInt && !type.is_sampler()) {
        fail(specifier.at, quote(type.name()) + " cannot have a default precision");
    }
    scopes_.default_precision(type.basic) = specifier.precision;
    expect(";");
}

void Parser::invariant_declaration() {
    const Location at = take().at;
    if (!scopes_.at_global_level()) fail(at, "'invariant' is allowed only outside functions");
    do {
        const Token& name = identifier();
        const Symbol* symbol = scopes_.find(name.text);
        if (!symbol || !symbol->variable || !can_be_invariant(*symbol->variable)) {
            fail(name.at, quote(name.text) + " cannot be made invariant");
        }
        if (symbol->variable->referenced) {
            fail(name.at, quote(name.text) + " is made invariant after its first use");
        }
        symbol->variable->invariant = true;
    } while (accept(","));
    expect(";");
}

Parser::Qualifiers Parser::qualifiers() {
    Qualifiers result;
    result.invariant = accept("invariant");
    result.flat = shader_.dialect.flat_varyings && accept("flat");
    if (result.invariant || result.flat) {
        expect("varying");
        result.storage = Storage::Varying;
    } else if (accept("varying")) {
        result.storage = Storage::Varying;
    } else if (accept("const")) {
        result.storage = Storage::Const;
    } else if (accept("attribute")) {
        result.storage = Storage::Attribute;
    } else if (accept("uniform")) {
        result.storage = Storage::Uniform;
        // The standard gives a bool no precision, but the ES 1.1 driver's programs declare one so.
        if (peek().is("lowp") && peek(1).is("bool")) take();
    }
    return result;
}

Precision Parser::precision_qualifier() {
    if (accept("lowp")) return Precision::Low;
    if (accept("mediump")) return Precision::Medium;
    if (accept("highp")) return Precision::High;
    return Precision::None;
}

Parser::TypeSpecifier Parser::type_specifier() {
    TypeSpecifier specifier{.precision = precision_qualifier(), .at = peek().at};
    if (peek().is("struct")) {
        specifier.type = structure();
    } else if (const std::optional<Type> type = named_type(peek())) {
        take();
        specifier.type = *type;
    } else {
        fail_unexpected();
    }
    if (specifier.precision != Precision::None && !takes_precision(specifier.type)) {
        fail(specifier.at, quote(specifier.type.name()) + " cannot have a precision");
    }
    if (specifier.type.basic == Basic::Sampler3D) {
        shader_.dialect.note_use(Extension::Texture3D, specifier.at);
    }
    return specifier;
}

// Everything is computed at full precision; this matters only to the language's rules.
Precision Parser::effective_precision(const TypeSpecifier& specifier) {
    if (specifier.precision != Precision::None || !takes_precision(specifier.type)) {
        return specifier.precision;
    }
    const Precision precision = scopes_.default_precision(specifier.type.basic);
    if (precision == Precision::None) {
        fail(specifier.at, "no precision is given for " + quote(specifier.type.name()));
    }
    return precision;
}

Type Parser::structure() {
    const Location at = take().at;
    Structure& structure = shader_.structures.emplace_back();
    if (!peek().is("{")) structure.name = new_name().text;
    expect("{");
    do {
        structure_fields(structure);
    } while (!accept("}"));

    if (structure.depth > kMaxStructureDepth) fail(at, "structures are nested too deeply");
    if (!structure.name.empty()) scopes_.declare(structure.name, {.type = structure.type()}, at);
    return structure.type();
}

void Parser::structure_fields(Structure& structure) {
    if (peek().is("struct") || peek(1).is("struct")) {
        fail(peek().at, "a structure cannot be defined inside another");
    }
    const TypeSpecifier specifier = type_specifier();
    if (specifier.type == kVoid) fail(specifier.at, "a field cannot be void");
    do {
        const Token& name = new_name();
        if (structure.find(name.text)) fail(name.at, "duplicate field " + quote(name.text));
        if (structure.fields.size() == kMaxFields) fail(name.at, "too many fields");
        structure.add(name.text, array_suffix(specifier.type), effective_precision(specifier));
        check_size(static_cast<float>(structure.components), name.at);
    } while (accept(","));
    expect(";");
}

Type Parser::array_suffix(Type element) {
    const Location at = peek().at;
    if (!accept("[")) return element;
    const Node size = conditional();
    expect("]");
    if (!size->is_constant() || size->type != kInt)
        fail(at, "an array size must be a constant int");
    if (!(size->constant[0] >= 1)) fail(at, "an array size must be positive");
    check_size(size->constant[0] * static_cast<float>(element.components()), at);
    element.array_size = static_cast<int>(size->constant[0]);
    return element;
}

void Parser::check_storage(const Variable& variable, Location at) const {
    const Type& type = variable.type;
    const Storage storage = variable.storage;
    if (!variable.global && storage != Storage::Plain && storage != Storage::Const) {
        fail(at, "attributes, uniforms and varyings must be declared outside functions");
    }
    if (type.contains_sampler() && storage != Storage::Uniform) {
        fail(at, "a sampler must be a uniform or a parameter");
    }
    if (storage == Storage::Attribute && stage() != Stage::Vertex) {
        fail(at, "only a vertex shader has attributes");
    }
    if (storage == Storage::Attribute && (type.basic != Basic::Float || type.is_array())) {
        fail(at, "an attribute cannot be " + quote(type.name()));
    }
    if (storage == Storage::Varying && type.basic != Basic::Float) {
        fail(at, "a varying cannot be " + quote(type.name()));
    }
}

Parser::Node Parser::initialiser(Variable& variable, Location at) {
    const bool constant = variable.storage == Storage::Const;
    if (!accept("=")) {
        if (constant) fail(at, "the constant " + quote(variable.name) + " needs a value");
        return nullptr;
    }
    if ((!constant && variable.storage != Storage::Plain) || variable.type.contains_array()) {
        fail(at, quote(variable.name) + " cannot have an initialiser");
    }
    const Node value = assignment();
    if (value->type != variable.type) {
        fail(at, "cannot initialise " + quote(variable.type.name()) + " with " +
                     quote(value->type.name()));
    }
    if (constant || variable.global) {
        if (!value->is_constant()) {
            fail(at, "the initialiser of " + quote(variable.name) + " must be constant");
        }
        variable.value = value;
    }
    return value;
}

Statement& Parser::declarator(const Qualifiers& qualifiers, const TypeSpecifier& specifier) {
    Statement& statement = new_statement(StatementKind::Declare);
    const Token& name = new_name();
    if (specifier.type == kVoid) fail(name.at, "a variable cannot be void");
    Variable& variable =
        shader_.variables.emplace_back(Variable{.name = std::string(name.text),
                                                .type = array_suffix(specifier.type),
                                                .precision = effective_precision(specifier),
                                                .storage = qualifiers.storage,
                                                .global = scopes_.at_global_level(),
                                                .invariant = qualifiers.invariant,
                                                .flat = qualifiers.flat});
    check_storage(variable, name.at);
    statement.variable = &variable;
    statement.expression = initialiser(variable, name.at);

    // Only now: inside its own initialiser the name still has its outer meaning.
    scopes_.declare(variable.name, {.variable = &variable}, name.at);
    if (variable.global) shader_.globals.push_back(&variable);
    if (shader_.globals.size() > kMaxGlobals) fail(name.at, "too many global variables");
    return statement;
}

Variable* Parser::parameter() {
    Variable& variable = shader_.variables.emplace_back();
    if (accept("const")) variable.storage = Storage::Const;
    if (accept("out")) {
        variable.direction = Direction::Out;
    } else if (accept("inout")) {
        variable.direction = Direction::InOut;
    } else {
        accept("in");
    }
    const TypeSpecifier specifier = type_specifier();
    if (specifier.type == kVoid) fail(specifier.at, "a parameter cannot be void");
    if (variable.direction != Direction::In &&
        (variable.storage == Storage::Const || specifier.type.contains_sampler())) {
        fail(specifier.at, "a constant or a sampler cannot be an output parameter");
    }
    if (peek().kind == TokenKind::Identifier) variable.name = new_name().text;
    variable.type = array_suffix(specifier.type);
    variable.precision = effective_precision(specifier);
    if (!variable.name.empty())
        scopes_.declare(variable.name, {.variable = &variable}, specifier.at);
    return &variable;
}

// Finds the earlier declaration of this overload, or makes the first.
Function& Parser::declare_function(const Token& name, const Type& result,
                                   const std::vector<Variable*>& parameters) {
    std::vector<Type> types;
    for (const Variable* parameter : parameters) types.push_back(parameter->type);
    if (find_builtin(name.text, types, shader_.dialect)) {
        fail(name.at, "the built-in function " + quote(name.text) + " cannot be redeclared");
    }
    if (name.is("main") && (result != kVoid || !parameters.empty())) {
        fail(name.at, "main must be declared 'void main()'");
    }

    std::vector<Function*>& overloads = scopes_.overloads(name.text, name.at);
    if (Function* earlier = find_overload(overloads, types)) {
        if (earlier->result != result ||
            !std::ranges::equal(earlier->parameters, parameters, same_qualifiers)) {
            fail(name.at, quote(name.text) + " does not match its earlier declaration");
        }
        return *earlier;
    }
    if (overloads.size() == kMaxOverloads) fail(name.at, "too many overloads");
    shader_.functions.push_back({.name = std::string(name.text),
                                 .at = name.at,
                                 .result = result,
                                 .parameters = parameters});
    return *overloads.emplace_back(&shader_.functions.back());
}

void Parser::function(const TypeSpecifier& result) {
    const Token& name = new_name();
    if (!scopes_.at_global_level()) fail(name.at, "a function cannot be declared inside another");
    if (result.type.contains_array() || result.type.contains_sampler()) {
        fail(name.at, "a function cannot return " + quote(result.type.name()));
    }
    effective_precision(result);

    const Scopes::Nested parameter_scope(scopes_);
    std::vector<Variable*> parameters;
    expect("(");
    if (peek().is("void") && peek(1).is(")")) take();
    if (!peek().is(")")) {
        do {
            parameters.push_back(parameter());
        } while (accept(","));
    }
    expect(")");

    Function& function = declare_function(name, result.type, parameters);
    if (accept(";")) {
        if (function.has_prototype) fail(name.at, quote(name.text) + " already has a prototype");
        function.has_prototype = true;
        return;
    }
    if (function.body) fail(name.at, quote(name.text) + " is already defined");
    function.parameters = parameters;
    function_body(function);
}

void Parser::function_body(Function& function) {
    function_ = &function;
    seen_return_ = false;
    const Scopes::Nested body_scope(scopes_);
    function.body = block();
    function_ = nullptr;
    if (function.result != kVoid && !seen_return_) {
        fail(function.body->at, quote(function.name) + " does not return a value");
    }
    if (function.name == "main") shader_.main = &function;
}

}  // namespace k17::glsl
