/*
 * Walks a JSON tree in step with a class's own transfer code. A named field call finds the member
 * and makes it the current node, SerializeTraits then calls back into the basic, array, map or
 * reference method for that type, and the previous node is restored afterwards. Problems are
 * collected with their field path instead of stopping the read. Every node entered is remembered
 * by address, so once the transfer is done the caller can ask which parts of the description were
 * never used.
 */
#pragma once
// A transfer back end that fills an object's fields from a JSON description,
// field by field under the names the class's transfer uses. Fields the JSON
// leaves out keep their defaults; every JSON member must name a field.
#include <cstring>
#include <functional>
#include <limits>
#include <set>
#include <string>
#include <type_traits>
#include <vector>

#include <nlohmann/json.hpp>

#include "Runtime/objects/Transfer.h"

class JsonObjectReader
{
public:
    typedef nlohmann::json json;
    // Resolves a reference ({"file": name, "id": local} or a bare local ID in
    // the same file) to an instance ID; false when it names nothing.
    typedef std::function<bool(const json& reference, int& instanceID)> ReferenceResolver;

    // Keeps only a pointer to the fields, so the JSON must outlive the reader.
    JsonObjectReader(const json& fields, ReferenceResolver resolver)
        : m_Current(&fields), m_Resolver(std::move(resolver))
    {
        m_Visited.insert(&fields);
    }

    template<class T>
    void Transfer(T& data, const char* name, UInt32 = 0)
    {
        // A pair may be written [first, second].
        if (m_Current->is_array() && m_Current->size() == 2)
        {
            // With [5, 7] as the current node, "first" gives index 0 and reads 5, "second" gives
            // index 1 and reads 7; another name leaves its data untouched.
            const int index = std::strcmp(name, "first") == 0 ? 0 : std::strcmp(name, "second") == 0 ? 1 : -1;
            if (index >= 0)
                Enter((*m_Current)[static_cast<size_t>(index)], name,
                      [&] { SerializeTraits<T>::Transfer(data, *this); });
            return;
        }
        if (!m_Current->is_object())
            return;
        auto it = m_Current->find(name);
        if (it == m_Current->end())
            return;
        Enter(*it, name, [&] { SerializeTraits<T>::Transfer(data, *this); });
    }

    template<class T>
    void TransferBasicData(T& data)
    {
        const json& v = *m_Current;
        if constexpr (std::is_same_v<T, bool>)
        {
            if (v.is_boolean())
                data = v.get<bool>();
            else if (v.is_number_integer())
                data = v.get<long long>() != 0;
            else
                Fail("expected a bool");
        }
        else if constexpr (std::is_floating_point_v<T>)
        {
            if (v.is_number())
                data = v.get<T>();
            else
                Fail("expected a number");
        }
        else if constexpr (std::is_same_v<T, char>)
        {
            // The size counts bytes, so a single non-ASCII character in UTF-8 is refused.
            if (v.is_string() && v.get<std::string>().size() == 1)
                data = v.get<std::string>()[0];
            else if (v.is_number_integer())
                data = static_cast<char>(v.get<int>());
            else
                Fail("expected a character");
        }
        else
        {
            if (!v.is_number_integer())
            {
                Fail("expected an integer");
                return;
            }
            if constexpr (std::is_signed_v<T>)
            {
                const long long x = v.get<long long>();
                // The range is tested before the cast, which would otherwise silently change the
                // value: for an 8-bit signed field 127 is stored, while 200 is an error and the
                // field keeps its old value.
                if (x < static_cast<long long>(std::numeric_limits<T>::min()) ||
                    x > static_cast<long long>(std::numeric_limits<T>::max()))
                    Fail("integer out of range");
                else
                    data = static_cast<T>(x);
            }
            else
            {
                // The unsigned test comes first because a value above the long long maximum would
                // not survive the signed read on the right. A negative number such as -1 fails
                // both tests and is reported below.
                if (v.is_number_unsigned() || v.get<long long>() >= 0)
                {
                    const unsigned long long x = v.get<unsigned long long>();
                    if (x > static_cast<unsigned long long>(std::numeric_limits<T>::max()))
                        Fail("integer out of range");
                    else
                        data = static_cast<T>(x);
                }
                else
                {
                    Fail("expected a non-negative integer");
                }
            }
        }
    }

    template<class C>
    void TransferSTLStyleArray(C& c, UInt32 = 0)
    {
        const json& v = *m_Current;
        if constexpr (TransferStringType<C>)
        {
            if (v.is_string())
            {
                // Building from pointer and length keeps embedded zero characters.
                const std::string& text = v.get_ref<const std::string&>();
                c = C(text.data(), text.size());
            }
            else
                Fail("expected a string");
        }
        else
        {
            if (!v.is_array())
            {
                Fail("expected an array");
                return;
            }
            // Sized up front so that the elements are filled in place; an empty JSON array empties
            // the container.
            c.resize(v.size());
            size_t i = 0;
            for (auto& element : c)
            {
                Enter(v[i], "[" + std::to_string(i) + "]",
                      [&] { SerializeTraits<std::decay_t<decltype(element)>>::Transfer(element, *this); });
                ++i;
            }
        }
    }

