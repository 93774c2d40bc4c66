#pragma once
// Whether the managed declarations of internal calls and the native tables
// agree: every declared name registered exactly once, every registered name
// declared, and both sides' parameters and results of the same type class
// and size.
#include <string>
#include <vector>

#include "Runtime/bindings/InternalCall.h"

struct InternalCallProblem
{
    std::string name;
    std::string detail;
};

struct InternalCallReport
{
    int managed = 0;                             // declarations (methods with the internal-call flag)
    int native = 0;                              // table entries
    std::vector<InternalCallProblem> missing;    // declared, never registered
    std::vector<InternalCallProblem> orphan;     // registered, never declared
    std::vector<InternalCallProblem> mismatched; // prototypes disagree, or registered more than once

    bool Ok() const { return missing.empty() && orphan.empty() && mismatched.empty(); }
    // "icalls: managed=N native=N missing=N orphan=N mismatched=N"
    std::string Summary() const;
    // The summary, then one line per problem.
    std::string Describe() const;
};

// The internal-call name and prototype of one managed method as the runtime
// binds it ("Namespace.Outer/Inner::Method"; the receiver first).
struct ManagedInternalCall
{
    std::string name;
    InternalCallType result;
    std::vector<InternalCallType> parameters;
};

// Every method of the image whose implementation flags carry the
// internal-call bit (0x1000), in method-table order.
std::vector<ManagedInternalCall> ListManagedInternalCalls(MonoImage* image);

// Checks the declarations of the images against every entry of the tables.
InternalCallReport CheckInternalCalls(const std::vector<MonoImage*>& images,
                                      const std::vector<const InternalCallTable*>& tables);

// "(object, int4, ref struct12) -> void".
std::string DescribeInternalCallPrototype(const InternalCallType& result, const InternalCallType* parameters,
                                          size_t count);
