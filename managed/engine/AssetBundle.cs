using System;
using System.Runtime.CompilerServices;

namespace KavraEngine
{
    // Opening a bundle from bytes in the background.
    public sealed class AssetBundleCreateRequest : AsyncOperation
    {
        AssetBundleCreateRequest() {}

        // Null until the bundle has been made, and when it could not be.
        public extern AssetBundle assetBundle { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        // Only before the bundle is made.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void DisableCompatibilityChecks();
    }

    // Loading one asset of a bundle in the background.
    public sealed class AssetBundleRequest : AsyncOperation
    {
        internal AssetBundle m_AssetBundle;
        internal string m_Path;
        internal Type m_Type;

        AssetBundleRequest() {}

        // The asset once its dependencies are in memory.
        public Object loadedObject { get { return m_AssetBundle.Load(m_Path, m_Type); } }
        public Object asset { get { return loadedObject; } }
    }

    // The assets of a bundle loaded from memory, from a file or by a download.
    public sealed class AssetBundle : Object
    {
        AssetBundle() {}

        // Null for null bytes.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern AssetBundleCreateRequest CreateFromMemory(byte[] binary);
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern AssetBundle CreateFromMemoryImmediate(byte[] binary);
        // Only bundles built uncompressed can be opened in place.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern AssetBundle CreateFromFile(string path);

        public extern Object mainAsset { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        // Names are compared without regard to ASCII case.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern bool Contains(string name);
        public Object Load(string name) { return Load(name, typeof(Object)); }
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern Object Load(string name, Type type);
        // Reads the asset's dependencies on the loading thread.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern AssetBundleRequest LoadAsync(string name, Type type);
        public Object[] LoadAll() { return LoadAll(typeof(Object)); }
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern Object[] LoadAll(Type type);
        // With true the objects already loaded from the bundle are destroyed too.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void Unload(bool unloadAllLoadedObjects);
    }
}
