/*
 * Builds a JSON tree from an object's own Transfer function, which calls back into this class for
 * each field. m_Current is the shared cursor: value methods overwrite the JSON it points to, while
 * Transfer adds a named slot below it. Describe moves the cursor to a slot, lets
 * SerializeTraits<T> fill it, then puts the cursor back, so nesting follows the call stack. Result
 * gives the finished tree once the outermost transfer returns.
 */
#pragma once
// A transfer back end that describes an object's fields as JSON, in the
// form JsonObjectReader reads back (the description format).
#include <functional>
#include <string>
#include <type_traits>
#include <vector>

#include <nlohmann/json.hpp>

#include "Runtime/objects/Transfer.h"

class JsonObjectWriter
{
public:
    typedef nlohmann::json json;
    // Describes a reference by instance ID (null for none).
    typedef std::function<json(int instanceID)> ReferenceDescriber;

    // m_Current points into this object's own m_Root, so a member-wise copy would go on writing to
    // the source's tree.
    explicit JsonObjectWriter(ReferenceDescriber describer)
        : m_Root(json::object()), m_Current(&m_Root), m_Describer(std::move(describer))
    {
    }

    const json& Result() const { return m_Root; }

    template<class T>
    void Transfer(T& data, const char* name, UInt32 = 0)
    {
        // A fresh slot is null and turns into an object at its first named field; a type that
        // transfers nothing leaves it null.
        if (!m_Current->is_object())
            *m_Current = json::object();
        json& slot = (*m_Current)[name];
        Describe(data, slot);
    }

    template<class T>
    void TransferBasicData(T& data)
    {
        if constexpr (std::is_same_v<T, char>)
            *m_Current = static_cast<int>(data);
        else if constexpr (std::is_same_v<T, SInt8> || std::is_same_v<T, UInt8>)
            *m_Current = static_cast<int>(data);
        else
            *m_Current = data;
    }

    template<class C>
    void TransferSTLStyleArray(C& c, UInt32 = 0)
    {
        if constexpr (TransferStringType<C>)
        {
            *m_Current = std::string(c.data(), c.size());
        }
        else
        {
            *m_Current = json::array();
            json& array = *m_Current;
            for (auto& element : c)
            {
                // The null is a placeholder to fill in place. Each element is finished before the
                // next push_back, which may move the array's storage and invalidate the slot.
                array.push_back(nullptr);
                Describe(element, array.back());
            }
        }
    }

    template<class C>
    void TransferSTLStyleMap(C& c, UInt32 = 0)
    {
        typedef typename C::key_type K;
        if constexpr (TransferStringType<K>)
        {
            *m_Current = json::object();
            json& object = *m_Current;
            for (auto& entry : c)
            {
                json& value = object[std::string(entry.first.data(), entry.first.size())];
                Describe(const_cast<typename C::mapped_type&>(entry.second), value);
            }
        }
        else
        {
            *m_Current = json::array();
            json& array = *m_Current;
            for (auto& entry : c)
            {
                // Non-string keys can't name JSON members, so each entry becomes a pair: key 3
                // with value 5 gives [[3,5]], where string key "a" gives {"a":5}.
                json pair = json::array({nullptr, nullptr});
                Describe(const_cast<K&>(entry.first), pair[0]);
                Describe(const_cast<typename C::mapped_type&>(entry.second), pair[1]);
                array.push_back(std::move(pair));
            }
        }
    }

    template<class P>
    void TransferPPtr(P& ref)
    {
        *m_Current = m_Describer(ref.GetInstanceID());
    }

    // The block's bytes come with TransferTypelessData.
    void TransferTypeless(unsigned*, const char* name, UInt32 = 0) { m_TypelessName = name; }
    // Uses the name left by the preceding TransferTypeless call, then clears it so that it can't
    // label a later block. Null data gives an empty array whatever the size.
    void TransferTypelessData(unsigned size, void* data)
    {
        json bytes = json::array();
        const UInt8* p = static_cast<const UInt8*>(data);
        for (unsigned i = 0; data && i < size; ++i)
            bytes.push_back(p[i]);
        if (!m_TypelessName.empty())
            (*m_Current)[m_TypelessName] = std::move(bytes);
        m_TypelessName.clear();
    }

    void Align() {}
    void AddMetaFlag(UInt32) {}
    void SetVersion(int) {}
    UInt32 GetFlags() const { return 0; }
    bool IsReading() const { return false; }
    bool IsWriting() const { return true; }
    bool IsRemapPPtrTransfer() const { return false; }
    bool IsTypeTreeBuilder() const { return false; }

private:
    template<class T>
    void Describe(T& data, json& slot)
    {
        json* saved = m_Current;
        m_Current = &slot;
        SerializeTraits<T>::Transfer(data, *this);
        m_Current = saved;
    }

    json m_Root;
    json* m_Current;
    ReferenceDescriber m_Describer;
    // Empty while no typeless block is pending.
    std::string m_TypelessName;
};

static_assert(TransferBackEnd<JsonObjectWriter>);
