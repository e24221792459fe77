// ID3DXEffect: the effect built from its files (effect_source.h), checked
// (effect_checks.h), compiled in the compile worker (effect_worker.h) and
// made into device shaders; then its parameters and passes.
//
// Index of this file:
// [SECTION] The effect object: IUnknown, handles, passes, parameters, device
// [SECTION] Building: files, checks, compile worker, layouts, passes
// [SECTION] Parameters
// [SECTION] Passes

#include "platform/d3dx/effect/effect.h"

#include "platform/d3d9/refusal.h"
#include "platform/d3dx/effect/effect_checks.h"
#include "platform/d3dx/effect/effect_compiler.h"
#include "platform/d3dx/effect/effect_source.h"
#include "platform/d3dx/effect/effect_syntax.h"
#include "platform/d3dx/effect/effect_worker.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <set>

using rd::d3d9::Refusal;
using rd::d3d9::Refuse;

namespace rd::fx {
namespace {

// Returned for faults in the effect's own text: loading, checks, compile, layout and sampler
// textures. When the device refuses a shader, its own HRESULT is passed on instead.
constexpr HRESULT kInvalidData = D3DXERR_INVALIDDATA;

// Clearing the pointer makes a second call do nothing. DropSavedState depends on that, since it
// runs before a save, after a restore, on device loss and in the destructor.
template <typename T> void ReleaseAndClear(T*& object) {
    if (object) {
        object->Release();
        object = nullptr;
    }
}

// Lives behind a unique_ptr in parameters_, so neither the object nor its name moves while the
// vector grows. Handles point at the characters of the name, and sampler bindings point at the
// object.
struct Parameter {
    std::string name; // its handle is name.c_str()
    BaseType base = BaseType::Other;
    int rows = 1;
    int cols = 1;
    int elements = 1;         // array elements, 1 for a plain value
    // Int and bool parameters are kept as floats here too and converted only by Encode. It is
    // empty for textures. In a float4x4 array, element 1, row 2, column 3 is at 1*16 + 2*4 + 3 =
    // 27.
    std::vector<float> value; // rows × cols × elements, HLSL element order
    // Set by Build when the compiled globals contain a member of this name. While false, the Set
    // calls still store the value and the Get calls return it, but it does not go to the device.
    bool inRegisters = false;
    // Meaningful only while inRegisters is true.
    ConstantMember layout;
    // Holds one reference, taken in SetTexture and given up when it is replaced, when the device
    // is lost or when the effect is destroyed.
    IDirect3DBaseTexture9* texture = nullptr;
};

struct SamplerBinding {
    DWORD slot = 0;
    // Points into parameters_, which is complete before any pass is made. The texture itself is
    // looked up at each use, so a later SetTexture needs no change here.
    const Parameter* texture = nullptr; // nullptr when the sampler names none
    std::vector<std::pair<D3DSAMPLERSTATETYPE, DWORD>> states;
};

// The two flags say whether the pass mentions a stage at all. A flag set with a null shader makes
// BeginPass set null on the device, while a clear flag leaves the device's current shader in
// place.
struct PassObject {
    std::string name;
    bool setsVertexShader = false;
    bool setsPixelShader = false;
    IDirect3DVertexShader9* vertexShader = nullptr;
    IDirect3DPixelShader9* pixelShader = nullptr;
    std::vector<std::pair<D3DRENDERSTATETYPE, DWORD>> renderStates;
    std::vector<SamplerBinding> samplers;
};

// The device state a technique's passes change, each item once, worked out
// when the effect is made so that Begin only reads it.
struct StateList {
    // Covers both stages together: a technique that sets only a vertex shader still has both
    // shaders saved and restored.
    bool shaders = false;
    std::vector<D3DRENDERSTATETYPE> renderStates;
    std::vector<DWORD> samplerSlots; // their textures
    std::vector<std::pair<DWORD, D3DSAMPLERSTATETYPE>> samplerStates;
};

// Stored by value in techniques_, so the vector must not reallocate once a name has been given out
// as a handle or current_ has been set.
struct TechniqueObject {
    std::string name; // its handle is name.c_str()
    std::vector<PassObject> passes;
    StateList changes;
};

// What Begin found on the device, for End to put back. Emptied, never
// replaced, so that a steady Begin/End reuses its storage.
struct SavedState {
    // Tells "saved, and there was no shader" from "not saved", which the null pointers alone
    // cannot.
    bool shaders = false;
    IDirect3DVertexShader9* vertexShader = nullptr;
    IDirect3DPixelShader9* pixelShader = nullptr;
    std::vector<std::pair<D3DRENDERSTATETYPE, DWORD>> renderStates;
    // Each entry owns the reference that GetTexture returned. A null entry means the slot was
    // empty, and restoring it empties the slot again.
    std::vector<std::pair<DWORD, IDirect3DBaseTexture9*>> textures;
    struct SamplerState {
        DWORD slot = 0;
        D3DSAMPLERSTATETYPE state{};
        DWORD value = 0;
    };
    std::vector<SamplerState> samplerStates;
};

// [SECTION] The effect object

class Effect final : public ID3DXEffect {
public:
    // The effect keeps its device alive; the destructor gives this reference back.
    explicit Effect(IDirect3DDevice9* device) : device_(device) { device_->AddRef(); }
    // An effect that is never made: Build reads and checks the file as
    // always and sends its compile to the server ahead, then stops.
    struct PrefetchOnly {};
    // With no device, this object may only go as far as CompileStages, which stops Build before
    // MakePass would use device_.
    explicit Effect(PrefetchOnly) : device_(nullptr), prefetchOnly_(true) {}

    // Runs once, on a new object. After a failure the object is incomplete but can be destroyed:
    // the shaders made so far already sit where the destructor looks for them.
    HRESULT Build(std::string_view fileName, std::string_view source,
                  std::vector<std::string>* messages);

    // [SECTION] IUnknown
    ULONG AddRef() override { return ++refCount_; }
    ULONG Release() override {
        // The count is copied first because refCount_ is gone after delete.
        ULONG count = --refCount_;
        if (count == 0) {
            delete this;
        }
        return count;
    }

    // [SECTION] Handles
    D3DXHANDLE GetTechniqueByName(LPCSTR name) override {
        const TechniqueObject* technique = name ? FindTechniqueByName(name) : nullptr;
        // The handle is the address of the stored name, so it is good only while the effect lives.
        // It can also be read as plain text.
        return technique ? technique->name.c_str() : nullptr;
    }
    D3DXHANDLE GetParameterByName(D3DXHANDLE parent, LPCSTR name) override {
        if (parent || !name) {
            return nullptr; // no structures or nested parameters here
        }
        for (const std::unique_ptr<Parameter>& parameter : parameters_) {
            if (parameter->name == name) {
                return parameter->name.c_str();
            }
        }
        return nullptr;
    }
    HRESULT SetTechnique(D3DXHANDLE handle) override {
        TechniqueObject* technique = FindTechnique(handle);
        // The technique cannot change between Begin and End, because activePass_ indexes its
        // passes and the state saved at Begin covers only its changes. An unknown handle is
        // reported as such even while begun.
        if (!technique || begun_) {
            return Refuse(technique ? Refusal::EffectBegun : Refusal::EffectHandleUnknown);
        }
        current_ = technique;
        return S_OK;
    }
    D3DXHANDLE GetCurrentTechnique() override {
        return current_ ? current_->name.c_str() : nullptr;
    }

