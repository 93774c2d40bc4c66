/*
 * Collects the messages of a shader build in a set, so they iterate in sorted order and a repeat
 * with the same line, severity and text is kept once. HasErrors depends on that order, as it looks
 * at the first entry alone.
 */
#pragma once
// Ordered errors and warnings of one shader build.
#include <set>
#include <string>

class ShaderErrors
{
public:
    struct ShaderError
    {
        std::string message;
        int line = 0;
        bool warning = false;

        // Errors before warnings, then by line, then by message bytes.
        bool operator<(const ShaderError& o) const
        {
            if (warning != o.warning)
                return !warning;
            if (line != o.line)
                return line < o.line;
            return message < o.message;
        }
    };
    typedef std::set<ShaderError> ErrorContainer;

    void AddError(const std::string& message, int line, bool warning);
    void Clear() { m_Errors.clear(); }
    bool HasErrors() const;
    bool IsEmpty() const { return m_Errors.empty(); }
    size_t Size() const { return m_Errors.size(); }

    ErrorContainer::const_iterator begin() const { return m_Errors.begin(); }
    ErrorContainer::const_iterator end() const { return m_Errors.end(); }
    const ErrorContainer& GetErrors() const { return m_Errors; }

private:
    ErrorContainer m_Errors;
};
