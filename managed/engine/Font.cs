using System;
using System.Runtime.CompilerServices;

namespace KavraEngine
{
    // A font asset: the material that draws its glyph texture and its
    // character table. A dynamic font renders characters into its texture
    // on demand, and tells its handlers when the texture had to be rebuilt
    // (every glyph position read before is then stale).
    public sealed class Font : Object
    {
        public delegate void RebuiltHandler();
        RebuiltHandler m_RebuiltHandlers;

        public Font() { Internal_CreateFont(this, null); }
        public Font(string name) { Internal_CreateFont(this, name); }

        public RebuiltHandler rebuiltHandlers
        {
            get { return m_RebuiltHandlers; }
            set { m_RebuiltHandlers = value; }
        }
        public event RebuiltHandler textureRebuilt
        {
            add { m_RebuiltHandlers = (RebuiltHandler)Delegate.Combine(m_RebuiltHandlers, value); }
            remove { m_RebuiltHandlers = (RebuiltHandler)Delegate.Remove(m_RebuiltHandlers, value); }
        }
        // Called by the engine after it rebuilt this font's texture.
        void InvokeTextureRebuilt_Internal()
        {
            if (m_RebuiltHandlers != null)
                m_RebuiltHandlers();
        }

        public extern Material material
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }
        public extern string[] fontNames
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }
        public extern CharacterInfo[] characterInfo
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }
        public extern bool dynamic { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern int fontSize { [MethodImpl(MethodImplOptions.InternalCall)] get; }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern bool HasCharacter(char c);

        // Size 0 is the font's own size.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void RequestCharactersInTexture(string characters, int size, FontStyle style);
        public void RequestCharactersInTexture(string characters, int size)
        {
            RequestCharactersInTexture(characters, size, FontStyle.Normal);
        }
        public void RequestCharactersInTexture(string characters)
        {
            RequestCharactersInTexture(characters, 0, FontStyle.Normal);
        }

        // False, and info untouched, for a character not in the texture.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern bool GetCharacterInfo(char ch, out CharacterInfo info, int size, FontStyle style);
        public bool GetCharacterInfo(char ch, out CharacterInfo info, int size)
        {
            return GetCharacterInfo(ch, out info, size, FontStyle.Normal);
        }
        public bool GetCharacterInfo(char ch, out CharacterInfo info)
        {
            return GetCharacterInfo(ch, out info, 0, FontStyle.Normal);
        }

        // Four vertices per character and four for the end of the text.
        public static int MaxVerticesForText(string text)
        {
            return text.Length * 4 + 4;
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void Internal_CreateFont(Font self, string name);
    }
}
