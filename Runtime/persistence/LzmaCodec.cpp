/*
 * Wraps the LZMA SDK's decoder and encoder in plain functions that return SDK result codes. A
 * decoder is created from its property bytes, fed through repeated LzmaDecoderDecode calls that
 * carry its state along, and then destroyed. Decoder memory goes through LzmaStreamAlloc and
 * LzmaStreamFree, while the one-shot encoder uses the ordinary heap.
 */
#include "Runtime/persistence/LzmaCodec.h"

#include <new>

extern "C"
{
#include <lzma/LzmaDec.h>
#include <lzma/LzmaEnc.h>
}

void* LzmaStreamAlloc(size_t size);
void LzmaStreamFree(void* pointer);

struct LzmaDecoderState
{
    CLzmaDec decoder;
};

namespace
{

void* DecoderAlloc(void*, size_t size)
{
    return LzmaStreamAlloc(size);
}
void DecoderFree(void*, void* address)
{
    LzmaStreamFree(address);
}
ISzAlloc s_DecoderAllocator = {DecoderAlloc, DecoderFree};

void* EncoderAlloc(void*, size_t size)
{
    // Returns null instead of throwing, because an exception must not pass through the SDK's C
    // code.
    return size ? ::operator new(size, std::nothrow) : nullptr;
}
void EncoderFree(void*, void* address)
{
    ::operator delete(address);
}

} // namespace

int LzmaDecoderCreate(const unsigned char* props, LzmaDecoderState** state)
{
    *state = nullptr;
    LzmaDecoderState* created = new (std::nothrow) LzmaDecoderState;
    if (created == nullptr)
        return SZ_ERROR_MEM;
    LzmaDec_Construct(&created->decoder);
    const SRes result = LzmaDec_Allocate(&created->decoder, props, LZMA_PROPS_SIZE, &s_DecoderAllocator);
    if (result != SZ_OK)
    {
        // Only the wrapper needs deleting, since LzmaDec_Allocate frees its own memory when it
        // fails.
        delete created;
        return result;
    }
    // Needed before the first decode; allocation alone doesn't reset the decoder's state.
    LzmaDec_Init(&created->decoder);
    *state = created;
    return SZ_OK;
}

void LzmaDecoderDestroy(LzmaDecoderState* state)
{
    if (state == nullptr)
        return;
    LzmaDec_Free(&state->decoder, &s_DecoderAllocator);
    delete state;
}

int LzmaDecoderDecode(LzmaDecoderState* state, unsigned char* dest, size_t* destLength, const unsigned char* src,
                      size_t* srcLength, bool finishEnd)
{
    // The lengths go in as capacities and come back as counts. The copies are needed because SizeT
    // may be a different type from size_t.
    SizeT out = *destLength;
    SizeT in = *srcLength;
    ELzmaStatus status;
    const SRes result = LzmaDec_DecodeToBuf(&state->decoder, dest, &out, src, &in,
                                            finishEnd ? LZMA_FINISH_END : LZMA_FINISH_ANY, &status);
    *destLength = out;
    *srcLength = in;
    return result;
}

int LzmaEncodeBuffer(unsigned char* dest, size_t* destLength, const unsigned char* src, size_t srcLength,
                     unsigned char* props, unsigned dictionarySize, int level)
{
    CLzmaEncProps encoderProps;
    LzmaEncProps_Init(&encoderProps);
    encoderProps.level = level;
    encoderProps.dictSize = dictionarySize;
    SizeT propsSize = LZMA_PROPS_SIZE;
    SizeT out = *destLength;
    ISzAlloc alloc = {EncoderAlloc, EncoderFree};
    // The 0 asks for no end mark, so whoever decodes must know the uncompressed size.
    const SRes result =
        LzmaEncode(dest, &out, src, srcLength, &encoderProps, props, &propsSize, 0, nullptr, &alloc, &alloc);
    *destLength = out;
    return result == SZ_OK && propsSize != LZMA_PROPS_SIZE ? SZ_ERROR_PARAM : result;
}
