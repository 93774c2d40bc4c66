/*
 * Records which source channel feeds each vertex component and keeps a flag telling whether the
 * bound components use their natural channels. Bind and Unbind keep slots, masks and flag up to
 * date, and ChannelFromName turns a name into a source number.
 */
#include "Runtime/gfxdevice/ChannelBindings.h"

int NaturalTargetOfChannel(int source)
{
    static const int kNatural[kShaderChannelCount] = {kVertexCompVertex,        kVertexCompNormal,
                                                      kVertexCompColor,         kVertexCompTexCoord0,
                                                      kVertexCompTexCoord0 + 1, kVertexCompTexCoord0 + 2};
    return (source >= 0 && source < kShaderChannelCount) ? kNatural[source] : -1;
}

void ChannelBindings::Bind(int source, int target)
{
    if (source < 0 || source >= 32 || target < 0 || target >= kVertexCompCount)
        return;
    // Target 0 gets no slot or mask bit; only the source is noted, and the flag is cleared.
    if (target != 0)
    {
        slots[target] = (uint8_t)source;
        targetMask |= 1u << target;
    }
    sourceMask |= 1u << source;
    if (directlyWired)
        directlyWired = target != 0 && NaturalTargetOfChannel(source) == target;
}

void ChannelBindings::Unbind(int target)
{
    if (target < 0 || target >= kVertexCompCount)
        return;
    targetMask &= ~(1u << target);
    // 0xFF marks an empty slot, which UpdateDirectlyWired skips; with none bound the flag is true.
    slots[target] = 0xFF;
    UpdateDirectlyWired();
}

void ChannelBindings::UpdateDirectlyWired()
{
    directlyWired = true;
    for (int t = 0; t < kVertexCompCount; ++t)
    {
        if (slots[t] == 0xFF)
            continue;
        if (NaturalTargetOfChannel(slots[t]) != t)
        {
            directlyWired = false;
            return;
        }
    }
}

std::string ToUpper(const std::string& s)
{
    // Changes only ASCII letters, whatever the locale.
    std::string r(s);
    for (char& c : r)
        if (c >= 'a' && c <= 'z')
            c = (char)(c - 'a' + 'A');
    return r;
}

// Ignores case: texcoord gives 3, but TEXCOORD0 is not listed and gives -1.
int ChannelFromName(const std::string& name)
{
    static const char* const kNames[kShaderChannelCount] = {"VERTEX",   "NORMAL",    "COLOR",
                                                            "TEXCOORD", "TEXCOORD1", "TANGENT"};
    const std::string upper = ToUpper(name);
    for (int i = 0; i < kShaderChannelCount; ++i)
        if (upper == kNames[i])
            return i;
    return -1;
}
