/*
 * Records one Field per node, parent before children, instead of moving bytes. A structure's own
 * Transfer calls back into this one for its members; name and flags are pushed on stack and
 * nodeFlags before that call and popped after it, so both stacks describe the node being visited.
 * With reading set, matching scalars are also overwritten.
 */
#pragma once
// A recording transfer for checking field names, order and metaflags of the
// math structures without a real serialization back end.
#include <string>
#include <type_traits>
#include <vector>

#include "Runtime/foundation/DynamicArray.h"
#include "Runtime/foundation/Types.h"

struct RecordingTransfer
{
    struct Field
    {
        std::string path;
        std::string type;
        uint32_t flags;
    };
    std::vector<Field> fields;
    std::vector<std::string> stack;
    std::vector<uint32_t> nodeFlags;
    int aligns = 0;
    int version = 1;
    bool reading = false;
    // While reading, every integer field with this name receives the value.
    std::string overrideName;
    int overrideValue = 0;

    bool IsReading() const { return reading; }
    bool IsWriting() const { return !reading; }
    bool IsTypeTreeBuilder() const { return false; }
    void Align() { ++aligns; }
    void SetVersion(int v) { version = v; }
    // Reaches only the innermost structure being visited; with no structure open the flag is
    // dropped.
    void AddMetaFlag(uint32_t flag)
    {
        if (!nodeFlags.empty())
            nodeFlags.back() |= flag;
    }

    // Joins the open names with dots: with "a" and "b" on the stack, "x" gives "a.b.x".
    std::string Path(const char* name) const
    {
        std::string p;
        for (const std::string& s : stack)
            p += s + ".";
        return p + name;
    }

    template<class T>
    static const char* ScalarName()
    {
        if constexpr (std::is_same_v<T, float>)
            return "float";
        else if constexpr (std::is_same_v<T, int>)
            return "int";
        else if constexpr (std::is_same_v<T, UInt32>)
            return "unsigned int";
        else if constexpr (std::is_same_v<T, UInt16>)
            return "UInt16";
        else if constexpr (std::is_same_v<T, UInt8>)
            return "UInt8";
        else
            return "?";
    }

    template<class T>
    void Transfer(T& data, const char* name, uint32_t flags = 0)
    {
        if constexpr (std::is_arithmetic_v<T>)
        {
            fields.push_back({Path(name), ScalarName<T>(), flags});
            if (reading && overrideName == name)
                data = (T)overrideValue;
        }
        else
        {
            // An index stays valid while the nested call grows fields; a reference could dangle.
            size_t index = fields.size();
            fields.push_back({Path(name), T::GetTypeString(), flags});
            stack.push_back(name);
            nodeFlags.push_back(flags);
            data.Transfer(*this);
            // Flags added during the nested Transfer are known only now.
            fields[index].flags = nodeFlags.back();
            nodeFlags.pop_back();
            stack.pop_back();
        }
    }

    template<class T, size_t A>
    void Transfer(DynamicArray<T, A>& data, const char* name, uint32_t flags = 0)
    {
        fields.push_back({Path(name), "vector", flags});
        stack.push_back(name);
        // Elements share one path, such as "list.data", so Find returns the first of them.
        for (T& element : data)
            Transfer(element, "data");
        stack.pop_back();
    }

    const Field* Find(const std::string& path) const
    {
        for (const Field& f : fields)
            if (f.path == path)
                return &f;
        return nullptr;
    }
};
