using System;
using System.Runtime.CompilerServices;

namespace KavraEngine
{
    // The native operation stays alive while this object does.
    public partial class AsyncOperation
    {
        public bool isDone { get { return m_Ptr != IntPtr.Zero && INTERNAL_IsDone(m_Ptr); } }
        public float progress { get { return m_Ptr == IntPtr.Zero ? 1.0f : INTERNAL_GetProgress(m_Ptr); } }

        ~AsyncOperation()
        {
            if (m_Ptr != IntPtr.Zero)
                INTERNAL_Destroy(m_Ptr);
            m_Ptr = IntPtr.Zero;
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern bool INTERNAL_IsDone(IntPtr operation);
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern float INTERNAL_GetProgress(IntPtr operation);
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void INTERNAL_Destroy(IntPtr operation);
    }

    public sealed partial class AssetBundleCreateRequest
    {
        internal AssetBundleCreateRequest(IntPtr operation) { m_Ptr = operation; }

        // Null until the bundle has been made, and when it could not be.
        public AssetBundle assetBundle { get { return INTERNAL_GetAssetBundle(m_Ptr); } }
        // Only before the bundle is made.
        public void DisableCompatibilityChecks() { INTERNAL_DisableCompatibilityChecks(m_Ptr); }

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern AssetBundle INTERNAL_GetAssetBundle(IntPtr operation);
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void INTERNAL_DisableCompatibilityChecks(IntPtr operation);
    }

    public sealed partial class AssetBundleRequest
    {
        internal AssetBundle m_AssetBundle;
        internal string m_Path;
        internal Type m_Type;

        internal AssetBundleRequest(IntPtr operation, AssetBundle bundle, string path, Type type)
        {
            m_Ptr = operation;
            m_AssetBundle = bundle;
            m_Path = path;
            m_Type = type;
        }

        // The asset once its dependencies are in memory.
        public Object asset { get { return m_AssetBundle.Load(m_Path, m_Type); } }
    }

    // The assets of a bundle loaded from memory, from a file or by a download.
    public sealed class AssetBundle : Object
    {
        AssetBundle() {}

        public static AssetBundleCreateRequest CreateFromMemory(byte[] binary)
        {
            if (binary == null)
                return null;
            return new AssetBundleCreateRequest(INTERNAL_CreateFromMemory(binary));
        }
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern AssetBundle CreateFromMemoryImmediate(byte[] binary);
        // Only bundles built uncompressed can be opened in place.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern AssetBundle CreateFromFile(string path);

        public extern Object mainAsset { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern bool Contains(string name);
        public Object Load(string name) { return Load(name, typeof(Object)); }
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern Object Load(string name, Type type);
        public Object[] LoadAll() { return LoadAll(typeof(Object)); }
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern Object[] LoadAll(Type type);
        // With true the objects already loaded from the bundle are destroyed too.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void Unload(bool unloadAllLoadedObjects);

        // Reads the asset's dependencies on the loading thread.
        public AssetBundleRequest LoadAsync(string name, Type type)
        {
            if (type == null)
                throw new NullReferenceException("type");
            return new AssetBundleRequest(INTERNAL_LoadAsync(name), this, name, type);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern IntPtr INTERNAL_CreateFromMemory(byte[] binary);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern IntPtr INTERNAL_LoadAsync(string name);
    }
}
