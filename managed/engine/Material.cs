using System;
using System.Runtime.CompilerServices;

namespace KavraEngine
{
    public sealed class Shader : Object
    {
        // The shader of that declared name the game ships, or null.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern Shader Find(string name);
        // Equal names give equal IDs.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int PropertyToID(string name);
    }

    public class Material : Object
    {
        public Material(Shader shader) { Internal_CreateWithShader(this, shader); }

        public extern int passCount { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern bool HasProperty(string propertyName);
        public void SetColor(string propertyName, Color color) { INTERNAL_CALL_SetColor(this, propertyName, ref color); }
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void SetFloat(string propertyName, float value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void SetTexture(string propertyName, Texture texture);

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void Internal_CreateWithShader(Material self, Shader shader);
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void INTERNAL_CALL_SetColor(Material self, string propertyName, ref Color color);
    }
}
