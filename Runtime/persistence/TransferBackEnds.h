#pragma once
// The four transfer back ends. A .cpp that expands IMPLEMENT_OBJECT_SERIALIZE
// includes this first.
#include "Runtime/persistence/BinaryObjectReader.h"
#include "Runtime/persistence/BinaryObjectWriter.h"
#include "Runtime/persistence/ReferenceRemapper.h"
#include "Runtime/persistence/TypeTreeBuilder.h"

static_assert(TransferBackEnd<BinaryObjectReader>);
static_assert(TransferBackEnd<BinaryObjectWriter>);
static_assert(TransferBackEnd<ReferenceRemapper>);
static_assert(TransferBackEnd<TypeTreeBuilder>);
