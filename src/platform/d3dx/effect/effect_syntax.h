// The effect syntax around an effect file's HLSL: texture and sampler
// declarations with their sampler_state blocks, annotations, techniques with
// their passes and state assignments, and the globals with their default
// values. ParseEffectSyntax reads all of it and hands back the HLSL that is
// left, with every effect construct overwritten by spaces (newlines kept), so
// the shader compiler's line and column numbers still point into the file.
#pragma once

#include "platform/d3d9/d3d9_types.h"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace rd::fx {

// A place in the source: 1-based line and column.
struct SourcePos {
    int line = 1;
    int column = 1;
};

struct Diagnostic {
    SourcePos pos;
    std::string message;
};

// Where a line lies among the #if blocks around it: (block, branch) of each
// open block, outermost first; the branch counts the #elif/#else before it.
using ConditionPath = std::vector<std::pair<int, int>>;

// False when a and b lie in different branches of one #if block, so that no
// choice of macros compiles both.
bool CanBothBeCompiled(const ConditionPath& a, const ConditionPath& b);

// "file(12): error: message", the shape the effect compiler's messages take.
std::string FormatDiagnostic(std::string_view fileName, const Diagnostic& diagnostic);

enum class BaseType { Float, Int, Bool, Texture, Sampler, String, Other };

// `< float UIMin = 0.0; string UIName = "Roughness"; >`
struct Annotation {
    std::string type;
    std::string name;
    std::string text;           // a string annotation's value
    std::vector<float> numbers; // a numeric annotation's values
    SourcePos pos;
};

// A global variable, texture or sampler declared at file scope.
struct Variable {
    std::string name;
    std::string typeName; // as written: "float4x4", "texture", "sampler2D"
    BaseType base = BaseType::Other;
    int rows = 1; // 1 for scalars and vectors
    int cols = 1;
    int arraySize = 0;   // 0: not an array
    bool uniform = true; // false for static and const globals
    std::string semantic;
    std::vector<float> defaults; // literal initializer values in source order, row by row
    std::vector<Annotation> annotations;
    bool rowMajor = false; // declared row_major: a matrix takes one register per row
    ConditionPath condition;
    SourcePos pos;
};

struct Sampler {
    std::string name;
    std::string typeName;
    std::string texture;   // the texture parameter that `Texture = <name>` names
    int registerSlot = -1; // from `: register(sN)`, -1 when not given
    std::vector<std::pair<D3DSAMPLERSTATETYPE, DWORD>> states;
    SourcePos pos;
};

struct ShaderBinding {
    bool present = false; // an assignment was written (NULL leaves entry empty)
    std::string profile;  // "vs_2_0"
    std::string entry;    // "VS"
    SourcePos pos;
};

struct Pass {
    std::string name;
    std::vector<Annotation> annotations;
    ShaderBinding vertexShader;
    ShaderBinding pixelShader;
    std::vector<std::pair<D3DRENDERSTATETYPE, DWORD>> renderStates;
    SourcePos pos;
};

struct Technique {
    std::string name;
    std::vector<Annotation> annotations;
    std::vector<Pass> passes;
    SourcePos pos;
};

// `#include "header"` or `#include <header>`.
struct IncludeDirective {
    std::string header;
    ConditionPath condition;
    SourcePos pos;
};

// `#define NAME body` or `#define NAME(a, b) body`.
struct MacroDefinition {
    std::string name;
    bool functionLike = false;
    std::vector<std::string> parameters;
    std::string body;
    SourcePos bodyPos;
    SourcePos pos;
};

// The D3D9 shader profiles an effect may name, with their float constant
// registers (c0…cN-1) as Direct3D 9 documents them; 0 for a name that is no
// profile of that stage.
int ProfileConstantRegisters(std::string_view profile, bool vertex);

struct EffectSyntax {
    std::string hlsl;                // the source with the effect constructs blanked out
    std::vector<Variable> variables; // globals, textures and samplers in declaration order
    std::vector<Sampler> samplers;
    std::vector<Technique> techniques;
    std::vector<std::string> functions; // names of the functions defined or declared
    std::vector<IncludeDirective> includes;
    std::vector<MacroDefinition> macros;
};

// Parses the effect constructs of source. On failure returns false with at
// least one diagnostic; out is then incomplete.
bool ParseEffectSyntax(std::string_view source, EffectSyntax* out, std::vector<Diagnostic>* errors);

} // namespace rd::fx
