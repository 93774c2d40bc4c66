#include "Runtime/shaders/ShaderErrors.h"

void ShaderErrors::AddError(const std::string& message, int line, bool warning)
{
    ShaderError e;
    e.message = message;
    e.line = line;
    e.warning = warning;
    m_Errors.insert(std::move(e));
}

bool ShaderErrors::HasErrors() const
{
    // Errors sort first, so the first entry decides.
    return !m_Errors.empty() && !m_Errors.begin()->warning;
}