    // [SECTION] Passes
    HRESULT Begin(UINT* passes, DWORD flags) override;
    HRESULT BeginPass(UINT pass) override;
    HRESULT CommitChanges() override;
    HRESULT EndPass() override;
    HRESULT Pass(UINT pass) override { return BeginPass(pass); }
    HRESULT End() override;

    // [SECTION] Parameters
    HRESULT SetMatrix(D3DXHANDLE handle, const D3DXMATRIX* matrix) override;
    HRESULT SetVector(D3DXHANDLE handle, const D3DXVECTOR4* vector) override;
    HRESULT SetFloat(D3DXHANDLE handle, float value) override;
    HRESULT GetFloat(D3DXHANDLE handle, float* value) override;
    HRESULT GetVector(D3DXHANDLE handle, D3DXVECTOR4* vector) override;
    HRESULT GetMatrix(D3DXHANDLE handle, D3DXMATRIX* matrix) override;
    HRESULT SetTexture(D3DXHANDLE handle, IDirect3DBaseTexture9* texture) override;

    // [SECTION] Device
    // Nothing of ours lives in the default pool: shaders survive a reset, and
    // Begin's saved state is read back with Get calls, not a state block.
    // What lives in video memory goes with the device's reset: textures of the
    // default pool are let go of (the caller sets them again after the reset,
    // which cannot succeed while they live), and so is the state saved at Begin.
    HRESULT OnLostDevice() override {
        for (std::unique_ptr<Parameter>& parameter : parameters_) {
            // The type check comes first because the cast below holds only for 2D textures.
            if (!parameter->texture || parameter->texture->GetType() != D3DRTYPE_TEXTURE) {
                continue;
            }
            D3DSURFACE_DESC desc{};
            auto* texture = static_cast<IDirect3DTexture9*>(parameter->texture);
            // Level 0's description tells which pool the texture is in. Textures of other pools
            // stay set.
            if (texture->GetLevelDesc(0, &desc) >= 0 && desc.Pool == D3DPOOL_DEFAULT) {
                ReleaseAndClear(parameter->texture);
            }
        }
        // begun_ is left as it is, so a caller between Begin and End must still call End, which
        // then finds nothing to put back.
        DropSavedState();
        return S_OK;
    }
    // The constants need no work here, since the next BeginPass uploads the whole shadow copy.
    HRESULT OnResetDevice() override { return S_OK; }
    HRESULT GetDevice(IDirect3DDevice9** device) override {
        if (!device) {
            return Refuse(Refusal::NullPointer);
        }
        // The caller receives its own reference and must release it.
        device_->AddRef();
        *device = device_;
        return S_OK;
    }

private:
    // Private, so that an effect can end only through Release. The device goes last, after the
    // shaders and textures that belong to it. It also serves an effect whose Build stopped part
    // way and one that has no device.
    ~Effect() override {
        DropSavedState();
        for (TechniqueObject& technique : techniques_) {
            for (PassObject& pass : technique.passes) {
                ReleaseAndClear(pass.vertexShader);
                ReleaseAndClear(pass.pixelShader);
            }
        }
        for (std::unique_ptr<Parameter>& parameter : parameters_) {
            ReleaseAndClear(parameter->texture);
        }
        ReleaseAndClear(device_);
    }

    // Matches the exact spelling, case included; the first match in file order wins.
    TechniqueObject* FindTechniqueByName(const char* name) {
        for (TechniqueObject& technique : techniques_) {
            if (technique.name == name) {
                return &technique;
            }
        }
        return nullptr;
    }
    // A handle is one we gave out or a name.
    TechniqueObject* FindTechnique(D3DXHANDLE handle) {
        if (!handle) {
            return nullptr;
        }
        // Addresses are compared first, which settles a handle given out here without comparing
        // text. Otherwise the handle is read as a name, so it must point to a terminated string.
        for (TechniqueObject& technique : techniques_) {
            if (technique.name.c_str() == handle) {
                return &technique;
            }
        }
        return FindTechniqueByName(handle);
    }
    Parameter* FindParameter(D3DXHANDLE handle) {
        if (!handle) {
            return nullptr;
        }
        // All addresses are tried before any name, so a handle given out here finds its own
        // parameter even if an earlier one has equal text.
        for (std::unique_ptr<Parameter>& parameter : parameters_) {
            if (parameter->name.c_str() == handle) {
                return parameter.get();
            }
        }
        for (std::unique_ptr<Parameter>& parameter : parameters_) {
            if (parameter->name == handle) {
                return parameter.get();
            }
        }
        return nullptr;
    }

    // True exactly for the parameters that Build gives a value array, so the Get and Set calls
    // test it before they touch value.
    bool IsNumeric(const Parameter& parameter) const {
        return parameter.base == BaseType::Float || parameter.base == BaseType::Int ||
               parameter.base == BaseType::Bool;
    }

    // Stores count values from the start of parameter's value and writes
    // them to the registers (and, in a pass, to the device).
    void Store(Parameter* parameter, const float* values, size_t count);
    void Encode(const Parameter& parameter);
    void UploadRegisters(std::uint32_t firstRegister, std::uint32_t registerCount);
    void ApplySamplerTextures(const Parameter* texture);
    void ListChanges(TechniqueObject* technique);
    void SaveState(DWORD flags);
    void RestoreState();
    void DropSavedState();

    using CompiledStages = std::map<std::pair<ShaderStage, std::string>, CompiledStage>;
    static EffectSyntax MergeSyntax(const EffectSources& sources);
    static bool CheckSources(const EffectSources& sources, const EffectSyntax& merged,
                             std::vector<std::string>* messages);
    HRESULT CompilePasses(const EffectSyntax& syntax, const ShaderSource& source,
                          std::vector<std::string>* messages);
    void AssignSamplerSlots(const EffectSyntax& syntax);
    int SamplerSlot(const std::string& name) const;
    bool ListStageJobs(const EffectSyntax& syntax, const std::string& fileName,
                       std::vector<StageJob>* jobs, std::vector<std::string>* messages);
    bool CompileStages(const ShaderSource& source, const std::vector<StageJob>& jobs,
                       CompiledStages* compiled, std::vector<std::string>* messages);
    bool AdoptLayouts(const CompiledStages& compiled, const std::string& fileName,
                      std::vector<std::string>* messages);
    bool AdoptLayout(const CompiledStage& stage, std::string_view fileName,
                     std::vector<std::string>* messages);
    HRESULT MakePass(const fx::Pass& pass, const CompiledStages& compiled,
                     const std::map<std::string, const Sampler*>& samplersByName,
                     const std::string& file, PassObject* passObject,
                     std::vector<std::string>* messages);
    void ReserveSavedState();

