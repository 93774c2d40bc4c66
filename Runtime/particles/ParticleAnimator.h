/*
 * Holds the settings of a particle-animating component and defines how they are serialised.
 * ParticleEmitter::Update runs UpdateParticles on the particles after emission, and asks
 * ShouldAutodestruct before it refires an emptied one-shot emitter. The autodestruct state has
 * three values in memory but is transferred as a bool, so TransferAutodestruct converts between
 * the two forms for Transfer. Transfer also brings the damping back into its range.
 */
#pragma once
// Ages, moves, grows and colours the particles of the legacy emitter beside
// it, once per frame from the emitter's update, and can destroy the game
// object once the particles are gone.
#include "Runtime/particles/ParticleEmitter.h"

class ParticleAnimator : public Kavra::Component
{
    DECLARE_OBJECT_CLASS(ParticleAnimator, Kavra::Component, 12)
    DECLARE_OBJECT_SERIALIZE(ParticleAnimator)
public:
    static constexpr int kColorKeys = 5;
    ParticleAnimator(MemoryLabel label, ObjectCreationMode mode);
    static void RegisterClass();

    void UpdateParticles(LegacyParticleArray& particles, LegacyParticleInfo& info, float dt);
    bool ShouldAutodestruct(const LegacyParticleInfo& info) const;
    void AnimateParticles(LegacyParticleArray& particles, LegacyParticleInfo& info, float dt);

    bool GetAutodestruct() const { return m_AutodestructState != 0; }
    // Switching on goes back to 1 even from 2, so particles have to be seen again. Reading
    // serialised data keeps a 2 instead.
    void SetAutodestruct(bool on) { m_AutodestructState = on ? 1 : 0; }
    int GetAutodestructState() const { return m_AutodestructState; }
    void GetColorAnimation(ColorRGBAf out[kColorKeys]) const;
    void SetColorAnimation(const ColorRGBAf colors[kColorKeys]);

    bool m_DoesAnimateColor = true;
    // The defaults are all white and differ in alpha alone, which rises from 10 to 255 at the
    // middle key and falls back to 10.
    ColorRGBA32 m_ColorAnimation[kColorKeys] = {ColorRGBA32(255, 255, 255, 10), ColorRGBA32(255, 255, 255, 180),
                                                ColorRGBA32(255, 255, 255, 255), ColorRGBA32(255, 255, 255, 180),
                                                ColorRGBA32(255, 255, 255, 10)};
    Vector3f m_WorldRotationAxis{0.0f, 0.0f, 0.0f};
    Vector3f m_LocalRotationAxis{0.0f, 0.0f, 0.0f};
    float m_SizeGrow = 0.0f;
    Vector3f m_RndForce{0.0f, 0.0f, 0.0f};
    Vector3f m_Force{0.0f, 0.0f, 0.0f};
    // Transfer keeps this within 0 to 1, but code that writes the field directly gets no such
    // clamp.
    float m_Damping = 1.0f;
    bool m_StopSimulation = false;

private:
    template<class TransferFunction>
    void TransferAutodestruct(TransferFunction& transfer);
    // 0 off, 1 armed, 2 armed and particles seen since.
    int m_AutodestructState = 0;
};

template<class TransferFunction>
void ParticleAnimator::TransferAutodestruct(TransferFunction& transfer)
{
    bool on = m_AutodestructState != 0;
    transfer.Transfer(on, "autodestruct");
    // Reading true arms a state of 0 but leaves 1 or 2 as it is, so reading settings into a live
    // animator does not forget that particles were seen. Reading false resets any state to 0.
    if (transfer.IsReading())
        m_AutodestructState = on ? (m_AutodestructState == 0 ? 1 : m_AutodestructState) : 0;
}

template<class TransferFunction>
void ParticleAnimator::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_DoesAnimateColor, "Does Animate Color?");
    transfer.Align();
    static const char* const kKeyNames[kColorKeys] = {"colorAnimation[0]", "colorAnimation[1]", "colorAnimation[2]",
                                                      "colorAnimation[3]", "colorAnimation[4]"};
    for (int i = 0; i < kColorKeys; ++i)
        transfer.Transfer(m_ColorAnimation[i], kKeyNames[i], kDebugPropertyMask);
    transfer.Transfer(m_WorldRotationAxis, "worldRotationAxis");
    transfer.Transfer(m_LocalRotationAxis, "localRotationAxis");
    transfer.Transfer(m_SizeGrow, "sizeGrow", kDebugPropertyMask);
    transfer.Transfer(m_RndForce, "rndForce", kDebugPropertyMask);
    transfer.Transfer(m_Force, "force", kDebugPropertyMask);
    transfer.Transfer(m_Damping, "damping", kDebugPropertyMask);
    // NaN stays out too: it would pass through every later comparison.
    m_Damping = m_Damping >= 0.0f ? (m_Damping <= 1.0f ? m_Damping : 1.0f) : 0.0f;
    transfer.Transfer(m_StopSimulation, "stopSimulation", kHideInEditorMask);
    TransferAutodestruct(transfer);
}
