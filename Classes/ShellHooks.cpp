/*
 * Stores the four tables of callbacks that link shell and engine: setters replace a whole table,
 * getters return a reference to the stored one, and callbacks not filled in stay null.
 */
#include "Classes/ShellHooks.h"

namespace
{
EngineEntry g_Engine;
InputSink g_Input;
GuiEventSink g_Gui;
ScriptCallSink g_Script;
} // namespace

void SetEngineEntry(const EngineEntry& entry)
{
    g_Engine = entry;
}
const EngineEntry& GetEngineEntry()
{
    return g_Engine;
}
void SetInputSink(const InputSink& sink)
{
    g_Input = sink;
}
const InputSink& GetInputSink()
{
    return g_Input;
}
void SetGuiEventSink(const GuiEventSink& sink)
{
    g_Gui = sink;
}
const GuiEventSink& GetGuiEventSink()
{
    return g_Gui;
}
void SetScriptCallSink(const ScriptCallSink& sink)
{
    g_Script = sink;
}
const ScriptCallSink& GetScriptCallSink()
{
    return g_Script;
}