    // The first reference belongs to whoever called new.
    ULONG refCount_ = 1;
    // Null only in an effect made with PrefetchOnly.
    IDirect3DDevice9* device_;
    bool prefetchOnly_ = false;
    std::vector<std::unique_ptr<Parameter>> parameters_;
    std::vector<TechniqueObject> techniques_;
    // Points into techniques_. Null until Build succeeds, and never null afterwards.
    TechniqueObject* current_ = nullptr;
    bool begun_ = false;
    // Index into current_->passes, or -1 outside a pass. It is 0 or more only while begun_ is
    // true, and that is what makes the parameter setters write to the device at once.
    int activePass_ = -1;
    SavedState saved_;

    // Filled before the compile, which takes it as input. MakePass reads the same map, so shaders
    // and device agree on the slots.
    std::map<std::string, int> samplerSlots_; // sampler name to its register
    // The profile with the fewest registers that each stage is compiled for.
    struct StageProfile {
        std::string profile;
        int registers = 0;
        SourcePos pos;
    };
    std::map<std::pair<ShaderStage, std::string>, StageProfile> stageProfiles_;
    // Set by the first stage that has globals. Each later stage with globals must then match
    // layout_.
    bool haveLayout_ = false;
    std::vector<ConstantMember> layout_;
    // Ints and bools are held as their integer bits, and the upload passes all words on unchanged.
    // Four words make one register.
    std::vector<std::uint32_t> registers_; // the shadow copy, one word per float
    // Zero when no shader of the stage has globals, in which case UploadRegisters sends that stage
    // nothing.
    std::uint32_t vertexRegisters_ = 0;    // registers of each stage's globals block
    std::uint32_t pixelRegisters_ = 0;
};

// [SECTION] Building

HRESULT Effect::Build(std::string_view fileName, std::string_view source,
                      std::vector<std::string>* messages) {
    EffectSources sources;
    if (!LoadEffectSources(fileName, source, &sources, messages)) {
        return kInvalidData;
    }
    // A merged copy, so it stays whole when sources.includes is moved away further down.
    EffectSyntax syntax = MergeSyntax(sources);
    if (!CheckSources(sources, syntax, messages)) {
        return kInvalidData;
    }
    // Only uniforms become parameters, and strings and unrecognised types are left out. A texture
    // becomes a parameter without values. This must be finished before CompilePasses, where
    // samplers look up their textures by name.
    for (const Variable& variable : syntax.variables) {
        if (!variable.uniform || variable.base == BaseType::String ||
            variable.base == BaseType::Other) {
            continue;
        }
        auto parameter = std::make_unique<Parameter>();
        parameter->name = variable.name;
        parameter->base = variable.base;
        parameter->rows = variable.rows;
        parameter->cols = variable.cols;
        parameter->elements = std::max(1, variable.arraySize);
        if (IsNumeric(*parameter)) {
            // Starts at zero, then takes as many defaults as there are and as fit. A float4 with
            // the defaults 1 and 0.5 becomes 1, 0.5, 0, 0; surplus defaults are dropped.
            parameter->value.assign(
                static_cast<size_t>(parameter->rows * parameter->cols * parameter->elements), 0.0f);
            size_t count = std::min(parameter->value.size(), variable.defaults.size());
            std::copy_n(variable.defaults.begin(), count, parameter->value.begin());
        }
        parameters_.push_back(std::move(parameter));
    }
    // Everything later may count on at least one technique, as front() does at the end of Build.
    if (syntax.techniques.empty()) {
        messages->push_back(std::string(fileName) + ": error: the effect has no technique");
        return kInvalidData;
    }
    ShaderSource shaderSource;
    // Only the first file's text is handed over as the main source; the includes go along beside
    // it. The includes may be moved because the checks that needed the sources are done.
    shaderSource.hlsl = sources.files.front().syntax.hlsl;
    shaderSource.fileName = std::string(fileName);
    shaderSource.includes = std::move(sources.includes);
    HRESULT hr = CompilePasses(syntax, shaderSource, messages);
    if (FAILED(hr)) {
        return hr;
    }
    // Joins parameters to their place in the compiled globals by name. Encoding now puts the
    // declared defaults into the shadow copy, so the first BeginPass uploads them even if the
    // caller sets nothing.
    for (std::unique_ptr<Parameter>& parameter : parameters_) {
        for (const ConstantMember& member : layout_) {
            if (member.name == parameter->name && IsNumeric(*parameter)) {
                parameter->inRegisters = true;
                parameter->layout = member;
                Encode(*parameter);
            }
        }
    }
    // The first technique is current until SetTechnique picks another, so Begin works without that
    // call.
    current_ = &techniques_.front();
    return S_OK;
}

// The effect constructs of every file as one: the effect's globals,
// samplers and techniques may come from the files it includes.
EffectSyntax Effect::MergeSyntax(const EffectSources& sources) {
    EffectSyntax merged;
    // File order is kept, and it matters: AssignSamplerSlots hands out free registers in this
    // order. Macros are not merged, as CheckSources collects them from the files itself.
    for (const EffectFile& file : sources.files) {
        const EffectSyntax& syntax = file.syntax;
        merged.variables.insert(merged.variables.end(), syntax.variables.begin(),
                                syntax.variables.end());
        merged.samplers.insert(merged.samplers.end(), syntax.samplers.begin(),
                               syntax.samplers.end());
        merged.techniques.insert(merged.techniques.end(), syntax.techniques.begin(),
                                 syntax.techniques.end());
        merged.functions.insert(merged.functions.end(), syntax.functions.begin(),
                                syntax.functions.end());
    }
    return merged;
}

// What the shader compiler must never see: see effect_checks.h.
bool Effect::CheckSources(const EffectSources& sources, const EffectSyntax& merged,
                          std::vector<std::string>* messages) {
    // The largest register file among the profiles the passes name bounds
    // every array; with no pass, the largest of any profile.
    int registers = 0;
    // Stays in force when no pass names a profile with a known register count, so the fallback
    // below has a profile to ask about.
    std::string profile = "vs_3_0";
    for (const Technique& technique : merged.techniques) {
        for (const fx::Pass& pass : technique.passes) {
            for (const ShaderBinding* binding : {&pass.vertexShader, &pass.pixelShader}) {
                int count =
                    binding->profile.empty()
                        ? 0
                        : ProfileConstantRegisters(binding->profile, binding == &pass.vertexShader);
                // Count and profile change together, so the profile handed to CheckGlobals is the
                // one the limit came from. On a tie the first one found stays.
                if (count > registers) {
                    registers = count;
                    profile = binding->profile;
                }
            }
        }
    }
    if (registers == 0) {
        registers = ProfileConstantRegisters(profile, true);
    }
    // Gathered from all the files before any is checked, because text in one file can use a macro
    // defined in another. The lists point into sources and must not outlive it.
    std::vector<const MacroDefinition*> macros;
    std::vector<DeclaredGlobal> globals;
    std::vector<std::pair<std::string_view, const EffectSyntax*>> files;
    for (const EffectFile& file : sources.files) {
        for (const MacroDefinition& macro : file.syntax.macros) {
            macros.push_back(&macro);
        }
        for (const Variable& variable : file.syntax.variables) {
            globals.push_back({file.name, &variable});
        }
        files.emplace_back(file.name, &file.syntax);
    }
    ExpansionLimits limits;
    limits.arrayElements = registers;
    for (const EffectFile& file : sources.files) {
        std::vector<Diagnostic> errors;
        // Reports every error of the first failing file and stops there, without going on to the
        // later files or to CheckGlobals.
        if (!CheckExpansion(file.syntax.hlsl, macros, limits, &errors)) {
            for (const Diagnostic& error : errors) {
                messages->push_back(FormatDiagnostic(file.name, error));
            }
            return false;
        }
    }
    return CheckGlobals(globals, files, registers, profile, messages);
}

bool Effect::AdoptLayout(const CompiledStage& stage, std::string_view fileName,
                         std::vector<std::string>* messages) {
    // A stage without globals has nothing to compare, and must not become the layout that the
    // others are measured against.
    if (stage.constantBytes == 0) {
        return true;
    }
    if (!haveLayout_) {
        haveLayout_ = true;
        layout_ = stage.constants;
        // Rounds up to whole registers of 16 bytes, four words each: 20 bytes give (20 + 15) / 16
        // = 2 registers, so 8 words, all zero to begin with.
        registers_.assign((stage.constantBytes + 15) / 16 * 4, 0u);
        return true;
    }
    // Every stage parses the same globals; a different layout would make
    // one shadow copy wrong for one of them.
    bool same = layout_.size() == stage.constants.size();
    // Testing same before the index ends the loop at the first difference, and keeps it from
    // starting at all when the member counts differ. Members must also come in the same order.
    for (size_t i = 0; same && i < layout_.size(); ++i) {
        same = layout_[i].name == stage.constants[i].name &&
               layout_[i].offset == stage.constants[i].offset &&
               layout_[i].columnMajor == stage.constants[i].columnMajor;
    }
    if (!same) {
        messages->push_back(std::string(fileName) +
                            ": error: the shader stages lay out the globals differently");
    }
    return same;
}

HRESULT Effect::CompilePasses(const EffectSyntax& syntax, const ShaderSource& source,
                              std::vector<std::string>* messages) {
    // The order of steps matters: the compile needs the sampler slots and the job list, and the
    // layouts need the compiled stages. The device is asked for shaders only after every stage has
    // compiled and fits its registers.
    AssignSamplerSlots(syntax);
    std::vector<StageJob> jobs;
    if (!ListStageJobs(syntax, source.fileName, &jobs, messages)) {
        return kInvalidData;
    }
    CompiledStages compiled;
    if (!CompileStages(source, jobs, &compiled, messages) ||
        !AdoptLayouts(compiled, source.fileName, messages)) {
        return kInvalidData;
    }
    std::map<std::string, const Sampler*> samplersByName;
    for (const Sampler& sampler : syntax.samplers) {
        // Points into syntax, which outlives this call. If two samplers share a name, the later
        // one is used.
        samplersByName[sampler.name] = &sampler;
    }
    // Techniques and passes go into place before their shaders are made, so
    // a failure part way leaves every shader made so far to the destructor.
    techniques_.reserve(syntax.techniques.size());
    for (const Technique& technique : syntax.techniques) {
        // The reserve above keeps this reference, and later the name handles and current_, from
        // being left behind by a reallocation.
        TechniqueObject& object = techniques_.emplace_back();
        // An unnamed technique is called after its position, counted from 0. The new entry is
        // already in the vector, hence the - 1: an unnamed second technique becomes "technique1".
        object.name = technique.name.empty() ? "technique" + std::to_string(techniques_.size() - 1)
                                             : technique.name;
        object.passes.reserve(technique.passes.size());
        for (const fx::Pass& pass : technique.passes) {
            HRESULT hr = MakePass(pass, compiled, samplersByName, source.fileName,
                                  &object.passes.emplace_back(), messages);
            if (FAILED(hr)) {
                return hr;
            }
        }
        // Needs the finished passes, because it reads the render states and sampler bindings that
        // MakePass stored.
        ListChanges(&object);
    }
    ReserveSavedState();
    return S_OK;
}

// Sampler registers: the one a sampler asks for, else the lowest free one
// in declaration order.
void Effect::AssignSamplerSlots(const EffectSyntax& syntax) {
    std::set<int> taken;
    // Requested registers are all claimed before any are handed out, so a sampler without one
    // cannot take a register that a later sampler asks for. With A unassigned, B asking for 0 and
    // C unassigned, B gets 0, A gets 1 and C gets 2.
    for (const Sampler& sampler : syntax.samplers) {
        if (sampler.registerSlot >= 0) {
            samplerSlots_[sampler.name] = sampler.registerSlot;
            taken.insert(sampler.registerSlot);
        }
    }
    int nextSlot = 0;
    for (const Sampler& sampler : syntax.samplers) {
        if (sampler.registerSlot < 0) {
            // nextSlot never moves back: every register below it is already taken.
            while (taken.count(nextSlot)) {
                ++nextSlot;
            }
            samplerSlots_[sampler.name] = nextSlot;
            taken.insert(nextSlot);
        }
    }
}

int Effect::SamplerSlot(const std::string& name) const {
    auto found = samplerSlots_.find(name);
    // -1 means that the effect declares no sampler of this name.
    return found == samplerSlots_.end() ? -1 : found->second;
}

// Every entry point the passes name, each stage of it once.
bool Effect::ListStageJobs(const EffectSyntax& syntax, const std::string& fileName,
                           std::vector<StageJob>* jobs, std::vector<std::string>* messages) {
    // A missing entry point does not end the loop, so one run reports all of them.
    bool ok = true;
    std::set<std::pair<ShaderStage, std::string>> listed;
    for (const Technique& technique : syntax.techniques) {
        for (const fx::Pass& pass : technique.passes) {
            for (const ShaderBinding* binding : {&pass.vertexShader, &pass.pixelShader}) {
                // A pass that leaves the stage alone, or sets it without an entry point, has
                // nothing to compile.
                if (!binding->present || binding->entry.empty()) {
                    continue;
                }
                if (std::find(syntax.functions.begin(), syntax.functions.end(), binding->entry) ==
                    syntax.functions.end()) {
                    // glslang only warns about a missing entry point.
                    messages->push_back(FormatDiagnostic(
                        fileName, {binding->pos, "entry point '" + binding->entry +
                                                     "' is not a function of the file"}));
                    ok = false;
                    continue;
                }
                ShaderStage stage =
                    binding == &pass.vertexShader ? ShaderStage::Vertex : ShaderStage::Pixel;
                // The stage is part of the key, so a function used as both vertex and pixel shader
                // is compiled once for each, while further passes that name it for the same stage
                // add nothing.
                if (listed.emplace(stage, binding->entry).second) {
                    jobs->push_back({binding->entry, stage});
                }
                // Creates an empty entry the first time, which the empty profile name below
                // recognises.
                StageProfile& profile = stageProfiles_[{stage, binding->entry}];
                int registers =
                    ProfileConstantRegisters(binding->profile, stage == ShaderStage::Vertex);
                // The stage is compiled once for all passes, so it must fit the tightest profile
                // that names it. Named under profiles of 256 and 32 registers, it keeps 32,
                // together with that binding's position, so that the error in AdoptLayouts points
                // there.
                if (profile.profile.empty() || registers < profile.registers) {
                    profile = {binding->profile, registers, binding->pos};
                }
            }
        }
    }
    return ok;
}

// The shader compiler in its worker. Both stages read the whole file, so a
// fault outside the entry points is reported by each; it is reported once.
bool Effect::CompileStages(const ShaderSource& source, const std::vector<StageJob>& jobs,
                           CompiledStages* compiled, std::vector<std::string>* messages) {
    // The arguments match those of the real call below, so both ask for the same compile.
    // Returning false here is no fault in the effect; it only makes Build stop before it reaches
    // the device.
    if (prefetchOnly_) {
        PrefetchStagesIsolated(source, jobs, SamplerSlots{samplerSlots_, -1}, WorkerLimits{});
        return false;
    }
    std::vector<StageResult> results;
    std::vector<std::string> raw;
    bool ok = CompileStagesIsolated(source, jobs, SamplerSlots{samplerSlots_, -1}, WorkerLimits{},
                                    &results, &raw);
    // Results are read by job index, and only when the call as a whole succeeded. The first failed
    // stage ends the loop, and the caller then drops whatever was gathered.
    for (size_t i = 0; ok && i < jobs.size(); ++i) {
        ok = results[i].ok;
        (*compiled)[{jobs[i].stage, jobs[i].entry}] = std::move(results[i].stage);
    }
    // Keeps the first copy of each message and the order in which they came.
    std::set<std::string> seen;
    for (const std::string& message : raw) {
        if (seen.insert(message).second) {
            messages->push_back(message);
        }
    }
    return ok;
}

// The device's constant register files: 256 vertex, 224 pixel (ps_3_0's).
bool Effect::AdoptLayouts(const CompiledStages& compiled, const std::string& fileName,
                          std::vector<std::string>* messages) {
    for (const auto& [key, stage] : compiled) {
        if (!AdoptLayout(stage, fileName, messages)) {
            return false;
        }
        const bool vertex = key.first == ShaderStage::Vertex;
        const std::uint32_t capacity = vertex ? 256 : 224;
        // Rounded up to whole registers, and counted for the entire block whether or not the
        // shader reads all of it. A block of 3600 bytes takes 225 registers: within the vertex
        // limit of 256, but one past the pixel limit of 224.
        std::uint32_t registers = (stage.constantBytes + 15) / 16;
        if (registers > capacity) {
            messages->push_back(fileName + ": error: " + key.second + ": the globals take " +
                                std::to_string(registers) + " constant registers; the " +
                                (vertex ? "vertex" : "pixel") + " shader has " +
                                std::to_string(capacity));
            return false;
        }
        // ListStageJobs recorded an entry for every compiled stage, so this lookup finds one and
        // does not create it.
        const StageProfile& profile = stageProfiles_[key];
        // A second, different limit: the block had to fit the device's register file, while here
        // what the entry point uses must fit the profile the effect names, which may be smaller.
        if (stage.usedRegisters > static_cast<std::uint32_t>(profile.registers)) {
            messages->push_back(FormatDiagnostic(
                fileName,
                {profile.pos, key.second + " reads globals of " +
                                  std::to_string(stage.usedRegisters) + " constant registers; " +
                                  profile.profile + " has " + std::to_string(profile.registers)}));
            return false;
        }
        // Keeps the largest block among all shaders of the stage, since uploads cover the stage as
        // a whole and not one pass's shader.
        std::uint32_t& stageRegisters = vertex ? vertexRegisters_ : pixelRegisters_;
        stageRegisters = std::max(stageRegisters, registers);
    }
    return true;
}

HRESULT Effect::MakePass(const fx::Pass& pass, const CompiledStages& compiled,
                         const std::map<std::string, const Sampler*>& samplersByName,
                         const std::string& file, PassObject* passObject,
                         std::vector<std::string>* messages) {
    passObject->name = pass.name;
    passObject->renderStates = pass.renderStates;
    // Taken from present and not from the entry point, so a pass that sets a stage to no shader
    // still clears that stage on the device.
    passObject->setsVertexShader = pass.vertexShader.present;
    passObject->setsPixelShader = pass.pixelShader.present;
    // Samplers read by either shader, each name once, so a sampler used by both stages gets one
    // binding.
    std::set<std::string> used;
    for (const ShaderBinding* binding : {&pass.vertexShader, &pass.pixelShader}) {
        if (!binding->present || binding->entry.empty()) {
            continue;
        }
        bool vertex = binding == &pass.vertexShader;
        // at() relies on ListStageJobs having skipped bindings by the same test as the loop above,
        // which leaves a compiled stage for each one that gets here.
        const CompiledStage& stage =
            compiled.at({vertex ? ShaderStage::Vertex : ShaderStage::Pixel, binding->entry});
        // Zeroed, so the message below ends properly even if the device writes nothing.
        char log[2048] = {};
        HRESULT hr = vertex ? device_->CreateVertexShaderGLSL(
                                  stage.glsl.c_str(), &passObject->vertexShader, log, sizeof log)
                            : device_->CreatePixelShaderGLSL(
                                  stage.glsl.c_str(), &passObject->pixelShader, log, sizeof log);
        if (FAILED(hr)) {
            messages->push_back(file + "(" + std::to_string(binding->pos.line) +
                                "): error: the device rejected " + binding->entry + ": " + log);
            return hr;
        }
        used.insert(stage.samplers.begin(), stage.samplers.end());
    }
    // Only samplers that the compiled shaders report are bound. One that is declared but not read
    // by this pass costs no device calls and is not saved by Begin.
    for (const std::string& name : used) {
        auto found = samplersByName.find(name);
        // Without a declaration, the binding has no texture and no states.
        const Sampler* sampler = found == samplersByName.end() ? nullptr : found->second;
        SamplerBinding binding;
        binding.slot = static_cast<DWORD>(SamplerSlot(name));
        if (sampler) {
            binding.states = sampler->states;
            if (!sampler->texture.empty()) {
                // Looked up by name. The effect fails to build if the name is unknown or belongs
                // to a numeric parameter, so BeginPass need not check the type.
                Parameter* texture = FindParameter(sampler->texture.c_str());
                if (!texture || texture->base != BaseType::Texture) {
                    messages->push_back(file + "(" + std::to_string(sampler->pos.line) +
                                        "): error: sampler '" + name + "' names '" +
                                        sampler->texture + "', which is not a texture");
                    return kInvalidData;
                }
                binding.texture = texture;
            }
        }
        passObject->samplers.push_back(std::move(binding));
    }
    return S_OK;
}

// Room for the largest technique's saved state, so that no Begin grows it.
void Effect::ReserveSavedState() {
    size_t renderStates = 0, textures = 0, samplerStates = 0;
    for (const TechniqueObject& technique : techniques_) {
        // Each list gets its own maximum, which may come from different techniques: with 10 render
        // states and 1 texture in one, and 2 and 4 in another, the room is 10 and 4.
        renderStates = std::max(renderStates, technique.changes.renderStates.size());
        textures = std::max(textures, technique.changes.samplerSlots.size());
        samplerStates = std::max(samplerStates, technique.changes.samplerStates.size());
    }
    saved_.renderStates.reserve(renderStates);
    saved_.textures.reserve(textures);
    saved_.samplerStates.reserve(samplerStates);
}

void Effect::ListChanges(TechniqueObject* technique) {
    // The sets drop repeats across passes, so each state is read once in Begin and written back
    // once in End.
    std::set<D3DRENDERSTATETYPE> renderStates;
    std::map<DWORD, std::set<D3DSAMPLERSTATETYPE>> samplerStates;
    StateList& changes = technique->changes;
    for (const PassObject& pass : technique->passes) {
        for (const auto& entry : pass.renderStates) {
            renderStates.insert(entry.first);
        }
        changes.shaders = changes.shaders || pass.setsVertexShader || pass.setsPixelShader;
        for (const SamplerBinding& sampler : pass.samplers) {
            // Looking up the slot creates its entry even when the sampler has no states, so the
            // slot's texture is still listed for saving.
            std::set<D3DSAMPLERSTATETYPE>& states = samplerStates[sampler.slot];
            for (const auto& entry : sampler.states) {
                states.insert(entry.first);
            }
        }
    }
    changes.renderStates.assign(renderStates.begin(), renderStates.end());
    for (const auto& [slot, states] : samplerStates) {
        // Appends to the lists, so this method must run only once for each technique.
        changes.samplerSlots.push_back(slot);
        for (D3DSAMPLERSTATETYPE state : states) {
            changes.samplerStates.emplace_back(slot, state);
        }
    }
}

// [SECTION] Parameters

void Effect::Encode(const Parameter& parameter) {
    // Parameters that no shader's globals contain keep their value but have no words to write.
    if (!parameter.inRegisters) {
        return;
    }
    const ConstantMember& layout = parameter.layout;
    const size_t words = registers_.size();
    const int perElement = parameter.rows * parameter.cols;
    for (int element = 0; element < parameter.elements; ++element) {
        // Byte offset of this array element; a plain value has just element 0, which starts at
        // layout.offset.
        std::uint32_t base =
            layout.offset + static_cast<std::uint32_t>(element) * layout.arrayStride;
        for (int r = 0; r < parameter.rows; ++r) {
            for (int c = 0; c < parameter.cols; ++c) {
                std::uint32_t offset = base;
                // A matrix at offset 64 with stride 16, element r = 1, c = 2: column-major gives
                // 64 + 2*16 + 1*4 = 100, word 25; row-major gives 64 + 1*16 + 2*4 = 88, word 22.
                // With a single row the components simply follow one another, whatever the matrix
                // order.
                if (parameter.rows > 1) {
                    offset += layout.columnMajor
                                  ? static_cast<std::uint32_t>(c) * layout.matrixStride + r * 4u
                                  : static_cast<std::uint32_t>(r) * layout.matrixStride + c * 4u;
                } else {
                    offset += static_cast<std::uint32_t>(c) * 4u;
                }
                // Components that would lie past the end of the block are skipped; value still
                // holds them for the Get calls.
                if (offset / 4 >= words) {
                    continue;
                }
                float value =
                    parameter
                        .value[static_cast<size_t>(element * perElement + r * parameter.cols + c)];
                std::uint32_t word = 0;
                if (parameter.base == BaseType::Float) {
                    // Copies the bit pattern, not the number.
                    std::memcpy(&word, &value, sizeof word);
                } else if (parameter.base == BaseType::Int) {
                    // The fraction is cut off towards zero, so 2.7 becomes 2 and -2.7 becomes -2,
                    // and the word holds an integer, not float bits.
                    word = static_cast<std::uint32_t>(static_cast<std::int32_t>(value));
                } else {
                    word = value != 0.0f ? 1u : 0u;
                }
                registers_[offset / 4] = word;
            }
        }
    }
}

// Sends a range of the shadow copy to both stages, cut to what each one has. With 10 vertex
// registers and no pixel ones, first 4 and count 8 send registers 4 to 9 to the vertex stage and
// nothing to the pixel stage. Callers may therefore pass a count too large for one stage.
void Effect::UploadRegisters(std::uint32_t first, std::uint32_t count) {
    const auto* data = reinterpret_cast<const float*>(registers_.data());
    // The test also keeps the unsigned subtraction below from wrapping round.
    if (first < vertexRegisters_) {
        device_->SetVertexShaderConstantF(first, data + first * 4,
                                          std::min(count, vertexRegisters_ - first));
    }
    if (first < pixelRegisters_) {
        device_->SetPixelShaderConstantF(first, data + first * 4,
                                         std::min(count, pixelRegisters_ - first));
    }
}

void Effect::Store(Parameter* parameter, const float* values, size_t count) {
    // Values beyond count stay as they were: setting a vector on a float4 array changes element 0
    // and leaves the others.
    std::copy_n(values, std::min(count, parameter->value.size()), parameter->value.begin());
    Encode(*parameter);
    // Outside a pass only the shadow copy changes, which is enough because BeginPass uploads all
    // of it.
    if (activePass_ >= 0 && parameter->inRegisters) {
        // Widened to whole registers, the smallest unit the device takes. Offset 20 with size 4
        // gives first 1 and last (24 + 15) / 16 = 2, so one register goes up, along with its
        // neighbours' current words.
        std::uint32_t first = parameter->layout.offset / 16;
        std::uint32_t last = (parameter->layout.offset + parameter->layout.size + 15) / 16;
        UploadRegisters(first, last - first);
    }
}

HRESULT Effect::SetMatrix(D3DXHANDLE handle, const D3DXMATRIX* matrix) {
    Parameter* parameter = FindParameter(handle);
    // The refusal names the first thing wrong, in the order handle, pointer, type. The other
    // getters and setters that take a pointer to numbers keep the same order.
    if (!parameter || !matrix || !IsNumeric(*parameter)) {
        return Refuse(!parameter ? Refusal::EffectHandleUnknown
                      : !matrix  ? Refusal::NullPointer
                                 : Refusal::EffectParameterNotNumeric);
    }
    // HLSL element (r, c) of the parameter is the matrix's m[r][c].
    const int rows = std::min(parameter->rows, 4);
    // The values are packed by the parameter's own width, as value stores them. A float3x3 takes 9
    // numbers, with m[1][0] at index 3, and ignores the matrix's fourth row and column. For an
    // array only element 0 is written.
    const int cols = std::min(parameter->cols, 4);
    float values[16];
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < cols; ++c) {
            values[r * cols + c] = matrix->m[r][c];
        }
    }
    Store(parameter, values, static_cast<size_t>(rows * cols));
    return S_OK;
}