    template<class C>
    void TransferSTLStyleMap(C& c, UInt32 = 0)
    {
        typedef typename C::key_type K;
        typedef typename C::mapped_type V;
        const json& v = *m_Current;
        c.clear();
        // The object form works only for string keys, since JSON member names are strings; maps
        // with other keys must use the list of pairs.
        if (v.is_object() && TransferStringType<K>)
        {
            for (auto it = v.begin(); it != v.end(); ++it)
            {
                std::pair<K, V> p{};
                // The outer test is an ordinary condition, so this body is compiled for every key
                // type; the compile-time test keeps the string constructor away from keys that
                // lack it.
                if constexpr (TransferStringType<K>)
                    p.first = K(it.key().data(), it.key().size());
                Enter(it.value(), it.key(), [&] { SerializeTraits<V>::Transfer(p.second, *this); });
                c.insert(std::move(p));
            }
        }
        else if (v.is_array())
        {
            // [[key, value], ...]
            for (size_t i = 0; i < v.size(); ++i)
            {
                if (!v[i].is_array() || v[i].size() != 2)
                {
                    Fail("expected [key, value] pairs");
                    return;
                }
                // Enter marks only the key and the value, so the pair around them is marked here;
                // otherwise CollectUnusedMembers would report it as unused.
                m_Visited.insert(&v[i]);
                std::pair<K, V> p{};
                Enter(v[i][0], "key", [&] { SerializeTraits<K>::Transfer(p.first, *this); });
                Enter(v[i][1], "value", [&] { SerializeTraits<V>::Transfer(p.second, *this); });
                c.insert(std::move(p));
            }
        }
        else
        {
            Fail("expected a map");
        }
    }

    template<class P>
    void TransferPPtr(P& ref)
    {
        const json& v = *m_Current;
        if (v.is_null() || (v.is_number_integer() && v.get<long long>() == 0))
        {
            ref.SetInstanceID(0);
            return;
        }
        // The resolver reads these members directly, without Enter, so they are marked here to
        // keep them out of the unused list.
        if (v.is_object())
            for (auto it = v.begin(); it != v.end(); ++it)
                m_Visited.insert(&it.value());
        // Starts as the null reference, which is what gets stored if the resolver fails without
        // writing an ID.
        int id = 0;
        if (!m_Resolver(v, id))
            Fail("reference to an object that the description does not hold: " + v.dump());
        ref.SetInstanceID(id);
    }

    // Raw blocks are arrays of byte values.
    void TransferTypeless(unsigned* byteCount, const char* name, UInt32 = 0)
    {
        // Drops the block of an earlier call. If this one is absent, the caller's byte count stays
        // as it was and TransferTypelessData finds nothing to copy.
        m_Typeless.clear();
        if (!m_Current->is_object())
            return;
        auto it = m_Current->find(name);
        if (it == m_Current->end())
            return;
        Enter(*it, name, [&] {
            std::vector<UInt8> bytes;
            TransferSTLStyleArray(bytes);
            m_Typeless = bytes;
        });
        *byteCount = static_cast<unsigned>(m_Typeless.size());
    }
    // Second half of the raw block transfer: call it after TransferTypeless, which holds the bytes
    // until the caller has made room for them. A size larger than the held block copies nothing.
    void TransferTypelessData(unsigned size, void* data)
    {
        if (data && size <= m_Typeless.size() && size)
            std::memcpy(data, m_Typeless.data(), size);
    }

    // JSON has no byte layout, versions or flags, so these hooks do nothing; IsReading makes the
    // class's transfer code take its loading path.
    void Align() {}
    void AddMetaFlag(UInt32) {}
    void SetVersion(int) {}
    UInt32 GetFlags() const { return 0; }
    bool IsReading() const { return true; }
    bool IsWriting() const { return false; }
    bool IsRemapPPtrTransfer() const { return false; }
    bool IsTypeTreeBuilder() const { return false; }

    const std::vector<std::string>& Errors() const { return m_Errors; }
    // A problem with the named field of the current object, found by the caller.
    void ReportFieldProblem(const char* name, const std::string& what)
    {
        // The name is on the path only while the message is built, so the error reads like one
        // raised inside that field.
        m_Path.push_back(name);
        Fail(what);
        m_Path.pop_back();
    }
    // Members of the description that no field consumed (misspelt names).
    void CollectUnusedMembers(const json& node, const std::string& path, std::vector<std::string>& out) const
    {
        if (!node.is_object() && !node.is_array())
            return;
        if (node.is_object())
        {
            for (auto it = node.begin(); it != node.end(); ++it)
            {
                const std::string sub = path.empty() ? it.key() : path + "." + it.key();
                // An unused member is listed once and not descended into, so a misspelt name gives
                // one entry however much lies beneath it.
                if (!m_Visited.count(&it.value()))
                    out.push_back(sub);
                else
                    CollectUnusedMembers(it.value(), sub, out);
            }
        }
        else
        {
            for (size_t i = 0; i < node.size(); ++i)
            {
                const std::string sub = path + "[" + std::to_string(i) + "]";
                if (m_Visited.count(&node[i]))
                    CollectUnusedMembers(node[i], sub, out);
                else
                    out.push_back(sub);
            }
        }
    }

private:
    template<class F>
    void Enter(const json& node, const std::string& name, F&& body)
    {
        const json* saved = m_Current;
        m_Current = &node;
        // Marked before the body runs, so a value of the wrong type is reported as an error but
        // not also as unused.
        m_Visited.insert(&node);
        m_Path.push_back(name);
        body();
        m_Path.pop_back();
        m_Current = saved;
    }

    void Fail(const std::string& what)
    {
        std::string path;
        // Index parts attach without a dot: "a", "[2]", "b" become "a[2].b".
        for (const std::string& p : m_Path)
            path += (path.empty() || p[0] == '[' ? "" : ".") + p;
        m_Errors.push_back(path + ": " + what);
    }

    const json* m_Current;
    ReferenceResolver m_Resolver;
    // Addresses of nodes in the caller's tree, valid only while that tree is not changed.
    std::set<const json*> m_Visited;
    std::vector<std::string> m_Path;
    std::vector<std::string> m_Errors;
    std::vector<UInt8> m_Typeless;
};

// Stops the build here if the class no longer meets what the transfer code requires of a back end.
static_assert(TransferBackEnd<JsonObjectReader>);
