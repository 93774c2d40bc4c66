/*
 * Defines how the test classes transfer their fields, and fills and compares sample objects. One
 * Transfer template per class serves reading, writing, type tree generation and reference
 * remapping, so the order of its calls is the stored layout. RegisterTestObjectClasses has to run
 * before objects of these classes are created by class ID.
 */
#include "Runtime/persistence/TransferBackEnds.h"

#include "Runtime/persistence/tests/TestObjects.h"

template<class TransferFunction>
void TestBehaviour::Transfer(TransferFunction& transfer)
{
    // A clone leaves the owner out, so its data is 8 bytes shorter. Reader and writer must
    // therefore agree on this flag.
    if ((transfer.GetFlags() & kIsCloningObject) == 0)
        transfer.Transfer(m_GameObject, "m_GameObject", kOwnerReferenceMetaFlags);
    transfer.Transfer(m_Enabled, "m_Enabled", kHideInEditorMask | kAnimatableBoolMask);
    // Pads the single m_Enabled byte to a multiple of four.
    transfer.Align();
}

template<class TransferFunction>
void TestAllKinds::Transfer(TransferFunction& transfer)
{
    // The fixed-size fields up to m_SInt8 take 44 bytes with m_Bool at offset 40. A test patches
    // that byte directly, so moving a field means updating the test.
    TRANSFER(m_Int);
    TRANSFER(m_Unsigned);
    TRANSFER(m_Float);
    TRANSFER(m_Double);
    TRANSFER(m_SInt64);
    TRANSFER(m_UInt64);
    TRANSFER(m_SInt16);
    TRANSFER(m_UInt16);
    TRANSFER(m_Bool);
    TRANSFER(m_Char);
    TRANSFER(m_UInt8);
    TRANSFER(m_SInt8);
    transfer.Align();
    TRANSFER(m_Name);
    TRANSFER(m_Ints);
    TRANSFER(m_Strings);
    TRANSFER(m_Map);
    TRANSFER(m_Bytes);
    TRANSFER(m_Ref);
    TRANSFER(m_Refs);
    TRANSFER(m_RefMap);
    TRANSFER(m_Position);
    TRANSFER(m_Points);
    TRANSFER(m_Floats);
    // The size is transferred ahead of the data. When reading, blobSize is overwritten with the
    // stored size, and m_Blob must be resized before its bytes can be copied in.
    unsigned blobSize = static_cast<unsigned>(m_Blob.size());
    transfer.TransferTypeless(&blobSize, "m_Blob");
    if (transfer.IsReading())
        m_Blob.resize(blobSize);
    transfer.TransferTypelessData(blobSize, m_Blob.empty() ? nullptr : m_Blob.data());
}

UInt32 TestIntList::s_LastReadFlags = 0;

template<class TransferFunction>
void TestIntList::Transfer(TransferFunction& transfer)
{
    // Writing and remapping leave the recorded flags alone; the value is shared by all instances.
    if (transfer.IsReading())
        s_LastReadFlags = transfer.GetFlags();
    TRANSFER(m_Values);
}

template<class TransferFunction>
void TestEmpty::Transfer(TransferFunction&)
{
}

IMPLEMENT_OBJECT_SERIALIZE(TestBehaviour)
IMPLEMENT_OBJECT_SERIALIZE(TestAllKinds)
IMPLEMENT_OBJECT_SERIALIZE(TestIntList)
IMPLEMENT_OBJECT_SERIALIZE(TestEmpty)

void TestAllKinds::FillSample(int seed)
{
    // Values sit near the ends of their types to expose lost sign or high bits. The seed must not
    // be negative: -1 % 7 is -1, which becomes a huge size_t count. References are not filled in.
    m_Int = -7 * seed - 1;
    m_Unsigned = 0xF0000000u + static_cast<unsigned>(seed);
    m_Float = 1.5f * static_cast<float>(seed);
    m_Double = 3.25 * seed;
    m_SInt64 = -(SInt64(1) << 40) - seed;
    m_UInt64 = (UInt64(1) << 63) + static_cast<UInt64>(seed);
    m_SInt16 = static_cast<SInt16>(-seed);
    m_UInt16 = static_cast<UInt16>(60000 + seed % 1000);
    m_Bool = (seed & 1) != 0;
    m_Char = 'a' + static_cast<char>(seed % 26);
    m_UInt8 = static_cast<UInt8>(200 + seed % 50);
    m_SInt8 = static_cast<SInt8>(-100 + seed % 50);
    m_Name = "object " + std::to_string(seed);
    m_Ints = {seed, seed + 1, -seed};
    m_Strings = {"", "x", std::string(seed % 9, 'q')};
    m_Map = {{"a", seed}, {"bb", seed * 2}};
    m_Bytes.assign(static_cast<size_t>(seed % 7), static_cast<UInt8>(seed));
    m_Position = {1.0f * seed, 2.0f, -3.0f};
    m_Points = {{1, 2, 3}, {4, 5, static_cast<float>(seed)}};
    // The other containers are replaced by assignment, but this one is appended to and would keep
    // values from an earlier call.
    m_Floats.clear();
    for (int i = 0; i < seed % 5; ++i)
        m_Floats.push_back(0.5f * i);
    m_Blob.assign(static_cast<size_t>(seed % 6), static_cast<UInt8>(0xA0 + seed % 16));
}

bool TestAllKinds::SameFields(const TestAllKinds& o) const
{
    // Compares floats exactly, and leaves m_Ref, m_Refs and m_RefMap to the caller.
    std::vector<float> a(m_Floats.begin(), m_Floats.end()), b(o.m_Floats.begin(), o.m_Floats.end());
    return m_Int == o.m_Int && m_Unsigned == o.m_Unsigned && m_Float == o.m_Float && m_Double == o.m_Double &&
           m_SInt64 == o.m_SInt64 && m_UInt64 == o.m_UInt64 && m_SInt16 == o.m_SInt16 && m_UInt16 == o.m_UInt16 &&
           m_Bool == o.m_Bool && m_Char == o.m_Char && m_UInt8 == o.m_UInt8 && m_SInt8 == o.m_SInt8 &&
           m_Name == o.m_Name && m_Ints == o.m_Ints && m_Strings == o.m_Strings && m_Map == o.m_Map &&
           m_Bytes == o.m_Bytes && m_Position == o.m_Position && m_Points == o.m_Points && a == b && m_Blob == o.m_Blob;
}

void RegisterTestObjectClasses()
{
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    RegisterObjectClass<TestBehaviour>();
    RegisterObjectClass<TestAllKinds>();
    RegisterObjectClass<TestIntList>();
    RegisterObjectClass<TestEmpty>();
    // Runs once, after all four classes have been registered.
    InitAllClassRecords();
}