HRESULT Effect::SetVector(D3DXHANDLE handle, const D3DXVECTOR4* vector) {
    Parameter* parameter = FindParameter(handle);
    if (!parameter || !vector || !IsNumeric(*parameter)) {
        return Refuse(!parameter ? Refusal::EffectHandleUnknown
                      : !vector  ? Refusal::NullPointer
                                 : Refusal::EffectParameterNotNumeric);
    }
    const float values[4] = {vector->x, vector->y, vector->z, vector->w};
    // Takes no more components than one row has: a float3 uses x, y and z and ignores w, and a
    // matrix has only its first row changed.
    Store(parameter, values, std::min<size_t>(4, static_cast<size_t>(parameter->cols)));
    return S_OK;
}

HRESULT Effect::SetFloat(D3DXHANDLE handle, float value) {
    Parameter* parameter = FindParameter(handle);
    if (!parameter || !IsNumeric(*parameter)) {
        return Refuse(parameter ? Refusal::EffectParameterNotNumeric
                                : Refusal::EffectHandleUnknown);
    }
    // Sets the first component only; the rest of a vector, matrix or array stays.
    Store(parameter, &value, 1);
    return S_OK;
}

HRESULT Effect::GetFloat(D3DXHANDLE handle, float* value) {
    Parameter* parameter = FindParameter(handle);
    // Reads the stored value and not the device, so it works outside a pass too. An int parameter
    // set to 2.7 reads back as 2.7, since only the register word is truncated.
    if (!parameter || !value || !IsNumeric(*parameter)) {
        return Refuse(!parameter ? Refusal::EffectHandleUnknown
                      : !value   ? Refusal::NullPointer
                                 : Refusal::EffectParameterNotNumeric);
    }
    *value = parameter->value[0];
    return S_OK;
}

