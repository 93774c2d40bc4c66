#pragma once
// Programs and sub-programs of a pass: the compiled variants of one GPU
// program, one per keyword combination, and the choice of variant for the
// keywords enabled when the pass is drawn.
#include "Runtime/foundation/DynamicArray.h"
#include "Runtime/gfxdevice/ChannelBindings.h"
#include "Runtime/gfxdevice/GpuProgram.h"
#include "Runtime/shaders/ThreadSharedObject.h"

#include <cstdint>
#include <set>
#include <unordered_map>

class ShaderErrors;

namespace Lumaform
{
struct ParserProgram;
struct ParserSubProgram;

class SubProgram : public DeviceSubProgram
{
public:
    SubProgram() = default;
    SubProgram(const SubProgram&) = delete;
    SubProgram& operator=(const SubProgram&) = delete;
    ~SubProgram() override;

    // Table of a fog mode (0 off ... 3 exp2); one table may serve all four.
    ProgramParameters& GetParameters(int fogMode) { return *m_Parameters[fogMode & 3]; }
    bool HasPerFogModeParameters() const { return m_Parameters[0] != m_Parameters[1]; }
    // Whether the device has prepared the table of the fog mode.
    bool IsPrepared(int fogMode) const { return m_Prepared[fogMode & 3]; }
    void SetPrepared(int fogMode) { m_Prepared[fogMode & 3] = true; }

    ProgramParameters* m_Parameters[4] = {nullptr, nullptr, nullptr, nullptr};
    ChannelBindings m_Channels;
    GpuProgram* m_GpuProgram = nullptr;
    bool m_Prepared[4] = {false, false, false, false};
};

class Program : public ThreadSharedObject
{
public:
    Program(int reserve, int programType);

    void AddSubProgram(SubProgram* subProgram, uint64_t keywordMask);
    // Cached per keyword set; null only without any variant.
    SubProgram* GetSubProgram(uint64_t keywords);
    SubProgram* FindBestSubProgram(uint64_t keywords) const;
    int GetUsedChannels();
    bool IsUsable() const { return (m_HasSubPrograms || m_GpuProgramID != -1) && !m_HadErrors; }
    bool UsesShadowKeywords() const { return m_UsesShadowKeywords; }

    size_t GetSubProgramCount() const { return m_SubPrograms.size(); }
    SubProgram* GetSubProgramAt(size_t i) const { return m_SubPrograms[i]; }
    uint64_t GetKeywordMaskAt(size_t i) const { return m_KeywordMasks[i]; }
    bool HadErrors() const { return m_HadErrors; }
    int GetProgramType() const { return m_ProgramType; }

    int m_GpuProgramID = -1;

protected:
    ~Program() override;

private:
    struct MaskHash
    {
        size_t operator()(uint64_t k) const;
    };

    DynamicArray<SubProgram*> m_SubPrograms;
    DynamicArray<uint64_t> m_KeywordMasks;
    std::unordered_map<uint64_t, SubProgram*, MaskHash> m_SubProgramCache;
    int m_ProgramType;
    bool m_HasSubPrograms = false;
    bool m_HadErrors = false;
    bool m_UsesShadowKeywords = false;
};

// The hash of a keyword mask used by the variant cache.
uint32_t HashKeywordMask(uint64_t k);

SubProgram* CreateSubProgram(const ParserSubProgram& parsed, ShaderErrors& errors, std::set<int>& referenced);
Program* CreateProgram(const ParserProgram& parsed, int programType, int gpuProgramID, ShaderErrors& errors,
                       std::set<int>& referenced);
} // namespace Lumaform