HRESULT Effect::GetVector(D3DXHANDLE handle, D3DXVECTOR4* vector) {
    Parameter* parameter = FindParameter(handle);
    if (!parameter || !vector || !IsNumeric(*parameter)) {
        return Refuse(!parameter ? Refusal::EffectHandleUnknown
                      : !vector  ? Refusal::NullPointer
                                 : Refusal::EffectParameterNotNumeric);
    }
    // Components that the parameter lacks read as 0: a float2 returns x, y, 0, 0. A matrix returns
    // its first row and an array its first element.
    float values[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    std::copy_n(parameter->value.begin(), std::min<size_t>(4, static_cast<size_t>(parameter->cols)),
                values);
    *vector = D3DXVECTOR4(values[0], values[1], values[2], values[3]);
    return S_OK;
}

HRESULT Effect::GetMatrix(D3DXHANDLE handle, D3DXMATRIX* matrix) {
    Parameter* parameter = FindParameter(handle);
    if (!parameter || !matrix || !IsNumeric(*parameter)) {
        return Refuse(!parameter ? Refusal::EffectHandleUnknown
                      : !matrix  ? Refusal::NullPointer
                                 : Refusal::EffectParameterNotNumeric);
    }
    // Whatever the parameter does not cover stays 0 and is not filled from an identity matrix, so
    // a float3x3 returns m[3][3] = 0.
    std::memset(matrix, 0, sizeof *matrix);
    for (int r = 0; r < parameter->rows; ++r) {
        for (int c = 0; c < parameter->cols; ++c) {
            matrix->m[r][c] = parameter->value[static_cast<size_t>(r * parameter->cols + c)];
        }
    }
    return S_OK;
}

HRESULT Effect::SetTexture(D3DXHANDLE handle, IDirect3DBaseTexture9* texture) {
    Parameter* parameter = FindParameter(handle);
    if (!parameter || parameter->base != BaseType::Texture) {
        return Refuse(parameter ? Refusal::EffectParameterNotTexture
                                : Refusal::EffectHandleUnknown);
    }
    // The new reference is taken before the old one is released. When the same texture is set
    // again and ours is its last reference, the other order would destroy it. Null is accepted and
    // empties the parameter.
    if (texture) {
        texture->AddRef();
    }
    ReleaseAndClear(parameter->texture);
    parameter->texture = texture;
    // Inside a pass the device gets the new texture at once; otherwise BeginPass sets it.
    if (activePass_ >= 0) {
        ApplySamplerTextures(parameter);
    }
    return S_OK;
}

// Needs an active pass, which the caller checks. It goes on after a match because several samplers
// may name the same texture parameter. A null texture is passed on too and empties the slot.
void Effect::ApplySamplerTextures(const Parameter* texture) {
    for (const SamplerBinding& sampler :
         current_->passes[static_cast<size_t>(activePass_)].samplers) {
        if (sampler.texture == texture) {
            device_->SetTexture(sampler.slot, texture->texture);
        }
    }
}

// [SECTION] Passes

HRESULT Effect::Begin(UINT* passes, DWORD flags) {
    // Begin does not nest: a second one before End would save the effect's own state over the
    // caller's.
    if (!current_ || begun_) {
        return Refuse(current_ ? Refusal::EffectBegun : Refusal::EffectNoTechnique);
    }
    begun_ = true;
    activePass_ = -1;
    if (passes) {
        *passes = static_cast<UINT>(current_->passes.size());
    }
    // When saving is turned off, saved_ is already empty, because the previous End cleared it, so
    // the next End puts nothing back.
    if (!(flags & D3DXFX_DONOTSAVESTATE)) {
        SaveState(flags);
    }
    return S_OK;
}

HRESULT Effect::BeginPass(UINT index) {
    // begun_ is tested first; it implies a current technique, which the index test then reads.
    if (!begun_ || index >= current_->passes.size()) {
        return Refuse(begun_ ? Refusal::EffectPassPastTechnique : Refusal::EffectNotBegun);
    }
    const PassObject& pass = current_->passes[index];
    // From here on, the parameter setters also write to the device. A pass may follow another
    // directly, since EndPass does nothing but clear this index.
    activePass_ = static_cast<int>(index);
    // The shader may be null here, which takes the stage's shader off the device.
    if (pass.setsVertexShader) {
        device_->SetVertexShader(pass.vertexShader);
    }
    if (pass.setsPixelShader) {
        device_->SetPixelShader(pass.pixelShader);
    }
    for (const auto& [state, value] : pass.renderStates) {
        device_->SetRenderState(state, value);
    }
    for (const SamplerBinding& sampler : pass.samplers) {
        for (const auto& [state, value] : sampler.states) {
            device_->SetSamplerState(sampler.slot, state, value);
        }
        // A sampler that names no texture leaves the slot as the caller set it. One whose
        // parameter is still empty sets null.
        if (sampler.texture) {
            device_->SetTexture(sampler.slot, sampler.texture->texture);
        }
    }
    // Sends the whole shadow copy, because values set outside a pass, including the defaults, have
    // not reached the device yet. The larger count serves both stages, as UploadRegisters cuts it
    // for each.
    UploadRegisters(0, std::max(vertexRegisters_, pixelRegisters_));
    return S_OK;
}

HRESULT Effect::CommitChanges() {
    if (activePass_ < 0) {
        return Refuse(Refusal::EffectNoActivePass);
    }
    // Parameters already went to the device as they were set; this puts the
    // whole set there again, as after a change the device made behind us.
    UploadRegisters(0, std::max(vertexRegisters_, pixelRegisters_));
    for (const SamplerBinding& sampler :
         current_->passes[static_cast<size_t>(activePass_)].samplers) {
        if (sampler.texture) {
            device_->SetTexture(sampler.slot, sampler.texture->texture);
        }
    }
    return S_OK;
}

HRESULT Effect::EndPass() {
    if (activePass_ < 0) {
        return Refuse(Refusal::EffectNoActivePass);
    }
    // The device keeps the pass's state until End or the next pass; only the immediate writes by
    // the setters stop.
    activePass_ = -1;
    return S_OK;
}

HRESULT Effect::End() {
    if (!begun_) {
        return Refuse(Refusal::EffectNotBegun);
    }
    begun_ = false;
    // Ends a pass that is still active, so End also works without EndPass.
    activePass_ = -1;
    RestoreState();
    return S_OK;
}

void Effect::SaveState(DWORD flags) {
    // Gives up references from any earlier save before the lists are filled again.
    DropSavedState();
    const StateList& changes = current_->changes;
    for (D3DRENDERSTATETYPE state : changes.renderStates) {
        DWORD value = 0;
        device_->GetRenderState(state, &value);
        saved_.renderStates.emplace_back(state, value);
    }
    // Both shaders are read even if the technique sets just one of them, matching what
    // RestoreState writes back.
    if (changes.shaders && !(flags & D3DXFX_DONOTSAVESHADERSTATE)) {
        saved_.shaders = true;
        device_->GetVertexShader(&saved_.vertexShader);
        device_->GetPixelShader(&saved_.pixelShader);
    }
    // This flag leaves out the textures as well as the sampler states.
    if (!(flags & D3DXFX_DONOTSAVESAMPLERSTATE)) {
        for (DWORD slot : changes.samplerSlots) {
            IDirect3DBaseTexture9* texture = nullptr;
            // GetTexture adds a reference, which saved_ keeps until DropSavedState.
            device_->GetTexture(slot, &texture);
            saved_.textures.emplace_back(slot, texture);
        }
        for (const auto& [slot, state] : changes.samplerStates) {
            DWORD value = 0;
            device_->GetSamplerState(slot, state, &value);
            saved_.samplerStates.push_back({slot, state, value});
        }
    }
}

// Writes back what SaveState recorded and nothing more. Shader constants are not among it, so
// after End the device still has those the effect uploaded.
void Effect::RestoreState() {
    for (const auto& [state, value] : saved_.renderStates) {
        device_->SetRenderState(state, value);
    }
    if (saved_.shaders) {
        device_->SetVertexShader(saved_.vertexShader);
        device_->SetPixelShader(saved_.pixelShader);
    }
    for (const SavedState::SamplerState& sampler : saved_.samplerStates) {
        device_->SetSamplerState(sampler.slot, sampler.state, sampler.value);
    }
    for (const auto& [slot, texture] : saved_.textures) {
        device_->SetTexture(slot, texture);
    }
    // Our references go only after the device has been given the shaders and textures again.
    DropSavedState();
}

// Forgets the saved state without touching the device. clear() keeps the room that
// ReserveSavedState made, so the next Begin can fill the lists without allocating.
void Effect::DropSavedState() {
    ReleaseAndClear(saved_.vertexShader);
    ReleaseAndClear(saved_.pixelShader);
    for (auto& entry : saved_.textures) {
        ReleaseAndClear(entry.second);
    }
    saved_.shaders = false;
    saved_.renderStates.clear();
    saved_.textures.clear();
    saved_.samplerStates.clear();
}

} // namespace

HRESULT CreateEffectFromSource(IDirect3DDevice9* device, std::string_view fileName,
                               std::string_view source, ID3DXEffect** effect,
                               std::string* messages) {
    *effect = nullptr;
    auto* object = new Effect(device);
    std::vector<std::string> lines;
    HRESULT hr = object->Build(fileName, source, &lines);
    // The text is replaced on success too, so messages from an effect that did build also reach
    // the caller, each on a line of its own.
    messages->clear();
    for (const std::string& line : lines) {
        *messages += line;
        *messages += '\n';
    }
    if (FAILED(hr)) {
        // Drops the only reference, which destroys the object and any shaders already made. The
        // caller's pointer stays null, as set at the start.
        object->Release();
        return hr;
    }
    *effect = object;
    // The reference from new passes to the caller, who must release it.
    return S_OK;
}

void PrefetchEffectFromSource(std::string_view fileName, std::string_view source) {
    auto* prefetch = new Effect(Effect::PrefetchOnly{});
    std::vector<std::string> ignored;
    // The result is ignored because it is a failure code in every case: Build stops either at a
    // fault in the text or right after the compile was sent. The messages are dropped with it.
    prefetch->Build(fileName, source, &ignored);
    prefetch->Release();
}

} // namespace rd::fx
